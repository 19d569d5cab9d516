#pragma once

#include <cstdint>
#include <memory>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

class PixelBuffer;

namespace GPU_OLD {

class Renderer;
class Texture2D;

// Turns a texture, or a rectangle of it, into a bitmap of a fixed size in
// host memory: 4 bytes a pixel (blue, green, red, alpha), rows packed, row 0
// at the top and column 0 at the left, as the texture shows when drawn
// upright. Engine thread only; a call made outside a renderer frame opens
// and closes one of its own. The size is fixed for the converter's life.
class TextureToBitmapConverter : public Object {
public:
    ~TextureToBitmapConverter() override;

    // The whole texture; 0, or -1 without render target or bitmap.
    virtual GPUResultCode Convert(Texture2D* texture) = 0;
    // The rectangle between two corners in texture coordinates (0..1, v = 0
    // the texture's top row): first lands at the bitmap's top left, second
    // at its bottom right. Result as Convert.
    virtual GPUResultCode ConvertRegion(Texture2D* texture, Float2 first, Float2 second) = 0;
    // 0 when the bitmap holds the result of the last conversion.
    virtual GPUResultCode FinishRead() = 0;

    Renderer* GetRenderer() const noexcept { return renderer_; }
    Int2 GetSize() const noexcept { return size_; }
    // Kept until the next conversion; null when it could not be allocated.
    const PixelBuffer* GetBitmap() const noexcept { return bitmap_.get(); }

protected:
    TextureToBitmapConverter(Renderer* renderer, Int2 size);

    Renderer* renderer_;
    Int2 size_;
    std::unique_ptr<PixelBuffer> bitmap_;
};

} // namespace GPU_OLD
