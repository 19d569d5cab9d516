/*
 * Turns a decoded FFmpeg picture into the pixels of a destination buffer. Three routes are tried
 * in order: block converters from planar YUV to BGRA, a packer from planar YUV to UYVY, and
 * swscale for the rest. Each route checks whether it can serve the picture and answers with a band
 * count and a function that converts a range of rows; a count of zero means it declined. The
 * function keeps the picture's pointer, not its pixels, so the picture and the destination must
 * stay valid until it has run. Only the swscale route uses the cached context in scaler_, which
 * Prepare can create ahead of the first picture.
 */
#include "Services/VisualSources/MoviePlayers/FFMPEGPictureConversion.h"

#include <algorithm>
#include <cstddef>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "ColorSpaceConversion/YuvConversion.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"
#include "Services/VisualSources/MoviePlayers/UyvyPacker.h"

namespace {

// Large pictures are converted in bands on the job pool. The bands are many
// and small, so that a helper that joins late or is preempted holds up the
// caller for little; eight threads take them.
constexpr int kBandPixels = 1280 * 720;
constexpr int kBands = 32;
constexpr int kBandThreads = 8;

// Rows per band, even so that no band splits a pair of 4:2:0 rows.
int BandRows(int height, int bands)
{
    // Rounds up to whole pairs of rows, so the bands always cover the height: 1080 rows in 32
    // bands give 1143 / 64 * 2 = 34 rows each, and the last band, from row 1054, has 26 left.
    return (height + bands * 2 - 1) / (bands * 2) * 2;
}

} // namespace

FFMPEGPictureConversion::~FFMPEGPictureConversion()
{
    Release();
}

// Source and destination share one size here. sws_getCachedContext keeps the context if nothing
// changed and otherwise frees it and builds another, so scaler_ must take the result each time;
// null means swscale can't do this conversion.
bool FFMPEGPictureConversion::Prepare(int width, int height, int sourceFormat, int destinationFormat)
{
    scaler_ = sws_getCachedContext(scaler_, width, height, static_cast<AVPixelFormat>(sourceFormat), width, height,
                                   static_cast<AVPixelFormat>(destinationFormat), SWS_FAST_BILINEAR, nullptr, nullptr,
                                   nullptr);
    return scaler_ != nullptr;
}

void FFMPEGPictureConversion::Release()
{
    // Null is accepted here, and clearing the pointer lets Release run twice or be followed by
    // another Prepare.
    sws_freeContext(scaler_);
    scaler_ = nullptr;
}

FFMPEGPictureConversion::Colour FFMPEGPictureConversion::Colour::Of(const AVCodecContext& codec) noexcept
{
    return {codec.color_range, codec.colorspace};
}

FFMPEGPictureConversion::Colour FFMPEGPictureConversion::Colour::Of(const AVFrame& picture) noexcept
{
    return {picture.color_range, picture.colorspace};
}

void FFMPEGPictureConversion::Convert(const AVFrame* picture, const Destination& destination, Colour colour,
                                      bool banded)
{
    if (picture == nullptr || picture->data[0] == nullptr || destination.data == nullptr) {
        return;
    }
    // A single band also serves small pictures: 1024 x 576 stays on the calling thread, while 1280
    // x 720 just reaches the limit and is split.
    const int bands = banded && destination.width * destination.height >= kBandPixels ? kBands : 1;
    Bands conversion = ConvertFast(picture, destination, colour, bands);
    if (conversion.count == 0) {
        conversion = PackUyvy(picture, destination, bands);
    }
    if (conversion.count == 0) {
        conversion = ScaleWhole(picture, destination);
    }
    FFMPEGJobPool* pool = FFMPEGJobPool::Instance();
    const int height = destination.height;
    // The count is still zero when swscale gave no context either; the maximum avoids a division
    // by zero, and the destination is then left untouched.
    const int rowsPerBand = BandRows(height, std::max(1, conversion.count));
    auto run = [&](int band, int) {
        const int y0 = band * rowsPerBand;
        const int rows = std::min(rowsPerBand, height - y0);
        // Rounding up can use up the rows before the bands: 720 rows make 24 per band, so bands 30
        // and 31 start at or past the end and have nothing to do.
        if (rows > 0) {
            conversion.convert(y0, rows);
        }
    };
    if (conversion.count > 1) {
        pool->RunJobs(conversion.count, kBandThreads, run);
    } else if (conversion.count == 1) {
        run(0, 0);
    }
}

