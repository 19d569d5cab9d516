/*
 * Exercises a widget that draws into a back buffer bitmap and shows it either by plain painting or
 * through an OpenGL child window. A probe subclass fills the bitmap only when it is handed in as
 * new and records each draw, so bitmap reuse shows up as equal addresses and a false flag. Tests
 * that need a certain route set the edition and the preference before they create their widgets.
 * Painting, moving and sizing finish later in the event loop, so the tests pump events until a
 * condition holds before they check anything.
 */
#include <gtest/gtest.h>

#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "Model/Preferences.h"
#include "UIBase/Widgets/XevBackBufferGLView.h"
#include "UIBase/Widgets/XevBackBufferWidget.h"
#include "WidgetTestFixture.h"

namespace {

// Fills its face with one colour and notes every DrawContent call.
class ProbeWidget final : public XevBackBufferWidget {
public:
    // The address is only compared, never read through: a later draw can be handed a different
    // bitmap.
    struct Draw {
        const wxBitmap* bitmap;
        bool isNew;
    };

    explicit ProbeWidget(wxWindow* parent, const wxColour& colour, const wxPoint& position = wxPoint(10, 10))
        : colour_(colour)
    {
        // Create runs in the body, after colour_ is set, so a draw can't find the colour missing.
        // The size checks and the corner pixels further down depend on 40 by 30.
        Create(parent, wxID_ANY, position, wxSize(40, 30));
    }

    void DrawContent(wxBitmap& backBuffer, bool isNew) override
    {
        draws.push_back({&backBuffer, isNew});
        // A reused bitmap is left untouched. If the right colour is still on screen after such a
        // draw, the pixels must have survived from the earlier fill.
        if (isNew) {
            // The DC ends with this block, which deselects the bitmap before the caller gets it
            // back. wxWidgets doesn't allow other uses of a bitmap that is still selected into a
            // memory DC.
            wxMemoryDC dc(backBuffer);
            dc.SetBackground(wxBrush(colour_));
            dc.Clear();
        }
    }

    std::vector<Draw> draws;

private:
    wxColour colour_;
};

class BackBufferWidgetTest : public WidgetTest {
protected:
    wxFrame* MakeFrame()
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "widgets", wxPoint(50, 50), wxSize(300, 200)); // the toolkit owns it
        // Probe widgets are created on panel_, so MakeFrame has to run before the first of them.
        panel_ = new wxPanel(frame, wxID_ANY); // a child window: owned by the frame
        return frame;
    }

    void UseEdition(uint8_t mode, bool openGL)
    {
        XevApplication::GetInstance()->SetApplicationMode(mode);
        // The whole record is read, one field changed and all of it written back, so the other
        // preferences keep their values.
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.enableOpenGLUI = openGL;
        Preferences::Instance()->SetSettings(record);
    }

    // Paints the widget now and waits until it drew.
    bool Paint(ProbeWidget& widget)
    {
        // Counted before Refresh because Update may draw at once. With 3 earlier draws the wait
        // ends at the 4th, so an old draw can't satisfy it.
        const size_t before = widget.draws.size();
        widget.Refresh(false);
        widget.Update();
        return PumpUntil([&] { return widget.draws.size() > before; });
    }

    // Whether a draw after the first `from` ones was handed a new bitmap.
    static bool MadeNewSince(const ProbeWidget& widget, size_t from)
    {
        // Looks at each draw from that index on, not just the last. If draw 3 was new and draw 4
        // reused its bitmap, the answer for from = 3 is still true.
        for (size_t i = from; i < widget.draws.size(); ++i) {
            if (widget.draws[i].isNew) {
                return true;
            }
        }
        return false;
    }

    wxPanel* panel_ = nullptr;
};

