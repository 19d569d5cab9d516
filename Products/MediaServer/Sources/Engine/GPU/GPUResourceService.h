#pragma once

#include <memory>
#include <string_view>

#include "Pointers/T_Installable.h"

class PixelBuffer;
namespace GPU_OLD {
class BitmapTexture2D;
class Renderer;
class Texture2D;
}

// The GPU resources shared by the whole engine: the 16 x 16 opaque black and
// fully transparent textures that stand for empty pictures, made for each
// engine run's renderer.
class GPUResourceService : public T_Installable<GPUResourceService> {
public:
    GPUResourceService();
    ~GPUResourceService() override;

    GPUResourceService(const GPUResourceService&) = delete;
    GPUResourceService& operator=(const GPUResourceService&) = delete;

    // False when the textures cannot be made.
    bool Init(GPU_OLD::Renderer* renderer);
    void Uninit();

    // Null before Init.
    GPU_OLD::Texture2D* GetBlackTexture() const noexcept;
    GPU_OLD::Texture2D* GetTransparentTexture() const noexcept;
    // Shared textures cached by path join with the image loaders; none yet.
    GPU_OLD::Texture2D* GetTexture(std::wstring_view /*path*/) const noexcept { return nullptr; }

private:
    std::unique_ptr<PixelBuffer> blackBitmap_;
    std::unique_ptr<PixelBuffer> transparentBitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> black_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> transparent_;
};
