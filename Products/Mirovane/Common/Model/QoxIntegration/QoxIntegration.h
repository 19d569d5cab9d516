#pragma once

#include "QoxIntegrationDLL/QoxIntegrationAPI.h"

// The entry of the integration library linked into this program.
QoxIntegrationEntry GetLinkedQoxIntegrationEntry() noexcept;
