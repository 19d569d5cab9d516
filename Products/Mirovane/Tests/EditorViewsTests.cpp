// The editor's three editing views, drawn by the engine in the preview mode
// into the views' native windows and read back from the X server.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "ZelTest/ServerPublisher.h"
#include "ZonePublisherProcess.h"

#include "EditorViewsFixture.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphSourceData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "UI/QoxSelectionController.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"

namespace {

struct Rgb {
    int r, g, b;
};

bool Near(QRgb pixel, Rgb expected, int tolerance = 4)
{
    return std::abs(qRed(pixel) - expected.r) <= tolerance && std::abs(qGreen(pixel) - expected.g) <= tolerance &&
           std::abs(qBlue(pixel) - expected.b) <= tolerance;
}

std::string Text(QRgb pixel)
{
    return "(" + std::to_string(qRed(pixel)) + ", " + std::to_string(qGreen(pixel)) + ", " +
           std::to_string(qBlue(pixel)) + ")";
}

// Pixels of the area that pass the test.
template <typename Test>
int Count(const QImage& image, const QRect& area, Test test)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

int Count(const QImage& image, const QRect& area, Rgb colour, int tolerance = 4)
{
    return Count(image, area, [&](QRgb p) { return Near(p, colour, tolerance); });
}

// The bounding box of the pixels that are not of that colour; empty when
// there are none.
QRect Unlike(const QImage& image, Rgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!Near(image.pixel(x, y), colour, 2))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool Reddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; }
bool White(QRgb p) { return qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220; }
// Neither black, nor white, nor the clear colour, nor any grey.
bool Coloured(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 20;
}
// The control points of a grid.
bool Yellowish(QRgb p) { return qRed(p) > 200 && qGreen(p) > 140 && qBlue(p) < 90; }
// The canvas border and the labels: (40, 128, 215) blended at partial alpha.
bool Bluish(QRgb p) { return qBlue(p) > qRed(p) + 25 && qBlue(p) > qGreen(p) + 5; }

constexpr Rgb kViewClear{51, 58, 67};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kPicture{20, 200, 40};

class EditorViewsTest : public EditorViewsFixture {
protected:
    void SetUp() override
    {
        EditorViewsFixture::SetUp();
        adapter->SetSelectionController(selection);
        manager.GetOutputEditor()->SetCurrentOutputGroup(group->GetId());
    }

    // A picture source of that colour, made current.
    QoxImageSource* ShowPicture(Rgb colour, int width = 64, int height = 32)
    {
        const std::filesystem::path file = dir.path() / ("picture" + std::to_string(pictures++) + ".png");
        QImage picture(width, height, QImage::Format_ARGB32);
        picture.fill(QColor(colour.r, colour.g, colour.b));
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string())));
        QoxImageSource* source = pool.LoadSourceImage(file.wstring());
        EXPECT_NE(source, nullptr);
        if (source)
            pool.SelectSource(source->GetId());
        return source;
    }
    Qoxuid AddSurface(EVIRTSCREENTGEOMTYPE geometry = VSGEOM_RECTANGLE)
    {
        return group->CreateAndInitVirtualScreen(geometry, geometry, true);
    }
    void Select(std::vector<Qoxuid> surfaces)
    {
        std::vector<ItemIDInfo> items;
        for (Qoxuid surface : surfaces) {
            ItemIDInfo item;
            item.id = surface;
            item.parentId = group->GetId();
            item.type = ITEM_VS_OUTPUT;
            items.push_back(item);
        }
        selection.GraphicalEditorSelectionChanged(items, {});
    }
    // A new selection while the engine runs, told as the selection
    // controller's owner tells it.
    void Reselect(std::vector<Qoxuid> surfaces)
    {
        Select(std::move(surfaces));
        auto* notice = new ThreadMessage_VirtualScreen_General();
        notice->kind = ThreadMessage_VirtualScreen_General::kSelection;
        ThreadMessage* message = notice;
        ASSERT_FALSE(adapter->PushThreadMessage(message));
        Settle();
    }
    Qoxuid SamplingOf(Qoxuid surface) const { return group->GetVirtualScreenOutput(surface)->GetSampling()->GetId(); }
    // Pushes as the main window's option commands do, then lets the change
    // reach the views.
    void SetOption(uint8_t option, bool enabled)
    {
        auto* options = new ThreadMessage_General_Options();
        options->option = option;
        options->enabled = enabled;
        ThreadMessage* message = options;
        ASSERT_FALSE(adapter->PushThreadMessage(message));
        Settle();
    }
    void Settle() { ASSERT_TRUE(Frames(4)); }
    // Where the canvas lies in a view: within its border, found along the
    // middle row and column as the pixels that are not the clear colour.
    static QRect Canvas(const QImage& shot)
    {
        int left = 0, right = shot.width() - 1, top = 0, bottom = shot.height() - 1;
        // Off the middle column and row, where the up tick and the edge
        // handles of a box over the whole canvas stand.
        const int y = shot.height() / 3, x = shot.width() / 3;
        while (left < right && Near(shot.pixel(left, y), kViewClear, 2))
            ++left;
        while (right > left && Near(shot.pixel(right, y), kViewClear, 2))
            --right;
        while (top < bottom && Near(shot.pixel(x, top), kViewClear, 2))
            ++top;
        while (bottom > top && Near(shot.pixel(x, bottom), kViewClear, 2))
            --bottom;
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }

    QoxSelectionController selection;
    ZelTest::TempDir dir;
    int pictures = 0;
};

