#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"

namespace GPU_OLD {

class FrameBufferObject;

// An OpenGL texture made by somebody else, drawn like any texture of the
// renderer. The creator keeps the name and deletes it after the wrapper.
class Texture2DOGL final : public Texture2D {
public:
    // Flag 8 (not owned) is always added; the status tells success (-2 for an
    // empty size, the implementation's code for a refused pixel format).
    static std::unique_ptr<Texture2DOGL> Create(Renderer* renderer, uint32_t textureName, Int2 size,
                                                int32_t pixelFormat, uint8_t flags, std::string_view name);

    Texture2DOGL(Renderer* renderer, uint32_t textureName, Int2 size, int32_t pixelFormat, uint8_t flags,
                 std::string_view name);
    ~Texture2DOGL() override = default;
};

// A frame-buffer object made by somebody else, drawn into as a render target
// of pixel format 2; neither it nor the texture name is deleted with the wrapper.
class RenderTarget2DOGL final : public RenderTarget2D {
public:
    static std::unique_ptr<RenderTarget2DOGL> Create(Renderer* renderer, FrameBufferObject* frameBuffer,
                                                     uint32_t textureName, std::string_view name);

    RenderTarget2DOGL(Renderer* renderer, FrameBufferObject* frameBuffer, uint32_t textureName,
                      std::string_view name);
    ~RenderTarget2DOGL() override = default;
};

} // namespace GPU_OLD