// Converts just the given rows on the calling thread and returns false if neither the BGRA
// converters nor the packer take the picture. swscale isn't tried, because that route handles
// whole pictures only. The rows aren't clipped to the height, and for 4:2:0 sources firstRow must
// be even, since its chroma row is firstRow / 2.
bool FFMPEGPictureConversion::ConvertRows(const AVFrame* picture, const Destination& destination, Colour colour,
                                          int firstRow, int rows)
{
    if (picture == nullptr || picture->data[0] == nullptr || destination.data == nullptr) {
        return false;
    }
    Bands conversion = ConvertFast(picture, destination, colour, 1);
    if (conversion.count == 0) {
        conversion = PackUyvy(picture, destination, 1);
    }
    if (conversion.count == 0) {
        return false;
    }
    conversion.convert(firstRow, rows);
    return true;
}

FFMPEGPictureConversion::Bands FFMPEGPictureConversion::ScaleWhole(const AVFrame* p, const Destination& d)
{
    // The picture's own format and size: a stream may change them.
    scaler_ = sws_getCachedContext(scaler_, p->width, p->height, static_cast<AVPixelFormat>(p->format), d.width,
                                   d.height, static_cast<AVPixelFormat>(d.format), SWS_FAST_BILINEAR, nullptr, nullptr,
                                   nullptr);
    if (scaler_ == nullptr) {
        return {};
    }
    SwsContext* scaler = scaler_;
    // Always one band: the row arguments are ignored and the whole source height is scaled in one
    // call.
    return {1, [scaler, p, d](int, int) {
                // Only the first plane is passed, so the destination format has to be a packed
                // one.
                uint8_t* const planes[4] = {d.data, nullptr, nullptr, nullptr};
                const int pitches[4] = {d.pitch, 0, 0, 0};
                sws_scale(scaler, p->data, p->linesize, 0, p->height, planes, pitches);
            }};
}

FFMPEGPictureConversion::Bands FFMPEGPictureConversion::PackUyvy(const AVFrame* p, const Destination& d, int bands)
{
    // UYVY stores one U and one V for two pixels, hence the even width. The packer neither scales
    // nor handles other sample formats, so anything else is declined and goes on to swscale.
    if (d.format != AV_PIX_FMT_UYVY422 || p->width != d.width || p->height != d.height || d.width % 2 != 0 ||
        d.width < 16 || (p->format != AV_PIX_FMT_YUV420P && p->format != AV_PIX_FMT_YUV422P)) {
        return {};
    }
    const bool chromaPairs = p->format == AV_PIX_FMT_YUV420P;
    return {bands, [=](int y0, int rows) {
                // A 4:2:0 chroma row serves two picture rows, so a band from row 34 starts at
                // chroma row 17; in 4:2:2 each row has its own.
                const int chromaRow = chromaPairs ? y0 / 2 : y0;
                const uint8_t* const planes[3] = {p->data[0] + static_cast<ptrdiff_t>(y0) * p->linesize[0],
                                                  p->data[1] + static_cast<ptrdiff_t>(chromaRow) * p->linesize[1],
                                                  p->data[2] + static_cast<ptrdiff_t>(chromaRow) * p->linesize[2]};
                const int strides[3] = {p->linesize[0], p->linesize[1], p->linesize[2]};
                uint8_t* out = d.data + static_cast<ptrdiff_t>(y0) * d.pitch;
                if (chromaPairs) {
                    UyvyPacker::Pack420(planes, strides, d.width, rows, out, d.pitch);
                } else {
                    UyvyPacker::Pack422(planes, strides, d.width, rows, out, d.pitch);
                }
            }};
}