// A new surface covers the middle half of the canvas.
QRect SurfaceArea(const QRect& canvas)
{
    return QRect(canvas.left() + canvas.width() / 4, canvas.top() + canvas.height() / 4, canvas.width() / 2,
                 canvas.height() / 2);
}

TEST_F(EditorViewsTest, TheOutputEditorShowsTheCanvasTheSurfacePictureAndTheSoleSelectionsAids)
{
    ShowPicture(kPicture);
    const Qoxuid surface = AddSurface();
    Select({surface});
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, false);

    const QImage shot = Shot(kOutput);
    const QRect canvas = Canvas(shot);
    ASSERT_GT(canvas.width(), kWidth / 2);
    ASSERT_LT(canvas.width(), kWidth);
    EXPECT_TRUE(Near(shot.pixel(2, 2), kViewClear)) << Text(shot.pixel(2, 2));
    EXPECT_TRUE(Near(shot.pixel(canvas.left() + 6, canvas.center().y()), kBlack));
    // The border, one pixel wide, along every edge of the canvas.
    for (const QRect& edge : {QRect(canvas.left(), canvas.top() + 10, 1, canvas.height() - 20),
                              QRect(canvas.right(), canvas.top() + 10, 1, canvas.height() - 20),
                              QRect(canvas.left() + 10, canvas.bottom(), canvas.width() - 20, 1)})
        EXPECT_GT(Count(shot, edge, Bluish), edge.width() * edge.height() * 3 / 4);

    const QRect area = SurfaceArea(canvas);
    // The picture fills the surface (past the corner handle); its name sits
    // in the middle.
    EXPECT_TRUE(Near(shot.pixel(area.left() + 24, area.top() + 24), kPicture))
        << Text(shot.pixel(area.left() + 24, area.top() + 24));
    EXPECT_GT(Count(shot, area.adjusted(8, 8, -8, -8), kPicture), area.width() * area.height() / 2);
    // The selected border (red, with the centre cross) and the handles, the
    // rotation handle above the surface at the end of the up tick.
    EXPECT_GT(Count(shot, area.adjusted(-3, -3, 3, 3), Reddish), area.width());
    EXPECT_GT(Count(shot, QRect(area.center().x() - 12, area.top() - 30, 24, 28), Yellowish), 20);
    // The group's resolution label in the top right corner of the canvas.
    EXPECT_GT(Count(shot, QRect(canvas.right() - 60, canvas.top() + 2, 58, 12), Bluish), 10);

    // Not selected: the outline only, neither border nor handles.
    Reselect({});
    const QImage plain = Shot(kOutput);
    EXPECT_EQ(Count(plain, area.adjusted(-3, -3, 3, 3), Reddish), 0);
    EXPECT_EQ(Count(plain, QRect(area.center().x() - 12, area.top() - 30, 24, 28), Yellowish), 0);
    EXPECT_TRUE(Near(plain.pixel(area.left() + 8, area.top() + 8), kPicture));
}

struct TestScreenCase {
    int mode;
    Rgb canvas;
};

class EditorViewsTestScreenTest : public EditorViewsTest, public testing::WithParamInterface<TestScreenCase> {};

