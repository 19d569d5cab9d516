#pragma once

#include <string>

namespace GPU_OLD {

// The pixel profile of the text mesh and of the engine's own programs.
inline constexpr const wchar_t* kDefaultPixelProfile = L"CG_PROFILE_ARBFP1";

// The sampler and texture-lookup macros put in front of every pixel program
// made by profile name, so one program text works for power-of-two and any
// other texture sizes on eight texture units.
std::string BuildPixelShaderPrelude();

} // namespace GPU_OLD
