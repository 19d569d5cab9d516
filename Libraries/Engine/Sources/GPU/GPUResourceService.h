#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Pointers/T_Installable.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"
#include "System/PixelBuffer.h"

class Path;

// The GPU resources the whole engine shares: textures of image files cached
// by resolved path (2D and volume), two colour cubes, and an opaque black and
// a transparent texture for inputs without a picture. Made once the GPU
// level is known; the engine hands it its renderer when it is set up and
// takes the GPU objects back, while that renderer lives, when it is torn down.
class GPUResourceService : public T_Installable<GPUResourceService> {
public:
    static constexpr int32_t kCubeSide = 32;
    static constexpr int32_t kPlainSide = 16;

    GPUResourceService();
    ~GPUResourceService() override;

    GPUResourceService(const GPUResourceService&) = delete;
    GPUResourceService& operator=(const GPUResourceService&) = delete;

    void CreateResources(GPU_OLD::Renderer* renderer);
    void ReleaseResources();

    // Cached; the service keeps the texture. Null for a file that cannot be
    // read (tried again next time) or a texture that cannot be made (kept null).
    GPU_OLD::BitmapTexture2D* GetTexture(const Path& path);
    GPU_OLD::BitmapTexture3D* GetVolumeTexture(const Path& path, GPU_OLD::Int3 dimensions);
    // Not cached: the caller owns the texture.
    std::unique_ptr<GPU_OLD::BitmapTexture2D> LoadTexture(const Path& path, GPU_OLD::Renderer* renderer);
    // The picture of an archive entry or a file as 4-byte pixels; an
    // undecodable picture gives a 4 x 4 transparent one; null for a file
    // that cannot be read.
    std::unique_ptr<PixelBuffer> LoadBitmap(const Path& path);

    GPU_OLD::BitmapTexture2D* GetBlackTexture() const noexcept { return blackTexture_.get(); }
    GPU_OLD::BitmapTexture2D* GetClearTexture() const noexcept { return clearTexture_.get(); }
    GPU_OLD::BitmapTexture3D* GetColourCubeTexture(int index) const;
    const PixelBuffer* GetColourCubeBitmap(int index) const;
    int32_t GetCubeSize() const noexcept { return cubeSize_; }
    size_t GetCachedTextureCount() const noexcept { return textures_.size(); }

private:
    template <typename TextureType>
    struct Cached {
        std::unique_ptr<TextureType> texture;
        std::unique_ptr<PixelBuffer> bitmap;
    };

    std::map<std::wstring, Cached<GPU_OLD::BitmapTexture2D>> textures_;
    std::map<std::wstring, Cached<GPU_OLD::BitmapTexture3D>> volumeTextures_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    int32_t cubeSize_ = 0;
    std::unique_ptr<GPU_OLD::BitmapTexture3D> colourCubeTextures_[2];
    std::unique_ptr<PixelBuffer> colourCubeBitmaps_[2];
    std::unique_ptr<PixelBuffer> blackBitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> blackTexture_;
    std::unique_ptr<PixelBuffer> clearBitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> clearTexture_;
};
