/*
 * Turns program text and a profile name into Cg shader objects for the OpenGL renderer. A name is
 * converted to UTF-8 and parsed before anything is built, so an unknown profile returns null
 * without a shader being attempted. Only the pixel overload that takes a profile name puts the
 * prelude ahead of the text.
 */
#include "Renderer/platform_specific/OGL/ShaderCreation.h"

#include "Renderer/ShaderPrelude.h"
#include "Renderer/platform_specific/OGL/CgProfiles.h"
#include "System/WideText.h"

namespace GPU_OLD {

namespace {
CGprofile ProfileOf(const std::wstring& name)
{
    return ParseCgProfile(WideToUtf8(name).c_str());
}
} // namespace

std::unique_ptr<PixelShaderCG> CreatePixelShaderCG(Renderer* renderer, const std::wstring& program)
{
    return PixelShaderCG::Create(renderer, program, CG_PROFILE_ARBFP1);
}

std::unique_ptr<PixelShaderCG> CreatePixelShaderCG(Renderer* renderer, const std::wstring& program,
                                                   const std::wstring& profileName)
{
    const CGprofile profile = ProfileOf(profileName);
    if (profile == CG_PROFILE_UNKNOWN) {
        return nullptr;
    }
    // The prelude is narrow text, so it is widened before it can be joined to the program.
    return PixelShaderCG::Create(renderer, Utf8ToWide(BuildPixelShaderPrelude()) + program, profile);
}

std::unique_ptr<VertexShaderCG> CreateVertexShaderCG(Renderer* renderer, const std::wstring& program,
                                                     const std::wstring& profileName)
{
    const CGprofile profile = ProfileOf(profileName);
    if (profile == CG_PROFILE_UNKNOWN) {
        return nullptr;
    }
    return VertexShaderCG::Create(renderer, program, profile);
}

} // namespace GPU_OLD
