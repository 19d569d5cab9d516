#pragma once

#include <cstdint>

#include "GPU/Renderer/Texture.h"

class QImage;
class QString;

namespace AweSome {

// Turns Qt images into textures of the renderer; keeps none: each call hands
// a new texture, with its one reference, to the caller.
class TexturePool {
public:
    TexturePool() = default;
    ~TexturePool() { Destroy(); }
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    int32_t init(const GPU::RendererPtr& renderer);
    void Destroy() { renderer_.reset(); }

    // The description's width and height become the image's.
    int32_t CreateTexture2DFromQPixMap(GPU::ZEL_GPU_DESC_TEXTURE& desc, QImage& image, GPU::Texture2D** out);
    // A Qt resource (":/...") or a file; -3 when no picture can be read from it.
    int32_t CreateTexture2DFromQtResource(GPU::ZEL_GPU_DESC_TEXTURE& desc, const QString& name, GPU::Texture2D** out);

private:
    GPU::RendererPtr renderer_;
};

} // namespace AweSome
