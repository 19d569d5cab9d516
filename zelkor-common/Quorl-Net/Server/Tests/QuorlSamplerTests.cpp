// The sampler on a four-quadrant picture: where a window lies, how it is
// flipped and turned decides which quadrant each LED shows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "Quorl/CBitMap.h"
#include "Quorl/QuorlSampler.h"

namespace {

using Quorl::QuorlSamplingWindow;

// The order is top left, top right, bottom left, bottom right, the same as the enum below, so a
// quadrant's name is also its index here.
constexpr std::array<std::array<uint8_t, 3>, 4> kQuadrants = {{{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}}};
enum { TL, TR, BL, BR };

// A 16 x 8 picture of the four quadrants, 4 bytes a pixel.
class FourQuadrants {
public:
    FourQuadrants()
        : bitmap_(16, 8, 32, true)
    {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Row half times two plus column half gives the index: pixel (9, 5) gives 2 + 1 =
                // 3, the white bottom right.
                const auto& colour = kQuadrants[(y < 4 ? 0 : 2) + (x < 8 ? 0 : 1)];
                // Rows are stepped by rowBytes rather than 16 * 4, so the picture comes out right
                // even if the bitmap pads its rows.
                uint8_t* p = bitmap_.pixels() + y * bitmap_.rowBytes() + x * 4;
                p[0] = colour[0];
                p[1] = colour[1];
                p[2] = colour[2];
                p[3] = 255;
            }
        }
    }
    const CBitMap& Bitmap() const { return bitmap_; }

private:
    CBitMap bitmap_;
};

// A 2 x 1 device lying with its centre at (x, y) canvas pixels over a
// 4-pixel-wide, 1-pixel-high rectangle.
QuorlSamplingWindow Window(float x, float y, int rotation = 0, bool hflip = false, bool vflip = false)
{
    // Sizes and centres are in 1/256 of a canvas pixel. The map is 8 pixels wide for two LEDs, so
    // each cell is 4 wide: centred at x = 8, the cells have their middles at 6 and 10, one on each
    // side of the seam between the left and right quadrants.
    QuorlSamplingWindow window;
    window.pixelWidth = 2;
    window.pixelHeight = 1;
    window.mapWidth = 8 * 256;
    window.mapHeight = 1 * 256;
    window.centreX = static_cast<int32_t>(x * 256);
    window.centreY = static_cast<int32_t>(y * 256);
    window.rotation = rotation;
    window.horizontalFlip = hflip ? 1 : 0;
    window.verticalFlip = vflip ? 1 : 0;
    return window;
}

// Runs one window through a fresh sampler whose canvas has the picture's own size, so canvas and
// picture pixels coincide. Without codes the geometry keeps its default colour order; filter 0
// takes the nearest pixel and 1 blends.
std::vector<std::array<uint8_t, 3>> Sample(const QuorlSamplingWindow& window, int selectionMode = 0,
                                           const uint32_t codes[3] = nullptr, int filter = 0)
{
    static const FourQuadrants picture;
    Quorl::QuorlSampler sampler;
    sampler.canvasWidth = 16;
    sampler.canvasHeight = 8;
    sampler.filter = filter;
    Quorl::BufferGeometry geometry;
    geometry.width = window.pixelWidth;
    geometry.height = window.pixelHeight;
    if (codes != nullptr) {
        std::copy_n(codes, 3, geometry.codes);
    }
    // Filled with 0xAB, so a byte the sampler leaves unwritten shows up as a wrong colour instead
    // of passing for black.
    std::vector<uint8_t> buffer(static_cast<size_t>(geometry.width * geometry.height * 3), 0xAB);
    sampler.updateSimpleBuffer(buffer.data(), &window, geometry, &picture.Bitmap(), selectionMode);
    std::vector<std::array<uint8_t, 3>> pixels;
    for (size_t i = 0; i < buffer.size(); i += 3) {
        pixels.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
    }
    return pixels;
}

