#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace Zel {

// 0: three bytes a pixel; any other value: four bytes a pixel (with alpha).
using ImageFormat = uint8_t;

// A plain pixel buffer, rows top first, bytes in the loader's order (blue,
// green, red, then alpha). The buffer has one owner; images move.
class Image {
public:
    // Row size 0 is width x bytes per pixel rounded up to 4. Sizes below 1,
    // or a row size too small for the width, are logged and thrown as
    // std::invalid_argument. The name is for messages only.
    Image(ImageFormat format, int32_t width, int32_t height, int32_t rowSize, std::string_view name);
    Image(ImageFormat format, int32_t width, int32_t height, std::string_view name);

    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;

    std::span<uint8_t> GetRow(int32_t index);
    std::span<const uint8_t> GetRow(int32_t index) const;
    int32_t GetRowSize() const noexcept { return rowSize_; }
    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }
    ImageFormat GetFormat() const noexcept { return format_; }
    int32_t GetBytesPerPixel() const noexcept { return format_ == 0 ? 3 : 4; }

private:
    std::unique_ptr<uint8_t[]> pixels_;
    int32_t rowSize_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    ImageFormat format_ = 0;
};

} // namespace Zel
