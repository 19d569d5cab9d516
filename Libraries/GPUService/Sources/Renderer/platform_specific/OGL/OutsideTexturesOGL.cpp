/*
 * Wraps an OpenGL texture or frame-buffer object made elsewhere in the renderer's own texture
 * types. Both constructors settle name and size first, then let the OpenGL implementation adopt
 * the outside name. They report trouble through the status, not by throwing it, so a caller checks
 * the status after Create.
 */
#include "Renderer/platform_specific/OGL/OutsideTexturesOGL.h"

#include "Renderer/platform_specific/OGL/FrameBufferObject.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"

namespace GPU_OLD {

std::unique_ptr<Texture2DOGL> Texture2DOGL::Create(Renderer* renderer, uint32_t textureName, Int2 size,
                                                   int32_t pixelFormat, uint8_t flags, std::string_view name)
{
    return std::make_unique<Texture2DOGL>(renderer, textureName, size, pixelFormat, flags, name);
}

Texture2DOGL::Texture2DOGL(Renderer* renderer, uint32_t textureName, Int2 size, int32_t pixelFormat,
                           uint8_t flags, std::string_view name)
    : Texture2D(renderer, pixelFormat, static_cast<uint8_t>(flags | TEXTURE_NOT_OWNED))
{
    SetName(name);
    width_ = size.x;
    height_ = size.y;
    // The base constructor may have failed already; its status is kept.
    if (!IsValid()) {
        return;
    }
    // An empty size drops the implementation, so the wrapper holds nothing to bind.
    if (size.x <= 0 || size.y <= 0 || implementation_ == nullptr) {
        implementation_.reset();
        SetStatus(Result::kEmptySize);
        return;
    }
    // 256 x 128 sets the flag, 640 x 480 clears it.
    SetFlag(TEXTURE_POWER_OF_TWO, IsPowerOfTwo(size.x) && IsPowerOfTwo(size.y));
    // The unchecked cast requires an OpenGL renderer, whose CreateTextureImplementation returns
    // this type.
    const GPUResultCode result = static_cast<TextureImplOGL*>(implementation_.get())->WrapTexture(textureName);
    if (result != Result::kOK) {
        SetStatus(result);
    }
}

std::unique_ptr<RenderTarget2DOGL> RenderTarget2DOGL::Create(Renderer* renderer, FrameBufferObject* frameBuffer,
                                                             uint32_t textureName, std::string_view name)
{
    return std::make_unique<RenderTarget2DOGL>(renderer, frameBuffer, textureName, name);
}

RenderTarget2DOGL::RenderTarget2DOGL(Renderer* renderer, FrameBufferObject* frameBuffer, uint32_t textureName,
                                     std::string_view name)
    : RenderTarget2D(renderer)
{
    SetName(name);
    if (!IsValid()) {
        return;
    }
    // A null frame buffer counts as 0 x 0 and so ends in the empty-size branch below.
    const Int2 size = frameBuffer != nullptr ? frameBuffer->GetSize() : Int2{0, 0};
    width_ = size.x;
    height_ = size.y;
    if (size.x <= 0 || size.y <= 0 || implementation_ == nullptr) {
        implementation_.reset();
        SetStatus(Result::kEmptySize);
        return;
    }
    SetFlag(TEXTURE_POWER_OF_TWO, IsPowerOfTwo(size.x) && IsPowerOfTwo(size.y));
    format_ = TEXTURE_BGRA8;
    const GPUResultCode result =
        static_cast<TextureImplOGL*>(implementation_.get())->WrapRenderTarget(frameBuffer, textureName);
    if (result != Result::kOK) {
        SetStatus(result);
    }
}

} // namespace GPU_OLD
