#pragma once

#include "Model/Project.h"

// The project's start-up help as the program gives it: the linked
// integration library, the toolkit's message box and the system's browser.
Project::Host MakeXevProjectHost();
