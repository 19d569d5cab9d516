/*
 * Renders text to a canvas, draws the same text into pictures of known content and compares them
 * pixel by pixel. The canvas from Render serves as the expected result, so the drawing tests check
 * how pixels are combined and not the shape of the letters. This works because each text starts
 * with the clear-screen sequence, which makes a second rendering independent of the first. Picture
 * owns the pixels that its frame points to, while Canvas is a copy that outlives the next
 * rendering.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Services/VisualSources/MoviePlayers/TextOverlay.h"

// The statistics text is burnt into the pictures: the canvas's non-black
// pixels replace the picture's, at double size on pictures above 1920 x 1080.
namespace {

// What the player writes: bold, clear screen, then the text.
const std::string kPrefix = "\x1b[1m\x1b[2J";

using Overlay = std::unique_ptr<TextOverlayRenderer, TextOverlayFree>;

// A picture of the player: one plane, rows padded as the user frames are.
struct Picture {
    // Rounds each row up to a multiple of 128 bytes: 100 pixels of 4 bytes are 400 bytes and get a
    // pitch of 512. The fill runs through the padding too, and as 128 is a multiple of 4, a fill
    // of four bytes starts afresh on each row.
    Picture(int width, int height, int bytesPerPixel, const std::vector<uint8_t>& fill)
        : pitch((width * bytesPerPixel + 127) / 128 * 128)
        , bytes(static_cast<std::size_t>(pitch) * height)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = fill[i % fill.size()];
        }
        frame->width = width;
        frame->height = height;
        // The frame only borrows the vector's memory. It has no buffer reference, so av_frame_free
        // releases the frame and leaves the pixels to the vector.
        frame->data[0] = bytes.data();
        frame->linesize[0] = pitch;
    }
    // A copy would share the frame, which would then be freed twice, and its data would still
    // point into the other picture's bytes.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { av_frame_free(&frame); }
    const uint8_t* At(int x, int y, int bytesPerPixel) const
    {
        return bytes.data() + static_cast<std::ptrdiff_t>(y) * pitch + x * bytesPerPixel;
    }

    // Must stay ahead of bytes: members are initialised in the order of their declaration, and the
    // size of bytes is computed from the pitch.
    int pitch;
    std::vector<uint8_t> bytes;
    AVFrame* frame = av_frame_alloc();
};

// The canvas as the renderer answers it, copied (the next render replaces it).
struct Canvas {
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* At(int x, int y, int bytesPerPixel) const
    {
        return bytes.data() + static_cast<std::ptrdiff_t>(y) * pitch + x * bytesPerPixel;
    }
};

Canvas Render(TextOverlayRenderer* overlay, const std::string& text)
{
    Canvas canvas;
    const AVFrame* frame = RenderTextOverlay(overlay, text.c_str());
    // Without a frame the canvas keeps width 0, and the callers' check of the width stops the
    // test.
    if (frame == nullptr) {
        return canvas;
    }
    canvas.width = frame->width;
    canvas.height = frame->height;
    canvas.pitch = frame->linesize[0];
    canvas.bytes.assign(frame->data[0], frame->data[0] + static_cast<std::ptrdiff_t>(frame->linesize[0]) * frame->height);
    return canvas;
}

TEST(TextOverlay, CanvasIsFortyByFifteenCharactersAndStartsEmptyAfterTheClear)
{
    Overlay overlay(CreateTextOverlay(320, 240, AV_PIX_FMT_BGRA));
    ASSERT_NE(overlay, nullptr);
    const Canvas wide = Render(overlay.get(), kPrefix + "WWWWWWWWWW");
    ASSERT_EQ(wide.width, 320);
    ASSERT_EQ(wide.height, 240);
    // Counts lit pixels in a half-open rectangle by their first byte, blue in BGRA, which is
    // enough for white text.
    auto litIn = [](const Canvas& canvas, int x0, int x1, int y0, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                lit += canvas.At(x, y, 4)[0] != 0;
            }
        }
        return lit;
    };
    // Ten characters of 8 x 16 pixels in the first row, nothing beyond.
    EXPECT_GT(litIn(wide, 72, 80, 0, 16), 0);
    EXPECT_EQ(litIn(wide, 80, 320, 0, 240), 0);
    EXPECT_EQ(litIn(wide, 0, 320, 16, 240), 0);
    // Bold text is bright white.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = wide.At(x, y, 4);
            if (p[0] != 0) {
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[1], 255);
                EXPECT_EQ(p[2], 255);
            }
        }
    }
    // The next text clears what the first drew.
    const Canvas narrow = Render(overlay.get(), kPrefix + "W\nW");
    EXPECT_GT(litIn(narrow, 0, 8, 0, 16), 0);
    // The ten letters of the first text reached column 79; ink left of them here would mean that
    // the clear had not worked.
    EXPECT_EQ(litIn(narrow, 8, 320, 0, 16), 0);
    EXPECT_GT(litIn(narrow, 0, 8, 16, 32), 0);
}

// doubled says whether each canvas pixel is expected to cover 2 x 2 picture pixels. The 3840 x
// 1080 case shows that a large width alone does not bring this about.
struct SizeCase {
    const char* name;
    int width;
    int height;
    bool doubled;
};

class TextOverlayBgra : public testing::TestWithParam<SizeCase> {};

// Every picture pixel is the canvas pixel it lies under where that one is
// not black (alpha kept), else the picture's own.
TEST_P(TextOverlayBgra, NonBlackCanvasPixelsReplaceThePicture)
{
    const SizeCase& c = GetParam();
    Overlay overlay(CreateTextOverlay(320, 240, AV_PIX_FMT_BGRA));
    ASSERT_NE(overlay, nullptr);
    // The second line has 44 characters, four more than a row holds, and "last" stands on a low
    // row.
    const std::string text = kPrefix + "frame counter     000042\nABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh\n\n\n\n\n\n\n\n\n\n\n\n\nlast";
    const Canvas canvas = Render(overlay.get(), text);
    ASSERT_EQ(canvas.width, 320);
    const std::vector<uint8_t> fill = {10, 20, 30, 40};
    Picture picture(c.width, c.height, 4, fill);
    DrawTextOverlay(overlay.get(), text.c_str(), picture.frame);

    const int scale = c.doubled ? 2 : 1;
    int lit = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint8_t* p = picture.At(x, y, 4);
            uint8_t expected[4] = {10, 20, 30, 40};
            // At double size the picture pixel (101, 51) lies under canvas pixel (50, 25), and the
            // canvas covers 640 x 480. On a picture smaller than the canvas, the rest of the
            // canvas is cut off.
            const int tx = x / scale;
            const int ty = y / scale;
            if (tx < canvas.width && ty < canvas.height) {
                const uint8_t* t = canvas.At(tx, ty, 4);
                // Each colour byte is judged by itself, and the fourth byte, alpha, stays at 40.
                for (int k = 0; k < 3; ++k) {
                    if (t[k] != 0) {
                        expected[k] = t[k];
                    }
                }
                lit += t[0] != 0;
            }
            ASSERT_EQ(std::memcmp(p, expected, 4), 0) << "pixel " << x << ", " << y;
        }
    }
    // With an empty canvas every comparison above would pass without testing anything.
    EXPECT_GT(lit, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextOverlayBgra,
                         testing::Values(SizeCase{"Small", 100, 50, false}, SizeCase{"HD", 1920, 1080, false},
                                         SizeCase{"WideOnly", 3840, 1080, false},
                                         SizeCase{"UHD", 3840, 2160, true}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(TextOverlay, UyvyCopiesEveryUnitButBlack)
{
    for (const SizeCase& c : {SizeCase{"Small", 64, 40, false}, SizeCase{"Double", 2048, 1200, true}}) {
        Overlay overlay(CreateTextOverlay(320, 240, AV_PIX_FMT_UYVY422));
        ASSERT_NE(overlay, nullptr);
        const std::string text = kPrefix + "drop frames evnts 000001 0003 (0003)";
        const Canvas canvas = Render(overlay.get(), text);
        ASSERT_EQ(canvas.width, 320);
        // Black canvas units are chroma 0x80 and luma 0x10; text is light.
        EXPECT_EQ(canvas.At(319, 239, 2)[0], 0x80);
        EXPECT_EQ(canvas.At(319, 239, 2)[1], 0x10);

        const std::vector<uint8_t> fill = {0x40, 0x50, 0x60, 0x70};
        Picture picture(c.width, c.height, 2, fill);
        DrawTextOverlay(overlay.get(), text.c_str(), picture.frame);
        const int scale = c.doubled ? 2 : 1;
        int lit = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = picture.At(x, y, 2);
                // Four fill bytes hold two pixels, each with one chroma and one luma byte, so odd
                // columns expect 0x60 and 0x70.
                const uint8_t* expected = fill.data() + (x % 2) * 2;
                const int tx = x / scale;
                const int ty = y / scale;
                if (tx < canvas.width && ty < canvas.height) {
                    const uint8_t* t = canvas.At(tx, ty, 2);
                    // A unit counts as black only if both bytes match. If either differs, chroma
                    // and luma are copied together.
                    if (!(t[0] == 0x80 && t[1] == 0x10)) {
                        expected = t;
                        ++lit;
                    }
                }
                ASSERT_EQ(p[0], expected[0]) << c.name << " pixel " << x << ", " << y;
                ASSERT_EQ(p[1], expected[1]) << c.name << " pixel " << x << ", " << y;
            }
        }
        EXPECT_GT(lit, 0) << c.name;
    }
}

TEST(TextOverlay, OtherFormatsAndMissingPicturesAreLeftAlone)
{
    // A renderer can be created for this format, but drawing with it must not change a byte,
    // padding included.
    Overlay overlay(CreateTextOverlay(320, 240, AV_PIX_FMT_RGB24));
    ASSERT_NE(overlay, nullptr);
    const std::vector<uint8_t> fill = {1, 2, 3};
    Picture picture(64, 64, 3, fill);
    const std::vector<uint8_t> before = picture.bytes;
    DrawTextOverlay(overlay.get(), (kPrefix + "text").c_str(), picture.frame);
    EXPECT_EQ(picture.bytes, before);
    // A null picture, a null renderer and freeing null all have to be accepted without effect.
    DrawTextOverlay(overlay.get(), (kPrefix + "text").c_str(), nullptr);
    DrawTextOverlay(nullptr, (kPrefix + "text").c_str(), picture.frame);
    EXPECT_EQ(picture.bytes, before);
    FreeTextOverlay(nullptr);
}

} // namespace
