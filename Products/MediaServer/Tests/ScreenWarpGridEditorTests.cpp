/*
 * Drives the grid editor widget with synthetic mouse, wheel and key events and checks what they
 * leave in the shared geometric correction settings, the selection, the zoom and the drawn window.
 * The fixture puts the widget in a real frame of fixed size, so that expected values can be worked
 * out in pixels and turned into shares of the wall. Direct changes to the settings are made under
 * their lock, which is let go again before the next event is sent. The last test goes one step
 * further: a drag in the editor has to change the next frame of the engine element, which reads
 * the same settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <wx/frame.h>

#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/Graph/XevGlobalSoftEdgeKeyStoneElement.h"
#include "GPU/RenderTargetPool.h"
#include "Graph/Base/TexturePins.h"
#include "Model/MasterControl.h"
#include "OffscreenGLSupport.h"
#include "System/PixelBuffer.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "GPU/GPUResourceService.h"
#include "Renderer/Renderer.h"
#include "ScreenWarp/SWScreenWarpOverallGridWidget.h"
#include "Service/GPUService.h"
#include "WidgetTestFixture.h"

namespace {

using Widget = SWScreenWarpOverallGridWidget;
using Kind = GeometricCorrectionOutput::Type;

// Together with the wall's size these give a margin of 20 pixels on each side: 440 - 40 = 400 and
// 240 - 40 = 200, the wall's own 2:1 ratio. The pixel distances in the tests rest on this, so a
// change here means working them out again.
constexpr int kClientWidth = 440;
constexpr int kClientHeight = 240;
// A 2 x 2 wall of 800 x 400 projectors: the fitted view is 400 x 200, the
// wall's corners at pixels (20, 20) and (420, 220).
constexpr int kWallWidth = 1600;
constexpr int kWallHeight = 800;

// The screen-warp dialog's two calls, recorded; selecting an output hands
// it back to the editor as the dialog does.
class RecordingDialog final : public SWGridEditorDialog {
public:
    // Called from within the widget's own handling of a double click, so SetEditedOutput runs
    // before that handler has returned. The index is recorded first; the tests compare the whole
    // list and so also notice a call too many.
    void SelectOutput(int32_t index, bool update) override
    {
        selected.push_back(index);
        EXPECT_TRUE(update);
        if (widget != nullptr) {
            widget->SetEditedOutput(index);
        }
    }
    void RefreshGeomCorrControls() override { ++refreshes; }

    // Stays null until SetUp has made the widget; until then a selection is recorded without being
    // handed back.
    Widget* widget = nullptr;
    std::vector<int32_t> selected;
    int refreshes = 0;
};

// The editor in a frame of its own on the test's X server, editing settings
// of a 2 x 2 wall whose grids are all linear 2 x 2.
class GridEditorTest : public WidgetTest {
protected:
    // The order matters: GPU services first, then the settings, then a window that is really on
    // screen, and Init last, as it is given the finished settings. The asserts leave SetUp at the
    // first failure, and gtest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        bool a = false;
        bool b = false;
        bool c = false;
        ASSERT_EQ(CreateGPUService(a, b, c), 0);
        GPUResourceService::Install(std::make_shared<GPUResourceService>());
        GPUEnginePreferencesService::Instance()->SetSettings(kWallWidth, kWallHeight);
        {
            // settings_ refers to what the master control holds and is no copy, so the count and
            // the kinds are written here to give a test its known start, whatever was there
            // before.
            const auto lock = settings_.Lock();
            settings_.SetOutputCount(4);
            settings_.GetOverall().SetType(GeometricCorrectionOutput::kLinear, true);
            for (int32_t i = 0; i < 4; ++i) {
                settings_.GetOutput(i)->SetType(GeometricCorrectionOutput::kLinear, true);
            }
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "Grid editor");
        widget_ = new Widget(frame_, wxID_ANY);
        frame_->SetClientSize(kClientWidth, kClientHeight);
        frame_->Show();
        // Showing and resizing a window take effect through events from the X server. Without this
        // wait the view could be fitted to another size, and the pixel positions would be off. The
        // widget is the frame's single child, so it fills the client area.
        ASSERT_TRUE(PumpUntil([this] {
            return widget_->IsShownOnScreen() && widget_->GetClientSize() == wxSize(kClientWidth, kClientHeight);
        }));
        // The dialog must know the widget before a double click can reach SelectOutput, otherwise
        // the edited output would not follow the selection.
        dialog_.widget = widget_;
        widget_->Init(&dialog_, 2, 2, kWallWidth, kWallHeight, &settings_);
        widget_->SetEditedOutput(Widget::kOverall);
        ASSERT_NE(widget_->GetRenderer(), nullptr);
    }

    // What the editor's window shows once it has drawn itself, read back
    // from the X server; saved for the documentation when asked.
    // The widget as shown, once it shows the background and, when asked, what
    // a change made just before has drawn (the window may still show the
    // picture before it).
    wxImage Shot(const char* name, const std::function<bool(const wxImage&)>& shows = {})
    {
        wxImage image;
        // Each round asks for a new painting and takes a new picture, until the background shows
        // at (2, 2). That pixel lies in the margin, since the fitted wall starts at (20, 20). The
        // caller's condition comes last, so it is given a valid image.
        const bool drawn = PumpUntil([&] {
            widget_->Refresh(false);
            widget_->Update();
            Settle();
            image = Screenshot(widget_);
            return image.IsOk() && PixelAt(image, 2, 2) == wxColour(229, 229, 229) && (!shows || shows(image));
        });
        // An EXPECT because gtest's ASSERT macros need a function returning void; callers check
        // IsOk() themselves before they read pixels.
        EXPECT_TRUE(drawn) << name;
        if (const char* folder = std::getenv("ZEL_DOCS_SCREENSHOTS"); folder != nullptr && image.IsOk()) {
            image.SaveFile(wxString(folder) + "/" + name, wxBITMAP_TYPE_PNG);
        }
        return image;
    }

    // Whether the colour is shown within two pixels of the point of the wall.
    bool ShownNear(const wxImage& image, SWVector2 grid, const wxColour& colour) const
    {
        // The position is worked out with the widget's present zoom and edited output, not with
        // those the image was taken in. The square searched is 5 x 5 pixels, which allows for line
        // width and rounding, and pixels outside the image are left out.
        const wxPoint at = PixelOf(grid);
        for (int y = at.y - 2; y <= at.y + 2; ++y) {
            for (int x = at.x - 2; x <= at.x + 2; ++x) {
                if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() && PixelAt(image, x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }

    // Also runs after a skipped or failed SetUp, so frame_ may still be null here.
    void TearDown() override
    {
        if (frame_ != nullptr) {
            // Destroying a top-level window is put off until its events are handled, hence Settle
            // before the GPU services go. The widget is a child of the frame and is deleted with
            // it; deleting it here as well would free it twice.
            frame_->Destroy();
            Settle();
        }
        GPUResourceService::Release();
        GPU_OLD::Service::Release();
        WidgetTest::TearDown();
    }

    // Grid coordinates are shares of the wall with y pointing up, while pixels count down from the
    // top. In the fitted view (0, 1) gives (20, 20) and (1, 0) gives (420, 220). Rounding can move
    // a position by up to half a pixel, 1/800 of the wall's width.
    wxPoint PixelOf(SWVector2 grid) const
    {
        const wxRealPoint p = widget_->GridToMouse(grid);
        return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
    }

    // HandleWindowEvent runs the handlers before it returns, so a test can look at the result on
    // its next line. The position is in client pixels. The left flag tells a drag from a mere
    // move, which is why DragTo sets it and Release does not.
    void Mouse(wxEventType type, wxPoint at, bool left = false, bool control = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = left;
        event.m_controlDown = control;
        event.SetEventObject(widget_);
        widget_->HandleWindowEvent(event);
    }
    void Press(wxPoint at, bool control = false) { Mouse(wxEVT_LEFT_DOWN, at, true, control); }
    void DragTo(wxPoint at) { Mouse(wxEVT_MOTION, at, true); }
    void Release(wxPoint at) { Mouse(wxEVT_LEFT_UP, at); }
    void DoubleClick(wxPoint at) { Mouse(wxEVT_LEFT_DCLICK, at, true); }
    // A rotation of 120 against a delta of 120 is one notch; the sign gives the direction.
    void Wheel(int rotation)
    {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetEventObject(widget_);
        widget_->HandleWindowEvent(event);
    }
    void Key(int code, bool control = false, bool shift = false)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = control;
        event.m_shiftDown = shift;
        event.SetEventObject(widget_);
        widget_->HandleWindowEvent(event);
    }

    GeometricCorrectionOutput& Overall() { return settings_.GetOverall(); }
    // Dereferences without a check, so the column and row must lie inside the grid. The result
    // refers to the grid's own point: tests read through it after an event, or write through it
    // while holding the settings' lock.
    GeometricCorrectionOutput::ControlPoint& Point(GeometricCorrectionOutput& grid, int32_t c, int32_t r)
    {
        return *grid.GetControlPoint(c, r);
    }
    // Takes its length from the widget's present selection, so call it after the grid's size has
    // changed, not before. An index beyond the grid throws from at() instead of passing unnoticed.
    // Selected({}) stands for no point selected.
    std::vector<bool> Selected(std::initializer_list<int> bits) const
    {
        std::vector<bool> expected(widget_->GetSelection().size(), false);
        for (const int bit : bits) {
            expected.at(static_cast<size_t>(bit)) = true;
        }
        return expected;
    }

    // The master control's, as the screen-warp panel hands them over.
    GeometricCorrectionSettings& settings_ = MasterControl::Instance()->GetGeometricCorrectionSettings();
    RecordingDialog dialog_;
    wxFrame* frame_ = nullptr;
    Widget* widget_ = nullptr;
};

// The cell count has to be a multiple of the intervals between points, so that every point falls
// on a cell border: 3 points have 2 intervals and get 2 * 19 = 38 cells, 4 points 3 * 13 = 39, 5
// points 4 * 11 = 44. With 0 or 1 points there is no interval to divide by, and the result is that
// of 2 points, 39.
TEST(GridEditorPreviewMesh, CellsFollowThePointsOfARowAndAGridWithoutIntervalsCountsAsTwoPoints)
{
    struct Case {
        int32_t points;
        int32_t rows;
        GPU_OLD::Int2 cells;
    };
    for (const Case& c : {Case{2, 2, {39, 39}}, Case{3, 2, {38, 39}}, Case{4, 4, {39, 39}}, Case{5, 3, {44, 38}},
                          Case{9, 2, {8 * 19, 39}}, Case{1, 1, {39, 39}}, Case{0, 0, {39, 39}}}) {
        const GPU_OLD::Int2 cells = Widget::PreviewMeshCells(c.points, c.rows);
        EXPECT_EQ(cells.x, c.cells.x) << c.points << " x " << c.rows;
        EXPECT_EQ(cells.y, c.cells.y) << c.points << " x " << c.rows;
    }
}

TEST_F(GridEditorTest, TheViewFitsTheWallAndAnOutputsPreviewMeshFollowsItsColumns)
{
    EXPECT_EQ(widget_->GetFittedViewSize(), wxSize(400, 200));
    EXPECT_EQ(PixelOf({0.0F, 1.0F}), wxPoint(20, 20));
    EXPECT_EQ(PixelOf({1.0F, 0.0F}), wxPoint(420, 220));
    // Two columns are one interval of 39 cells; F1 below makes them three, two intervals of 19,
    // hence 38.
    EXPECT_EQ(widget_->GetPreviewMeshCells(3).x, 39);
    widget_->SetEditedOutput(3);
    Key(WXK_F1);
    EXPECT_EQ(settings_.GetOutput(3)->GetColumnCount(), 3);
    EXPECT_EQ(widget_->GetPreviewMeshCells(3).x, 38);
}

// The view is zoomed beforehand so that the switch to an output can be seen to set the zoom back
// to 1. PixelOf is worked out anew for each click, because changing the edited output changes the
// view.
TEST_F(GridEditorTest, DoubleClicksSwitchBetweenTheOverallGridAndAnOutput)
{
    // Output 3 is the bottom-right cell.
    Wheel(120);
    DoubleClick(PixelOf({0.75F, 0.25F}));
    EXPECT_EQ(dialog_.selected, (std::vector<int32_t>{3}));
    EXPECT_EQ(widget_->GetEditedOutput(), 3);
    EXPECT_FLOAT_EQ(widget_->GetZoom(), 1.0F);

    // Inside the own cell nothing changes; outside it the overall grid returns.
    DoubleClick(PixelOf({0.75F, 0.25F}));
    EXPECT_EQ(dialog_.selected.size(), 1U);
    DoubleClick(PixelOf({0.25F, 0.75F}));
    // 999 is the index under which the overall grid is reported to the dialog.
    EXPECT_EQ(dialog_.selected, (std::vector<int32_t>{3, 999}));
    EXPECT_EQ(widget_->GetEditedOutput(), Widget::kOverall);

    // Outside the wall in overall mode: only zoom and pan are reset.
    Wheel(-120);
    DoubleClick({5, 5});
    EXPECT_EQ(dialog_.selected.size(), 2U);
    EXPECT_FLOAT_EQ(widget_->GetZoom(), 1.0F);
    EXPECT_EQ(widget_->GetPan(), SWVector2{});
}

// A notch forward divides the zoom by 0.85 and a notch back multiplies it by 0.85, so two forward
// and one back leave 1 / 0.85, about 1.176. Steps that were added instead of multiplied would miss
// these values.
TEST_F(GridEditorTest, TheWheelZoomsByAFactorAndADoubleClickResetsIt)
{
    Wheel(120);
    Wheel(120);
    EXPECT_NEAR(widget_->GetZoom(), 1.0 / (0.85 * 0.85), 1e-5);
    Wheel(-120);
    EXPECT_NEAR(widget_->GetZoom(), 1.0 / 0.85, 1e-5);
    DoubleClick({5, 5});
    EXPECT_FLOAT_EQ(widget_->GetZoom(), 1.0F);
}

TEST_F(GridEditorTest, APressNearAPointSelectsItControlAddsAndElsewhereARubberBandStarts)
{
    // Row-major: 0 top left, 1 top right, 2 bottom left, 3 bottom right
    // (row 0 is the grid's first row of points, y = 0).
    const int32_t topLeft = Overall().CellToIndex(0, 0);
    const int32_t topRight = Overall().CellToIndex(1, 0);
    // PixelOf puts y = 0 at pixel row 220, so in the window these two points lie on the wall's
    // lower edge, at (20, 220) and (420, 220).
    const wxPoint first = PixelOf({Point(Overall(), 0, 0).pos_x, Point(Overall(), 0, 0).pos_y});
    const wxPoint second = PixelOf({Point(Overall(), 1, 0).pos_x, Point(Overall(), 1, 0).pos_y});

    // 11 pixels off on both axes at once still counts as a hit, and the point is selected though
    // the press is not exactly on it. No motion is sent before the release, so this is a click and
    // no drag.
    Press(first + wxPoint(11, -11));
    Release(first);
    EXPECT_EQ(widget_->GetSelection(), Selected({topLeft}));

    Press(second + wxPoint(-11, 0), true);
    Release(second);
    EXPECT_EQ(widget_->GetSelection(), Selected({topLeft, topRight}));

    // 13 pixels off is no hit: the selection goes and a band starts.
    Press(second + wxPoint(-13, -13));
    EXPECT_TRUE(widget_->IsRubberBandShown());
    EXPECT_EQ(widget_->GetSelection(), Selected({}));
    Release(second);
    EXPECT_FALSE(widget_->IsRubberBandShown());
}

TEST_F(GridEditorTest, ARubberBandSelectsThePointsInsideItBordersIncluded)
{
    // Two points lie exactly where the band's corners fall.
    const SWVector2 a = widget_->MouseToGrid({60, 100});
    const SWVector2 b = widget_->MouseToGrid({300, 200});
    {
        const auto lock = settings_.Lock();
        Point(Overall(), 0, 0).pos_x = a.x;
        Point(Overall(), 0, 0).pos_y = b.y;
        Point(Overall(), 1, 1).pos_x = b.x;
        Point(Overall(), 1, 1).pos_y = a.y;
    }
    // The nearest moved point is 100 pixels below this press, so it hits nothing and a band
    // starts.
    Press({60, 100});
    ASSERT_TRUE(widget_->IsRubberBandShown());
    DragTo({300, 200});
    // Checked before the release: the selection already follows the band while it is being drawn.
    EXPECT_EQ(widget_->GetSelection(), Selected({Overall().CellToIndex(0, 0), Overall().CellToIndex(1, 1)}));
    Release({300, 200});
}

// A dragged point is caught when it comes near the border or its own texture coordinate, each axis
// by itself. The catch distance is measured against the client width of 440 pixels, while movement
// is measured against the view of 400.
TEST_F(GridEditorTest, ADragSnapsOntoTheBorderAndBackOntoTheTextureCoordinate)
{
    GeometricCorrectionOutput::ControlPoint& corner = Point(Overall(), 0, 0);
    const int32_t before = Overall().GetChangeCounter();
    const wxPoint start = PixelOf({corner.pos_x, corner.pos_y});
    Press(start);
    // 20 pixels of the 400-pixel view: 0.05 of the wall.
    DragTo(start + wxPoint(20, 0));
    EXPECT_NEAR(corner.pos_x, 0.05, 1e-5);
    EXPECT_NE(Overall().GetChangeCounter(), before);
    // Back to one pixel (1 / 400 of the wall) short of the border: the
    // border is within 4 / 440 and catches it.
    DragTo(start + wxPoint(1, 0));
    // One pixel is 0.0025 of the wall and the catch distance about 0.0091, so the point must land
    // on exactly 0, not merely near it. The 20 pixels before took it out of reach first.
    EXPECT_EQ(corner.pos_x, 0.0F);
    Release(start);

    // Without the magnetic border the point stays a pixel off.
    widget_->SetMagneticBorder(false);
    Press(start);
    DragTo(start + wxPoint(20, 0));
    DragTo(start + wxPoint(1, 0));
    EXPECT_NEAR(corner.pos_x, 1.0 / 400.0, 1e-5);
    Release(start);
    widget_->SetMagneticBorder(true);

    // A point near its texture coordinate, moved up only, returns onto it.
    {
        const auto lock = settings_.Lock();
        Overall().InsertColumns();
        Overall().UpdateBaseData();
        // With the inserted column, (1, 0) is now the middle point instead of the right corner. It
        // stands 0.005 beside its texture coordinate, while its y of 0.2 is well away, so that x
        // alone can be caught.
        Point(Overall(), 1, 0).pos_x = 0.5F + 0.005F;
        Point(Overall(), 1, 0).pos_y = 0.2F;
    }
    // The points were changed behind the widget's back, so it is told to take over the grid, and
    // the old selection is dropped before the next press.
    widget_->UpdateGrid();
    widget_->ClearSelection();
    const wxPoint middle = PixelOf({0.505F, 0.2F});
    Press(middle);
    ASSERT_EQ(widget_->GetSelection(), Selected({Overall().CellToIndex(1, 0)}));
    // 20 pixels up in a view 200 high are 0.1 of the wall: y goes from 0.2 to 0.3, while x is
    // pulled from 0.505 onto tex_u without any sideways movement.
    DragTo(middle + wxPoint(0, -20));
    EXPECT_EQ(Point(Overall(), 1, 0).pos_x, Point(Overall(), 1, 0).tex_u);
    EXPECT_NEAR(Point(Overall(), 1, 0).pos_y, 0.3, 1e-5);
    Release(middle);
}

// With an output being edited, the border catches within 2 / 440 of the output's width instead of
// 4 / 440 of the wall's. The two cases lie on either side of that: 1 / 440 is caught, 3 / 440 is
// not.
TEST_F(GridEditorTest, InOutputModeTheBorderCatchesAtHalfTheDistance)
{
    widget_->SetEditedOutput(0);
    GeometricCorrectionOutput& grid = *settings_.GetOutput(0);
    const SWVector2 origin = widget_->GetCellOrigin(0);
    const SWVector2 size = widget_->GetCellSize(0);
    // Turns a position inside the output, 0 to 1 on both axes, into a pixel by way of the output's
    // cell on the wall.
    const auto pixel = [&](float u, float v) { return PixelOf({origin.x + u * size.x, origin.y + v * size.y}); };
    const wxPoint start = pixel(0.0F, 0.0F);
    // One output-unit of the wall's width, in pixels of this zoomed view.
    const double unit = widget_->GridToMouse({origin.x + size.x, 0.0F}).x - widget_->GridToMouse({origin.x, 0.0F}).x;
    ASSERT_GT(unit, 400.0);
    struct Case {
        double offOutputUnits; // distance left from the border, in client widths
        bool snaps;
    };
    for (const Case c : {Case{1.0, true}, Case{3.0, false}}) {
        {
            const auto lock = settings_.Lock();
            grid.ResetControlPoints();
        }
        widget_->UpdateGrid();
        widget_->ClearSelection();
        Press(start);
        ASSERT_EQ(widget_->GetSelection(), Selected({grid.CellToIndex(0, 0)}));
        // Goes well away from the border first, so that the way back is a real approach to it.
        DragTo(start + wxPoint(40, 0));
        // Back to c.off / W (output units) off the border.
        const int back = static_cast<int>(std::lround(c.offOutputUnits / kClientWidth * unit));
        DragTo(start + wxPoint(back, 0));
        if (c.snaps) {
            EXPECT_EQ(Point(grid, 0, 0).pos_x, 0.0F) << c.offOutputUnits;
        } else {
            EXPECT_GT(Point(grid, 0, 0).pos_x, 2.0F / kClientWidth) << c.offOutputUnits;
        }
        Release(start);
    }
}

// An insertion puts a point into each interval, so n columns become 2n - 1: 2, 3, 5, 9, 17, 33. At
// 17 the row is still below twenty and may grow once more; at 33 the key does nothing. F2 takes
// the midpoints out again, 33 to 17, and F3 and F4 do the same for rows.
TEST_F(GridEditorTest, F1InsertsColumnsOfMidpointsUntilTheFirstRowHoldsTwentyPoints)
{
    std::vector<int32_t> columns;
    for (int i = 0; i < 6; ++i) {
        Key(WXK_F1);
        columns.push_back(Overall().GetColumnCount());
    }
    EXPECT_EQ(columns, (std::vector<int32_t>{3, 5, 9, 17, 33, 33}));
    // The selection must grow with the grid, one entry for each of the 33 * 2 points.
    EXPECT_EQ(widget_->GetSelection().size(), static_cast<size_t>(33 * 2));
    Key(WXK_F2);
    EXPECT_EQ(Overall().GetColumnCount(), 17);
    Key(WXK_F3);
    EXPECT_EQ(Overall().GetRowCount(), 3);
    Key(WXK_F4);
    EXPECT_EQ(Overall().GetRowCount(), 2);
}

// No correction is a way into the cycle but not part of it: after Bezier comes linear again.
// Output 1 has no correction and takes the new overall kind, while output 2 already has one and
// keeps it.
TEST_F(GridEditorTest, MCyclesTheKindAndGivesOutputsWithoutCorrectionTheOverallKind)
{
    struct Case {
        Kind from;
        Kind to;
    };
    for (const Case c : {Case{GeometricCorrectionOutput::kNone, GeometricCorrectionOutput::kLinear},
                         Case{GeometricCorrectionOutput::kLinear, GeometricCorrectionOutput::kCurve},
                         Case{GeometricCorrectionOutput::kCurve, GeometricCorrectionOutput::kBezier},
                         Case{GeometricCorrectionOutput::kBezier, GeometricCorrectionOutput::kLinear}}) {
        {
            const auto lock = settings_.Lock();
            Overall().SetType(c.from, true);
            settings_.GetOutput(1)->SetType(GeometricCorrectionOutput::kNone, true);
            settings_.GetOutput(2)->SetType(GeometricCorrectionOutput::kCurve, true);
        }
        widget_->UpdateGrid();
        const int32_t counter = settings_.GetChangeCounter();
        const int refreshes = dialog_.refreshes;
        Key('M');
        EXPECT_EQ(Overall().GetType(), c.to) << c.from;
        EXPECT_EQ(settings_.GetOutput(1)->GetType(), c.to) << c.from;
        EXPECT_EQ(settings_.GetOutput(2)->GetType(), GeometricCorrectionOutput::kCurve) << c.from;
        EXPECT_NE(settings_.GetChangeCounter(), counter);
        // One key press is one refresh of the dialog's controls.
        EXPECT_EQ(dialog_.refreshes, refreshes + 1);
    }
    // In output mode only the output's grid changes.
    widget_->SetEditedOutput(2);
    // The last case left the overall grid linear, and it must still be so after output 2 has gone
    // from curve to Bezier.
    Key('M');
    EXPECT_EQ(settings_.GetOutput(2)->GetType(), GeometricCorrectionOutput::kBezier);
    EXPECT_EQ(Overall().GetType(), GeometricCorrectionOutput::kLinear);
}

TEST_F(GridEditorTest, RResetsTheOverallGridAndEveryOutput)
{
    {
        const auto lock = settings_.Lock();
        Point(Overall(), 0, 0).pos_x = 0.3F;
        Point(*settings_.GetOutput(2), 1, 1).pos_y = 0.4F;
    }
    Key('R');
    EXPECT_EQ(Point(Overall(), 0, 0).pos_x, 0.0F);
    EXPECT_EQ(Point(*settings_.GetOutput(2), 1, 1).pos_y, Point(*settings_.GetOutput(2), 1, 1).tex_v);
}

// The step follows the largest visual, not the window: 0.5 / 1600 = 0.0003125 across and 0.5 / 800
// = 0.000625 upwards, with control a fifth of that. Zoom and window size therefore do not matter
// to it.
TEST_F(GridEditorTest, ArrowsNudgeByHalfAPixelOfTheLargestVisualAndAFifthOfThatWithControl)
{
    // Asking for far more than the limit returns the limit itself, here the size set in SetUp.
    const GPUEnginePreferencesService::Size largest =
        GPUEnginePreferencesService::Instance()->LimitVisualSize({99999, 99999});
    ASSERT_EQ(largest.width, kWallWidth);
    const float step = 0.5F / static_cast<float>(largest.width);
    const float stepY = 0.5F / static_cast<float>(largest.height);
    // Selects the first point; the arrows move what is selected.
    Key(WXK_TAB);
    GeometricCorrectionOutput::ControlPoint& point = Point(Overall(), 0, 0);
    struct Case {
        int key;
        bool control;
        float dx;
        float dy;
    };
    for (const Case c : {Case{WXK_RIGHT, false, step, 0.0F}, Case{WXK_LEFT, true, -step / 5.0F, 0.0F},
                         Case{WXK_UP, false, 0.0F, stepY}, Case{WXK_DOWN, true, 0.0F, -stepY / 5.0F}}) {
        const float x = point.pos_x;
        const float y = point.pos_y;
        const int32_t counter = Overall().GetChangeCounter();
        const int32_t outputCounter = settings_.GetOutput(0)->GetChangeCounter();
        Key(c.key, c.control);
        EXPECT_FLOAT_EQ(point.pos_x - x, c.dx) << c.key;
        EXPECT_FLOAT_EQ(point.pos_y - y, c.dy) << c.key;
        EXPECT_NE(Overall().GetChangeCounter(), counter);
        // Moving a point of the overall grid must mark the outputs as changed too, since their
        // pictures depend on it.
        EXPECT_NE(settings_.GetOutput(0)->GetChangeCounter(), outputCounter);
    }
}

// Stepping wraps at both ends: with nothing selected, Tab starts at point 0 and Shift+Tab at point
// 3, the last, and Tab goes from 3 back to 0. The plus key of the number pad steps back and its
// minus key forwards.
TEST_F(GridEditorTest, TabAndShiftTabStepThroughThePointsAndControlExtends)
{
    Key(WXK_TAB);
    EXPECT_EQ(widget_->GetSelection(), Selected({0}));
    Key(WXK_TAB, true);
    EXPECT_EQ(widget_->GetSelection(), Selected({0, 1}));
    widget_->ClearSelection();
    Key(WXK_TAB, false, true);
    EXPECT_EQ(widget_->GetSelection(), Selected({3}));
    Key(WXK_NUMPAD_ADD);
    EXPECT_EQ(widget_->GetSelection(), Selected({2}));
    Key(WXK_NUMPAD_SUBTRACT);
    EXPECT_EQ(widget_->GetSelection(), Selected({3}));
    Key(WXK_TAB);
    EXPECT_EQ(widget_->GetSelection(), Selected({0}));
    Key('A', true);
    EXPECT_EQ(widget_->GetSelection(), Selected({0, 1, 2, 3}));
}

TEST_F(GridEditorTest, ScreenshotsShowTheWallInTheEditorsColoursInBothModes)
{
    {
        // Interior lines in every output; output 1 without correction shows
        // its plain background.
        const auto lock = settings_.Lock();
        for (int32_t i = 0; i < 4; ++i) {
            settings_.GetOutput(i)->InsertColumns();
            settings_.GetOutput(i)->InsertRows();
            settings_.GetOutput(i)->MarkChanged();
        }
        settings_.GetOutput(1)->SetType(GeometricCorrectionOutput::kNone, true);
    }
    // Init again, so that the widget takes over the grids as just changed, now 3 x 3 points in the
    // corrected outputs.
    widget_->Init(&dialog_, 2, 2, kWallWidth, kWallHeight, &settings_);

    const wxImage overall = Shot("screen-warp-editor-overall.png");
    ASSERT_TRUE(overall.IsOk());
    EXPECT_EQ(PixelAt(overall, 2, 2), wxColour(229, 229, 229));
    // This point lies in output 1, a quarter of the way in from its lower left corner, clear of
    // the frames' outlines.
    EXPECT_EQ(PixelAt(overall, PixelOf({0.625F, 0.625F}).x, PixelOf({0.625F, 0.625F}).y), wxColour(222, 231, 242));
    // Between outputs 0 and 1: the frames' outline.
    EXPECT_TRUE(ShownNear(overall, {0.5F, 0.75F}, wxColour(153, 189, 239)));
    // Output 0's middle column line, inactive, and the overall grid's
    // border, active.
    EXPECT_TRUE(ShownNear(overall, {0.25F, 0.625F}, wxColour(143, 164, 188)));
    EXPECT_TRUE(ShownNear(overall, {0.0F, 0.25F}, wxColour(239, 113, 40)));

    widget_->SetEditedOutput(0);
    // The window may still show the overall picture for a moment, so Shot goes on until the active
    // border colour has gone from the overall grid's edge. That border is now drawn in the paler,
    // inactive colour.
    const wxImage output = Shot("screen-warp-editor-output.png", [&](const wxImage& image) {
        return !ShownNear(image, {0.0F, 0.625F}, wxColour(239, 113, 40));
    });
    ASSERT_TRUE(output.IsOk());
    EXPECT_TRUE(ShownNear(output, {0.25F, 0.625F}, wxColour(47, 123, 210)));
    EXPECT_TRUE(ShownNear(output, {0.0F, 0.625F}, wxColour(216, 163, 132)));
    EXPECT_FALSE(ShownNear(output, {0.0F, 0.625F}, wxColour(239, 113, 40)));
}

// A frame of the engine's soft-edge and warp element on an off-screen
// renderer, fed a picture whose red rises with u: the output's pixels, top
// row first.
class WarpedOutput {
public:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 20;

    // The GPU objects are made between BeginFrame and EndFrame. The sink is connected to the
    // element's output before Init, and it is through the sink that Frame() later gets at the
    // result.
    WarpedOutput()
        : renderer_(ZelTest::MakeOffscreenRenderer({kWidth, kHeight}))
    {
        renderer_->BeginFrame();
        pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), GPU_OLD::Int2{kWidth, kHeight});
        bitmap_ = OffscreenGL::RisingRedPicture(kWidth, kHeight);
        picture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        sink_ = std::make_shared<InputTexturePin>(&element_);
        ConnectPins(sink_, element_.GetOutputPin());
        EXPECT_TRUE(element_.Init({renderer_.get(), pool_.get(), nullptr, 0}));
        renderer_->EndFrame();
    }
    // Uninit, the disconnect and the release of texture and pool happen inside a frame while the
    // renderer still exists. The renderer is declared first and so is destroyed last; keep it the
    // first member.
    ~WarpedOutput()
    {
        renderer_->BeginFrame();
        element_.Uninit();
        sink_->Disconnect();
        picture_.reset();
        pool_.reset();
        renderer_->EndFrame();
    }

    // Runs the element once and reads the result back. The pool is recycled after the pixels have
    // been copied, as the output may be one of its targets.
    std::vector<ZelTest::Bgra> Frame()
    {
        renderer_->BeginFrame();
        double elapsed = 0.0;
        element_.BeforeFrame(elapsed);
        element_.GetInputPin()->SetTexture(picture_.get());
        element_.ProcessElement();
        GPU_OLD::Texture2D* out = sink_->GetTexture();
        // If the sink holds the input picture itself, the element has passed it through without
        // drawing. The empty result then fails the caller's check of the size.
        std::vector<ZelTest::Bgra> pixels =
            out != picture_.get() ? OffscreenGL::ReadTopFirst(*renderer_, out) : std::vector<ZelTest::Bgra>{};
        pool_->Recycle();
        renderer_->EndFrame();
        return pixels;
    }

private:
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    std::unique_ptr<RenderTargetPool> pool_;
    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> picture_;
    XevGlobalSoftEdgeKeyStoneElement element_{nullptr};
    std::shared_ptr<InputTexturePin> sink_;
};

// One output with the overall grid switched off, so that the warp comes from the output's own grid
// alone.
TEST_F(GridEditorTest, ADragInTheEditorWarpsTheEnginesNextFrame)
{
    {
        const auto lock = settings_.Lock();
        settings_.SetOutputCount(1);
        settings_.GetOverall().SetType(GeometricCorrectionOutput::kNone, true);
        settings_.GetOutput(0)->SetType(GeometricCorrectionOutput::kLinear, true);
    }
    widget_->Init(&dialog_, 1, 1, kWallWidth, kWallHeight, &settings_);
    widget_->SetEditedOutput(0);
    WarpedOutput engine;
    std::vector<ZelTest::Bgra> pixels = engine.Frame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(WarpedOutput::kWidth * WarpedOutput::kHeight));
    // Row 10, column 25, before any drag: the pixel's centre is at u = 25.5 / 100, so red is about
    // 65.
    EXPECT_NEAR(pixels[10 * WarpedOutput::kWidth + 25].r, 255.0 * 25.5 / 100.0, 3.0);

    // Every point, dragged left by half the output's width.
    const int32_t counter = settings_.GetOutput(0)->GetChangeCounter();
    Key('A', true);
    const wxPoint corner = PixelOf(widget_->GetCellOrigin(0));
    const wxPoint half = PixelOf({widget_->GetCellOrigin(0).x + 0.5F * widget_->GetCellSize(0).x, 0.0F});
    widget_->SetMagneticBorder(false);
    // The corner pressed is one of the selected points, so the press has to keep the whole
    // selection; point (1, 0) moving along from 1.0 to 0.5 shows that it did. Snapping is off so
    // that the distance stays what the mouse gave.
    Press(corner);
    DragTo({corner.x - (half.x - corner.x), corner.y});
    Release(corner);
    EXPECT_NE(settings_.GetOutput(0)->GetChangeCounter(), counter);
    EXPECT_NEAR(settings_.GetOutput(0)->GetControlPoint(1, 0)->pos_x, 0.5, 0.01);

    pixels = engine.Frame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(WarpedOutput::kWidth * WarpedOutput::kHeight));
    // The left half shows the picture's right half; nothing is left on the right.
    EXPECT_NEAR(pixels[10 * WarpedOutput::kWidth + 25].r, 255.0 * 0.75, 8.0);
    // The grid now ends at the middle of the output, so column 75 is covered by no part of the
    // picture.
    EXPECT_EQ(pixels[10 * WarpedOutput::kWidth + 75].g, 0);
}

} // namespace
