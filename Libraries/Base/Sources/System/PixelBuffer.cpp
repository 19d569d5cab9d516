#include "System/PixelBuffer.h"

#include <limits>
#include <new>

namespace {

constexpr int32_t kBytesPerPixel[] = {1, 2, 3, 4, 2, 2};

bool IsCompressed(int32_t format)
{
    return format >= 6 && format <= 8;
}

// A pitch that would not fit 32 bits is left at 0, so nothing gets allocated for it.
int32_t PitchFor(int32_t width, int32_t format)
{
    const int64_t pitch = int64_t{width} * PixelBuffer::BytesPerPixel(format);
    if (pitch > std::numeric_limits<int32_t>::max() || pitch < std::numeric_limits<int32_t>::min()) {
        return 0;
    }
    return static_cast<int32_t>(pitch);
}

} // namespace

std::unique_ptr<PixelBuffer> PixelBuffer::CreateEmpty()
{
    return std::unique_ptr<PixelBuffer>(new PixelBuffer());
}

std::unique_ptr<PixelBuffer> PixelBuffer::Create(int32_t width, int32_t height, int32_t format, bool allocate)
{
    if (allocate && IsCompressed(format)) {
        return nullptr;
    }
    auto buffer = std::make_unique<PixelBuffer>(width, height, format);
    if (allocate && !buffer->AllocateData()) {
        return nullptr;
    }
    return buffer;
}

PixelBuffer::PixelBuffer(int32_t width, int32_t height, int32_t format)
    : width_(width), height_(height), pitch_(PitchFor(width, format)), format_(format)
{
}

PixelBuffer::~PixelBuffer()
{
    ReleaseData();
}

bool PixelBuffer::AllocateData()
{
    if (height_ <= 0 || pitch_ <= 0) {
        return false;
    }
    const size_t size = static_cast<size_t>(height_) * static_cast<size_t>(pitch_);
    uint8_t* data = new (std::nothrow) uint8_t[size];
    if (data == nullptr) {
        return false;
    }
    // Data owned from before would leak if simply overwritten.
    ReleaseData();
    data_ = data;
    ownsData_ = true;
    return true;
}

void PixelBuffer::ReleaseData()
{
    if (ownsData_ && data_ != nullptr) {
        delete[] data_;
        data_ = nullptr;
    }
}

void PixelBuffer::SetData(int32_t width, int32_t height, uint8_t* data, int32_t format, int32_t pitch, bool ownsData)
{
    if (data != data_) {
        ReleaseData();
    }
    width_ = width;
    height_ = height;
    data_ = data;
    format_ = format;
    pitch_ = pitch;
    ownsData_ = ownsData;
}

int64_t PixelBuffer::ComputeByteSum() const
{
    if (data_ == nullptr || width_ <= 0 || height_ <= 0) {
        return 0;
    }
    const int64_t rowBytes = int64_t{width_} * GetBytesPerPixel();
    int64_t sum = 0;
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = data_ + static_cast<ptrdiff_t>(y) * pitch_;
        for (int64_t x = 0; x < rowBytes; ++x) {
            sum += row[x];
        }
    }
    return sum;
}

int32_t PixelBuffer::BytesPerPixel(int32_t format)
{
    if (format < 0 || format > 5) {
        return 0;
    }
    return kBytesPerPixel[format];
}
