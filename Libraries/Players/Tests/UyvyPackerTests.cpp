/*
 * Packs random planar pictures to UYVY and compares the result with swscale's, byte for byte. Each
 * combination of chroma layout, width and height gets a fresh picture, which swscale converts
 * whole and the packer converts in two calls. Both results use the same pitch, and the padding is
 * stripped before they are compared.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <random>
#include <vector>

#include "Services/VisualSources/MoviePlayers/UyvyPacker.h"

// The packer writes what swscale's conversion to UYVY writes, for widths
// that end in a partial block and pictures packed in two bands.
namespace {

// The strides are bytes per row in the order y, u, v, as both swscale and the packer take them.
struct Planar {
    std::vector<uint8_t> y, u, v;
    int strides[3];
};

// With chromaPairs one chroma row serves two luma rows (4:2:0), otherwise each luma row has its
// own (4:2:2). The generator is passed by reference so that successive pictures differ.
Planar RandomPicture(int width, int height, bool chromaPairs, std::mt19937& random)
{
    Planar p;
    // Strides wider than the rows, as a decoder's are.
    p.strides[0] = width + 40;
    // At width 18 a chroma row holds 9 samples in a stride of 33, so code that confuses width and
    // stride reads the wrong bytes.
    p.strides[1] = p.strides[2] = width / 2 + 24;
    const int chromaRows = chromaPairs ? (height + 1) / 2 : height;
    p.y.resize(static_cast<size_t>(p.strides[0]) * height);
    p.u.resize(static_cast<size_t>(p.strides[1]) * chromaRows);
    p.v.resize(p.u.size());
    for (std::vector<uint8_t>* plane : {&p.y, &p.u, &p.v}) {
        for (uint8_t& byte : *plane) {
            byte = static_cast<uint8_t>(random());
        }
    }
    return p;
}

// The rows' pixels, without the padding.
std::vector<uint8_t> Pixels(const std::vector<uint8_t>& frame, int pitch, int width, int height)
{
    std::vector<uint8_t> pixels;
    for (int row = 0; row < height; ++row) {
        // UYVY takes two bytes a pixel: width 18 keeps 36 bytes of each row.
        pixels.insert(pixels.end(), frame.begin() + row * pitch, frame.begin() + row * pitch + width * 2);
    }
    return pixels;
}

} // namespace

TEST(UyvyPackerTest, WritesTheBytesOfSwscalesConversionToUyvy)
{
    // The fixed seed gives the same pictures on every run, so a failure can be repeated.
    std::mt19937 random(17);
    for (const bool chromaPairs : {true, false}) {
        for (const int width : {16, 18, 30, 70, 1282}) {
            for (const int height : {2, 6, 10}) {
                SCOPED_TRACE(testing::Message() << (chromaPairs ? "4:2:0 " : "4:2:2 ") << width << "x" << height);
                const Planar p = RandomPicture(width, height, chromaPairs, random);
                const uint8_t* const planes[3] = {p.y.data(), p.u.data(), p.v.data()};
                // Rounds the row up to a multiple of 128 bytes: width 18 needs 36 and gets 128,
                // width 1282 needs 2564 and gets 2688.
                const int pitch = (width * 2 + 127) / 128 * 128;

                const AVPixelFormat format = chromaPairs ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV422P;
                // Source and target sizes are equal, so swscale only changes the format and scales
                // nothing.
                SwsContext* scaler = sws_getContext(width, height, format, width, height, AV_PIX_FMT_UYVY422,
                                                    SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
                ASSERT_NE(scaler, nullptr);
                std::vector<uint8_t> expected(static_cast<size_t>(pitch) * height + 64);
                uint8_t* const out[4] = {expected.data(), nullptr, nullptr, nullptr};
                // UYVY is packed into one plane, so the other three entries stay empty.
                const int pitches[4] = {pitch, 0, 0, 0};
                sws_scale(scaler, planes, p.strides, 0, height, out, pitches);
                sws_freeContext(scaler);

                // Rows start on 16-byte boundaries.
                std::vector<uint8_t> storage(static_cast<size_t>(pitch) * height + 16);
                // An address 5 past a boundary moves on by 11, and an aligned one by 0. The shift
                // is at most 15, which the 16 spare bytes cover, and the pitch keeps all later
                // rows aligned as well.
                uint8_t* packed = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
                // Two bands, the second starting at an even row.
                const int first = height / 2 / 2 * 2;
                // Heights 2, 6 and 10 give a first band of 0, 2 and 4 rows, so the smallest
                // picture also tries a call with no rows.
                if (chromaPairs) {
                    UyvyPacker::Pack420(planes, p.strides, width, first, packed, pitch);
                } else {
                    UyvyPacker::Pack422(planes, p.strides, width, first, packed, pitch);
                }
                // Row 4 of the picture starts at chroma row 2 in 4:2:0 and at row 4 in 4:2:2. An
                // odd start would fall inside a chroma pair.
                const int chromaRow = chromaPairs ? first / 2 : first;
                const uint8_t* const rest[3] = {p.y.data() + first * p.strides[0],
                                                p.u.data() + chromaRow * p.strides[1],
                                                p.v.data() + chromaRow * p.strides[2]};
                if (chromaPairs) {
                    UyvyPacker::Pack420(rest, p.strides, width, height - first, packed + first * pitch, pitch);
                } else {
                    UyvyPacker::Pack422(rest, p.strides, width, height - first, packed + first * pitch, pitch);
                }
                const std::vector<uint8_t> got(packed, packed + static_cast<size_t>(pitch) * height);
                EXPECT_EQ(Pixels(got, pitch, width, height), Pixels(expected, pitch, width, height));
            }
        }
    }
}