TEST_P(EditorViewsTestScreenTest, TheCanvasBackgroundFollowsTheGroupsTestScreenMode)
{
    // The test screen's picture is the source's.
    QoxImageSource* source = ShowPicture({200, 30, 30});
    group->SetGroupOutputTestScreenSource(source);
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(GetParam().mode));
    StartPreview();
    Settle();
    const QImage shot = Shot(kOutput);
    const QRect canvas = Canvas(shot);
    const QPoint inside(canvas.left() + 10, canvas.top() + canvas.height() / 2);
    EXPECT_TRUE(Near(shot.pixel(inside), GetParam().canvas)) << Text(shot.pixel(inside));
    group->SetGroupOutputTestScreenSource(nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, EditorViewsTestScreenTest,
                         testing::Values(TestScreenCase{0, kBlack}, TestScreenCase{1, {128, 128, 128}},
                                         TestScreenCase{2, {200, 30, 30}}));

TEST_F(EditorViewsTest, TheRubberBandAndTheSelectionBoxAreDrawnOverTheCanvas)
{
    StartPreview();
    Settle();
    const QRect canvas = Canvas(Shot(kOutput));
    const QRect middle = SurfaceArea(canvas);
    const QImage before = Shot(kOutput);
    EXPECT_EQ(Count(before, middle, kBlack), middle.width() * middle.height());

    SRubberBand band;
    band.active = true;
    band.centre = {0.0f, 0.0f};
    band.halfSize = {0.5f, 0.5f};
    manager.GetOutputEditor()->SetRubberBand(band);
    Settle();
    const QImage banded = Shot(kOutput);
    // Filled over the middle half, where the canvas was black.
    EXPECT_GT(Count(banded, middle.adjusted(4, 4, -4, -4), [](QRgb p) { return !Near(p, kBlack, 2); }),
              middle.width() * middle.height() / 2);
    EXPECT_TRUE(Near(banded.pixel(canvas.left() + 6, canvas.top() + 6), kBlack));

    band.active = false;
    manager.GetOutputEditor()->SetRubberBand(band);
    SRubberBand box;
    box.active = true;
    box.centre = {0.0f, 0.0f};
    box.halfSize = {0.5f, 0.5f};
    manager.GetOutputEditor()->SetSelectionAABB(box, true);
    Settle();
    const QImage boxed = Shot(kOutput);
    // The outline and handles at the box's edges, nothing inside it.
    EXPECT_GT(Count(boxed, middle.adjusted(-10, -10, 10, 10), [](QRgb p) { return !Near(p, kBlack, 2); }),
              middle.width());
    EXPECT_EQ(Count(boxed, middle.adjusted(20, 20, -20, -20), [](QRgb p) { return !Near(p, kBlack, 2); }), 0);
}

TEST_F(EditorViewsTest, TheMultisampledViewIsResolvedIntoItsWindow)
{
    ShowPicture(kPicture);
    AddSurface();
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, true);
    ASSERT_NE(adapter->GetGraphData()->GetOutputEditor()->GetMultiSampledTarget(), nullptr);
    ASSERT_NE(adapter->GetGraphData()->GetOutputEditor()->GetResolveTarget(), nullptr);
    const QImage shot = Shot(kOutput);
    const QRect canvas = Canvas(shot);
    const QRect area = SurfaceArea(canvas);
    EXPECT_TRUE(Near(shot.pixel(2, 2), kViewClear)) << Text(shot.pixel(2, 2));
    EXPECT_TRUE(Near(shot.pixel(canvas.left() + 6, canvas.center().y()), kBlack));
    EXPECT_GT(Count(shot, area.adjusted(8, 8, -8, -8), kPicture), area.width() * area.height() / 2);
    EXPECT_GT(Count(shot, QRect(canvas.left(), canvas.top() + 10, 1, canvas.height() - 20), Bluish),
              (canvas.height() - 20) * 3 / 4);
}

TEST_F(EditorViewsTest, WithoutMultisamplingTheViewIsDrawnStraightIntoItsWindow)
{
    ShowPicture(kPicture);
    AddSurface();
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, false);
    EXPECT_EQ(adapter->GetGraphData()->GetOutputEditor()->GetMultiSampledTarget(), nullptr);
    const QImage shot = Shot(kOutput);
    const QRect area = SurfaceArea(Canvas(shot));
    EXPECT_TRUE(Near(shot.pixel(2, 2), kViewClear));
    EXPECT_TRUE(Near(shot.pixel(area.left() + 8, area.top() + 8), kPicture));
}