TEST(QuorlSamplerTest, EachLEDShowsTheQuadrantUnderItsCell)
{
    struct Case {
        const char* what;
        QuorlSamplingWindow window;
        int first;
        int second;
    };
    // The quarter turns follow from the cell middles. At (4, 4) turned by 90 the first LED, 2
    // pixels left of the centre, moves to 2 above it, so the LEDs lie at (4, 2) and (4, 6): top
    // left, then bottom left. Turned by -90 the first one goes below the centre instead.
    const std::vector<Case> cases = {
        {"across the top", Window(8, 2), TL, TR},
        {"across the bottom", Window(8, 6), BL, BR},
        {"flipped horizontally", Window(8, 2, 0, true), TR, TL},
        {"flipped vertically (one row: no change)", Window(8, 6, 0, false, true), BL, BR},
        {"turned half round", Window(8, 6, 180), BR, BL},
        // A quarter turn stands the 8-pixel run upright across the middle row.
        {"turned a quarter", Window(4, 4, 90), TL, BL},
        {"turned back a quarter", Window(12, 4, -90), BR, TR},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto pixels = Sample(test.window);
        ASSERT_EQ(pixels.size(), 2u);
        EXPECT_EQ(pixels[0], kQuadrants[test.first]);
        EXPECT_EQ(pixels[1], kQuadrants[test.second]);
    }
}

TEST(QuorlSamplerTest, TheColourOrderOfTheControllerIsKept)
{
    // Each slot names the colour sent there: green, red, blue. The top left's 230, 20, 20
    // therefore leaves as 20, 230, 20.
    const uint32_t grb[3] = {1, 0, 2};
    const auto pixels = Sample(Window(8, 2), 0, grb);
    EXPECT_EQ(pixels[0], (std::array<uint8_t, 3>{20, 230, 20}));
}

TEST(QuorlSamplerTest, CellsOffThePictureAndAnEmptyCanvasGiveBlack)
{
    // The cells' middles lie at x = -12 and -8, both left of the picture.
    const auto off = Sample(Window(-10, 2));
    EXPECT_EQ(off[0], (std::array<uint8_t, 3>{0, 0, 0}));
    Quorl::QuorlSampler sampler;
    // With no canvas width there is no scale from canvas to picture. The buffer must still be
    // overwritten with black, or the LEDs would get whatever it held before.
    sampler.canvasWidth = 0;
    const FourQuadrants picture;
    Quorl::BufferGeometry geometry;
    geometry.width = 2;
    geometry.height = 1;
    std::vector<uint8_t> buffer(6, 0xAB);
    const QuorlSamplingWindow window = Window(8, 2);
    sampler.updateSimpleBuffer(buffer.data(), &window, geometry, &picture.Bitmap(), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(6, 0));
}

TEST(QuorlSamplerTest, SelectedWindowsShowTheSelectionColourByTheirCounter)
{
    struct Case {
        int mode;
        int counter;
        float weight; // of the selection colour added
    };
    // In mode 2 the weight falls by 1/20 a count and stays at 0 from 20 on: counter 5 gives 1 -
    // 5/20 = 0.75, and 35 gives 0, not a negative weight.
    const std::vector<Case> cases = {{2, 0, 1.0F}, {2, 10, 0.5F}, {2, 20, 0.0F}, {2, 35, 0.0F}, {2, 5, 0.75F}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "counter " << test.counter);
        QuorlSamplingWindow window = Window(8, 2);
        window.selected = 1;
        window.blinkCounter = test.counter;
        const auto pixels = Sample(window, test.mode);
        for (int k = 0; k < 3; ++k) {
            // The colour is added to the picture, held at 255 and then cut to a whole number, not
            // rounded.
            const float sum = kQuadrants[TL][k] + test.weight * Quorl::QuorlSampler::kSelectionColour[k];
            EXPECT_EQ(pixels[0][k], static_cast<uint8_t>(std::min(255.0F, sum))) << k;
        }
    }
    QuorlSamplingWindow window = Window(8, 2);
    window.selected = 1;
    window.blinkCounter = 7;
    // Mode 1 replaces the picture instead of adding to it: green comes out as 0 although the
    // quadrant has 20. Mode 0 ignores the selection altogether.
    const auto solid = Sample(window, 1);
    EXPECT_EQ(solid[0], (std::array<uint8_t, 3>{255, 0, 255}));
    EXPECT_EQ(solid[1], (std::array<uint8_t, 3>{255, 0, 255}));
    EXPECT_EQ(Sample(window, 0)[0], kQuadrants[TL]);
}

