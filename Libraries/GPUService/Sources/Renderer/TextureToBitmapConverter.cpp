/*
 * Allocates the bitmap once, for a positive size only; the destructor stands here because
 * unique_ptr needs the complete PixelBuffer to delete it.
 */
#include "Renderer/TextureToBitmapConverter.h"

#include "System/PixelBuffer.h"

namespace GPU_OLD {

TextureToBitmapConverter::TextureToBitmapConverter(Renderer* renderer, Int2 size)
    : Object("TextureToBitmapConverter")
    , renderer_(renderer)
    , size_(size)
    , bitmap_(size.x > 0 && size.y > 0 ? PixelBuffer::Create(size.x, size.y, 3, true) : nullptr)
{
}

TextureToBitmapConverter::~TextureToBitmapConverter() = default;

} // namespace GPU_OLD
