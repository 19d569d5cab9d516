#pragma once

#include "Renderer/platform_specific/OGL/CgRuntime.h"

namespace GPU_OLD {

// The profile a shader file names ("CG_PROFILE_ARBFP1", ...);
// CG_PROFILE_UNKNOWN for any other text.
CGprofile ParseCgProfile(const char* name);

} // namespace GPU_OLD