// One LED over a square of one canvas pixel centred at (x, y).
QuorlSamplingWindow Led(float x, float y)
{
    QuorlSamplingWindow window = Window(x, y);
    window.pixelWidth = 1;
    window.mapWidth = 256;
    return window;
}

std::array<uint8_t, 3> Mean(int a, int b)
{
    std::array<uint8_t, 3> mean{};
    for (int k = 0; k < 3; ++k) {
        // Dividing by 2.0 keeps a half for lround to round up. Top left and top right give 125,
        // 110, 30.
        mean[k] = static_cast<uint8_t>(std::lround((kQuadrants[a][k] + kQuadrants[b][k]) / 2.0));
    }
    return mean;
}

TEST(QuorlSamplerTest, TheBilinearFilterBlendsThePixelsAroundEachLED)
{
    struct Case {
        const char* what;
        float x;
        float y;
        std::array<uint8_t, 3> nearest;
        std::array<uint8_t, 3> bilinear;
    };
    // Pixel centres lie at halves. At (8, 2) the four nearest centres are 7.5 and 8.5 by 1.5 and
    // 2.5, all equally far, so blending gives the mean of left and right, while the nearest filter
    // takes pixel 8, already in the right half. At 7.5, 2.5 a single pixel has the whole weight,
    // though its neighbour is in another quadrant.
    const std::vector<Case> cases = {
        {"on a pixel's centre", 7.5F, 2.5F, kQuadrants[TL], kQuadrants[TL]},
        {"on the seam of two quadrants", 8, 2, kQuadrants[TR], Mean(TL, TR)},
        {"on the seam of the rows", 4, 4, kQuadrants[BL], Mean(TL, BL)},
        {"at the picture's corner: the edge pixel stands for what is beyond", 0.1F, 0.1F, kQuadrants[TL],
         kQuadrants[TL]},
        {"off the picture", -2, 2, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(Sample(Led(test.x, test.y), 0, nullptr, 0)[0], test.nearest);
        EXPECT_EQ(Sample(Led(test.x, test.y), 0, nullptr, 1)[0], test.bilinear);
    }
}

TEST(QuorlSamplerTest, AnUnmappedSegmentStaysBlackAndTheNextKeepsItsPlace)
{
    static const FourQuadrants picture;
    Quorl::QuorlSampler sampler;
    sampler.canvasWidth = 16;
    sampler.canvasHeight = 8;
    QuorlSamplingWindow windows[2] = {Window(8, 2), Window(8, 6)};
    windows[0].mapWidth = 0;
    windows[0].mapHeight = 0;
    // The two windows share one row of 4 LEDs. Segment 1 starts after the first window's 2 LEDs,
    // at byte 6, even though that window has no map size and shows nothing.
    windows[1].segment = 1;
    Quorl::BufferGeometry geometry;
    geometry.width = 4;
    geometry.height = 1;
    geometry.windows = 2;
    std::vector<uint8_t> buffer(12, 0xAB);
    sampler.updateSimpleBuffer(buffer.data(), windows, geometry, &picture.Bitmap(), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(buffer[6], kQuadrants[BL][0]);
    EXPECT_EQ(buffer[9], kQuadrants[BR][0]);
}

TEST(QuorlSamplerTest, CornersFollowTheTurn)
{
    QuorlSamplingWindow window = Window(8, 4, 90);
    // The corners are x, y pairs in the same 1/256 units. They are worked out only on this call,
    // after the fields are set; a tolerance of 2 leaves room for rounding.
    window.UpdateCorners();
    // The first corner, (-4, -0.5) from the centre, turned a quarter: (0.5, -4).
    EXPECT_NEAR(window.corners[0], (8 + 0.5) * 256, 2);
    EXPECT_NEAR(window.corners[1], (4 - 4) * 256, 2);
}

} // namespace
