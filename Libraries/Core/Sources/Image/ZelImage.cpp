/*
 * Allocates a zero-filled pixel buffer once its dimensions have been checked, and hands out
 * bounds-checked views of single rows. The row size settled in the constructor fixes where each
 * row starts, so both GetRow overloads rely on it.
 */
#include "Image/ZelImage.h"

#include <stdexcept>

#include "Log/ZelLog.h"

namespace Zel {

Image::Image(ImageFormat format, int32_t width, int32_t height, int32_t rowSize, std::string_view name)
    : width_(width)
    , height_(height)
    , format_(format)
{
    // The name need not end in a zero, so the messages print it by length.
    const int nameLength = static_cast<int>(name.size());
    if (width < 1) {
        ZEL_LOG_ERROR("Width of image '%.*s' (%d) is too small", nameLength, name.data(), width);
        throw std::invalid_argument("Width is too small");
    }
    if (height < 1) {
        ZEL_LOG_ERROR("Height of image '%.*s' (%d) is too small", nameLength, name.data(), height);
        throw std::invalid_argument("Height is too small");
    }
    // Taken in 64 bits, since four bytes a pixel can pass INT32_MAX; a negative rowSize also fails
    // the comparison with it below.
    const int64_t needed = int64_t{width} * GetBytesPerPixel();
    if (rowSize == 0) {
        // Five pixels of three bytes need 15 bytes: (15 + 3) / 4 * 4 gives 16.
        const int64_t rounded = (needed + 3) / 4 * 4;
        if (rounded > INT32_MAX) {
            ZEL_LOG_ERROR("Row size (%lld) is too small", static_cast<long long>(rounded));
            throw std::invalid_argument("Row size is too small");
        }
        rowSize_ = static_cast<int32_t>(rounded);
    } else if (rowSize < needed) {
        ZEL_LOG_ERROR("Row size (%d) is too small", rowSize);
        throw std::invalid_argument("Row size is too small");
    } else {
        rowSize_ = rowSize;
    }
    // The 16 bytes after the last row belong to no row GetRow returns.
    const size_t size = static_cast<size_t>(height) * static_cast<size_t>(rowSize_) + 16;
    pixels_ = std::make_unique<uint8_t[]>(size);
}

Image::Image(ImageFormat format, int32_t width, int32_t height, std::string_view name)
    : Image(format, width, height, 0, name)
{
}

std::span<uint8_t> Image::GetRow(int32_t index)
{
    if (index < 0 || index >= height_) {
        throw std::out_of_range("row outside the image");
    }
    // The span covers the whole row, padding included.
    return {pixels_.get() + static_cast<size_t>(index) * static_cast<size_t>(rowSize_),
            static_cast<size_t>(rowSize_)};
}

std::span<const uint8_t> Image::GetRow(int32_t index) const
{
    if (index < 0 || index >= height_) {
        throw std::out_of_range("row outside the image");
    }
    return {pixels_.get() + static_cast<size_t>(index) * static_cast<size_t>(rowSize_),
            static_cast<size_t>(rowSize_)};
}

} // namespace Zel