TEST_F(EditorViewsTest, OutsideCropModeTheSamplingViewIsNotDrawn)
{
    manager.GetSamplingEditor()->SetCropMode(false);
    StartPreview();
    Settle();
    const QImage shot = Shot(kSampling);
    EXPECT_EQ(Count(shot, shot.rect(), kViewClear, 1), 0);
    // The other views are.
    EXPECT_GT(Count(Shot(kOutput), shot.rect(), kViewClear, 1), 0);
}

TEST_F(EditorViewsTest, InCropModeWithoutASurfaceTheSamplingViewShowsTheCropPictureCentred)
{
    StartPreview();
    Settle();
    const GPU::Texture2D* picture = adapter->GetGraphData()->GetCropModeTexture();
    ASSERT_NE(picture, nullptr);
    const QImage shot = Shot(kSampling);
    EXPECT_TRUE(Near(shot.pixel(2, 2), kViewClear));
    const QRect drawn = Unlike(shot, kViewClear);
    const int width = int(picture->GetDesc().width), height = int(picture->GetDesc().height);
    EXPECT_NEAR(drawn.width(), width, 1);
    EXPECT_NEAR(drawn.height(), height, 1);
    EXPECT_NEAR(drawn.left(), kWidth / 2 - width / 2, 1);
    EXPECT_NEAR(drawn.top(), kHeight / 2 - height / 2, 1);
}

TEST_F(EditorViewsTest, InCropModeTheSamplingViewShowsTheCurrentSurfacesPictureDimmed)
{
    ShowPicture(kPicture);
    const Qoxuid surface = AddSurface();
    manager.GetSamplingEditor()->SetCurrentVirtualScreenSampling(group->GetId(), SamplingOf(surface));
    StartPreview();
    Settle();
    const QImage shot = Shot(kSampling);
    const QRect canvas = Canvas(shot);
    // A fifth of the picture over the picture at a fifth of its brightness.
    auto dimmed = [](int picture) { return int(std::lround(picture * 0.2 + picture * 0.2 * 0.8)); };
    const Rgb expected{dimmed(kPicture.r), dimmed(kPicture.g), dimmed(kPicture.b)};
    const QPoint inside(canvas.left() + 12, canvas.center().y());
    EXPECT_TRUE(Near(shot.pixel(inside), expected, 5)) << Text(shot.pixel(inside));
    EXPECT_TRUE(Near(shot.pixel(2, 2), kViewClear));
    EXPECT_GT(Count(shot, QRect(canvas.left(), canvas.top() + 10, 1, canvas.height() - 20), Bluish),
              (canvas.height() - 20) * 3 / 4);
    // The canvas label in the top right corner.
    EXPECT_GT(Count(shot, QRect(canvas.right() - 60, canvas.top() + 2, 58, 12),
                    [&](QRgb p) { return !Near(p, expected, 8); }),
              10);
}

TEST_F(EditorViewsTest, WithoutAnEditedCorrectionTheCorrectionViewShowsOnlyItsCanvas)
{
    StartPreview();
    Settle();
    const QImage shot = Shot(kCorrection);
    EXPECT_EQ(Count(shot, shot.rect(), [](QRgb p) { return Near(p, kBlack, 1) || Near(p, kViewClear, 1); }),
              kWidth * kHeight);
    EXPECT_GT(Count(shot, shot.rect(), kBlack, 1), kWidth * kHeight / 2);
}

TEST_F(EditorViewsTest, TheEditedCorrectionShowsItsGridHandlesBorderAndLabelAndOnlyTheLabelWhenOff)
{
    QoxOutput* output = group->GetOutputIteratorBegin()->second;
    ASSERT_FALSE(output->GetSpanElements().empty());
    QoxSpanElement* span = output->GetSpanElements().front();
    ASSERT_NE(span->GetGeometricCorrection(), nullptr);
    span->GetGeometricCorrection()->SetEnabled(true);
    manager.GetGeometricCorrectionEditor()->SetCurrentGeometryId(group->GetId(), output->GetId(), span->GetId());
    StartPreview();
    Settle();
    const QImage on = Shot(kCorrection);
    const QRect canvas = Canvas(on);
    // The grid's centre cross, its control points at the corners, the box
    // handles with the rotation handle, the border and the label.
    EXPECT_GT(Count(on, QRect(canvas.center() - QPoint(8, 8), QSize(17, 17)), Reddish), 8);
    for (const QPoint& corner : {canvas.topLeft(), canvas.topRight(), canvas.bottomLeft(), canvas.bottomRight()})
        EXPECT_GT(Count(on, QRect(corner - QPoint(8, 8), QSize(17, 17)), White), 20);
    EXPECT_GT(Count(on, QRect(canvas.center().x() - 12, canvas.top() - 30, 24, 28), Yellowish), 20);
    // The border over the grid's red edge segments.
    const QRect edge(canvas.left(), canvas.top() + 12, 1, canvas.height() - 24);
    EXPECT_GT(Count(on, edge, Coloured), edge.height() * 3 / 4);
    const QRect label(canvas.right() - 60, canvas.top() + 2, 58, 12);
    EXPECT_GT(Count(on, label, Bluish), 10);

    span->GetGeometricCorrection()->SetEnabled(false);
    Settle();
    const QImage off = Shot(kCorrection);
    EXPECT_EQ(Count(off, off.rect(), Reddish), 0);
    EXPECT_EQ(Count(off, off.rect(), Yellowish), 0);
    EXPECT_EQ(Count(off, off.rect(), White), 0);
    EXPECT_EQ(Count(off, edge, Coloured), 0);
    EXPECT_GT(Count(off, label, Bluish), 10);
}

