/*
 * Checks the brightness ramp used for soft edges and the texture coordinates of the cells that
 * overlap there. The ramp is computed as 512 colour words and then turned into bitmap bytes, and
 * the tests look at both stages. The cell tests take the overlaps back out of the coordinates and
 * require the rest to cover the picture exactly once. Cells with settings of their own are held
 * against the global ones, which must agree when all edges have the same width.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/SoftEdgeRamp.h"

namespace {

using SoftEdgeCells::Coordinates;

// Puts one level into all three colour channels under full alpha, so 127 becomes 0xFF7F7F7F. The
// level must not exceed 255, or it would carry into the next channel.
uint32_t Grey(uint32_t level) { return 0xFF000000u + (level << 16) + (level << 8) + level; }

TEST(SoftEdgeRampTest, GlobalRampRisesOverItsFirstHalf)
{
    const SoftEdgeRamp::Words words = SoftEdgeRamp::Compute(0.6f, 1.0f, 2.2f, 2.2f, 2.2f);
    EXPECT_EQ(words[0], 0xFF000000u);
    for (int i = 256; i < 512; ++i) {
        ASSERT_EQ(words[i], 0xFFFFFFFFu) << i;
    }
    for (int i = 1; i < 256; ++i) {
        // Looking at the lowest byte is enough here, as the three gammas are equal.
        ASSERT_GE(words[i] & 0xFF, words[i - 1] & 0xFF) << i;
    }
    // h = 0.25: (0.5^1.92)^(1/2.2) of 255, truncated.
    const float b = std::pow(0.5f, 3.2f * 0.6f);
    EXPECT_EQ(words[128], Grey(static_cast<uint32_t>(std::pow(b, 1.0f / 2.2f) * 255.0f)));
}

TEST(SoftEdgeRampTest, CentreLuminanceAndGammasShapeEachChannel)
{
    const SoftEdgeRamp::Words half = SoftEdgeRamp::Compute(1.0f, 0.5f, 2.2f, 1.0f, 3.0f);
    // b = 0.5 at the middle, each channel raised to its own 1 / gamma.
    const uint32_t red = static_cast<uint32_t>(std::pow(0.5f, 1.0f / 2.2f) * 255.0f);
    const uint32_t blue = static_cast<uint32_t>(std::pow(0.5f, 1.0f / 3.0f) * 255.0f);
    EXPECT_EQ(half[256], 0xFF000000u + (red << 16) + (127u << 8) + blue);

    // Fade curve 0: every pixel is the centre luminance.
    const SoftEdgeRamp::Words flat = SoftEdgeRamp::Compute(0.0f, 0.5f, 1.0f, 1.0f, 1.0f);
    for (const uint32_t word : flat) {
        ASSERT_EQ(word, Grey(127));
    }
    EXPECT_EQ(SoftEdgeRamp::Compute(0.0f, 1.0f, 2.2f, 2.2f, 2.2f)[7], 0xFFFFFFFFu);
}

TEST(SoftEdgeRampTest, DegenerateValuesGiveValidWords)
{
    // Gamma 0 is taken just above 0: everything below full is black.
    const SoftEdgeRamp::Words zeroGamma = SoftEdgeRamp::Compute(1.0f, 1.0f, 0.0f, -1.0f, std::nanf(""));
    EXPECT_EQ(zeroGamma[100], 0xFF000000u);
    EXPECT_EQ(zeroGamma[511], 0xFFFFFFFFu);
    // A centre luminance outside 0 to 1 is clamped per channel.
    const SoftEdgeRamp::Words bright = SoftEdgeRamp::Compute(1.0f, -2.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(bright[100], 0xFF000000u);
}

TEST(SoftEdgeRampTest, BitmapHoldsTwoRowsOfLittleEndianWords)
{
    SoftEdgeRamp::Words words{};
    words[0] = 0xFF102030u;
    words[511] = 0x01020304u;
    const std::vector<uint8_t> bytes = SoftEdgeRamp::ToBitmap(words);
    ASSERT_EQ(bytes.size(), 512u * 2 * 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF}));
    // A row takes 512 x 4 = 2048 bytes, so its last word starts at byte 2044. The second row
    // repeats the first.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2044, bytes.begin() + 2048),
        (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 2048, bytes.begin() + 2048));
}

// The cell's own extent (before its sides reach into the neighbours).
struct Extent {
    float left, right, top, bottom;
};

// Takes the reach into each neighbour back off the cell. The caller passes 0 for a side on the
// wall's outer border, where there is no neighbour.
Extent OwnExtent(const Coordinates& cell, float reachLeft, float reachRight, float reachTop, float reachBottom)
{
    return {cell.topLeft.x + reachLeft, cell.topRight.x - reachRight, cell.topLeft.y + reachTop,
        cell.bottomLeft.y - reachBottom};
}

TEST(SoftEdgeCellsTest, GlobalCellsTileThePictureWithOverlaps)
{
    const struct {
        int32_t columns;
        int32_t rows;
        float width;
    } walls[] = {{1, 1, 0.7f}, {2, 1, 1.0f}, {3, 2, 0.4f}};
    for (const auto& wall : walls) {
        SCOPED_TRACE(testing::Message() << wall.columns << " x " << wall.rows);
        const std::vector<Coordinates> cells = SoftEdgeCells::ComputeGlobal(wall.columns, wall.rows, wall.width);
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(wall.columns * wall.rows));
        // Every inner edge takes this share away, and a row of n cells has 2n - 2 of them. For 3 x
        // 2 at width 0.4 it is 0.045, which leaves sx = 1 - 4 x 0.045 = 0.82 and sy = 1 - 2 x
        // 0.045 = 0.91.
        const float o = 0.1125f * wall.width;
        const float sx = 1.0f - static_cast<float>(2 * wall.columns - 2) * o;
        const float sy = 1.0f - static_cast<float>(2 * wall.rows - 2) * o;
        for (int32_t r = 0; r < wall.rows; ++r) {
            float u = 0.0f;
            for (int32_t c = 0; c < wall.columns; ++c) {
                const Coordinates& cell = cells[static_cast<std::size_t>(c + r * wall.columns)];
                const float reachX = o / sx;
                const float reachY = o / sy;
                const Extent own = OwnExtent(cell, c > 0 ? reachX : 0.0f, c < wall.columns - 1 ? reachX : 0.0f,
                    r > 0 ? reachY : 0.0f, r < wall.rows - 1 ? reachY : 0.0f);
                // Each cell has to begin where the one to its left ended, so a gap or a part shown
                // twice fails here.
                EXPECT_NEAR(own.left, u, 1e-6f);
                u = own.right;
                EXPECT_EQ(cell.bottomLeft.x, cell.topLeft.x);
                EXPECT_EQ(cell.topRight.y, cell.topLeft.y);
            }
            // The du of a whole row add up to 1.
            EXPECT_NEAR(u, 1.0f, 1e-6f);
        }
        for (int32_t c = 0; c < wall.columns; ++c) {
            EXPECT_EQ(cells[static_cast<std::size_t>(c)].topLeft.y, 0.0f);
            EXPECT_NEAR(cells[static_cast<std::size_t>(c + (wall.rows - 1) * wall.columns)].bottomLeft.y, 1.0f, 1e-6f);
        }
    }

    // 2 x 1 at width 1: each cell shows 1 / (2 x 0.775) of the picture.
    const std::vector<Coordinates> pair = SoftEdgeCells::ComputeGlobal(2, 1, 1.0f);
    EXPECT_NEAR(pair[0].topRight.x - pair[0].topLeft.x, 1.0f / (2.0f * 0.775f), 1e-6f);
    // The two widths of 0.645 minus the shared 0.290 give the whole picture, 1.
    EXPECT_NEAR(pair[0].topRight.x - pair[1].topLeft.x, 0.225f / 0.775f, 1e-6f);
}

TEST(SoftEdgeCellsTest, CustomCellsOfEqualEdgesAreTheGlobalOnes)
{
    CustomSoftEdgeSettings settings;
    settings.SetResolution(3, 2, nullptr);
    for (int32_t i = 0; i < 6; ++i) {
        for (SoftEdgeFade& edge : settings.GetOutput(i)->edges) {
            edge.width = 0.4f;
        }
    }
    const std::vector<Coordinates> custom = SoftEdgeCells::ComputeCustom(3, 2, settings);
    const std::vector<Coordinates> global = SoftEdgeCells::ComputeGlobal(3, 2, 0.4f);
    ASSERT_EQ(custom.size(), global.size());
    for (std::size_t i = 0; i < custom.size(); ++i) {
        // Pointers to the members let one loop compare all four corners.
        for (const auto member : {&Coordinates::topLeft, &Coordinates::bottomLeft, &Coordinates::bottomRight,
                 &Coordinates::topRight}) {
            EXPECT_NEAR((custom[i].*member).x, (global[i].*member).x, 1e-6f) << i;
            EXPECT_NEAR((custom[i].*member).y, (global[i].*member).y, 1e-6f) << i;
        }
    }
}

TEST(SoftEdgeCellsTest, CustomCellsOfUnequalEdgesStillSumToOne)
{
    CustomSoftEdgeSettings settings;
    settings.SetResolution(3, 2, nullptr);
    // The width grows from edge to edge, so the two sides of a seam never match and the sums
    // cannot come out right by symmetry.
    float width = 0.1f;
    for (int32_t i = 0; i < 6; ++i) {
        for (SoftEdgeFade& edge : settings.GetOutput(i)->edges) {
            edge.width = width;
            width += 0.07f;
        }
    }
    // Output 4 is the middle one of the lower row (1 + 1 x 3), so its seam with output 3 fades on
    // one side only.
    settings.GetOutput(4)->edges[SoftEdgeScreenOutput::kLeft].enabled = false;
    const std::vector<Coordinates> cells = SoftEdgeCells::ComputeCustom(3, 2, settings);
    for (int32_t r = 0; r < 2; ++r) {
        EXPECT_EQ(cells[static_cast<std::size_t>(r * 3)].topLeft.x, 0.0f);
        EXPECT_NEAR(cells[static_cast<std::size_t>(2 + r * 3)].topRight.x, 1.0f, 1e-6f) << r;
    }
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(cells[static_cast<std::size_t>(c + 3)].bottomLeft.y, 1.0f, 1e-6f) << c;
    }

    // Cells without a record stay at (0, 0).
    settings.SetResolution(2, 1, nullptr);
    const std::vector<Coordinates> partial = SoftEdgeCells::ComputeCustom(3, 2, settings);
    EXPECT_EQ(partial[5].topRight, (SWVector2{}));
}

TEST(SoftEdgeCellsTest, WideEdgesKeepThePictureScalePositive)
{
    // Six columns at width 1 would leave a scale of 1 - 10 x 0.1125 = -0.125, which would turn the
    // picture round, so the scale has to be held above 0. With no columns there are no cells, and
    // the inner loop does not run.
    for (const std::vector<Coordinates>& cells :
        {SoftEdgeCells::ComputeGlobal(6, 1, 1.0f), SoftEdgeCells::ComputeGlobal(0, 1, 1.0f)}) {
        for (const Coordinates& cell : cells) {
            ASSERT_TRUE(std::isfinite(cell.topLeft.x) && std::isfinite(cell.bottomRight.x));
            ASSERT_LT(std::fabs(cell.bottomRight.x), 1000.0f);
        }
    }
    EXPECT_TRUE(SoftEdgeCells::ComputeGlobal(0, 1, 1.0f).empty());
}

} // namespace