TEST_F(BackBufferWidgetTest, TheBitmapIsReusedWhileSizeAndPositionStay)
{
    wxFrame* frame = MakeFrame();
    auto* widget = new ProbeWidget(panel_, *wxRED); // a child window
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return !widget->draws.empty(); }));
    EXPECT_TRUE(widget->draws.front().isNew);
    ASSERT_NE(widget->GetBackBuffer(), nullptr);
    const wxBitmap* first = widget->GetBackBuffer();
    EXPECT_EQ(widget->draws.front().bitmap, first);
    EXPECT_EQ(first->GetWidth(), 40);
    EXPECT_EQ(first->GetHeight(), 30);

    ASSERT_TRUE(Paint(*widget));
    ASSERT_TRUE(Paint(*widget));
    // Each Paint added at least one draw, so size() - 2 can't wrap below zero. With three draws
    // recorded this checks indexes 1 and 2.
    for (size_t i = widget->draws.size() - 2; i < widget->draws.size(); ++i) {
        EXPECT_FALSE(widget->draws[i].isNew);
        EXPECT_EQ(widget->draws[i].bitmap, first);
    }

    // What the screen shows is the back buffer.
    Settle();
    const wxImage screen = Screenshot(widget);
    ASSERT_TRUE(screen.IsOk());
    EXPECT_EQ(wxColour(screen.GetRed(5, 5), screen.GetGreen(5, 5), screen.GetBlue(5, 5)), *wxRED);

    // A new size makes a new bitmap, handed in as new.
    // The toolkit applies the size later and may repaint on its own first.
    const size_t beforeResize = widget->draws.size();
    widget->SetSize(60, 20);
    ASSERT_TRUE(PumpUntil([&] { return widget->GetClientSize() == wxSize(60, 20); }));
    ASSERT_TRUE(Paint(*widget));
    EXPECT_TRUE(MadeNewSince(*widget, beforeResize));
    EXPECT_EQ(widget->GetBackBuffer()->GetWidth(), 60);
    EXPECT_EQ(widget->GetBackBuffer()->GetHeight(), 20);
}

TEST_F(BackBufferWidgetTest, MovingTheWindowMakesANewBitmapOnThePlainRoute)
{
    wxFrame* frame = MakeFrame();
    auto* widget = new ProbeWidget(panel_, *wxBLUE); // a child window
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return !widget->draws.empty(); }));
    ASSERT_TRUE(Paint(*widget));
    // Shows first that a repaint at rest reuses the bitmap. Without this, a new bitmap after the
    // move could not be put down to the move.
    ASSERT_FALSE(widget->draws.back().isNew);

    const wxPoint before = widget->ClientToScreen(wxPoint(0, 0));
    const size_t beforeMove = widget->draws.size();
    frame->Move(frame->GetPosition() + wxPoint(37, 21));
    // The widget keeps its place in the panel; only its screen origin changes. The window manager
    // applies the move later and may choose another spot, so any change of origin ends the wait.
    ASSERT_TRUE(PumpUntil([&] { return widget->ClientToScreen(wxPoint(0, 0)) != before; }));
    ASSERT_TRUE(Paint(*widget));
    EXPECT_TRUE(MadeNewSince(*widget, beforeMove)) << "the screen position is part of the bitmap's key";
}

TEST_F(BackBufferWidgetTest, TheRouteFollowsTheEditionAndThePreference)
{
    struct Case {
        uint8_t mode;
        bool openGL;
        bool expected;
    };
    wxFrame* frame = MakeFrame();
    // Mode 1 stays on the plain route even with the preference on. In mode 0 the preference
    // decides.
    for (const Case& test : {Case{1, true, false}, Case{1, false, false}, Case{0, false, false}, Case{0, true, true}}) {
        UseEdition(test.mode, test.openGL);
        auto* widget = new ProbeWidget(panel_, *wxGREEN); // a child window
        EXPECT_EQ(widget->UsesOpenGL(), test.expected) << int(test.mode) << " " << test.openGL;
        const auto& list = XevBackBufferWidget::GetOpenGLWidgets();
        // Counting, not just searching, also catches a widget that was registered twice.
        EXPECT_EQ(std::count(list.begin(), list.end(), widget), test.expected ? 1 : 0);
        widget->Destroy();
    }
    // Destroy() on a frame is put off until idle time. Deleting it directly means it is gone
    // before the list is checked.
    delete frame;
    EXPECT_TRUE(XevBackBufferWidget::GetOpenGLWidgets().empty());
}