TEST_F(EditorViewsTest, TheWireFrameOptionTurnsTheCorrectionCanvasIntoLinesButNotTheBoxHandles)
{
    QoxOutput* output = group->GetOutputIteratorBegin()->second;
    QoxSpanElement* span = output->GetSpanElements().front();
    span->GetGeometricCorrection()->SetEnabled(true);
    StartPreview();
    SetOption(ETHM_OPTION_WIREFRAME, true);
    // Without an edited correction the canvas spans the view: two triangles'
    // edges, the clear colour between them.
    const QImage lines = Shot(kCorrection);
    EXPECT_TRUE(Near(lines.pixel(kWidth / 4, kHeight / 3), kViewClear)) << Text(lines.pixel(kWidth / 4, kHeight / 3));
    EXPECT_GT(Count(lines, QRect(kWidth / 2 - 3, kHeight / 2 - 3, 7, 7), kBlack, 1), 0);

    manager.GetGeometricCorrectionEditor()->SetCurrentGeometryId(group->GetId(), output->GetId(), span->GetId());
    SetOption(ETHM_OPTION_WIREFRAME, false);
    const QImage filled = Shot(kCorrection);
    SetOption(ETHM_OPTION_WIREFRAME, true);
    const QImage edited = Shot(kCorrection);
    const QRect canvas = Canvas(edited);
    EXPECT_TRUE(Near(filled.pixel(canvas.left() + canvas.width() / 4, canvas.top() + canvas.height() / 3), kBlack));
    EXPECT_TRUE(Near(edited.pixel(canvas.left() + canvas.width() / 4, canvas.top() + canvas.height() / 3), kViewClear));
    // The control points come before the rasterizer is set back and lose
    // their fill; the box handles come after it and keep theirs. A corner's
    // box handle lets a little of what lies under it through: only over a
    // filled control point is it pure white.
    const QRect corner(canvas.topLeft() - QPoint(8, 8), QSize(17, 17));
    auto pure = [](QRgb p) { return std::min({qRed(p), qGreen(p), qBlue(p)}) >= 250; };
    EXPECT_LT(Count(edited, corner, pure), Count(filled, corner, pure) / 2)
        << Count(edited, corner, pure) << " and " << Count(filled, corner, pure);
    const QRect rotation(canvas.center().x() - 12, std::max(0, canvas.top() - 30), 24, 28);
    EXPECT_GT(Count(edited, rotation, Yellowish), 20);
    EXPECT_EQ(Count(edited, rotation, Yellowish), Count(filled, rotation, Yellowish));
}

