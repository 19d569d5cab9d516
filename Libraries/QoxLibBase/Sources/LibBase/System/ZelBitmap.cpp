/*
 * Keeps one pixel buffer at a time, with a flag that decides whether it is freed.
 */
#include "System/ZelBitmap.h"

#include <cstdlib>

ZelBitmap::~ZelBitmap()
{
    ReleaseData();
}

std::unique_ptr<ZelBitmap> ZelBitmap::CreateBitmap()
{
    return std::make_unique<ZelBitmap>();
}

void ZelBitmap::SetContent(int width, int height, uint8_t* data, ZelBitmapType type, int rowBytes, bool ownsData)
{
    if (data != data_) {
        ReleaseData();
    }
    width_ = width;
    height_ = height;
    data_ = data;
    type_ = type;
    rowBytes_ = rowBytes;
    ownsData_ = ownsData;
}

void ZelBitmap::ReleaseData()
{
    if (ownsData_) {
        std::free(data_);
    }
    // ownsData_ stays as it was; a second call then frees null, which does nothing.
    data_ = nullptr;
}
