#include <gtest/gtest.h>

#include "Engine/GraphData/GraphPictures.h"

namespace {

using GraphPictures::PatternLayout;

PatternLayout SingleOutput(int width, int height, int density)
{
    PatternLayout layout;
    layout.size = {width, height};
    layout.outputSize = {width, height};
    layout.density = density;
    layout.refreshRate = 60;
    return layout;
}

std::vector<QRgb> Rgb(const std::vector<QColor>& colours)
{
    std::vector<QRgb> out;
    for (const QColor& c : colours)
        out.push_back(c.rgba());
    return out;
}

TEST(GraphPictures, ColourMatchingRampsFollowTheDensity)
{
    EXPECT_EQ(Rgb(GraphPictures::ColorMatchingColors(3)),
              (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 255, 0)}));
    EXPECT_EQ(Rgb(GraphPictures::ColorMatchingColors(5)),
              (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(255, 128, 0), qRgb(255, 255, 0), qRgb(0, 255, 0),
                                 qRgb(0, 0, 255)}));
}

TEST(GraphPictures, ColourMatchingIsACyclicSquareScaledToTheGroup)
{
    const QImage image = GraphPictures::PaintColorMatchingPattern(SingleOutput(600, 300, 3));
    ASSERT_EQ(image.size(), QSize(600, 300));
    // Cell (x, y) shows colour (x + y) mod 3; the logo block sits in the middle.
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(300, 10), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(590, 10), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(10, 150), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(590, 290), qRgb(255, 255, 0));
}

TEST(GraphPictures, TheLogoBlocksLabelIsATransparentCutOutInABlackBand)
{
    const QImage image = GraphPictures::PaintColorMatchingPattern(SingleOutput(800, 600, 3));
    const QImage logo(":/data/zelkor-small.png");
    ASSERT_FALSE(logo.isNull());
    // The band below the logo, across the logo's width.
    const int top = 300 - logo.height() / 2 + logo.height();
    int clear = 0, opaque = 0;
    for (int y = top; y < top + 30; ++y) {
        for (int x = 400 - logo.width() / 2; x < 400 + logo.width() / 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            ASSERT_EQ(c.red() + c.green() + c.blue(), 0) << x << "," << y;
            clear += c.alpha() < 128;
            opaque += c.alpha() == 255;
        }
    }
    EXPECT_GT(clear, 20);
    EXPECT_GT(opaque, clear);
    // The logo itself is drawn white on black.
    EXPECT_EQ(image.pixel(400 - logo.width() / 2 + 1, 300 - logo.height() / 2 + 1), qRgb(255, 255, 255));
}

TEST(GraphPictures, GeometricCorrectionGridCentreLinesAndCorners)
{
    const QImage image = GraphPictures::PaintGeometricCorrectionPattern(SingleOutput(400, 400, 2));
    ASSERT_EQ(image.size(), QSize(400, 400));
    // Step 400 / 4 = 100: lines at 0, 100 and from the far side 399, 299.
    for (int x : {0, 100, 299, 399})
        EXPECT_EQ(image.pixel(x, 20), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(image.pixel(200, 20), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 30), qRgb(0, 0, 0));
    // Corner circle: m = 200, radius 30 from (5, 5): its leftmost point.
    EXPECT_EQ(qRed(image.pixel(5, 35)), 255);
}

TEST(GraphPictures, ANarrowGroupWithADenseGridSkipsTheDirectionWithoutAStep)
{
    // 60 / (2 x 50) is 0: no vertical grid lines, but the rest is drawn.
    const QImage image = GraphPictures::PaintGeometricCorrectionPattern(SingleOutput(60, 400, 50));
    ASSERT_EQ(image.size(), QSize(60, 400));
    EXPECT_EQ(image.pixel(30, 20), qRgb(255, 255, 255));
    // Only horizontal lines: every row is the same left and right of the centre.
    // (Clear of the corner circles, which end at x = 8.)
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(image.pixel(12, y), image.pixel(22, y)) << y;
}

TEST(GraphPictures, OverlapBandsGetTargets)
{
    PatternLayout layout = SingleOutput(1400, 600, 1);
    layout.outputSize = {800, 600};
    layout.columns = {200};
    const QImage plain = GraphPictures::PaintGeometricCorrectionPattern(SingleOutput(1400, 600, 1));
    const QImage bands = GraphPictures::PaintGeometricCorrectionPattern(layout);
    // The overlap's target: rings of radius 300, 225, 150 and 75 around
    // (700, 300); the one of 225 passes (859, 141) at 45 degrees.
    EXPECT_GT(qRed(bands.pixel(859, 141)), 100);
    EXPECT_EQ(qRed(plain.pixel(859, 141)), 0);
}

TEST(GraphPictures, IdentifierSizesAreClampedAndTheSquareCentred)
{
    EXPECT_EQ(GraphPictures::PaintIdentifier(0, 0, 0, 0, "", true, false).size(), QSize(1, 1));
    EXPECT_EQ(GraphPictures::PaintIdentifier(6000, 4000, 0, 0, "", true, false).size(), QSize(5000, 4000));
    const QImage image = GraphPictures::PaintIdentifier(1920, 1080, 0, 0, "Panel", true, true);
    ASSERT_EQ(image.size(), QSize(1920, 1080));
    // Square of 1024 centred: x0 = 448, y0 = 28; the ring's left edge at x0 + 80.
    const QColor ring = image.pixelColor(448 + 80, 28 + 512);
    EXPECT_NEAR(ring.red(), 58, 2);
    EXPECT_NEAR(ring.green(), 194, 2);
    EXPECT_NEAR(ring.blue(), 255, 2);
    EXPECT_NEAR(ring.alpha(), 90, 2);
    EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
    // The letters name the adapter and output: B3 is another picture than A1.
    const QImage b3 = GraphPictures::PaintIdentifier(1920, 1080, 1, 2, "Panel", true, true);
    EXPECT_NE(b3, image);
}

} // namespace
