/*
 * Checks the editing widgets by setting values or dragging with simulated input, then reading back
 * both the state and the pixels they drew. EditorTest holds what the fixtures below share: a frame
 * with one panel, the pointer input and a report counter. Each derived fixture creates its widget
 * on that panel with a known geometry, so the tests can work out pixel positions by hand. During a
 * drag a widget changes its value and sends a thumb-track scroll event, which the panel counts and
 * Drag waits for. Since input and painting pass through the event loop, tests must pump events
 * between a change and the check that depends on it. The layer box tests use no pointer; they
 * resize the box and compare the rectangles of its children.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <wx/frame.h>
#include <wx/stattext.h>

#include "UI/XevDeckPreview.h"
#include "UI/XevLayerBox.h"
#include "UIBase/Widgets/XevMaskingControl.h"
#include "UIBase/Widgets/XevPlaybackControl.h"
#include "UIBase/Widgets/XevPositionControls.h"
#include "UIBase/Widgets/XevSliders.h"
#include "UIBase/Widgets/XevTimeTexts.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"

namespace {

// The layer panel's editors on the screen, driven by the X server's own
// pointer; their reports are counted by their parent as the panel would.
class EditorTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before a window is made. frame_ and panel_ then stay null.
        if (IsSkipped()) {
            return;
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "editors", wxPoint(30, 30), wxSize(560, 420)); // the toolkit owns it
        // No size is given: as the frame's only child, the panel is stretched by wxFrame over the
        // whole client area, which leaves room for the widgets and for points beside them.
        panel_ = new wxPanel(frame_, wxID_ANY); // a child window
        panel_->SetBackgroundColour(XevApplication::GetBackgroundColour());
        // Scroll events are command events and travel up to the parent, so one handler here hears
        // whichever widget a test creates. The event is not skipped and goes no further. Reports
        // carry position 0, so a test reads the new values from the widget itself.
        panel_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) {
            ++reports_;
            EXPECT_EQ(event.GetPosition(), 0);
        });
    }

    // Has to run before pointer input: the frame must be visible and on top, or a press at the
    // widget's place could land in another window. Settle lets the first paint happen, which the
    // tests reading bitmaps rely on.
    void ShowAndPaint(wxWindow& widget)
    {
        frame_->Show();
        frame_->Raise();
        widget.Refresh();
        Settle();
    }

    // A real press at one point, moves through the others, a release.
    void Drag(wxWindow& widget, const wxPoint& from, const std::vector<wxPoint>& to)
    {
        input_.MoveTo(widget, from);
        input_.Simulator().MouseDown();
        Settle();
        for (const wxPoint& point : to) {
            // Taken before the move, so that a report arriving while the pointer is still being
            // moved also counts as the answer to this point.
            const int seen = reports_;
            input_.MoveTo(widget, point);
            // Waiting after each point gives every move the chance of its own report, which the
            // tests expecting at least two reports need. The result is dropped on purpose: drags
            // that a widget must ignore send no report, and those tests check the counter
            // afterwards.
            PumpUntil([&] { return reports_ > seen; });
        }
        // The release has to be handled before returning, because callers read the drag mode or
        // the capture right after Drag.
        input_.Simulator().MouseUp();
        Settle();
    }

    // Pictures of the test's own sizes in place of the program's.
    void UsePictureFolder(const std::filesystem::path& folder) { Path::SetAlias(L"bitmap", folder.wstring()); }

    // Fills a PNG with one colour and one alpha value, so that a single pixel tells which picture
    // was drawn there. The fatal assertion at the end requires a void function, and it leaves only
    // this helper, not the calling test.
    static void WritePicture(const std::filesystem::path& file, int width, int height, const wxColour& colour,
                             unsigned char alpha = 255)
    {
        // Saving an image does not create missing folders.
        std::filesystem::create_directories(file.parent_path());
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
        // A new wxImage has no alpha channel; it must exist before single alpha values can be set.
        image.InitAlpha();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.SetAlpha(x, y, alpha);
            }
        }
        ASSERT_TRUE(image.SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG));
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    WidgetInput input_;
    // Counts over the whole test and is not reset between drags, so a test with several drags
    // compares against an earlier value or expects zero throughout.
    int reports_ = 0;
};

// --- masking control -------------------------------------------------------

class MaskingControlTest : public EditorTest {
protected:
    // Handles of 9 x 8: a strip of the given width, 20 high.
    XevMaskingControl* MakeControl(int stripWidth, bool init = true)
    {
        auto* control = new XevMaskingControl(); // a child window: owned by the panel
        // A strip of 100 gives a control of 118 x 36: one handle width of 9 on each side, and a
        // handle row of 8 above and below the 20 rows of the strip. The strip therefore starts at
        // column 9, row 8.
        control->Create(panel_, wxID_ANY, wxPoint(20, 20), wxSize(stripWidth + 18, 36));
        control->SetBackgroundColour(XevApplication::GetBackgroundColour());
        if (init) {
            control->Init(L"top_left_cursor.png", L"top_right_cursor.png", L"bottom_left_cursor.png",
                          L"bottom_right_cursor.png", L"chroma_ramp.jpg", L"luma_ramp.jpg");
        }
        ShowAndPaint(*control);
        return control;
    }

    // Reads from the control's cached bitmap, not from the screen, so the control must have
    // painted once. Each call converts the whole bitmap.
    static wxColour CachedPixel(const XevMaskingControl& control, int x, int y)
    {
        return PixelAt(control.GetCachedBitmap()->ConvertToImage(), x, y);
    }
};

TEST_F(MaskingControlTest, HandlesMarkTheBandAndItsSoftEdgeAroundTheMiddle)
{
    // With width 0.4 the band's ends lie at columns 29 and 69 of the 100-pixel strip. The left
    // handle stands outside its end, at 9 + 29 - 9 = 29, the right one at 9 + 69 = 78. Half the
    // softness of 0.3 moves the bottom handles outwards by another 14 pixels.
    XevMaskingControl* control = MakeControl(100);
    ASSERT_EQ(control->GetHandleSize(), wxSize(9, 8));
    ASSERT_EQ(control->GetStripSize(), wxSize(100, 20));
    control->SetKeyWidth(0.4f);
    control->SetKeySoftness(0.3f);
    // Polled, so that the test does not depend on the setters having moved the handles by the time
    // they return.
    ASSERT_TRUE(PumpUntil([&] { return control->GetHandlePosition(XevMaskingControl::kTopLeft).x == 29; }));
    EXPECT_EQ(control->GetHandlePosition(XevMaskingControl::kTopLeft), wxPoint(29, 0));
    EXPECT_EQ(control->GetHandlePosition(XevMaskingControl::kTopRight), wxPoint(9 + 69, 0));
    EXPECT_EQ(control->GetHandlePosition(XevMaskingControl::kBottomLeft), wxPoint(29 - 14, 28));
    EXPECT_EQ(control->GetHandlePosition(XevMaskingControl::kBottomRight), wxPoint(9 + 69 + 14, 28));
    // The handle pictures stand where they were placed: their tips over the band's ends.
    EXPECT_EQ(CachedPixel(*control, 29 + 4, 1), *wxWHITE);
    // Column 20 lies in the top handle row but left of the handle that covers columns 29 to 37, so
    // nothing may be drawn there.
    EXPECT_EQ(CachedPixel(*control, 20, 1), XevApplication::GetBackgroundColour());
    EXPECT_EQ(CachedPixel(*control, 78 + 4, 1), *wxWHITE);
}

TEST_F(MaskingControlTest, TheStripCentreShowsTheKeyCentre)
{
    XevMaskingControl* control = MakeControl(200);
    // The strip starts after a handle of 9 and is 200 wide, so its middle is column 109. Row 18,
    // used with it, is the middle of the 36 rows.
    const int centreColumn = 9 + 100;
    // Centre 0 on the chroma strip: red, the ramp's first pixels.
    ASSERT_TRUE(PumpUntil([&] { return control->GetCachedBitmap() != nullptr; }));
    // Kept as the old colour: the next wait ends when this pixel differs from it, which shows that
    // the new centre has been painted.
    wxColour centre = CachedPixel(*control, centreColumn, 18);
    EXPECT_EQ(centre.Red(), 255);
    EXPECT_LT(centre.Green(), 20);
    EXPECT_EQ(centre.Blue(), 0);
    // A quarter turn: green-yellow (90 degrees).
    control->SetKeyCentre(0.25f);
    ASSERT_TRUE(PumpUntil([&] { return CachedPixel(*control, centreColumn, 18) != centre; }));
    centre = CachedPixel(*control, centreColumn, 18);
    EXPECT_EQ(centre.Green(), 255);
    // At 90 degrees of hue red is half of 255. The tolerance leaves room for the JPEG ramp and for
    // the column not hitting the exact hue.
    EXPECT_NEAR(centre.Red(), 128, 20);
    // The luma strip: the grey of the centre value.
    control->SetMaskType(0);
    // Red was about 128 on the chroma strip and becomes about 64 on the luma strip (0.25 * 255 =
    // 63.75), so a change in red alone shows the switch.
    ASSERT_TRUE(PumpUntil([&] { return CachedPixel(*control, centreColumn, 18).Red() != centre.Red(); }));
    centre = CachedPixel(*control, centreColumn, 18);
    EXPECT_NEAR(centre.Red(), 0.25 * 255, 4);
    EXPECT_EQ(centre.Red(), centre.Green());
    // Type 4: the background only.
    control->SetMaskType(4);
    ASSERT_TRUE(PumpUntil([&] { return CachedPixel(*control, centreColumn, 18) == XevApplication::GetBackgroundColour(); }));
    // Every pixel of the bitmap has to match, so the handles must be gone as well as the strip.
    EXPECT_EQ(CountColour(control->GetCachedBitmap()->ConvertToImage(), XevApplication::GetBackgroundColour()),
              control->GetCachedBitmap()->GetWidth() * control->GetCachedBitmap()->GetHeight());
}

TEST_F(MaskingControlTest, DraggingTheHandlesAndTheStripKeepsTheValuesInRange)
{
    XevMaskingControl* control = MakeControl(200);
    // The top-right handle 100 pixels to the right: width + 1.5, clamped; no room left for softness.
    const wxPoint topRight = control->GetHandlePosition(XevMaskingControl::kTopRight) + wxPoint(4, 3);
    // The figures correspond to 1.5 / 200 = 0.0075 per pixel. 100 pixels make 0.75, and the band
    // grows on both sides of its middle, hence 1.5. The width stops at 1, and softness gives way
    // because both share the same range.
    Drag(*control, topRight, {topRight + wxPoint(40, 0), topRight + wxPoint(100, 0)});
    EXPECT_FLOAT_EQ(control->GetKeyWidth(), 1.0f);
    EXPECT_FLOAT_EQ(control->GetKeySoftness(), 0.0f);
    EXPECT_GE(reports_, 2);
    // A capture kept after the release would go on taking the pointer's events away from other
    // windows.
    EXPECT_FALSE(control->HasCapture());
    EXPECT_EQ(control->GetDragMode(), 0);

    // The strip 20 pixels to the right lowers the centre by 0.15.
    control->SetKeyCentre(0.5f);
    control->SetKeyWidth(0.5f);
    Settle();
    // 20 pixels * 0.0075 = 0.15, so 0.5 becomes 0.35. The ramp follows the pointer to the right,
    // which brings lower values to the middle. Row 18 is clear of both handle rows, so the width
    // must stay as it was.
    Drag(*control, wxPoint(60, 18), {wxPoint(70, 18), wxPoint(80, 18)});
    EXPECT_NEAR(control->GetKeyCentre(), 0.35f, 1e-5);
    EXPECT_FLOAT_EQ(control->GetKeyWidth(), 0.5f);
}

TEST_F(MaskingControlTest, APressBesideHandlesAndStripIsIgnored)
{
    XevMaskingControl* control = MakeControl(200);
    // Column 2 is in the 9-pixel margin left of the strip, and row 18 lies between the two handle
    // rows.
    input_.MoveTo(*control, wxPoint(2, 18));
    input_.Simulator().MouseDown();
    Settle();
    EXPECT_FALSE(control->HasCapture());
    EXPECT_EQ(control->GetDragMode(), 0);
    // Moving onto the strip with the button still down must not start a drag: what the press hit
    // decides, not where the pointer goes later.
    input_.MoveTo(*control, wxPoint(40, 18));
    input_.Simulator().MouseUp();
    Settle();
    EXPECT_EQ(reports_, 0);
}

TEST_F(MaskingControlTest, BeforeInitOrWithoutAStripOnlyTheBackgroundShows)
{
    // The first pass has room for a strip of 100 but no Init; the second calls Init on a control
    // only 18 wide, where the two handle margins leave a strip of 0.
    for (const bool init : {false, true}) {
        SCOPED_TRACE(init);
        XevMaskingControl* control = MakeControl(init ? 0 : 100, init);
        ASSERT_TRUE(PumpUntil([&] { return control->GetCachedBitmap() != nullptr; }));
        const wxImage face = control->GetCachedBitmap()->ConvertToImage();
        EXPECT_EQ(CountColour(face, XevApplication::GetBackgroundColour()), face.GetWidth() * face.GetHeight());
        // Both points lie inside the control in both passes, even at 18 pixels wide, so the
        // presses do reach it and are ignored by the control itself.
        Drag(*control, wxPoint(5, 18), {wxPoint(15, 18)});
        EXPECT_EQ(control->GetDragMode(), 0);
        EXPECT_EQ(reports_, 0);
        // The next pass puts its control at the same place, so this one has to be gone before the
        // pointer is used again.
        control->Destroy();
        Settle();
    }
}

// --- position control ------------------------------------------------------

class PositionControlTest : public EditorTest {
protected:
    // A background of 300 x 300, an 8 x 8 sizer, a clear grid.
    XevPositionControl* MakeControl()
    {
        const std::filesystem::path folder = dir_.path() / "pictures";
        // The control is given bare file names and finds them in this subfolder of the bitmap
        // alias, so the folder name has to match.
        WritePicture(folder / "positionsizecontrol" / "background.png", 300, 300, wxColour(40, 40, 44));
        WritePicture(folder / "positionsizecontrol" / "sizer.png", 8, 8, wxColour(26, 143, 255));
        // With alpha 0 the grid covers nothing, and the tests can compare pixels with the plain
        // background colour.
        WritePicture(folder / "positionsizecontrol" / "grid.png", 300, 300, *wxBLACK, 0);
        UsePictureFolder(folder);
        auto* control = new XevPositionControl(); // a child window: owned by the panel
        control->Create(panel_, wxID_ANY, wxPoint(10, 10), wxSize(320, 320));
        control->SetBackgroundColour(XevApplication::GetBackgroundColour());
        control->Init(L"background.png", L"sizer.png", L"grid.png");
        ShowAndPaint(*control);
        return control;
    }

    // The back buffer exists only after a paint; MakeControl paints once before handing the
    // control out.
    static wxImage Face(const XevPositionControl& control) { return control.GetBackBuffer()->ConvertToImage(); }
};

TEST_F(PositionControlTest, TheLayerIsAWhiteRectangleInTheMiddleThird)
{
    XevPositionControl* control = MakeControl();
    EXPECT_FLOAT_EQ(control->GetLayerPosition().x, 0.75f);
    control->SetLayerPosition(0.5f, 0.5f);
    control->SetLayerSize(1.0f, 1.0f);
    // Each third of the 300-pixel face is 100. A position p puts the centre at 50 + 200 * p, so
    // 0.5 gives 150, and size 1 is 100 pixels wide: 150 - 50 = 100 for the left and top edge.
    ASSERT_TRUE(PumpUntil([&] { return control->GetLayerRect() == wxRect(100, 100, 100, 100); }));
    // The rectangle can be right before the picture is drawn with it, so pending paints are
    // handled before the pixels are read.
    Settle();
    wxImage face = Face(*control);
    EXPECT_EQ(PixelAt(face, 100, 100), *wxWHITE);
    // The last pixel inside: 100 + 100 - 1. Together with the checks at 99 this fixes the
    // rectangle's edges exactly.
    EXPECT_EQ(PixelAt(face, 199, 199), *wxWHITE);
    EXPECT_EQ(PixelAt(face, 99, 150), wxColour(40, 40, 44));
    EXPECT_EQ(PixelAt(face, 150, 99), wxColour(40, 40, 44));
    // The sizer at the rectangle's lower right corner.
    EXPECT_EQ(PixelAt(face, 202, 202), wxColour(26, 143, 255));

    // Size 0 still draws 8 x 6; position (0, 0) puts the centre at (50, 50).
    control->SetLayerSize(0.0f, 0.0f);
    control->SetLayerPosition(0.0f, 0.0f);
    // The centre is at 50 and the smallest size is 8 x 6, so the corner is (50 - 4, 50 - 3) = (46,
    // 47).
    ASSERT_TRUE(PumpUntil([&] { return control->GetLayerRect() == wxRect(46, 47, 8, 6); }));
    Settle();
    face = Face(*control);
    // An exact count also shows that the sizer lies fully outside the rectangle and hides none of
    // its white pixels.
    EXPECT_EQ(CountColour(face, *wxWHITE), 8 * 6);
}

TEST_F(PositionControlTest, TheSizerGrowsTheLayerFromItsUpperLeftCorner)
{
    XevPositionControl* control = MakeControl();
    control->SetLayerPosition(0.5f, 0.5f);
    control->SetLayerSize(0.5f, 0.5f);
    ASSERT_TRUE(PumpUntil([&] { return control->GetLayerRect() == wxRect(125, 125, 50, 50); }));
    const wxPoint sizer = control->GetSizerRect().GetTopLeft() + wxPoint(3, 3);
    // The layer grows by half the pointer's way: 30 pixels make 15, so size 0.5 becomes 0.65. To
    // hold the left edge, the centre moves by 7.5 pixels, which is 7.5 / 200 = 0.0375 in position.
    // Check: 50 + 0.5375 * 200 - 32.5 = 125.
    Drag(*control, sizer, {sizer + wxPoint(10, 0), sizer + wxPoint(30, 0)});
    EXPECT_NEAR(control->GetLayerSize().x, 0.65, 1e-4);
    EXPECT_NEAR(control->GetLayerSize().y, 0.5, 1e-6);
    EXPECT_NEAR(control->GetLayerPosition().x, 0.5375, 1e-4);
    // 0.65 of 100 pixels may come out as 64 or 65 after rounding, so the width is bounded from
    // both sides while the left edge must be exact.
    ASSERT_TRUE(PumpUntil([&] { return control->GetLayerRect().width >= 64; }));
    EXPECT_EQ(control->GetLayerRect().x, 125);
    EXPECT_LE(control->GetLayerRect().width, 65);
}

TEST_F(PositionControlTest, DraggingTheLayerPastTheEdgeStopsAtTheEnd)
{
    XevPositionControl* control = MakeControl();
    control->SetLayerPosition(0.5f, 0.5f);
    control->SetLayerSize(0.5f, 0.5f);
    ASSERT_TRUE(PumpUntil([&] { return control->GetLayerRect() == wxRect(125, 125, 50, 50); }));
    // The last point is beyond the right edge of the 320-pixel control. The position must stop at
    // 1, and the row never changes, so y must keep its value.
    Drag(*control, wxPoint(140, 140), {wxPoint(200, 140), wxPoint(400, 140)});
    EXPECT_FLOAT_EQ(control->GetLayerPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(control->GetLayerPosition().y, 0.5f);
    EXPECT_EQ(control->GetDragMode(), 0);
}

TEST_F(PositionControlTest, WithoutPicturesOnlyTheBackgroundShows)
{
    // The folder is never created, so Init finds none of its three pictures.
    UsePictureFolder(dir_.path() / "none");
    auto* control = new XevPositionControl(); // a child window: owned by the panel
    control->Create(panel_, wxID_ANY, wxPoint(10, 10), wxSize(120, 120));
    control->SetBackgroundColour(XevApplication::GetBackgroundColour());
    control->Init(L"background.png", L"sizer.png", L"grid.png");
    ShowAndPaint(*control);
    // The back buffer must exist even without pictures, because Face uses it without asking.
    ASSERT_TRUE(PumpUntil([&] { return control->GetBackBuffer() != nullptr; }));
    const wxImage face = Face(*control);
    EXPECT_EQ(CountColour(face, XevApplication::GetBackgroundColour()), face.GetWidth() * face.GetHeight());
    Drag(*control, wxPoint(60, 60), {wxPoint(80, 60)});
    EXPECT_EQ(reports_, 0);
}

// --- cropping control ------------------------------------------------------

class CroppingControlTest : public EditorTest {
protected:
    // The program's canvas: 150 x 150, cells of 50.
    ZelCroppingControl* MakeControl()
    {
        auto* control = new ZelCroppingControl(); // a child window: owned by the panel
        control->Create(panel_, wxID_ANY, wxPoint(10, 10), wxSize(150, 150));
        control->SetBackgroundColour(XevApplication::GetBackgroundColour());
        control->Init(L"cropping_canvas.png");
        ShowAndPaint(*control);
        return control;
    }
};

// For corners 0 and 3 x is 2u - 1, so 0.25 gives -0.5; for corners 1 and 2 it is mirrored to 2 -
// 2u, giving 1.5. In both cases 0 is the frame's own edge and positive values lie towards the
// inside or beyond it. Reading the value back must undo the conversion.
TEST_F(CroppingControlTest, CornerValuesConvertByTheCornerSide)
{
    ZelCroppingControl* control = MakeControl();
    struct Case {
        int corner;
        double x;
        double y;
    };
    // (u, v) = (0.25, 0.75) for each corner.
    for (const Case test : {Case{0, -0.5, 0.5}, Case{1, 1.5, 0.5}, Case{2, 1.5, 0.5}, Case{3, -0.5, 0.5}}) {
        SCOPED_TRACE(test.corner);
        control->SetCornerValue(test.corner, wxRealPoint(0.25, 0.75));
        EXPECT_NEAR(control->GetCornerPosition(test.corner).x, test.x, 1e-6);
        EXPECT_NEAR(control->GetCornerPosition(test.corner).y, test.y, 1e-6);
        EXPECT_NEAR(control->GetCornerValue(test.corner).x, 0.25, 1e-6);
        EXPECT_NEAR(control->GetCornerValue(test.corner).y, 0.75, 1e-6);
    }
    control->SetCornerValue(0, wxRealPoint(0.5, 0.5));
    // Position 0 is the edge of the centre cell, one cell of 50 into the canvas; position -1, from
    // value 0, is the canvas edge at 0.
    EXPECT_EQ(control->GetCanvasPoint(0), wxPoint(50, 50));
    control->SetCornerValue(0, wxRealPoint(0.0, 0.0));
    EXPECT_EQ(control->GetCanvasPoint(0), wxPoint(0, 0));
    // There are corners 0 to 3 only; another index reads as the middle value (0.5, 0.5) and
    // setting it has no effect.
    EXPECT_EQ(control->GetCornerValue(7), wxRealPoint(0.5, 0.5));
    control->SetCornerValue(7, wxRealPoint(0.0, 0.0)); // ignored
}

TEST_F(CroppingControlTest, DraggingACornerFillsTheCroppedArea)
{
    ZelCroppingControl* control = MakeControl();
    for (int corner = 0; corner < 4; ++corner) {
        // 0.5 puts each corner on the matching corner of the centre cell, so the cropped area is
        // the whole cell from 50 to 99.
        control->SetCornerValue(corner, wxRealPoint(0.5, 0.5));
    }
    Settle();
    // The whole centre cell is filled while the corners sit on the frame.
    ASSERT_TRUE(PumpUntil([&] {
        // The buffer is null until the first paint, so it is tested before the pixel is read.
        return control->GetBackBuffer() != nullptr &&
               PixelAt(control->GetBackBuffer()->ConvertToImage(), 75, 75) == wxColour(142, 180, 219);
    }));
    // The corner moves by the pointer's way, not to the pointer: (10, 20) pixels over a cell of 50
    // give (0.2, 0.4), although the press was (1, 2) beside the corner. The values follow as (0.2
    // + 1) / 2 = 0.6 and (0.4 + 1) / 2 = 0.7.
    Drag(*control, wxPoint(51, 52), {wxPoint(56, 62), wxPoint(61, 72)});
    EXPECT_NEAR(control->GetCornerPosition(0).x, 0.2, 1e-5);
    EXPECT_NEAR(control->GetCornerPosition(0).y, 0.4, 1e-5);
    EXPECT_NEAR(control->GetCornerValue(0).x, 0.6, 1e-5);
    EXPECT_NEAR(control->GetCornerValue(0).y, 0.7, 1e-5);
    EXPECT_GE(reports_, 2);
    EXPECT_FALSE(control->IsDragging());
    // The cell's top-left corner is now outside the cropped area.
    ASSERT_TRUE(PumpUntil(
        [&] { return PixelAt(control->GetBackBuffer()->ConvertToImage(), 52, 52) != wxColour(142, 180, 219); }));
    // Corner 0 now stands at canvas point (60, 70), so (90, 90) is still within the filled area
    // while (52, 52) has left it.
    EXPECT_EQ(PixelAt(control->GetBackBuffer()->ConvertToImage(), 90, 90), wxColour(142, 180, 219));
}

TEST_F(CroppingControlTest, TheLastCornerOnASpotWinsAndLeavingEndsTheDrag)
{
    ZelCroppingControl* control = MakeControl();
    control->SetCornerValue(0, wxRealPoint(0.5, 0.5)); // (0, 0)
    control->SetCornerValue(1, wxRealPoint(1.0, 0.5)); // (0, 0) too
    Settle();
    // Corners 0 and 1 both stand on this point, and the press has to take the one with the higher
    // index.
    input_.MoveTo(*control, wxPoint(50, 50));
    input_.Simulator().MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return control->IsDragging(); }));
    EXPECT_EQ(control->GetDraggedCorner(), 1);
    // Out of the window: the drag ends there; back in, the corner stays.
    input_.MoveTo(*control, wxPoint(80, 50));
    // Lets the move inside the control arrive first, so that the drag has really changed something
    // before the pointer leaves.
    PumpUntil([&] { return reports_ > 0; });
    // Column 300 is outside the 150-pixel control but still over the test's frame. The button
    // stays down, so only the leaving can end the drag.
    input_.MoveTo(*control, wxPoint(300, 50));
    ASSERT_TRUE(PumpUntil([&] { return !control->IsDragging(); }));
    const wxRealPoint left = control->GetCornerPosition(1);
    const int reports = reports_;
    // Coming back with the button still held must not take up the drag again; neither the position
    // nor the report count may change.
    input_.MoveTo(*control, wxPoint(100, 60));
    Settle();
    input_.Simulator().MouseUp();
    Settle();
    EXPECT_EQ(control->GetCornerPosition(1), left);
    EXPECT_EQ(reports_, reports);
    EXPECT_EQ(control->GetCornerPosition(0), wxRealPoint(0.0, 0.0));
}

// --- playback control ------------------------------------------------------

class PlaybackControlTest : public EditorTest {
protected:
    // Markers of 10 x 8: the bar starts at column 15, 190 wide, rows 13 to 26.
    XevPlaybackControl* MakeControl(int width = 220)
    {
        auto* control = new XevPlaybackControl(); // a child window: owned by the panel
        // The bar loses 15 pixels on each side, so 220 leaves 190 and a width of 30 leaves none.
        control->Create(panel_, wxID_ANY, wxPoint(20, 20), wxSize(width, 40));
        control->SetBackgroundColour(XevApplication::GetBackgroundColour());
        control->Init(L"background.png", L"start_frame.png", L"begin_frame.png", L"end_frame.png");
        ShowAndPaint(*control);
        return control;
    }

    // White runs on the bar's middle row.
    static int WhiteRuns(const XevPlaybackControl& control)
    {
        const wxImage face = control.GetBackBuffer()->ConvertToImage();
        const wxRect bar = control.GetBarRect();
        int runs = 0;
        bool inRun = false;
        // The bar's first and last columns are left out, so its edge is not counted as part of a
        // run.
        for (int x = bar.x + 1; x < bar.GetRight(); ++x) {
            const bool white = PixelAt(face, x, bar.y + bar.height / 2) == *wxWHITE;
            // A run counts once, at the white pixel that follows a non-white one: white, white,
            // dark, white makes two.
            runs += white && !inRun ? 1 : 0;
            inRun = white;
        }
        return runs;
    }
};

TEST_F(PlaybackControlTest, DraggingTheBeginPullsTheStartPointIntoTheLoop)
{
    XevPlaybackControl* control = MakeControl();
    ASSERT_EQ(control->GetBarRect(), wxRect(15, 13, 190, 14));
    control->SetLoopBegin(0.2f);
    control->SetLoopEnd(0.6f);
    control->SetStartPoint(0.3f);
    Settle();
    // The marker is centred on its value: 15 + 0.2 * 190 - 5 = 48.
    ASSERT_TRUE(PumpUntil([&] { return control->GetHandleRect(0).x == 48; }));
    EXPECT_EQ(control->GetHandleRect(0), wxRect(48, 32, 10, 8));
    EXPECT_EQ(WhiteRuns(*control), 1);
    // Grabbed 5 pixels into the marker: d = (x - 5 - 10) / 190.
    Drag(*control, wxPoint(53, 36), {wxPoint(80, 36), wxPoint(110, 36)});
    // (110 - 5 - 10) / 190 = 0.5. The begin has passed the start point at 0.3, which must be
    // pushed along to stay inside the loop, while the end at 0.6 is untouched.
    EXPECT_NEAR(control->GetLoopBegin(), 0.5f, 1e-6);
    EXPECT_NEAR(control->GetStartPoint(), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(control->GetLoopEnd(), 0.6f);
    EXPECT_EQ(control->GetDragMode(), 0);
}

TEST_F(PlaybackControlTest, AWrappedLoopPaintsTwoBars)
{
    XevPlaybackControl* control = MakeControl();
    control->SetLoopBegin(0.2f);
    control->SetLoopEnd(0.6f);
    control->SetStartPoint(0.3f);
    Settle();
    // The end marker to the left of the begin marker: the loop wraps.
    const wxPoint end = control->GetHandleRect(1).GetTopLeft() + wxPoint(5, 4);
    // The marker's centre ends on column 34: (34 - 15) / 190 = 0.1, which is below the begin at
    // 0.2.
    Drag(*control, end, {wxPoint(40, 36), wxPoint(34, 36)});
    EXPECT_NEAR(control->GetLoopEnd(), 0.1f, 1e-6);
    // Start 0.3 lay above the end: kept in [begin, 1].
    EXPECT_FLOAT_EQ(control->GetStartPoint(), 0.3f);
    // The loop now covers 0.2 to 1 and 0 to 0.1, with a gap between them, hence two white runs.
    ASSERT_TRUE(PumpUntil([&] { return WhiteRuns(*control) == 2; }));
}

TEST_F(PlaybackControlTest, TheStartPointBetweenAWrappedLoopsEndsStaysWhenALoopHandleMoves)
{
    XevPlaybackControl* control = MakeControl();
    control->SetLoopBegin(0.7f);
    control->SetLoopEnd(0.2f);
    // 0.5 lies in the gap of a loop running from 0.7 over the end to 0.2. Unlike in a plain loop,
    // such a start point is not pulled to a handle.
    control->SetStartPoint(0.5f);
    Settle();
    const wxPoint begin = control->GetHandleRect(0).GetTopLeft() + wxPoint(5, 4);
    // 10 pixels are about 0.05, so the begin stays above the start point and does not sweep over
    // it.
    Drag(*control, begin, {begin + wxPoint(-5, 0), begin + wxPoint(-10, 0)});
    EXPECT_LT(control->GetLoopBegin(), 0.7f);
    EXPECT_FLOAT_EQ(control->GetStartPoint(), 0.5f);
}

TEST_F(PlaybackControlTest, AnUnchangedPlayPositionDrawsNothing)
{
    XevPlaybackControl* control = MakeControl();
    Settle();
    const int draws = control->GetDrawCount();
    control->SetPlayPosition(0.0f);
    // Forces a paint although nothing changed. The count must stay, since such a paint can be
    // served from the back buffer.
    control->Refresh(false);
    Settle();
    EXPECT_EQ(control->GetDrawCount(), draws);
    control->SetPlayPosition(0.5f);
    ASSERT_TRUE(PumpUntil([&] { return control->GetDrawCount() > draws; }));
    const wxImage face = control->GetBackBuffer()->ConvertToImage();
    // 0.5 * 190 = 95 columns into the bar; the play position shows there in the background colour,
    // on a row inside the bar.
    EXPECT_EQ(PixelAt(face, 15 + 95, 20), XevApplication::GetBackgroundColour());
}

TEST_F(PlaybackControlTest, WithoutABarPressesAreIgnored)
{
    XevPlaybackControl* control = MakeControl(30);
    Drag(*control, wxPoint(8, 36), {wxPoint(20, 36)});
    EXPECT_EQ(control->GetDragMode(), 0);
    EXPECT_EQ(reports_, 0);
    const wxImage face = control->GetBackBuffer()->ConvertToImage();
    EXPECT_EQ(CountColour(face, XevApplication::GetBackgroundColour()), face.GetWidth() * face.GetHeight());
}

// --- layer box -------------------------------------------------------------

class LayerBoxTest : public EditorTest {
protected:
    // Makes a box with its children but no useful layout yet; the tests then call SetSize to bring
    // one about. The children are not kept in variables because the box deletes them, and the
    // tests reach them through its getters.
    XevLayerBox* MakeBox(const wxString& label, bool fourChildren = true)
    {
        auto* box = new XevLayerBox(); // a child window: owned by the panel
        box->Create(panel_, wxID_ANY, wxPoint(0, 0), wxSize(100, 70));
        new wxStaticText(box, wxID_ANY, label); // children: owned by the box
        new XevDeckPreview(box, wxID_ANY, wxSize(10, 10));
        if (fourChildren) {
            auto* slider = new XevSlider();
            slider->Create(box, wxID_ANY);
            auto* timing = new XevPlaybackTimingText();
            timing->Create(box, wxID_ANY, wxDefaultPosition, wxSize(60, 20));
        }
        frame_->Show();
        return box;
    }
};

TEST_F(LayerBoxTest, ThePreviewKeepsFourToThreeInTheRoomItHas)
{
    struct Case {
        wxSize box;
        wxRect preview;
    };
    // The expected sizes fit a unit g that is the smaller of (width - 135) / 4 and (height - 10) /
    // 3, rounded down, with a preview of 4g x 3g. 200 x 70 is limited by width (65 / 4 = 16), 500
    // x 110 by height (100 / 3 = 33), and 240 x 90 gives 26 either way.
    for (const Case test : {Case{{200, 70}, {25, 5, 64, 48}}, Case{{240, 90}, {25, 5, 104, 78}},
                            Case{{500, 110}, {25, 5, 132, 99}}}) {
        SCOPED_TRACE(test.box.x);
        XevLayerBox* box = MakeBox("12");
        box->SetSize(test.box);
        Settle();
        ASSERT_NE(box->GetPreview(), nullptr);
        EXPECT_EQ(box->GetPreview()->GetRect(), test.preview);
        const int g = test.preview.height / 3;
        // The slider follows the preview, which starts at column 25, and takes 30 pixels; the
        // timing text begins right after it at 4g + 55.
        EXPECT_EQ(box->GetSlider()->GetRect(), wxRect(4 * g + 25, 5, 30, 3 * g));
        EXPECT_EQ(box->GetTimingText()->GetPosition(), wxPoint(4 * g + 55, 5));
        EXPECT_EQ(box->GetLabelText()->GetPosition(), wxPoint(5, 5));
        box->Destroy();
        Settle();
    }
}

TEST_F(LayerBoxTest, AOneCharacterLabelSitsFurtherInAndNarrowBoxesStayAsPlaced)
{
    XevLayerBox* box = MakeBox("7");
    box->SetSize(wxSize(200, 70));
    Settle();
    EXPECT_EQ(box->GetLabelText()->GetPosition(), wxPoint(9, 5));
    // At 135 no width is left for the preview, so the box must leave its children alone instead of
    // giving them an empty or negative size.
    box->SetSize(wxSize(135, 70));
    Settle();
    EXPECT_EQ(box->GetPreview()->GetRect(), wxRect(25, 5, 64, 48)); // kept from the wider size

    XevLayerBox* partial = MakeBox("3", false);
    partial->SetSize(wxSize(240, 90));
    Settle();
    // The preview child does exist here, but the box has only two of its four children and so
    // reports none. Resizing it in this state must do no harm.
    EXPECT_EQ(partial->GetPreview(), nullptr);
}

} // namespace
