#pragma once

#include <memory>
#include <string>

#include "Renderer/platform_specific/OGL/ShaderCG.h"

namespace GPU_OLD {

// The text exactly as passed, for the default pixel profile.
std::unique_ptr<PixelShaderCG> CreatePixelShaderCG(Renderer* renderer, const std::wstring& program);
// The pixel prelude, then the text; null for a profile name that is not a profile.
std::unique_ptr<PixelShaderCG> CreatePixelShaderCG(Renderer* renderer, const std::wstring& program,
                                                   const std::wstring& profileName);
// The text exactly as passed; null for a profile name that is not a profile.
std::unique_ptr<VertexShaderCG> CreateVertexShaderCG(Renderer* renderer, const std::wstring& program,
                                                     const std::wstring& profileName);

} // namespace GPU_OLD
