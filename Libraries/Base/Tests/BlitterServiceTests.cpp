/*
 * Drives LinuxBlitterService over small pixel buffers whose results were worked out by hand, and
 * compares whole buffers or single pixels. The helpers build a source with known bytes and a
 * destination prefilled with a marker such as 0x55, so a byte that was skipped shows up as clearly
 * as one that was wrongly written. Blit picks its path from the two formats and sizes: copy,
 * convert or scale, or nothing at all for a pair it does not support. The image tests take the
 * same pixels to and from wxImage, where the channel order is reversed, and the rectangle tests
 * add offsets and clipping.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/image.h>

#include "System/PixelBuffer.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A buffer over exactly height x pitch heap bytes, so the sanitizer catches
// any read or write outside it.
std::unique_ptr<PixelBuffer> MakeBuffer(int32_t width, int32_t height, int32_t format, const Bytes& bytes,
                                        int32_t pitch = -1)
{
    // A negative pitch asks for tightly packed rows, so width 2 in a three-byte format gives a
    // pitch of 6. Any other pitch is taken as it is and may include padding.
    auto buffer = PixelBuffer::CreateEmpty();
    if (pitch < 0) {
        pitch = width * PixelBuffer::BytesPerPixel(format);
    }
    const size_t size = static_cast<size_t>(pitch) * height;
    if (bytes.size() != size) {
        // ADD_FAILURE marks the test as failed but goes on, because googletest's fatal checks
        // cannot be used in a function that returns a value. The caller gets the buffer as
        // CreateEmpty made it.
        ADD_FAILURE() << "test buffer has " << bytes.size() << " bytes, not " << size;
        return buffer;
    }
    auto* data = new uint8_t[size];
    std::memcpy(data, bytes.data(), size);
    buffer->SetData(width, height, data, format, pitch, true);
    return buffer;
}

// Every byte gets the value, row padding included, so a later comparison also notices writes into
// the padding. The pitch is resolved here as well as in MakeBuffer because the byte count depends
// on it.
std::unique_ptr<PixelBuffer> MakeFilled(int32_t width, int32_t height, int32_t format, uint8_t value,
                                        int32_t pitch = -1)
{
    if (pitch < 0) {
        pitch = width * PixelBuffer::BytesPerPixel(format);
    }
    return MakeBuffer(width, height, format, Bytes(static_cast<size_t>(pitch) * height, value), pitch);
}

// Returns pitch x height bytes, so padding is part of the comparison. Tests with padded rows must
// list the padding bytes in their expected value.
Bytes Contents(const PixelBuffer& buffer)
{
    const uint8_t* data = buffer.GetData();
    return Bytes(data, data + static_cast<size_t>(buffer.GetPitch()) * buffer.GetHeight());
}

// A square BGRA buffer whose pixel (x, y) is (x, y, 10 x y + x, 200).
std::unique_ptr<PixelBuffer> MakeGrid(int32_t size)
{
    // The third channel alone identifies a pixel, for example 21 for (1, 2), as long as x stays
    // below 10. It is stored in one byte, so a grid larger than 24 would wrap.
    Bytes bytes;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Byte by byte: a range insert trips the optimiser's overflow warning.
            for (const uint8_t channel : {uint8_t(x), uint8_t(y), uint8_t(10 * y + x), uint8_t(200)}) {
                bytes.push_back(channel);
            }
        }
    }
    return MakeBuffer(size, size, 3, bytes);
}

// Must follow the same formula as MakeGrid. Tests pass it the source coordinates they expect, so
// GridPixel(2, 0) reads as "this came from source column 2, row 0".
Bytes GridPixel(int x, int y)
{
    return {uint8_t(x), uint8_t(y), uint8_t(10 * y + x), 200};
}

// Steps by pitch and not by width, so it also works on padded rows. The result has as many bytes
// as the format has per pixel: four for format 3, three for format 2.
Bytes PixelAt(const PixelBuffer& buffer, int x, int y)
{
    const int bpp = buffer.GetBytesPerPixel();
    const uint8_t* p = buffer.GetData() + y * buffer.GetPitch() + x * bpp;
    return Bytes(p, p + bpp);
}

class BlitterTest : public testing::Test {
protected:
    LinuxBlitterService blitter_;
};

// Format 2 holds three bytes per pixel and format 3 four. The added byte must be 255, and the 0x55
// filling proves that it is written and not just left over.
TEST_F(BlitterTest, ThreeBytePixelsGainOpaqueAlpha)
{
    auto source = MakeBuffer(2, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    auto destination = MakeFilled(2, 2, 3, 0x55);
    blitter_.Blit(*source, *destination);
    EXPECT_EQ(Contents(*destination), (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

// The fourth byte of each pixel, here 4 and 8, is dropped without being multiplied into the
// colours.
TEST_F(BlitterTest, FourBytePixelsLoseAlpha)
{
    auto source = MakeBuffer(2, 1, 3, {1, 2, 3, 4, 5, 6, 7, 8});
    auto destination = MakeFilled(2, 1, 2, 0x55);
    blitter_.Blit(*source, *destination);
    EXPECT_EQ(Contents(*destination), (Bytes{1, 2, 3, 5, 6, 7}));
}

TEST_F(BlitterTest, SameFormatCopiesRowsAcrossDifferentPitches)
{
    // Rows of two BGR pixels: the source padded by 4 bytes, the destination by 2.
    auto source = MakeBuffer(2, 2, 2, {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE,
                                       7, 8, 9, 10, 11, 12, 0xEE, 0xEE, 0xEE, 0xEE}, 10);
    // Each row holds 6 pixel bytes. Copying a full source pitch would bring 0xEE into the
    // destination, and copying a full destination pitch would overwrite its 0x55 padding, so only
    // the pixel bytes of a row may move.
    auto destination = MakeFilled(2, 2, 2, 0x55, 8);
    blitter_.Blit(*source, *destination);
    EXPECT_EQ(Contents(*destination), (Bytes{1, 2, 3, 4, 5, 6, 0x55, 0x55, 7, 8, 9, 10, 11, 12, 0x55, 0x55}));
}

TEST_F(BlitterTest, SameFormatWithEqualPitchesCopiesThePixels)
{
    auto source = MakeGrid(4);
    auto destination = MakeFilled(4, 4, 3, 0);
    blitter_.Blit(*source, *destination);
    EXPECT_EQ(Contents(*destination), Contents(*source));
}

// One macropixel is four bytes that describe two neighbouring pixels sharing their colour values.
// The expected pixels are two BGRA groups, eight bytes in all.
struct MacropixelCase {
    const char* name;
    int32_t format;
    Bytes macropixel;
    Bytes pixels;
};

// Takes the fixture from BlitterTest and only the parameter from WithParamInterface. TestWithParam
// would bring in testing::Test a second time.
class PackedYuvTest : public BlitterTest, public testing::WithParamInterface<MacropixelCase> {};

TEST_P(PackedYuvTest, ConvertsOneMacropixel)
{
    const MacropixelCase& c = GetParam();
    auto source = MakeBuffer(2, 1, c.format, c.macropixel);
    auto destination = MakeFilled(2, 1, 3, 0x55);
    blitter_.Blit(*source, *destination);
    EXPECT_EQ(Contents(*destination), c.pixels);
}

// Format 4 stores U Y V Y and format 5 stores Y U Y V, so each pair of rows feeds the same colours
// in both orders. In the full blue case V is neutral at 128, which leaves red with the luma alone:
// 285 x (128 - 16) >> 8 = 124. Blue exceeds the range and stops at 255. The fourth byte comes out
// as 0 here, unlike the 255 given to three-byte pixels. The names become part of the test names,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Macropixels, PackedYuvTest,
    testing::Values(
        // 285 x (235 - 16) >> 8 = 243.
        MacropixelCase{"UyvyBlackAndWhite", 4, {128, 16, 128, 235}, {0, 0, 0, 0, 243, 243, 243, 0}},
        MacropixelCase{"Yuy2BlackAndWhite", 5, {16, 128, 235, 128}, {0, 0, 0, 0, 243, 243, 243, 0}},
        MacropixelCase{"UyvyFullBlue", 4, {255, 128, 128, 128}, {255, 75, 124, 0, 255, 75, 124, 0}},
        MacropixelCase{"Yuy2FullBlue", 5, {128, 255, 128, 128}, {255, 75, 124, 0, 255, 75, 124, 0}},
        // Sums below 0 clamp to 0, above 65535 to 255.
        MacropixelCase{"UyvyClamps", 4, {0, 0, 255, 255}, {0, 0, 184, 0, 8, 212, 255, 0}}),
    [](const testing::TestParamInfo<MacropixelCase>& info) { return info.param.name; });

TEST_F(BlitterTest, SameSizePackedYuvLeavesAnOddLastPixelAndStepsByPitch)
{
    // Width 5 and a source pitch of 12 (not a multiple of 4 past the pixels).
    Bytes row = {128, 16, 128, 235, 128, 235, 128, 16, 128, 128, 0xEE, 0xEE};
    Bytes bytes = row;
    bytes.insert(bytes.end(), row.begin(), row.end());
    auto source = MakeBuffer(5, 2, 4, bytes, 12);
    auto destination = MakeFilled(5, 2, 3, 0x55);
    blitter_.Blit(*source, *destination);
    for (int y = 0; y < 2; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(PixelAt(*destination, 0, y), (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(PixelAt(*destination, 1, y), (Bytes{243, 243, 243, 0}));
        EXPECT_EQ(PixelAt(*destination, 2, y), (Bytes{243, 243, 243, 0}));
        EXPECT_EQ(PixelAt(*destination, 3, y), (Bytes{0, 0, 0, 0}));
        // The fifth pixel must keep its filling, since the two bytes left in the row do not make a
        // macropixel. Reading four would take in the 0xEE padding.
        EXPECT_EQ(PixelAt(*destination, 4, y), (Bytes{0x55, 0x55, 0x55, 0x55}));
    }
}

// Scaling picks a source pixel and does not average: destination (1, 1) is exactly source (2, 2),
// whose third byte is 22.
TEST_F(BlitterTest, HalvingTakesEvenRowsAndColumns)
{
    auto source = MakeGrid(4);
    auto destination = MakeFilled(2, 2, 3, 0);
    blitter_.Blit(*source, *destination);
    EXPECT_EQ(PixelAt(*destination, 0, 0), GridPixel(0, 0));
    EXPECT_EQ(PixelAt(*destination, 1, 0), GridPixel(2, 0));
    EXPECT_EQ(PixelAt(*destination, 0, 1), GridPixel(0, 2));
    EXPECT_EQ(PixelAt(*destination, 1, 1), GridPixel(2, 2));
}

TEST_F(BlitterTest, DoublingRepeatsEachPixelInABlock)
{
    auto source = MakeGrid(2);
    auto destination = MakeFilled(4, 4, 3, 0);
    blitter_.Blit(*source, *destination);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Integer division maps destination columns 0 and 1 to source column 0, and 2 and 3 to
            // column 1; rows work alike.
            EXPECT_EQ(PixelAt(*destination, x, y), GridPixel(x / 2, y / 2));
        }
    }
}

TEST_F(BlitterTest, ScaledPackedYuvLeavesAnOddLastColumn)
{
    // Two macropixels: black/white, then white/black.
    auto source = MakeBuffer(4, 1, 4, {128, 16, 128, 235, 128, 235, 128, 16});
    // Three columns have room for one whole macropixel, which takes columns 0 and 1. Column 2
    // keeps its filling, and both rows repeat the single source row.
    auto destination = MakeFilled(3, 2, 3, 0x55);
    blitter_.Blit(*source, *destination);
    for (int y = 0; y < 2; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(PixelAt(*destination, 0, y), (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(PixelAt(*destination, 1, y), (Bytes{243, 243, 243, 0}));
        EXPECT_EQ(PixelAt(*destination, 2, y), (Bytes{0x55, 0x55, 0x55, 0x55}));
    }
}

TEST_F(BlitterTest, ScaledPackedYuvPicksWholeMacropixels)
{
    // Halving 8 pixels to 4: macropixels 0 and 2 of the source.
    auto source = MakeBuffer(8, 1, 5, {16, 128, 16, 128, 235, 128, 235, 128, 235, 128, 16, 128, 16, 128, 16, 128});
    auto destination = MakeFilled(4, 1, 3, 0x55);
    blitter_.Blit(*source, *destination);
    // The four source macropixels are black/black, white/white, white/black and black/black.
    // Taking 0 and 2 whole gives black, black, white, black. Picking single pixels 0, 2, 4 and 6
    // would give black, white, white, black instead.
    EXPECT_EQ(Contents(*destination), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 243, 243, 243, 0, 0, 0, 0, 0}));
}

TEST_F(BlitterTest, ScaledPackedYuvStaysInsideAnOddWidthSource)
{
    // Three pixels hold one whole macropixel; widening must not read past the row.
    auto source = MakeBuffer(3, 1, 4, {128, 16, 128, 235, 128, 100});
    auto destination = MakeFilled(6, 1, 3, 0x55);
    blitter_.Blit(*source, *destination);
    for (int x = 0; x < 6; ++x) {
        SCOPED_TRACE(x);
        // Six columns need three macropixels, and all of them must come from the only whole one.
        // The source row is 6 bytes long, so a second macropixel at byte 4 would end 2 bytes past
        // it.
        EXPECT_EQ(PixelAt(*destination, x, 0), x % 2 == 0 ? (Bytes{0, 0, 0, 0}) : (Bytes{243, 243, 243, 0}));
    }
}

TEST_F(BlitterTest, UnsupportedPairsLeaveTheDestination)
{
    // The destination is 2 x 2 throughout, so a source of 2 x 2 goes the copy way and one of 4 x 4
    // the scaling way. Pairs 2 to 3 and 3 to 2 are converted at equal size, as the tests above
    // show, but are left alone when scaled.
    struct Case {
        int32_t from, to, width, height;
    };
    // Same size for pairs the copy does not know, scaled for pairs the scaler does not know.
    const Case cases[] = {{0, 3, 2, 2}, {3, 4, 2, 2}, {4, 2, 2, 2}, {1, 3, 2, 2},
                          {2, 3, 4, 4}, {3, 2, 4, 4}, {4, 5, 4, 4}, {0, 0, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " " << c.width);
        auto source = MakeFilled(c.width, c.height, c.from, 0x11);
        auto destination = MakeFilled(2, 2, c.to, 0x55);
        const Bytes before = Contents(*destination);
        blitter_.Blit(*source, *destination);
        EXPECT_EQ(Contents(*destination), before);
    }
}

TEST_F(BlitterTest, EmptyOrMissingBuffersAreIgnored)
{
    auto source = MakeGrid(2);
    // Has a size and a format but no pixel memory, so checking width and height alone would not be
    // enough before touching the data. It is tried as destination and as source.
    auto described = PixelBuffer::Create(2, 2, 3, false);
    blitter_.Blit(*source, *described);
    blitter_.Blit(*described, *source);
    EXPECT_EQ(described->GetData(), nullptr);
    EXPECT_EQ(PixelAt(*source, 1, 1), GridPixel(1, 1));

    auto empty = PixelBuffer::CreateEmpty();
    // These last two calls have no result to compare; the test passes by getting through them.
    blitter_.Blit(*source, *empty);
    blitter_.BlitToWindow(*source, nullptr);
}

class BlitterImageTest : public BlitterTest {
protected:
    // The bytes are in red, green, blue order without row padding, as wxImage keeps them. Passing
    // false skips clearing the memory, which the copy then fills.
    static wxImage MakeImage(int width, int height, const Bytes& rgb)
    {
        wxImage image(width, height, false);
        EXPECT_EQ(rgb.size(), static_cast<size_t>(width * height * 3));
        std::memcpy(image.GetData(), rgb.data(), rgb.size());
        return image;
    }
    static Bytes ImageBytes(const wxImage& image)
    {
        return Bytes(image.GetData(), image.GetData() + image.GetWidth() * image.GetHeight() * 3);
    }
};

TEST_F(BlitterImageTest, BufferToImageAndBackRoundTrips)
{
    auto source = MakeGrid(4);
    wxImage image(4, 4, false);
    blitter_.ToImage(*source, image);
    EXPECT_EQ(Bytes(image.GetData(), image.GetData() + 3), (Bytes{0, 0, 0}));
    // Pixel 15 of a 4 x 4 image is (3, 3), so red is 10 x 3 + 3 = 33.
    const unsigned char* last = image.GetData() + (15 * 3);
    EXPECT_EQ(Bytes(last, last + 3), (Bytes{33, 3, 3})); // R = 10 y + x, G = y, B = x

    auto bgra = MakeFilled(4, 4, 3, 0);
    blitter_.FromImage(image, *bgra);
    auto bgr = MakeFilled(4, 4, 2, 0);
    blitter_.FromImage(image, *bgr);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            Bytes expected = GridPixel(x, y);
            // The image carries no alpha, so the 200 of the grid is lost on the way out and 255 is
            // written on the way back. The three-byte buffer is then compared without that last
            // byte.
            expected[3] = 255;
            EXPECT_EQ(PixelAt(*bgra, x, y), expected);
            expected.pop_back();
            EXPECT_EQ(PixelAt(*bgr, x, y), expected);
        }
    }
}

TEST_F(BlitterImageTest, ToImageScalesAndConvertsPackedYuv)
{
    auto source = MakeBuffer(2, 1, 4, {128, 16, 128, 235});
    // Filled with 0x55 to show that ToImage writes the odd last column, whereas Blit leaves such a
    // column untouched.
    wxImage image = MakeImage(3, 2, Bytes(18, 0x55));
    blitter_.ToImage(*source, image);
    // The odd last column has no macropixel of its own and comes out black.
    const Bytes row = {0, 0, 0, 243, 243, 243, 0, 0, 0};
    Bytes expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(ImageBytes(image), expected);

    auto grid = MakeGrid(4);
    wxImage half(2, 2, false);
    blitter_.ToImage(*grid, half);
    // The even pixels of the grid with their channels reversed: (0, 2) is stored as 0, 2, 20 and
    // comes out as 20, 2, 0.
    EXPECT_EQ(ImageBytes(half), (Bytes{0, 0, 0, 2, 0, 2, 20, 2, 0, 22, 2, 2}));
}

TEST_F(BlitterImageTest, ToImageReadsThreeBytePicturesScaled)
{
    // 2 x 1 pixels B G R: blue, then red; into a 4 x 2 image, red green blue order.
    auto source = PixelBuffer::Create(2, 1, 2, true);
    const Bytes pixels = {255, 0, 0, 0, 0, 255};
    std::copy(pixels.begin(), pixels.end(), source->GetData());
    wxImage image(4, 2, false);
    blitter_.ToImage(*source, image);
    const Bytes row = {0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0};
    Bytes expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(ImageBytes(image), expected);
}

TEST_F(BlitterImageTest, ToImageLeavesTheImageForUnreadableSources)
{
    for (int32_t format : {0, 1}) {
        SCOPED_TRACE(format);
        auto source = MakeFilled(2, 2, format, 0x11);
        wxImage image = MakeImage(2, 2, Bytes(12, 0x55));
        blitter_.ToImage(*source, image);
        EXPECT_EQ(ImageBytes(image), Bytes(12, 0x55));
    }
}

TEST_F(BlitterImageTest, FromImageScalesByNearestNeighbour)
{
    // 4 x 2 image; pixel (x, y) = (x, y, 9).
    Bytes rgb;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            rgb.insert(rgb.end(), {uint8_t(x), uint8_t(y), 9});
        }
    }
    wxImage image = MakeImage(4, 2, rgb);
    // Halves the width and doubles the height at once, so a mix-up of the two ratios shows.
    // Destination (1, 3) takes image pixel (2, 1) and becomes 9, 1, 2, 255.
    auto destination = MakeFilled(2, 4, 3, 0);
    blitter_.FromImage(image, *destination);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 2; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(PixelAt(*destination, x, y), (Bytes{9, uint8_t(y / 2), uint8_t(2 * x), 255}));
        }
    }
}

TEST_F(BlitterImageTest, FromImageLeavesBuffersItCannotWrite)
{
    wxImage image = MakeImage(2, 2, Bytes(12, 0x11));
    // FromImage writes formats 2 and 3 in the tests above; the packed formats 4 and 5 can be read
    // but not written.
    for (int32_t format : {0, 1, 4, 5}) {
        SCOPED_TRACE(format);
        auto destination = MakeFilled(2, 2, format, 0x55);
        blitter_.FromImage(image, *destination);
        EXPECT_EQ(Contents(*destination), Bytes(static_cast<size_t>(destination->GetPitch()) * 2, 0x55));
    }
}

TEST_F(BlitterTest, BlitRectCopiesAndScalesARectangle)
{
    auto source = MakeGrid(4);
    auto destination = MakeFilled(4, 4, 3, 0);
    // Each rectangle is given as x, y, width, height. The 2 x 2 block at (1, 1) is doubled, so
    // destination (3, 3) takes source (1 + 1, 1 + 1).
    blitter_.BlitRect(*source, 1, 1, 2, 2, *destination, 0, 0, 4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(PixelAt(*destination, x, y), GridPixel(1 + x / 2, 1 + y / 2));
        }
    }

    auto small = MakeFilled(3, 3, 3, 0);
    // Equal sizes at different offsets: one row and one column of the destination lie outside the
    // rectangle and must stay 0.
    blitter_.BlitRect(*source, 2, 0, 2, 2, *small, 1, 1, 2, 2);
    EXPECT_EQ(PixelAt(*small, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(*small, 1, 1), GridPixel(2, 0));
    EXPECT_EQ(PixelAt(*small, 2, 1), GridPixel(3, 0));
    EXPECT_EQ(PixelAt(*small, 1, 2), GridPixel(2, 1));
    EXPECT_EQ(PixelAt(*small, 2, 2), GridPixel(3, 1));
}

TEST_F(BlitterTest, BlitRectClipsBothRectanglesToTheirBuffers)
{
    auto source = MakeGrid(4);
    auto destination = MakeFilled(3, 3, 3, 0);
    // The destination rectangle hangs over the left and bottom edges, the
    // source rectangle over the right edge.
    blitter_.BlitRect(*source, 2, 0, 3, 3, *destination, -1, 1, 3, 3);
    const Bytes untouched = {0, 0, 0, 0};
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(PixelAt(*destination, x, 0), untouched);
    }
    // Destination column 0 is rectangle column 1 (source x 3); column 1 would be source x 4.
    EXPECT_EQ(PixelAt(*destination, 0, 1), GridPixel(3, 0));
    EXPECT_EQ(PixelAt(*destination, 1, 1), untouched);
    EXPECT_EQ(PixelAt(*destination, 0, 2), GridPixel(3, 1));
    EXPECT_EQ(PixelAt(*destination, 2, 2), untouched);
}

TEST_F(BlitterTest, BlitRectIgnoresEmptyRectanglesAndNarrowPixels)
{
    auto source = MakeGrid(4);
    auto destination = MakeFilled(4, 4, 3, 0x55);
    const Bytes before = Contents(*destination);
    blitter_.BlitRect(*source, 0, 0, 4, 4, *destination, 0, 0, 0, 4);
    blitter_.BlitRect(*source, 0, 0, 4, 4, *destination, 0, 0, 4, 0);
    EXPECT_EQ(Contents(*destination), before);

    // BlitRect leaves a three-byte destination alone, even at a size where Blit would convert. 48
    // is 4 x 4 pixels of 3 bytes.
    auto bgr = MakeFilled(4, 4, 2, 0x55);
    blitter_.BlitRect(*source, 0, 0, 4, 4, *bgr, 0, 0, 4, 4);
    EXPECT_EQ(Contents(*bgr), Bytes(48, 0x55));
}

} // namespace
