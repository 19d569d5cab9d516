#include <algorithm>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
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

// A label as the painter makes it from the toolkit's own text path: filled
// with the brush and outlined with the pen in one draw.
QImage ToolkitLabel(const QString& text, const QFont& font, const QColor& pen, const QColor& brush)
{
    QFontMetrics metrics(font);
    QImage image(std::max(metrics.horizontalAdvance(text), 1), std::max(metrics.height(), 1), QImage::Format_ARGB32);
    image.fill(0);
    QPainterPath path;
    path.addText(0, image.height() - 1, font, text);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(QBrush(brush, Qt::SolidPattern));
    painter.drawPath(path);
    return image;
}

// The largest difference of any channel of any pixel.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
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

// The labels are the painter's fill and outline of the toolkit's text path,
// pixel for pixel: kerned pairs, spaces, digits, letters of other scripts and
// a fallback font, in both looks of a surface's name.
TEST(GraphPictures, LabelsAreTheToolkitsTextPathFilledAndOutlined)
{
    GraphPictures::LabelPainter painter;
    const QFont fonts[] = {QFont("Verdana", 10), QFont("Verdana", 6), QFont("Courier New", 14, QFont::Bold)};
    const QString texts[] = {QStringLiteral("Surface 12"), QStringLiteral("AVATAR Wa To"),
                             QStringLiteral("1920 x 1080 "), QString::fromUtf8("Fläche Ü Ωε"),
                             QString::fromUtf8("→ ✓"), QStringLiteral(" ")};
    const GraphPictures::LabelLooks looks = GraphPictures::NameLooks();
    for (const QFont& font : fonts) {
        for (const QString& text : texts) {
            const std::string what = font.toString().toStdString() + " " + text.toStdString();
            const auto [highlighted, plain] = painter.PaintLabels(text, font, looks);
            const QImage expected = ToolkitLabel(text, font, looks.pen1, looks.brush1);
            ASSERT_EQ(highlighted.size(), expected.size()) << what;
            EXPECT_EQ(highlighted.format(), QImage::Format_ARGB32);
            EXPECT_EQ(LargestDifference(highlighted, expected), 0) << what;
            EXPECT_EQ(LargestDifference(plain, ToolkitLabel(text, font, looks.pen2, looks.brush2)), 0) << what;
            const QImage single = painter.PaintLabel(text, font, Qt::white, Qt::black);
            EXPECT_EQ(LargestDifference(single, ToolkitLabel(text, font, Qt::white, Qt::black)), 0) << what;
        }
    }
}

// Labels painted beforehand on worker threads are the ones painted on the
// spot; each is taken once, repeated texts are painted once, and other looks
// or another font are painted anew.
TEST(GraphPictures, LabelsPaintedBeforehandAreTakenOnce)
{
    GraphPictures::LabelPainter painter;
    const QFont font("Verdana", 10);
    const GraphPictures::LabelLooks looks = GraphPictures::NameLooks();
    std::vector<QString> texts;
    for (int i = 0; i < 100; ++i)
        texts.push_back(QStringLiteral("Surface %1").arg(i % 90));
    painter.PrepareLabels(texts, font, looks);
    EXPECT_EQ(painter.GetPreparedCount(), 90u);
    for (int i : {0, 45, 89}) {
        const QString text = QStringLiteral("Surface %1").arg(i);
        const auto [highlighted, plain] = painter.PaintLabels(text, font, looks);
        EXPECT_EQ(highlighted, painter.PaintLabel(text, font, looks.pen1, looks.brush1));
        EXPECT_EQ(plain, painter.PaintLabel(text, font, looks.pen2, looks.brush2));
    }
    EXPECT_EQ(painter.GetTakenCount(), 3u);
    EXPECT_EQ(painter.GetPreparedCount(), 87u);
    // Taken already: painted again.
    painter.PaintLabels(QStringLiteral("Surface 0"), font, looks);
    GraphPictures::LabelLooks other = looks;
    other.pen1 = Qt::red;
    const auto [red, grey] = painter.PaintLabels(QStringLiteral("Surface 1"), font, other);
    EXPECT_EQ(red, painter.PaintLabel(QStringLiteral("Surface 1"), font, Qt::red, looks.brush1));
    painter.PaintLabels(QStringLiteral("Surface 2"), QFont("Verdana", 12), looks);
    EXPECT_EQ(painter.GetTakenCount(), 3u);
    painter.DropPreparedLabels();
    EXPECT_EQ(painter.GetPreparedCount(), 0u);
}

} // namespace
