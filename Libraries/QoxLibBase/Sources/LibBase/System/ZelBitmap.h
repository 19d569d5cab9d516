#pragma once

#include <cstdint>
#include <memory>

// Pixel format of a ZelBitmap.
enum ZelBitmapType : int {
    ZelBitmapType_Unknown = 0,
    // Four bytes per pixel: red, green, blue, alpha.
    ZelBitmapType_RGBA32 = 4,
};

// A pixel buffer with its size, row length and format, as handed to the GPU
// layer. When it owns the buffer it frees it (the buffer came from malloc).
// One owner at a time.
class ZelBitmap {
public:
    ZelBitmap() = default;
    ~ZelBitmap();
    ZelBitmap(const ZelBitmap&) = delete;
    ZelBitmap& operator=(const ZelBitmap&) = delete;

    // Empty: no data, sizes and type 0.
    static std::unique_ptr<ZelBitmap> CreateBitmap();

    // Frees the current buffer when owned (unless it is the one handed in
    // again), then takes the new values. With ownsData, data must come from malloc.
    void SetContent(int width, int height, uint8_t* data, ZelBitmapType type, int rowBytes, bool ownsData);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetRowBytes() const { return rowBytes_; }
    ZelBitmapType GetType() const { return type_; }
    uint8_t* GetDataPtr() const { return data_; }

private:
    void ReleaseData();

    int width_ = 0;
    int height_ = 0;
    uint8_t* data_ = nullptr;
    bool ownsData_ = true;
    int rowBytes_ = 0;
    ZelBitmapType type_ = ZelBitmapType_Unknown;
};
