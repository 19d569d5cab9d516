#pragma once

#include "Engine/GPU/DisplayerService.h"

// The display service over OpenGL; it holds no displayer yet.
class DisplayerServiceOGL final : public DisplayerService {
};