TEST_F(EditorViewsTest, TheCheckerOverlayAndTheSurfaceNamesAreDrawnOverTheSurface)
{
    ShowPicture(kPicture);
    AddSurface();
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, false);
    const QRect area = SurfaceArea(Canvas(Shot(kOutput)));
    // The name's band across the middle of the surface.
    const QRect band(area.left() + 10, area.center().y() - 16, area.width() - 20, 32);
    auto others = [&](const QImage& shot, const QRect& where) {
        return Count(shot, where, [](QRgb p) { return !Near(p, kPicture, 8); });
    };
    const QImage named = Shot(kOutput);
    SetOption(ETHM_OPTION_SURFACENAMES, false);
    const QImage nameless = Shot(kOutput);
    // Only the centre cross is left.
    EXPECT_GT(others(named, band), others(nameless, band) + 40);
    EXPECT_LT(others(nameless, band), 40);

    // At the strongest checker, every other square of 32 group pixels is
    // darkened by a fortieth.
    manager.SetCheckerOverlayValue(1.0f);
    manager.SetCheckerOverlay(true);
    Settle();
    const QImage checked = Shot(kOutput);
    const QRect inner = area.adjusted(8, 8, -8, -8);
    const float dark = 1.0f - GraphData::CheckerStrength(1.0f);
    const Rgb darkened{int(std::lround(kPicture.r * dark)), int(std::lround(kPicture.g * dark)),
                       int(std::lround(kPicture.b * dark))};
    EXPECT_GT(Count(checked, inner, kPicture, 1), inner.width() * inner.height() / 5);
    EXPECT_GT(Count(checked, inner, darkened, 1), inner.width() * inner.height() / 5);
}

TEST_F(EditorViewsTest, TheMaskCutsTheSurfacesPictureInBothModes)
{
    // Black on the left half, white on the right.
    const std::filesystem::path file = dir.path() / "mask.png";
    QImage mask(64, 64, QImage::Format_ARGB32);
    mask.fill(Qt::white);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            mask.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(mask.save(QString::fromStdString(file.string())));
    QoxImageSource* maskSource = pool.LoadSourceImage(file.wstring());
    ASSERT_NE(maskSource, nullptr);
    ShowPicture(kPicture);
    const Qoxuid surface = AddSurface();
    QoxVirtualScreenOutput* output = group->GetVirtualScreenOutput(surface);
    output->SetMaskSource(maskSource);
    output->SetMaskEnabled(true);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        output->SetMaskMode(EVSMASKMODE(mode));
        if (mode == 0) {
            StartPreview();
            SetOption(ETHM_OPTION_MULTISAMPLING, false);
        }
        Settle();
        const QImage shot = Shot(kOutput);
        const QRect area = SurfaceArea(Canvas(shot));
        const QRect left(area.left() + 6, area.top() + 6, area.width() / 2 - 12, area.height() - 12);
        const QRect right = left.translated(area.width() / 2, 0);
        const int size = left.width() * left.height();
        // One half of the surface shows the picture, the other none of it.
        const int inLeft = Count(shot, left, kPicture, 8);
        const int inRight = Count(shot, right, kPicture, 8);
        EXPECT_TRUE((inLeft == 0 && inRight > size * 3 / 4) || (inRight == 0 && inLeft > size * 3 / 4))
            << inLeft << " and " << inRight << " of " << size;
    }
}

// Each test runs with multisampling off (drawn straight into the window)
// and on (resolved into it). X11 defines Bool: the values are listed.
class EditorViewsUprightTest : public EditorViewsTest, public testing::WithParamInterface<bool> {};

TEST_P(EditorViewsUprightTest, ThePicturesTopRowIsAtTheSurfacesTop)
{
    // Red on the top half, the usual green below.
    const std::filesystem::path file = dir.path() / "marked.png";
    QImage picture(64, 32, QImage::Format_ARGB32);
    picture.fill(QColor(kPicture.r, kPicture.g, kPicture.b));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(220, 30, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    QoxImageSource* source = pool.LoadSourceImage(file.wstring());
    ASSERT_NE(source, nullptr);
    pool.SelectSource(source->GetId());
    AddSurface();
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, GetParam());
    const QImage shot = Shot(kOutput);
    const QRect canvas = Canvas(shot);
    const QRect area = SurfaceArea(canvas);
    const QRect top(area.left() + 8, area.top() + 4, area.width() - 16, area.height() / 4);
    const QRect bottom(top.left(), area.bottom() - 4 - top.height(), top.width(), top.height());
    const int size = top.width() * top.height();
    EXPECT_GT(Count(shot, top, Reddish), size * 3 / 4);
    EXPECT_GT(Count(shot, bottom, kPicture, 8), size * 3 / 4);
    // The canvas itself is not turned over: its resolution label stays in
    // the top right corner.
    EXPECT_GT(Count(shot, QRect(canvas.right() - 60, canvas.top() + 2, 58, 12), Bluish), 10);
}

