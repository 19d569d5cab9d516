#pragma once

#include <cstdint>
#include <memory>

// The media server's plain bitmap. The pixels are either owned (freed as an
// array of bytes) or borrowed from whoever handed them in.
//
// Format codes and bytes per pixel:
//   0: 1, one 8-bit channel          1: 2, two bytes per pixel
//   2: 3, B G R                      3: 4, B G R A (the standard pixel)
//   4: 2, 4:2:2 Cb Y0 Cr Y1          5: 2, 4:2:2 Y0 Cb Y1 Cr
//   6, 7, 8: DXT1, DXT3, DXT5 blocks (0 bytes per pixel, data taken whole)
class PixelBuffer {
public:
    static std::unique_ptr<PixelBuffer> CreateEmpty();
    // Null when allocation is asked for a compressed format or fails.
    static std::unique_ptr<PixelBuffer> Create(int32_t width, int32_t height, int32_t format, bool allocate);

    // Sets the size and format and the pitch from them; allocates nothing.
    PixelBuffer(int32_t width, int32_t height, int32_t format);
    ~PixelBuffer();

    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Allocates height x pitch uncleared bytes; false (nothing changed) for an empty size.
    bool AllocateData();
    void ReleaseData();
    // Releases the current data, then takes the values as they are.
    void SetData(int32_t width, int32_t height, uint8_t* data, int32_t format, int32_t pitch, bool ownsData);

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    uint8_t* GetData() const { return data_; }
    int32_t GetPitch() const { return pitch_; }
    int32_t GetFormat() const { return format_; }
    int32_t GetBytesPerPixel() const { return BytesPerPixel(format_); }

    // Sum of the pixel bytes of every row; the padding after each row is left out.
    int64_t ComputeByteSum() const;

    static int32_t BytesPerPixel(int32_t format);

private:
    PixelBuffer() = default;

    int32_t width_ = 0;
    int32_t height_ = 0;
    uint8_t* data_ = nullptr;
    bool ownsData_ = true;
    int32_t pitch_ = 0;
    int32_t format_ = 0;
};
