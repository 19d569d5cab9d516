/*
 * Copies, converts and scales pictures between pixel buffers and toolkit images, row by row on the
 * CPU. Blit sends pictures of equal size to BlitSameSize and others to BlitScaled; both pick a
 * loop by the two format numbers, and a pair without a loop leaves the destination as it was.
 * ToImage goes through a temporary BGRA buffer of the image's size, while FromImage and BlitRect
 * sample their source directly. Scaling picks a single source position per pixel or pixel pair and
 * does no blending. The loops rely on the public methods having tested the buffers with HasPixels.
 */
#include "SystemAdapters/Linux/LinuxBlitterService.h"

#include <cstring>

#include <wx/image.h>
#include <wx/window.h>

#include "System/PixelBuffer.h"

namespace {

// Compared with PixelBuffer::GetFormat, so they must match the numbers the buffers carry. BGR
// takes three bytes per pixel and BGRA four; the two 4:2:2 formats hold two pixels in four bytes.
constexpr int32_t kFormatBGR = 2;
constexpr int32_t kFormatBGRA = 3;
constexpr int32_t kFormatUYVY = 4;
constexpr int32_t kFormatYUY2 = 5;

// Both byte orders share the same loops; only ConvertMacropixel tells them apart.
bool IsPacked422(int32_t format)
{
    return format == kFormatUYVY || format == kFormatYUY2;
}

// Refusing empty extents also matters for Step, which divides by the destination's.
bool HasPixels(const PixelBuffer& buffer)
{
    return buffer.GetData() != nullptr && buffer.GetWidth() > 0 && buffer.GetHeight() > 0;
}

// The product is formed in 64 bits, so a large row number times the pitch does not overflow. The
// row number is not checked against the height; callers keep it in range.
uint8_t* Row(const PixelBuffer& buffer, int64_t y)
{
    return buffer.GetData() + static_cast<ptrdiff_t>(y * buffer.GetPitch());
}

// 16.16 fixed-point ratio of a source extent to a destination extent.
int64_t Step(int64_t sourceExtent, int64_t destinationExtent, int64_t one = 65536)
{
    // Example: 100 source pixels onto 300 give 21845 (21845.33 cut). The last pixel then reads
    // (299 * 21845) >> 16 = 99. Because the ratio is rounded down, an index below the destination
    // extent never reaches the source extent.
    return sourceExtent * one / destinationExtent;
}

// Takes a colour sum scaled by 256 and returns its whole part, held within 0 to 255. The bounds
// are tested before the shift, as the cast to a byte would otherwise wrap.
uint8_t Clamp(int32_t sum)
{
    if (sum < 0) {
        return 0;
    }
    if (sum > 65535) {
        return 255;
    }
    return static_cast<uint8_t>(sum >> 8);
}

// One 4:2:2 macropixel (two pixels) into two B, G, R, 0 pixels. The luma gain
// is 285/256 and the chroma weights are close to video-range BT.601.
void ConvertMacropixel(const uint8_t* source, int32_t format, uint8_t* destination)
{
    int32_t luma[2];
    int32_t cb;
    int32_t cr;
    // Every format other than UYVY is read as YUY2 here, so callers check IsPacked422 first.
    if (format == kFormatUYVY) {
        cb = source[0];
        luma[0] = source[1];
        cr = source[2];
        luma[1] = source[3];
    } else {
        luma[0] = source[0];
        cb = source[1];
        luma[1] = source[2];
        cr = source[3];
    }
    // Chroma is stored with 128 as its neutral value; with both at 128 the three colour bytes come
    // out equal.
    const int32_t u = cb - 128;
    const int32_t v = cr - 128;
    for (int k = 0; k < 2; ++k) {
        // Luma 16 is black. Example with neutral chroma: luma 126 gives 285 * 110 = 31350, and
        // Clamp returns 31350 >> 8 = 122 for B, G and R. Luma 255 gives 68115, which Clamp limits
        // to 255.
        const int32_t l = 285 * (luma[k] - 16);
        uint8_t* pixel = destination + 4 * k;
        pixel[0] = Clamp(l + 516 * u);
        pixel[1] = Clamp(l - 100 * u - 208 * v);
        pixel[2] = Clamp(l + 407 * v);
        pixel[3] = 0;
    }
}

// Expects equal sizes and formats: the row length is worked out from the destination alone and
// used for both buffers.
void CopySameFormat(const PixelBuffer& source, PixelBuffer& destination)
{
    const size_t rowBytes = static_cast<size_t>(destination.GetWidth()) * destination.GetBytesPerPixel();
    // Compressed blocks have no row size to copy by; a buffer onto itself needs nothing.
    if (rowBytes == 0 || source.GetData() == destination.GetData()) {
        return;
    }
    const int32_t pitch = destination.GetPitch();
    // With equal positive pitches one copy covers everything, including the padding between rows.
    // Example: 100 x 10 pixels of 4 bytes with pitch 416 copy 9 * 416 + 400 = 4144 bytes.
    if (source.GetPitch() == pitch && pitch > 0 && static_cast<size_t>(pitch) >= rowBytes) {
        // Up to the last row's pixels, so a tightly cut last row is not read past.
        const size_t size = static_cast<size_t>(destination.GetHeight() - 1) * pitch + rowBytes;
        std::memcpy(destination.GetData(), source.GetData(), size);
        return;
    }
    // Pitches that differ, or are not positive, need a copy per row; padding bytes stay untouched.
    for (int32_t y = 0; y < destination.GetHeight(); ++y) {
        std::memcpy(Row(destination, y), Row(source, y), rowBytes);
    }
}

// The loops run over the destination's size, so the source must be at least as large. Alpha
// becomes 255, as the source has none to give.
void ExpandBGRToBGRA(const PixelBuffer& source, PixelBuffer& destination)
{
    for (int32_t y = 0; y < destination.GetHeight(); ++y) {
        const uint8_t* in = Row(source, y);
        uint8_t* out = Row(destination, y);
        for (int32_t x = 0; x < destination.GetWidth(); ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
}

void DropAlpha(const PixelBuffer& source, PixelBuffer& destination)
{
    for (int32_t y = 0; y < destination.GetHeight(); ++y) {
        const uint8_t* in = Row(source, y);
        uint8_t* out = Row(destination, y);
        for (int32_t x = 0; x < destination.GetWidth(); ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

// Same size: width / 2 macropixels per row, an odd last pixel left as it was.
void Convert422SameSize(const PixelBuffer& source, PixelBuffer& destination)
{
    const int32_t macropixels = destination.GetWidth() / 2;
    for (int32_t y = 0; y < destination.GetHeight(); ++y) {
        const uint8_t* in = Row(source, y);
        uint8_t* out = Row(destination, y);
        for (int32_t m = 0; m < macropixels; ++m, in += 4, out += 8) {
            ConvertMacropixel(in, source.GetFormat(), out);
        }
    }
}

// Nearest-pixel scaling between two four-byte buffers; alpha is copied with the colours. The
// source size may be larger or smaller than the destination in either direction.
void ScaleBGRA(const PixelBuffer& source, PixelBuffer& destination)
{
    const int64_t xStep = Step(source.GetWidth(), destination.GetWidth());
    const int64_t yStep = Step(source.GetHeight(), destination.GetHeight());
    for (int64_t i = 0; i < destination.GetHeight(); ++i) {
        const uint8_t* in = Row(source, (i * yStep) >> 16);
        uint8_t* out = Row(destination, i);
        for (int64_t j = 0; j < destination.GetWidth(); ++j) {
            std::memcpy(out + 4 * j, in + 4 * ((j * xStep) >> 16), 4);
        }
    }
}

// Destination pixels 2j and 2j + 1 come from one source macropixel; an odd
// last destination column is left as it was.
void Scale422(const PixelBuffer& source, PixelBuffer& destination)
{
    // The last macropixel that lies wholly inside a source row.
    const int64_t lastMacropixel = (source.GetWidth() / 2 - 1) * 2;
    // A source one pixel wide has no whole macropixel (1 / 2 - 1 is negative), so the destination
    // stays as it was.
    if (lastMacropixel < 0) {
        return;
    }
    // The doubled unit makes j count destination pairs: (j * xStep2) >> 16 is the source pixel for
    // destination pixel 2j. Example: from width 6 to 4 the step is 196608, so j = 1 lands on
    // source pixel 3.
    const int64_t xStep2 = Step(source.GetWidth(), destination.GetWidth(), 131072);
    const int64_t yStep = Step(source.GetHeight(), destination.GetHeight());
    for (int64_t i = 0; i < destination.GetHeight(); ++i) {
        const uint8_t* in = Row(source, (i * yStep) >> 16);
        uint8_t* out = Row(destination, i);
        for (int64_t j = 0; 2 * j + 1 < destination.GetWidth(); ++j) {
            int64_t index = (j * xStep2) >> 16;
            // A macropixel starts at an even pixel, so 3 becomes 2; starting at an odd one would
            // mix up luma and chroma bytes.
            index -= index & 1;
            // An odd source width can lead past the last whole macropixel. Example: width 5 scaled
            // to 10 reaches index 4 at j = 4, which is pulled back to 2.
            if (index > lastMacropixel) {
                index = lastMacropixel;
            }
            // The source index counts pixels of two bytes each; a destination pair takes eight
            // bytes.
            ConvertMacropixel(in + 2 * index, source.GetFormat(), out + 8 * j);
        }
    }
}

// Handles more format pairs than BlitScaled does: BGR can be read or written only at equal size.
void BlitSameSize(const PixelBuffer& source, PixelBuffer& destination)
{
    const int32_t from = source.GetFormat();
    const int32_t to = destination.GetFormat();
    if (from == to) {
        CopySameFormat(source, destination);
    } else if (from == kFormatBGR && to == kFormatBGRA) {
        ExpandBGRToBGRA(source, destination);
    } else if (from == kFormatBGRA && to == kFormatBGR) {
        DropAlpha(source, destination);
    } else if (IsPacked422(from) && to == kFormatBGRA) {
        Convert422SameSize(source, destination);
    }
}

// Only BGRA can be written when scaling, from BGRA or packed 4:2:2.
void BlitScaled(const PixelBuffer& source, PixelBuffer& destination)
{
    if (destination.GetFormat() != kFormatBGRA) {
        return;
    }
    if (source.GetFormat() == kFormatBGRA) {
        ScaleBGRA(source, destination);
    } else if (IsPacked422(source.GetFormat())) {
        Scale422(source, destination);
    }
}

} // namespace

// Gives no sign of whether anything was drawn: empty buffers and unsupported format pairs simply
// return.
void LinuxBlitterService::Blit(const PixelBuffer& source, PixelBuffer& destination)
{
    if (!HasPixels(destination) || !HasPixels(source)) {
        return;
    }
    if (source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight()) {
        BlitSameSize(source, destination);
    } else {
        BlitScaled(source, destination);
    }
}

void LinuxBlitterService::BlitToWindow(const PixelBuffer& /*buffer*/, wxWindow* window)
{
    // Nothing is drawn on this platform; the size is asked for as callers expect.
    if (window != nullptr) {
        int width = 0;
        int height = 0;
        window->GetSize(&width, &height);
    }
}

// The image keeps its size and the source is scaled to fit it, even when the proportions differ.
// Alpha is not carried over.
void LinuxBlitterService::ToImage(const PixelBuffer& source, wxImage& image)
{
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0 || !HasPixels(source)) {
        return;
    }
    const int32_t format = source.GetFormat();
    if (format == kFormatBGR) {
        // Three-byte pictures are widened first, as the scaling reads four-byte pixels.
        auto wide = PixelBuffer::Create(source.GetWidth(), source.GetHeight(), kFormatBGRA, true);
        if (wide) {
            ExpandBGRToBGRA(source, *wide);
            // Calls itself once at most, as the widened copy is BGRA and takes the path below.
            ToImage(*wide, image);
        }
        return;
    }
    // Other formats cannot be read here; the image keeps what it had.
    if (format != kFormatBGRA && !IsPacked422(format)) {
        return;
    }
    auto scaled = PixelBuffer::Create(image.GetWidth(), image.GetHeight(), kFormatBGRA, true);
    if (!scaled) {
        return;
    }
    // Black where the 4:2:2 scaling leaves an odd last column unwritten.
    std::memset(scaled->GetData(), 0, static_cast<size_t>(scaled->GetHeight()) * scaled->GetPitch());
    if (format == kFormatBGRA) {
        ScaleBGRA(source, *scaled);
    } else {
        Scale422(source, *scaled);
    }

    // The toolkit keeps image rows packed at three bytes per pixel, so the pointer runs on from
    // row to row without a pitch.
    unsigned char* rgb = image.GetData();
    for (int32_t y = 0; y < scaled->GetHeight(); ++y) {
        const uint8_t* in = Row(*scaled, y);
        for (int32_t x = 0; x < scaled->GetWidth(); ++x, in += 4, rgb += 3) {
            // Red and blue change places: the image stores R, G, B and the buffer B, G, R.
            rgb[0] = in[2];
            rgb[1] = in[1];
            rgb[2] = in[0];
        }
    }
}

// Fills the whole destination from the whole image, scaling to the nearest pixel. The
// destination's layout is judged by its bytes per pixel, so three-byte and four-byte buffers share
// one loop.
void LinuxBlitterService::FromImage(const wxImage& image, PixelBuffer& destination)
{
    const int32_t bytesPerPixel = destination.GetBytesPerPixel();
    if (IsPacked422(destination.GetFormat()) || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return;
    }
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0 || !HasPixels(destination)) {
        return;
    }
    const int64_t imageWidth = image.GetWidth();
    const int64_t imageHeight = image.GetHeight();
    const int64_t width = destination.GetWidth();
    const int64_t height = destination.GetHeight();
    const unsigned char* rgb = image.GetData();
    for (int64_t i = 0; i < height; ++i) {
        // Divides for each row instead of adding up a rounded step. Example: an image 2 rows high
        // onto 4 rows reads rows 0, 0, 1, 1.
        const unsigned char* in = rgb + (i * imageHeight / height) * imageWidth * 3;
        uint8_t* out = Row(destination, i);
        for (int64_t j = 0; j < width; ++j, out += bytesPerPixel) {
            const unsigned char* pixel = in + (j * imageWidth / width) * 3;
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
            if (bytesPerPixel == 4) {
                out[3] = 255;
            }
        }
    }
}

// Scales one rectangle onto another without converting formats. Either rectangle may hang over the
// edges of its buffer: pixels that fall outside are skipped and the rest keep their places.
void LinuxBlitterService::BlitRect(const PixelBuffer& source, int sourceX, int sourceY, int sourceWidth,
                                   int sourceHeight, PixelBuffer& destination, int destinationX, int destinationY,
                                   int destinationWidth, int destinationHeight)
{
    // Must come before Step, which divides by these two values.
    if (destinationWidth <= 0 || destinationHeight <= 0) {
        return;
    }
    // Pixels are moved as 4-byte units; narrower buffers would be written past their rows.
    if (source.GetBytesPerPixel() != 4 || destination.GetBytesPerPixel() != 4 || !HasPixels(source) ||
        !HasPixels(destination)) {
        return;
    }
    // The source extents count as 16-bit values, as rectangle callers pass them.
    const int64_t xStep = Step(static_cast<int16_t>(sourceWidth), destinationWidth);
    const int64_t yStep = Step(static_cast<int16_t>(sourceHeight), destinationHeight);
    for (int64_t i = 0; i < destinationHeight; ++i) {
        const int64_t outY = int64_t{destinationY} + i;
        const int64_t inY = sourceY + static_cast<int16_t>((i * yStep) >> 16);
        if (outY < 0 || outY >= destination.GetHeight() || inY < 0 || inY >= source.GetHeight()) {
            continue;
        }
        const uint8_t* in = Row(source, inY);
        uint8_t* out = Row(destination, outY);
        for (int64_t j = 0; j < destinationWidth; ++j) {
            const int64_t outX = int64_t{destinationX} + j;
            // The offset is relative to the rectangle's left edge. A negative source width steps
            // leftwards: -4 onto 4 gives sourceX, sourceX - 1, sourceX - 2, sourceX - 3.
            const int64_t inX = sourceX + ((j * xStep) >> 16);
            if (outX < 0 || outX >= destination.GetWidth() || inX < 0 || inX >= source.GetWidth()) {
                continue;
            }
            // The rectangles may lie in one buffer.
            std::memmove(out + 4 * outX, in + 4 * inX, 4);
        }
    }
}