TEST_P(EditorViewsUprightTest, ASurfacesNameReadsUpright)
{
    ShowPicture(kPicture);
    const Qoxuid surface = AddSurface();
    // The bar of a T is its widest row and stands at its top.
    group->GetVirtualScreen(surface)->SetName("TTTT", false);
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, GetParam());
    const QImage named = Shot(kOutput);
    SetOption(ETHM_OPTION_SURFACENAMES, false);
    const QImage nameless = Shot(kOutput);
    const QRect area = SurfaceArea(Canvas(named));
    const QRect band(area.left() + 4, area.center().y() - 20, area.width() - 8, 40);
    // The name's pixels: those that change when names are switched off.
    std::vector<int> rows(size_t(band.height()), 0);
    int first = -1, last = -1;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x)
            if (!Near(named.pixel(x, band.top() + y), {qRed(nameless.pixel(x, band.top() + y)),
                                                       qGreen(nameless.pixel(x, band.top() + y)),
                                                       qBlue(nameless.pixel(x, band.top() + y))}, 8))
                ++rows[size_t(y)];
        if (rows[size_t(y)] > 0) {
            last = y;
            if (first < 0)
                first = y;
        }
    }
    ASSERT_GT(last - first, 4) << "no name in the band";
    const int widest = int(std::max_element(rows.begin(), rows.end()) - rows.begin());
    EXPECT_LT(widest - first, last - widest) << "widest row " << widest << " of " << first << ".." << last;
}

INSTANTIATE_TEST_SUITE_P(BothPaths, EditorViewsUprightTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Multisampled") : std::string("Direct");
                         });

TEST_F(EditorViewsTest, ASelectedLockedSurfaceAndOneOfSeveralSelectedGetNoHandles)
{
    ShowPicture(kPicture);
    const Qoxuid first = AddSurface();
    const Qoxuid second = AddSurface();
    Select({first, second});
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, false);
    const QImage shot = Shot(kOutput);
    const QRect area = SurfaceArea(Canvas(shot));
    const QRect above(area.center().x() - 12, area.top() - 30, 24, 28);
    // Borders, but neither handles nor up tick.
    EXPECT_GT(Count(shot, area.adjusted(-3, -3, 3, 3), Reddish), area.width());
    EXPECT_EQ(Count(shot, above, Yellowish), 0);
    EXPECT_EQ(Count(shot, above, Reddish), 0);

    group->GetVirtualScreenOutput(second)->SetLocked(true, true);
    Reselect({second});
    const QImage locked = Shot(kOutput);
    EXPECT_EQ(Count(locked, above, Yellowish), 0);
    EXPECT_EQ(Count(locked, area.adjusted(-3, -3, 3, 3), Reddish), 0);
}

TEST_F(EditorViewsTest, AWarpGridShowsItsControlPointsAndBoxWhenSoleSelectedAndItsLinesOtherwise)
{
    ShowPicture(kPicture);
    const Qoxuid grid = AddSurface(VSGEOM_GRID);
    Select({grid});
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, false);
    const QImage selected = Shot(kOutput);
    const QRect canvas = Canvas(selected);
    EXPECT_GT(Count(selected, canvas, White), 40);

    Reselect({});
    const QImage plain = Shot(kOutput);
    EXPECT_EQ(Count(plain, canvas, White), 0);
    EXPECT_EQ(Count(plain, canvas, Reddish), 0);
}

TEST_F(EditorViewsTest, WithShowAllTheSamplingViewOutlinesTheGroupsOtherSurfacesToo)
{
    ShowPicture(kPicture);
    const Qoxuid current = AddSurface();
    AddSurface(VSGEOM_TRIANGLE);
    manager.GetSamplingEditor()->SetCurrentVirtualScreenSampling(group->GetId(), SamplingOf(current));
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, false);
    manager.GetSamplingEditor()->ShowAllVirtualScreens(false);
    Settle();
    const QImage alone = Shot(kSampling);
    manager.GetSamplingEditor()->ShowAllVirtualScreens(true);
    Settle();
    const QImage all = Shot(kSampling);
    // The triangle's outline over the dimmed picture, and nothing else new.
    const int changed = Count(all, all.rect(), [](QRgb) { return true; }) -
                        [&] {
                            int same = 0;
                            for (int y = 0; y < kHeight; ++y)
                                for (int x = 0; x < kWidth; ++x)
                                    same += alone.pixel(x, y) == all.pixel(x, y) ? 1 : 0;
                            return same;
                        }();
    EXPECT_GT(changed, 40);
    EXPECT_LT(changed, kWidth * kHeight / 10);
}

