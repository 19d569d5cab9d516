#pragma once

#include <cstdint>
#include <vector>

#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "ZelTest/BgraPixels.h"

namespace ZelTest {

// Level 0 of a texture as the renderer's main context sees it, memory row 0
// first (a render target's bottom row); empty for a texture without a name.
inline std::vector<Bgra> ReadTexturePixels(GPU_OLD::Renderer& renderer, const GPU_OLD::Texture2D& texture)
{
    const auto* implementation = dynamic_cast<const GPU_OLD::TextureImplOGL*>(texture.GetImplementation());
    if (implementation == nullptr || implementation->GetName() == 0) {
        return {};
    }
    const GPU_OLD::ScopedCurrentContext current(static_cast<GPU_OLD::RendererOGL&>(renderer).GetMainContext());
    std::vector<Bgra> pixels(static_cast<size_t>(texture.GetWidth()) * static_cast<size_t>(texture.GetHeight()));
    glBindTexture(GL_TEXTURE_2D, implementation->GetName());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

} // namespace ZelTest
