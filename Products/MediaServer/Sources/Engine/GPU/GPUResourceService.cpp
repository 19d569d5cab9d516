/*
 * Makes two 16 by 16 black textures, one opaque and one fully transparent, and lends them out as
 * plain pointers. Init fills a bitmap for each and makes the textures from them; afterwards either
 * both exist or neither does. The getters return null before a successful Init and after Uninit.
 */
#include "Engine/GPU/GPUResourceService.h"

#include <cstring>

#include "Renderer/Texture.h"
#include "System/PixelBuffer.h"

namespace {

constexpr int kSide = 16;
// The four-byte blue, green, red, alpha format.
constexpr int kBitmapFormat = 3;

std::unique_ptr<PixelBuffer> FilledBitmap(uint8_t alpha)
{
    auto bitmap = PixelBuffer::Create(kSide, kSide, kBitmapFormat, true);
    for (int y = 0; y < kSide; ++y) {
        uint8_t* row = bitmap->GetData() + y * bitmap->GetPitch();
        for (int x = 0; x < kSide; ++x) {
            row[x * 4 + 0] = 0;
            row[x * 4 + 1] = 0;
            row[x * 4 + 2] = 0;
            row[x * 4 + 3] = alpha;
        }
    }
    return bitmap;
}

} // namespace

GPUResourceService::GPUResourceService() = default;

GPUResourceService::~GPUResourceService()
{
    Uninit();
}

bool GPUResourceService::Init(GPU_OLD::Renderer* renderer)
{
    // A repeated Init drops the old pair first, so pointers handed out earlier must not be used
    // again.
    Uninit();
    if (renderer == nullptr) {
        return false;
    }
    blackBitmap_ = FilledBitmap(255);
    transparentBitmap_ = FilledBitmap(0);
    black_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer, blackBitmap_.get(), 0);
    transparent_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer, transparentBitmap_.get(), 0);
    if (!black_ || !transparent_) {
        Uninit();
        return false;
    }
    return true;
}

void GPUResourceService::Uninit()
{
    // The textures go before the bitmaps they were made from.
    black_.reset();
    transparent_.reset();
    blackBitmap_.reset();
    transparentBitmap_.reset();
}

GPU_OLD::Texture2D* GPUResourceService::GetBlackTexture() const noexcept
{
    return black_.get();
}

GPU_OLD::Texture2D* GPUResourceService::GetTransparentTexture() const noexcept
{
    return transparent_.get();
}
