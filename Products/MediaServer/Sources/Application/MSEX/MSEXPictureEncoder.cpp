/*
 * Checks the asked format and size, makes an image of exactly that size and leaves its bytes in
 * scratch_ and their count in size_. EncodeImage scales a wxImage and hands it to SaveJpeg or
 * CopyRgb; EncodePixelBuffer has the BlitterService draw the frame and needs SaveJpeg for JPEG
 * only. Both run CheckSize first, because the RGB8 writes into scratch_ rely on its limits.
 */
#include "Application/MSEX/MSEXPictureEncoder.h"

#include <cstring>

#include <wx/image.h>
#include <wx/mstream.h>

#include "Application/MSEX/MSEXPicturePackets.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"

MSEXPictureEncoder::MSEXPictureEncoder()
{
    // A second encoder finds the handler already registered and adds none.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) {
        wxImage::AddHandler(new wxJPEGHandler()); // the toolkit owns its handlers
    }
}

MSEXPictureEncoder::Result MSEXPictureEncoder::CheckSize(uint32_t format, int64_t width, int64_t height) noexcept
{
    if (format != kMSEXFormatRGB8 && format != kMSEXFormatJPEG) {
        return Result::kUnknownFormat;
    }
    if (width <= 0 || height <= 0) {
        return Result::kNoPicture;
    }
    if (width > kMaxWidth || height > kMaxHeight) {
        return Result::kSizeTooLarge;
    }
    // The caps are tested first, so this product stays at or below 1920 x 1080 x 3 = 6,220,800. In
    // RGB8, 160 x 136 gives 65,280 bytes and passes; 160 x 137 gives 65,760 and is refused.
    if (format == kMSEXFormatRGB8 && width * height * 3 > kCapacity) {
        return Result::kRgbTooLarge;
    }
    return Result::kOk;
}

MSEXPictureEncoder::Result MSEXPictureEncoder::SaveJpeg(const wxImage& image)
{
    wxMemoryOutputStream stream;
    if (!image.SaveFile(stream, wxBITMAP_TYPE_JPEG)) {
        return Result::kNoPicture;
    }
    const wxFileOffset length = stream.GetLength();
    if (length <= 0) {
        return Result::kNoPicture;
    }
    // The length is known only after encoding, so this limit cannot be part of CheckSize. It also
    // keeps the cast to 16 bits below lossless.
    if (length > kCapacity) {
        return Result::kJpegTooLarge;
    }
    stream.CopyTo(scratch_.data(), static_cast<size_t>(length));
    size_ = static_cast<uint16_t>(length);
    return Result::kOk;
}

// Has no size check of its own: the image must already have passed CheckSize as RGB8, as
// EncodeImage ensures.
MSEXPictureEncoder::Result MSEXPictureEncoder::CopyRgb(const wxImage& image)
{
    const size_t length = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight()) * 3;
    std::memcpy(scratch_.data(), image.GetData(), length);
    size_ = static_cast<uint16_t>(length);
    return Result::kOk;
}

MSEXPictureEncoder::Result MSEXPictureEncoder::EncodeImage(const wxImage& picture, uint32_t format, int32_t width,
                                                           int32_t height)
{
    const Result check = CheckSize(format, width, height);
    if (check != Result::kOk) {
        return check;
    }
    if (!picture.IsOk() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) {
        return Result::kNoPicture;
    }
    // Stretched to the asked size, nearest neighbour, whatever the aspect.
    const bool sameSize = picture.GetWidth() == width && picture.GetHeight() == height;
    const wxImage scaled = sameSize ? picture : picture.Scale(width, height, wxIMAGE_QUALITY_NORMAL);
    if (!scaled.IsOk()) {
        return Result::kNoPicture;
    }
    return format == kMSEXFormatJPEG ? SaveJpeg(scaled) : CopyRgb(scaled);
}

MSEXPictureEncoder::Result MSEXPictureEncoder::EncodePixelBuffer(const PixelBuffer& picture, uint32_t format,
                                                                 int32_t width, int32_t height)
{
    const Result check = CheckSize(format, width, height);
    if (check != Result::kOk) {
        return check;
    }
    BlitterService* blitter = BlitterService::Get();
    if (blitter == nullptr || picture.GetData() == nullptr || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) {
        return Result::kNoPicture;
    }
    if (format == kMSEXFormatRGB8) {
        // The image borrows the buffer, so the blitter writes the frame in place.
        std::memset(scratch_.data(), 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        // The true tells wxImage not to free scratch_. This constructor does not clear the pixels
        // either, hence the memset before it.
        wxImage image(width, height, scratch_.data(), true);
        blitter->ToImage(picture, image);
        size_ = static_cast<uint16_t>(width * height * 3);
        return Result::kOk;
    }
    wxImage image(width, height, true);
    blitter->ToImage(picture, image);
    return SaveJpeg(image);
}
