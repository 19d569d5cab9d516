#pragma once

#include <array>
#include <cstdint>

class PixelBuffer;
class wxImage;

// Turns a picture into the bytes of a thumbnail or stream frame: "RGB8"
// (red, green, blue per pixel, rows top down) or "JPEG", scaled to exactly
// the asked size. The bytes land in one fixed buffer of 65,535 bytes (the
// largest 16-bit buffer size of the messages), valid until the next call.
// Nothing larger is ever built or sent: sizes above the caps, RGB8 above the
// buffer and JPEG encodings that do not fit are refused.
class MSEXPictureEncoder {
public:
    static constexpr uint32_t kCapacity = 65535;
    static constexpr int32_t kMaxWidth = 1920;
    static constexpr int32_t kMaxHeight = 1080;

    enum class Result {
        kOk,
        kUnknownFormat,
        kNoPicture,     // empty picture, size 0 or no blitter
        kSizeTooLarge,  // above kMaxWidth x kMaxHeight
        kRgbTooLarge,   // width x height x 3 above kCapacity
        kJpegTooLarge,  // the encoding does not fit kCapacity
    };

    MSEXPictureEncoder();
    MSEXPictureEncoder(const MSEXPictureEncoder&) = delete;
    MSEXPictureEncoder& operator=(const MSEXPictureEncoder&) = delete;

    Result EncodeImage(const wxImage& picture, uint32_t format, int32_t width, int32_t height);
    Result EncodePixelBuffer(const PixelBuffer& picture, uint32_t format, int32_t width, int32_t height);

    // What the last successful call wrote.
    const uint8_t* GetData() const noexcept { return scratch_.data(); }
    uint16_t GetSize() const noexcept { return size_; }

    // Size checks of a request before any picture is made.
    static Result CheckSize(uint32_t format, int64_t width, int64_t height) noexcept;

private:
    Result SaveJpeg(const wxImage& image);
    Result CopyRgb(const wxImage& image);

    std::array<uint8_t, kCapacity + 1> scratch_{};
    uint16_t size_ = 0;
};
