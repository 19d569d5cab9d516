#pragma once

#include <cstdint>
#include <vector>

#include "GPU/Renderer/Texture.h"

class QImage;
class QString;
class ZelBitmap;

namespace AweSome {

// Turns pictures into textures of the renderer; keeps none: each call hands
// a new texture, with its one reference, to the caller. The Qt operations are
// the editor's only.
class TexturePool {
public:
    TexturePool() = default;
    ~TexturePool() { Destroy(); }
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    int32_t init(const GPU::RendererPtr& renderer);
    void Destroy() { renderer_.reset(); }

    // A bitmap of four bytes a pixel, rows top first, blue first; a
    // rectangle texture on OpenGL when asked. The description's width and
    // height become the bitmap's. The renderer's result.
    int32_t CreateTexture2DFromBitmap(GPU::ZEL_GPU_DESC_TEXTURE& desc, const ZelBitmap& bitmap, GPU::Texture2D** out,
                                      bool rectangle);
    // The bitmap's pixels as a texture takes them: rows bottom first, red first.
    static std::vector<uint8_t> UprightPixels(const ZelBitmap& bitmap);
    // The description's width and height become the image's.
    int32_t CreateTexture2DFromQPixMap(GPU::ZEL_GPU_DESC_TEXTURE& desc, QImage& image, GPU::Texture2D** out);
    // A Qt resource (":/...") or a file; -3 when no picture can be read from it.
    int32_t CreateTexture2DFromQtResource(GPU::ZEL_GPU_DESC_TEXTURE& desc, const QString& name, GPU::Texture2D** out);

private:
    GPU::RendererPtr renderer_;
};

} // namespace AweSome