TEST_F(BackBufferWidgetTest, LaterWidgetsShareTheHeadWidgetsContext)
{
    UseEdition(0, true);
    wxFrame* frame = MakeFrame();
    auto* first = new ProbeWidget(panel_, *wxRED, wxPoint(10, 10)); // child windows
    auto* second = new ProbeWidget(panel_, *wxGREEN, wxPoint(60, 10));
    auto* third = new ProbeWidget(panel_, *wxBLUE, wxPoint(110, 10));
    // The list keeps creation order, and its front is the head whose context the later widgets
    // share.
    EXPECT_EQ(XevBackBufferWidget::GetOpenGLWidgets(), (std::vector<XevBackBufferWidget*>{first, second, third}));
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return first->GetGLView() && second->GetGLView() && third->GetGLView(); }));
    EXPECT_EQ(first->GetGLView()->GetShareSource(), nullptr) << "the head's context is independent";
    EXPECT_EQ(second->GetGLView()->GetShareSource(), first->GetGLView());
    EXPECT_EQ(third->GetGLView()->GetShareSource(), first->GetGLView());

    first->Destroy();
    EXPECT_EQ(XevBackBufferWidget::GetOpenGLWidgets(), (std::vector<XevBackBufferWidget*>{second, third}));
    auto* fourth = new ProbeWidget(panel_, *wxWHITE, wxPoint(160, 10)); // a child window
    // The frame is already visible, so the fourth widget needs no further Show, only event
    // processing, to get its view.
    ASSERT_TRUE(PumpUntil([&] { return fourth->GetGLView() != nullptr; }));
    EXPECT_EQ(fourth->GetGLView()->GetShareSource(), second->GetGLView()) << "the next widget became the head";
}

TEST_F(BackBufferWidgetTest, TheOpenGLRouteDrawsTheBackBufferIntoItsGLWindow)
{
    UseEdition(0, true);
    wxFrame* frame = MakeFrame();
    auto* red = new ProbeWidget(panel_, wxColour(200, 30, 40), wxPoint(10, 10)); // child windows
    // Two widgets with different colours show that each GL window draws its own back buffer,
    // although the second shares the first one's context.
    auto* green = new ProbeWidget(panel_, wxColour(20, 180, 60), wxPoint(80, 10));
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return !red->draws.empty() && !green->draws.empty(); }));
    ASSERT_TRUE(red->UsesOpenGL());
    // The GL windows are children that cover the widgets.
    EXPECT_EQ(red->GetChildren().size(), 1u);
    EXPECT_EQ(green->GetChildren().size(), 1u);

    struct Expected {
        ProbeWidget* widget;
        wxColour colour;
    };
    for (const Expected& expected : {Expected{red, wxColour(200, 30, 40)}, Expected{green, wxColour(20, 180, 60)}}) {
        // Lives outside the lambda so that the screenshot which matched is still there for the
        // corner checks.
        wxImage screen;
        const bool shown = PumpUntil([&] {
            // DrawContent having run doesn't mean that the GL window is on screen yet, so each
            // attempt repaints and takes a fresh screenshot. The pixel (20, 15) is the middle of
            // the 40 by 30 widget.
            expected.widget->Refresh(false);
            screen = Screenshot(expected.widget);
            return screen.IsOk() &&
                   wxColour(screen.GetRed(20, 15), screen.GetGreen(20, 15), screen.GetBlue(20, 15)) == expected.colour;
        });
        EXPECT_TRUE(shown) << "the GL window shows the back buffer";
        if (shown) {
            // The outermost pixels of a 40 by 30 area, x from 0 to 39 and y from 0 to 29. An image
            // that is shifted or too small would leave at least one of them in another colour.
            for (const wxPoint corner : {wxPoint(0, 0), wxPoint(39, 0), wxPoint(0, 29), wxPoint(39, 29)}) {
                EXPECT_EQ(wxColour(screen.GetRed(corner.x, corner.y), screen.GetGreen(corner.x, corner.y),
                                   screen.GetBlue(corner.x, corner.y)),
                          expected.colour)
                    << corner.x << "," << corner.y;
            }
        }
    }

    // The widget's mouse events come through its GL window.
    int clicks = 0;
    red->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) { ++clicks; });
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    wxWindow* view = red->GetChildren().front();
    click.SetEventObject(view);
    // Mouse events don't travel up to parent windows by themselves in wxWidgets. The count reaches
    // 1 only if the widget passes on what its GL window receives.
    view->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(clicks, 1);
}

} // namespace
