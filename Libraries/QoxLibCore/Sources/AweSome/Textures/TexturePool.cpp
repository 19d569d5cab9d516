/*
 * Uploads a bitmap in two steps: its pixels are flipped and reordered into a temporary buffer,
 * then the renderer makes a texture from that buffer. The renderer comes from init, so creation
 * returns -3 before init or after Destroy. UprightPixels needs no renderer and can be used alone.
 */
#include "AweSome/Textures/TexturePool.h"

#include <vector>

#include "GPU/Renderer/OGL/OGLRenderer.h"
#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"
#include "System/ZelBitmap.h"

namespace AweSome {

namespace {

constexpr uint32_t kTextureRectangle = 0x84F5;

} // namespace

int32_t TexturePool::init(const GPU::RendererPtr& renderer)
{
    renderer_ = renderer;
    return 0;
}

std::vector<uint8_t> TexturePool::UprightPixels(const ZelBitmap& bitmap)
{
    const int rowBytes = bitmap.GetRowBytes();
    const int height = bitmap.GetHeight();
    const int width = bitmap.GetWidth();
    // Row 0 of a texture is its bottom row; the bitmap's blue-green-red-alpha
    // pixels go up as red-green-blue-alpha.
    std::vector<uint8_t> buffer(static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        // With a height of 3, destination row 0 reads source row 2 and row 2 reads row 0.
        const uint8_t* source = bitmap.GetDataPtr() + static_cast<size_t>(rowBytes) * (height - 1 - row);
        uint8_t* destination = buffer.data() + static_cast<size_t>(rowBytes) * row;
        // The second condition stops at the last whole pixel of a row: with 10 row bytes and a
        // width of 3, only two pixels are copied. Bytes not written stay zero.
        for (int x = 0; x < width && (x + 1) * 4 <= rowBytes; ++x) {
            destination[x * 4 + 0] = source[x * 4 + 2];
            destination[x * 4 + 1] = source[x * 4 + 1];
            destination[x * 4 + 2] = source[x * 4 + 0];
            destination[x * 4 + 3] = source[x * 4 + 3];
        }
    }
    return buffer;
}

int32_t TexturePool::CreateTexture2DFromBitmap(GPU::ZEL_GPU_DESC_TEXTURE& desc, const ZelBitmap& bitmap,
                                               GPU::Texture2D** out, bool rectangle)
{
    if (!renderer_) {
        return -3;
    }
    const int rowBytes = bitmap.GetRowBytes();
    const std::vector<uint8_t> buffer = UprightPixels(bitmap);
    desc.width = static_cast<uint32_t>(bitmap.GetWidth());
    desc.height = static_cast<uint32_t>(bitmap.GetHeight());
    // The row length is the bitmap's own, since UprightPixels keeps any padding. The data only
    // points into buffer, which must therefore outlive the create call.
    const GPU::ZEL_GPU_DESC_TEXTURE_DATA data{rowBytes, buffer.data()};
    int32_t result = 0;
    // If the cast fails, the request falls back to an ordinary 2D texture.
    auto* gl = rectangle && renderer_->GetAPI() == 3 ? dynamic_cast<GPU::OGLRenderer*>(renderer_.get()) : nullptr;
    if (gl != nullptr) {
        result = gl->CreateTexture2DOGL(desc, &data, kTextureRectangle, out);
    } else {
        result = renderer_->CreateTexture2D(desc, &data, out);
    }
    if (result < 0) {
        ZEL_LOG_INFO("CreateTexture2DFromBitmap: Failed to create texture!");
    }
    return result;
}

} // namespace AweSome
