#pragma once

#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodecContext;
struct AVFrame;
struct SwsContext;

// The conversion of decoded pictures into a movie player's frame buffer,
// shared by both movie players: 8- and 10-bit YUV through the project's fast
// converters, 4:2:0 and 4:2:2 to UYVY through the packer, anything else
// through swscale. Large pictures are converted in bands on the job pool.
class FFMPEGPictureConversion {
public:
    // Where the picture goes: rows of pitch bytes in the FFmpeg pixel format
    // (BGRA or UYVY 4:2:2), the movie's size.
    struct Destination {
        uint8_t* data = nullptr;
        int pitch = 0;
        int width = 0;
        int height = 0;
        int format = -1;
    };
    // The colour range and matrix of a picture; unspecified reads as
    // video-range BT.601.
    struct Colour {
        AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
        AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
        static Colour Of(const AVCodecContext& codec) noexcept;
        static Colour Of(const AVFrame& picture) noexcept;
    };

    FFMPEGPictureConversion() = default;
    ~FFMPEGPictureConversion();
    FFMPEGPictureConversion(const FFMPEGPictureConversion&) = delete;
    FFMPEGPictureConversion& operator=(const FFMPEGPictureConversion&) = delete;

    // The swscale context for pictures of the source format, made ahead so
    // that a format swscale cannot convert is known at opening; false then.
    bool Prepare(int width, int height, int sourceFormat, int destinationFormat);
    void Release();

    // Converts the picture with its colour range and matrix. With banded,
    // large pictures go in bands to the job pool.
    void Convert(const AVFrame* picture, const Destination& destination, Colour colour, bool banded);
    // Rows [firstRow, firstRow + rows) of the picture only, on this thread,
    // as Convert converts one band (firstRow even for 4:2:0). False, with
    // nothing written, for a picture only swscale converts (it goes whole).
    static bool ConvertRows(const AVFrame* picture, const Destination& destination, Colour colour, int firstRow,
                            int rows);

private:
    // The conversion in bands of rows (even, so that no band splits a 4:2:0
    // row pair); none without bands.
    struct Bands {
        int count = 0;
        std::function<void(int firstRow, int rows)> convert;
    };
    static Bands ConvertFast(const AVFrame* p, const Destination& d, Colour colour, int bands);
    static Bands PackUyvy(const AVFrame* p, const Destination& d, int bands);
    Bands ScaleWhole(const AVFrame* p, const Destination& d);

    SwsContext* scaler_ = nullptr;
};
