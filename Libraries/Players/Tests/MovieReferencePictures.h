/*
 * Produces the pixels a movie player is expected to show for a file, as the reference for a
 * comparison. The constructor decodes the whole movie once, already as UYVY or in its source
 * format, and At hands out one picture, converting it to BGRA on request. Both ways end in tightly
 * packed rows.
 */
#pragma once

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "ColorSpaceConversion/YuvConversion.h"
#include "ZelTest/TestMovies.h"

namespace PlayersTest {

namespace Yuv = Zel::ColorSpaceConversion;

// Which converter the movie players apply: the packer for UYVY, the fast
// converters for BGRA.
enum class Output { Uyvy, BgraFast };

// FFmpeg's pictures of the file in the player's layout: through swscale for
// UYVY, through the same fast converter for BGRA.
class ReferencePictures {
public:
    // sourceFormat counts for BGRA only. A decoding error is recorded as a test failure but does
    // not stop construction, so callers should check Count before they ask for pictures.
    ReferencePictures(const std::string& path, Output output, const char* sourceFormat, Yuv::YuvMatrix matrix)
        : output_(output)
        , matrix_(matrix)
        , movie_(output == Output::Uyvy ? ZelTest::TestMovies::DecodeMovie(path, "uyvy422", SWS_FAST_BILINEAR)
                                        : ZelTest::TestMovies::DecodeMovie(path, sourceFormat, 0))
    {
        EXPECT_EQ(movie_.error, "");
    }

    size_t Count() const noexcept { return movie_.pictures.size(); }

    std::vector<uint8_t> At(int index) const
    {
        // An index outside the movie, negative ones included, makes at() throw.
        const ZelTest::TestMovies::DecodedPicture& picture = movie_.pictures.at(static_cast<size_t>(index));
        if (output_ == Output::Uyvy) {
            return picture.pixels;
        }
        const int width = movie_.width;
        const int height = movie_.height;
        const AVPixelFormat format = av_get_pix_fmt(movie_.sourceFormat.c_str());
        uint8_t* planes[4] = {};
        int pitches[4] = {};
        std::vector<uint8_t> source(picture.pixels);
        // Alignment 1 means rows without padding. For a 16 x 16 YUV420P picture the pitches are
        // 16, 8 and 8 and the planes start at bytes 0, 256 and 320. The planes point into source,
        // which must live until the conversion is done.
        av_image_fill_arrays(planes, pitches, source.data(), format, width, height, 1);
        const uint8_t* const in[4] = {planes[0], planes[1], planes[2], planes[3]};
        const int64_t strides[4] = {pitches[0], pitches[1], pitches[2], pitches[3]};
        std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
        // The YUVJ formats have the same plane layout as their YUV twins, so they share a
        // converter; the caller's matrix is passed on unchanged.
        switch (format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
            Yuv::ConvertYUV420ToBGRA(in, strides, 255, width, height, bgra.data(), width * 4, matrix_);
            break;
        case AV_PIX_FMT_YUV422P:
        case AV_PIX_FMT_YUVJ422P:
            Yuv::ConvertYUV422ToBGRA(in, strides, 255, width, height, bgra.data(), width * 4, matrix_);
            break;
        case AV_PIX_FMT_YUV422P10LE:
            Yuv::ConvertYUV422P10ToBGRA(in, strides, 255, width, height, bgra.data(), width * 4, matrix_);
            break;
        default:
            // The test fails here, yet a zero-filled buffer of the full size is still returned.
            ADD_FAILURE() << "no converter for " << movie_.sourceFormat;
        }
        return bgra;
    }

private:
    Output output_;
    Yuv::YuvMatrix matrix_;
    ZelTest::TestMovies::DecodedMovie movie_;
};

} // namespace PlayersTest
