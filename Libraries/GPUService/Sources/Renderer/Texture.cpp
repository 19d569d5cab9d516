/*
 * Builds the GPU's textures: bitmaps in two and three dimensions, and render targets. The base
 * constructor asks the renderer for an implementation; the derived one checks its input, stores
 * size and power-of-two flag, then has the implementation create the storage. A failure stays in
 * the object's status, which later steps test before going on. BitmapTexture2D::Create turns a
 * failed object into null, while the other two Create functions hand it over as it is.
 */
#include "Renderer/Texture.h"

#include "Renderer/Renderer.h"
#include "System/PixelBuffer.h"

namespace GPU_OLD {

int32_t TextureFormatOfBitmap(int32_t bitmapFormat)
{
    // Bitmap format 3 gives 2, TEXTURE_BGRA8; format 1 gives 5, one of the refused codes.
    static constexpr int32_t kTable[] = {0, 5, 1, 2, 3, 4, 6, 7, 8};
    if (bitmapFormat < 0 || bitmapFormat > 8) {
        return TEXTURE_BGRA8;
    }
    return kTable[bitmapFormat];
}

bool IsPowerOfTwo(int32_t value)
{
    // 8 & 7 is 0, but 6 & 5 is 4. The test for a positive value keeps 0 out and value - 1 from
    // overflowing.
    return value > 0 && (value & (value - 1)) == 0;
}

Texture::Texture(Renderer* renderer, int32_t dimension, int32_t format, uint8_t flags)
    : Object("Texture2D")
    , renderer_(renderer)
    , dimension_(dimension)
    , format_(format)
    , flags_(flags)
{
    if (renderer_ == nullptr) {
        SetStatus(Result::kEmptySize);
        return;
    }
    // The derived part is not built yet, so no size can be read through this pointer here. A null
    // result is caught by the derived constructors.
    implementation_ = renderer_->CreateTextureImplementation(this);
}

Texture::~Texture()
{
    if (implementation_) {
        // The derived members are gone by now, so Destroy cannot rely on them.
        implementation_->Destroy();
    }
}

std::unique_ptr<BitmapTexture2D> BitmapTexture2D::Create(Renderer* renderer, const PixelBuffer* bitmap,
                                                         int32_t format, uint8_t flags)
{
    auto texture = std::make_unique<BitmapTexture2D>(renderer, bitmap, format, flags);
    if (!texture->IsValid()) {
        return nullptr;
    }
    return texture;
}

std::unique_ptr<BitmapTexture2D> BitmapTexture2D::CreateFromBitmap(Renderer* renderer, const PixelBuffer* bitmap,
                                                                   uint8_t flags)
{
    if (bitmap == nullptr) {
        return nullptr;
    }
    return Create(renderer, bitmap, TextureFormatOfBitmap(bitmap->GetFormat()), flags);
}

BitmapTexture2D::BitmapTexture2D(Renderer* renderer, const PixelBuffer* bitmap, int32_t format, uint8_t flags)
    : Texture2D(renderer, format, flags)
    , bitmap_(bitmap)
{
    if (!IsValid()) {
        return;
    }
    if (bitmap_ == nullptr || implementation_ == nullptr || (bitmap_->GetWidth() == 0 && bitmap_->GetHeight() == 0)) {
        SetStatus(Result::kEmptySize);
        return;
    }
    width_ = bitmap_->GetWidth();
    height_ = bitmap_->GetHeight();
    SetFlag(TEXTURE_POWER_OF_TWO, IsPowerOfTwo(width_) && IsPowerOfTwo(height_));
    if (implementation_->Create(*bitmap_) != Result::kOK) {
        SetStatus(Result::kEmptySize);
    }
}

void BitmapTexture2D::Upload()
{
    if (IsValid() && bitmap_ != nullptr) {
        lastUpload_ = implementation_->Update(*bitmap_);
    }
}

std::unique_ptr<BitmapTexture3D> BitmapTexture3D::Create(Renderer* renderer, const PixelBuffer* bitmap, Int3 size,
                                                         int32_t format, uint8_t flags)
{
    return std::make_unique<BitmapTexture3D>(renderer, bitmap, size, format, flags);
}

BitmapTexture3D::BitmapTexture3D(Renderer* renderer, const PixelBuffer* bitmap, Int3 size, int32_t format,
                                 uint8_t flags)
    : Texture3D(renderer, format, flags)
    , bitmap_(bitmap)
{
    if (!IsValid()) {
        return;
    }
    width_ = size.x;
    height_ = size.y;
    depth_ = size.z;
    const bool allZero = size.x == 0 && size.y == 0 && size.z == 0;
    // A 64 x 64 x 32 volume needs a bitmap 64 wide and 2048 high. The product is taken in 64 bits
    // because 65536 x 65536 does not fit in 32; the signs are tested because -2 x -3 would match a
    // height of 6.
    if (bitmap_ == nullptr || implementation_ == nullptr || allZero || size.x < 0 || size.y < 0 || size.z < 0 ||
        bitmap_->GetWidth() != size.x || static_cast<int64_t>(bitmap_->GetHeight()) != int64_t{size.y} * size.z) {
        SetStatus(Result::kEmptySize);
        return;
    }
    SetFlag(TEXTURE_POWER_OF_TWO, IsPowerOfTwo(size.x) && IsPowerOfTwo(size.y) && IsPowerOfTwo(size.z));
    if (implementation_->Create3D(*bitmap_) != Result::kOK) {
        SetStatus(Result::kEmptySize);
    }
}

std::unique_ptr<RenderTarget2D> RenderTarget2D::Create(Renderer* renderer, Int2 size, int32_t format,
                                                       std::string_view name, bool secondOption)
{
    return std::make_unique<RenderTarget2D>(renderer, size, format, name, secondOption);
}

RenderTarget2D::RenderTarget2D(Renderer* renderer, Int2 size, int32_t format, std::string_view name,
                               bool secondOption)
    : Texture2D(renderer, format,
                static_cast<uint8_t>(TEXTURE_FLIP_VERTICAL | (secondOption ? TEXTURE_SECOND_OPTION : 0)))
{
    SetName(name);
    if (!IsValid()) {
        return;
    }
    if (size.x < 1 || size.y < 1 || implementation_ == nullptr) {
        SetStatus(Result::kEmptySize);
        return;
    }
    width_ = size.x;
    height_ = size.y;
    SetFlag(TEXTURE_POWER_OF_TWO, IsPowerOfTwo(width_) && IsPowerOfTwo(height_));
    // No size is passed, so width_, height_ and the flag have to be set before this call. Its own
    // error code is kept as the status.
    const GPUResultCode result = implementation_->CreateRenderTarget();
    if (result != Result::kOK) {
        SetStatus(result);
    }
}

// Leaves the size at 0 and creates no storage; both are up to the derived class.
RenderTarget2D::RenderTarget2D(Renderer* renderer)
    : Texture2D(renderer, TEXTURE_BGRA8, TEXTURE_FLIP_VERTICAL)
{
}

} // namespace GPU_OLD