FFMPEGPictureConversion::Bands FFMPEGPictureConversion::ConvertFast(const AVFrame* p, const Destination& d,
                                                                    Colour colour, int bands)
{
    namespace Yuv = Zel::ColorSpaceConversion;
    if (d.format != AV_PIX_FMT_BGRA || p->width != d.width || p->height != d.height) {
        return {};
    }
    // A width of 1000 becomes 1024, which needs a destination pitch of at least 4096 bytes.
    const int w32 = (d.width + 31) / 32 * 32;
    // The converters write whole blocks of 32 pixels: the rounded width must
    // fit the destination's rows.
    if (w32 * 4 > d.pitch) {
        return {};
    }
    // The source rows must hold the rounded width too, as whole blocks are converted. Sizes are in
    // bytes, and an alpha need of 0 means the format has no alpha plane. Negative line sizes, as
    // in bottom-up pictures, fail the test.
    auto fits = [&](int y, int u, int v, int a) {
        return p->linesize[0] >= y && p->linesize[1] >= u && p->linesize[2] >= v && (a == 0 || p->linesize[3] >= a);
    };
    // At most one of the two gets set, depending on whether the source has an alpha plane. Both
    // stay null for an unlisted format or rows that are too short.
    Yuv::ConstantAlphaConverter* constant = nullptr;
    Yuv::PlaneAlphaConverter* plane = nullptr;
    switch (p->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        constant = fits(w32, w32 / 2, w32 / 2, 0) ? &Yuv::ConvertYUV420ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        constant = fits(w32, w32 / 2, w32 / 2, 0) ? &Yuv::ConvertYUV422ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        constant = fits(w32, w32, w32, 0) ? &Yuv::ConvertYUV444ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA420P:
        plane = fits(w32, w32 / 2, w32 / 2, w32) ? &Yuv::ConvertYUVA420ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA422P:
        plane = fits(w32, w32 / 2, w32 / 2, w32) ? &Yuv::ConvertYUVA422ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA444P:
        plane = fits(w32, w32, w32, w32) ? &Yuv::ConvertYUVA444ToBGRA : nullptr;
        break;
    // Ten-bit samples take two bytes, so the needs double: at a rounded width of 1024, luma needs
    // 2048 bytes and the half-width chroma 1024.
    case AV_PIX_FMT_YUV420P10LE:
        constant = fits(2 * w32, w32, w32, 0) ? &Yuv::ConvertYUV420P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV422P10LE:
        constant = fits(2 * w32, w32, w32, 0) ? &Yuv::ConvertYUV422P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUV444P10LE:
        constant = fits(2 * w32, 2 * w32, 2 * w32, 0) ? &Yuv::ConvertYUV444P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA420P10LE:
        plane = fits(2 * w32, w32, w32, 2 * w32) ? &Yuv::ConvertYUVA420P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA422P10LE:
        plane = fits(2 * w32, w32, w32, 2 * w32) ? &Yuv::ConvertYUVA422P10ToBGRA : nullptr;
        break;
    case AV_PIX_FMT_YUVA444P10LE:
        plane = fits(2 * w32, 2 * w32, 2 * w32, 2 * w32) ? &Yuv::ConvertYUVA444P10ToBGRA : nullptr;
        break;
    default:
        break;
    }
    if (constant == nullptr && plane == nullptr) {
        return {};
    }
    // Stays in force when the stream leaves its range and colour space unspecified.
    Yuv::YuvMatrix matrix = Yuv::YuvMatrix::VideoRangeBT601;
    if (colour.range == AVCOL_RANGE_JPEG) {
        matrix = Yuv::YuvMatrix::FullRangeBT601;
    } else if (colour.space == AVCOL_SPC_BT709) {
        matrix = Yuv::YuvMatrix::VideoRangeBT709;
    }
    const int64_t strides[4] = {p->linesize[0], p->linesize[1], p->linesize[2], p->linesize[3]};
    // Every 4:2:0 format accepted in the switch must be listed here too; otherwise later bands
    // would take chroma from row y0 instead of y0 / 2 and read past the end of the plane.
    const int chromaShift = p->format == AV_PIX_FMT_YUV420P || p->format == AV_PIX_FMT_YUVJ420P ||
                                    p->format == AV_PIX_FMT_YUVA420P || p->format == AV_PIX_FMT_YUV420P10LE ||
                                    p->format == AV_PIX_FMT_YUVA420P10LE
                                ? 1
                                : 0;
    return {bands, [=](int y0, int rows) {
                const ptrdiff_t chromaRow = y0 >> chromaShift;
                // The converters see each band as a picture of its own, so all planes are moved to
                // its first row; a missing alpha plane stays null.
                const uint8_t* const planes[4] = {p->data[0] + y0 * strides[0], p->data[1] + chromaRow * strides[1],
                                                  p->data[2] + chromaRow * strides[2],
                                                  p->data[3] != nullptr ? p->data[3] + y0 * strides[3] : nullptr};
                uint8_t* destination = d.data + static_cast<ptrdiff_t>(y0) * d.pitch;
                if (constant != nullptr) {
                    // Sources without alpha become fully opaque. The rounded width is passed, so
                    // pixels beyond the picture's right edge are written into the row's padding.
                    constant(planes, strides, 255, w32, rows, destination, d.pitch, matrix);
                } else {
                    plane(planes, strides, w32, rows, destination, d.pitch, matrix);
                }
            }};
}