// With the media server's zones as the pictures.
class LiveEditorViewsTest : public EditorViewsTest {
protected:
    void SetUp() override
    {
        if (!ZelTest::PrivateSegmentFolder())
            GTEST_SKIP() << "needs a mount namespace of its own";
        EditorViewsTest::SetUp();
        ASSERT_TRUE(InitPool());
    }
    // Until the sampling view shows what is asked.
    bool SamplingShows(const std::function<bool(const QImage&)>& shown)
    {
        return TickUntil([&] { return shown(Shot(kSampling)); });
    }
};

TEST_F(LiveEditorViewsTest, TheSamplingViewShowsALiveZoneOnlyAtItsFramesSize)
{
    const Qoxuid surface = AddSurface();
    const Qoxuid zone = SamplingOf(surface);
    manager.GetSamplingEditor()->SetCurrentVirtualScreenSampling(group->GetId(), zone);
    const auto& record = group->GetVirtualScreenOutput(surface)->GetSampling()->GetRenderZoneInfo();
    const int width = record.sourceSize[0], height = record.sourceSize[1];
    ASSERT_GT(width, 4);
    Publisher publisher;
    ASSERT_TRUE(publisher.Zone(zone.value));
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, false);
    pool.Trigger();
    pool.ipcManagementUpdate(ZonePublisherProcess::Connection(true, publisher.Pid()));
    ASSERT_TRUE(Frames(4));
    // Frames reach the editor once it watches.
    ASSERT_TRUE(publisher.Frame(std::to_string(zone.value), 4, 4, "FF0000", "FF0000"));
    ASSERT_TRUE(adapter->GetGraphData()->GetSource()->IsConnectToZelkor());
    const GPU::Texture2D* nothing = adapter->GetGraphData()->GetCropModeTexture();
    ASSERT_NE(nothing, nullptr);
    // A picture of another size than the zone's frame: the crop-mode picture.
    const int side = int(nothing->GetDesc().width);
    EXPECT_TRUE(SamplingShows([&](const QImage& shot) { return std::abs(Unlike(shot, kViewClear).width() - side) <= 1; }));

    // The whole frame: dimmed, over the canvas.
    ASSERT_TRUE(publisher.Frame(std::to_string(zone.value), width, height, "FF0000", "FF0000"));
    const Rgb dimmed{int(std::lround(255 * 0.36)), 0, 0};
    EXPECT_TRUE(SamplingShows([&](const QImage& shot) {
        return Near(shot.pixel(Canvas(shot).left() + 12, kHeight / 2), dimmed, 5);
    })) << Text(Shot(kSampling).pixel(Canvas(Shot(kSampling)).left() + 12, kHeight / 2));
}

TEST_F(LiveEditorViewsTest, WhileTheCurrentSurfacesZoneIsNotReadyThePreviousSurfaceIsShown)
{
    const Qoxuid first = SamplingOf(AddSurface());
    const Qoxuid second = SamplingOf(AddSurface());
    const auto& record = group->GetVirtualScreenSampling(first)->GetRenderZoneInfo();
    Publisher publisher;
    ASSERT_TRUE(publisher.Zone(first.value));
    ASSERT_TRUE(publisher.Zone(second.value));
    manager.GetSamplingEditor()->SetCurrentVirtualScreenSampling(group->GetId(), first);
    StartPreview();
    SetOption(ETHM_OPTION_MULTISAMPLING, false);
    pool.Trigger();
    pool.ipcManagementUpdate(ZonePublisherProcess::Connection(true, publisher.Pid()));
    ASSERT_TRUE(Frames(4));
    // Frames reach the editor once it watches.
    ASSERT_TRUE(publisher.Frame(std::to_string(first.value), record.sourceSize[0], record.sourceSize[1], "0000FF",
                                "0000FF"));
    ASSERT_TRUE(publisher.Frame(std::to_string(second.value), 4, 4, "FF0000", "FF0000"));
    const Rgb dimmedBlue{0, 0, int(std::lround(255 * 0.36))};
    auto blue = [&](const QImage& shot) { return Near(shot.pixel(Canvas(shot).left() + 12, kHeight / 2), dimmedBlue, 5); };
    ASSERT_TRUE(SamplingShows(blue));

    // The second surface's picture is not of its frame's size yet.
    manager.GetSamplingEditor()->SetCurrentVirtualScreenSampling(group->GetId(), second);
    ASSERT_TRUE(Frames(4));
    ASSERT_EQ(adapter->GetGraphData()->GetSamplingEditor()->GetCurrentSampling()->GetId(), second);
    EXPECT_TRUE(blue(Shot(kSampling)));
}

} // namespace
