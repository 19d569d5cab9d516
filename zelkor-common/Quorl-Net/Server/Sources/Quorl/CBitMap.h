#pragma once

#include <cstdint>
#include <memory>

// A bitmap header: size, depth, row bytes and pixels, owned or not. Pixels
// are 4 bytes each in red, green, blue, alpha order, or 3 bytes each in red,
// green, blue order.
class CBitMap {
public:
    // Without allocate: row bytes = width x bits per pixel / 8 and no pixels
    // until setBitMapPtr.
    CBitMap(int width, int height, int bitsPerPixel, bool allocate);
    ~CBitMap() = default;
    CBitMap(const CBitMap&) = delete;
    CBitMap& operator=(const CBitMap&) = delete;

    // Points at pixels the caller keeps; frees any pixels of our own.
    void setBitMapPtr(uint8_t* pixels);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    int bitsPerPixel() const noexcept { return bitsPerPixel_; }
    int rowBytes() const noexcept { return rowBytes_; }
    uint8_t* pixels() const noexcept { return pixels_; }
    bool ownsPixels() const noexcept { return owned_ != nullptr; }

private:
    int width_;
    int height_;
    int bitsPerPixel_;
    int rowBytes_;
    std::unique_ptr<uint8_t[]> owned_;
    uint8_t* pixels_ = nullptr;
};
