/*
 * Puts real value widgets on the screen, feeds them values from code or simulated mouse and
 * keyboard input, and compares their numbers, pictures and reports with expected ones. The fixture
 * opens a frame with a panel, and the widgets are created inside that panel. Scroll events from a
 * child climb to the panel, whose handler stores their positions in arrival order. Painting and
 * input take effect later, so the tests pump the event loop until a condition holds instead of
 * checking straight after an action.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "System/Path.h"
#include "UI/EditInputValue.h"
#include "UIBase/Widgets/XevValueWidgets.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"

namespace {

// Knobs, spins and meters on the screen, their reports collected by their
// parent as an owner would.
class ValueWidgetTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip raised in the base SetUp ends just that function, so it has to be asked for here
        // before any window is made.
        if (IsSkipped()) {
            return;
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "values", wxPoint(40, 400), wxSize(300, 200)); // the toolkit owns it
        panel_ = new wxPanel(frame_, wxID_ANY); // a child window
        panel_->SetBackgroundColour(XevApplication::GetBackgroundColour());
        // Scroll events are command events and propagate to parents, so one handler on the panel
        // hears the widgets without knowing them.
        panel_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) { positions_.push_back(event.GetPosition()); });
    }

    template <typename Widget>
    Widget* Make(const wxPoint& at, const wxSize& size)
    {
        auto* widget = new Widget(); // a child window: owned by the panel
        widget->Create(panel_, wxID_ANY, at, size);
        widget->SetBackgroundColour(XevApplication::GetBackgroundColour());
        // The frame is shown once the child exists, and Settle lets it appear and draw before a
        // test sends input to it.
        frame_->Show();
        frame_->Raise();
        Settle();
        return widget;
    }

    // Whether the widget's face is the picture over its background.
    static bool Shows(const XevBackBufferWidget& widget, const wchar_t* picture)
    {
        const wxBitmap* buffer = widget.GetBackBuffer();
        wxImage expected;
        // A missing or unreadable picture counts as a mismatch, so a wrong path shows up as a
        // failed expectation rather than a crash.
        if (buffer == nullptr || !expected.LoadFile(wxString(Path(picture).GetPath()), wxBITMAP_TYPE_PNG)) {
            return false;
        }
        const wxImage shown = buffer->ConvertToImage();
        for (int y = 0; y < expected.GetHeight(); ++y) {
            for (int x = 0; x < expected.GetWidth(); ++x) {
                // Opaque pixels must match the picture and fully transparent ones the background.
                // A partly transparent pixel gets an invalid colour and is passed over, since its
                // blended result is not computed here.
                const bool opaque = !expected.HasAlpha() || expected.GetAlpha(x, y) == 255;
                const wxColour want =
                    opaque ? PixelAt(expected, x, y) : (expected.GetAlpha(x, y) == 0 ? XevApplication::GetBackgroundColour() : wxColour());
                if (want.IsOk() && PixelAt(shown, x, y) != want) {
                    return false;
                }
            }
        }
        return true;
    }

    // Repeats the comparison while events are handled, because a new value reaches the back buffer
    // through a later paint. Gives up after three seconds.
    static bool ShowsSoon(const XevBackBufferWidget& widget, const std::wstring& picture)
    {
        return PumpToolkitUntil([&] { return Shows(widget, picture.c_str()); }, std::chrono::seconds(3));
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    WidgetInput input_;
    std::vector<int> positions_;
};

TEST_F(ValueWidgetTest, KnobValuesShowTheirFrames)
{
    XevRotaryButton* knob = Make<XevRotaryButton>(wxPoint(10, 10), wxSize(30, 30));
    struct Case {
        float value;
        float position;
        int frame;
    };
    // The position is the value times 255 with the fraction dropped: 0.45 gives 114.75, so 114.
    // Positions 0, 127 and 255 are exact stops with their own frames 0, 11 and 21; the neighbours
    // 126 and 128 already fall on frames 10 and 12.
    const Case cases[] = {
        {0.0f, 0, 0},       {0.004f, 1, 1},    {0.1f, 25, 2},     {0.45f, 114, 9},  {0.498f, 126, 10},
        {0.5f, 127, 11},    {0.502f, 128, 12}, {0.6f, 153, 13},   {0.9f, 229, 19},  {0.998f, 254, 20},
        {1.0f, 255, 21},    {1.5f, 255, 21},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value);
        knob->SetValue(false, test.value);
        EXPECT_EQ(knob->GetPosition(), test.position);
        EXPECT_EQ(XevRotaryButton::FrameOf(knob->GetPosition()), test.frame);
        // The picture files count from 1, so frame 0 is 1.png and frame 21 is 22.png.
        EXPECT_TRUE(ShowsSoon(*knob, L"res:bitmaps/rotary_transp/" + std::to_wstring(test.frame + 1) + L".png"));
    }
    EXPECT_FLOAT_EQ(knob->GetValue(), 1.0f) << "the channel holds 1 at most";
    knob->Enable(false);
    EXPECT_TRUE(ShowsSoon(*knob, L"res:bitmaps/rotary_transp/0-disabled.png"));
    knob->Enable(true);
    // 22.png belongs to position 255, so the value survived being disabled and enabled.
    EXPECT_TRUE(ShowsSoon(*knob, L"res:bitmaps/rotary_transp/22.png"));
    EXPECT_TRUE(positions_.empty()) << "values from code report nothing";
}

TEST_F(ValueWidgetTest, ADragUpStopsAtTheTopAndADragDownLowersAtOnce)
{
    XevRotaryButton* knob = Make<XevRotaryButton>(wxPoint(10, 150), wxSize(30, 30));
    const wxPoint centre(15, 15);
    input_.MoveTo(*knob, centre);
    input_.Simulator().MouseDown();
    // The moves below count as a drag once the press has been handled, so this is waited for
    // first.
    ASSERT_TRUE(PumpUntil([&] { return knob->IsDragging(); }));
    for (int up = 20; up <= 300; up += 20) {
        // The count is taken before the move, so the wait ends on a report caused by this move and
        // the moves are handled one at a time.
        const size_t seen = positions_.size();
        input_.MoveTo(*knob, wxPoint(15, 15 - up));
        ASSERT_TRUE(PumpUntil([&] { return positions_.size() > seen; })) << up;
    }
    EXPECT_EQ(positions_.back(), 255);
    // The loop makes 15 moves with at least one report each, so there is a report before the last
    // one to look at.
    EXPECT_EQ(positions_[positions_.size() - 2], 255) << "keeps reporting 255";
    EXPECT_FLOAT_EQ(knob->GetValue(), 1.0f);
    const size_t seen = positions_.size();
    // The pointer is now 290 pixels above the start. If the way beyond the top had been counted,
    // the knob would still stand at 255; instead the 10 pixels down take 10 steps off at once.
    input_.MoveTo(*knob, wxPoint(15, 15 - 300 + 10));
    ASSERT_TRUE(PumpUntil([&] { return positions_.size() > seen; }));
    EXPECT_EQ(positions_.back(), 245) << "no overshoot to undo";
    input_.Simulator().MouseUp();
    EXPECT_TRUE(PumpUntil([&] { return !knob->IsDragging(); }));
}

// Types into the value dialog from inside its modal loop, once it shows.
class DialogTyping : public wxEventFilter {
public:
    explicit DialogTyping(std::string text)
        : text_(std::move(text))
    {
        // The filter sees the events of the whole application, so it is taken out again in the
        // destructor and must live until the posted typing has run.
        wxEvtHandler::AddFilter(this);
    }
    ~DialogTyping() override { wxEvtHandler::RemoveFilter(this); }

    // Looks at events before their handlers do and lets each one continue by returning Event_Skip.
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_INIT_DIALOG && dynamic_cast<EditInputValue*>(event.GetEventObject())) {
            opened = true;
            // The dialog is still being set up when this event arrives. The posted call runs
            // later, from the dialog's own loop, when the keys can reach its text field.
            wxTheApp->CallAfter([this] {
                simulator_.Text(text_.c_str());
                simulator_.Char(WXK_RETURN);
            });
        }
        return Event_Skip;
    }

    bool opened = false;

private:
    std::string text_;
    wxUIActionSimulator simulator_;
};

TEST_F(ValueWidgetTest, TheContextMenuEditsTheExactValue)
{
    XevRotaryButton* knob = Make<XevRotaryButton>(wxPoint(10, 10), wxSize(30, 30));
    ASSERT_TRUE(wxXmlResource::Get()->Load(wxString((std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc").string())));
    knob->SetToolTipText(L"Brightness");
    knob->SetValue(false, 0.2f);
    ASSERT_EQ(knob->GetPosition(), 51.0f);
    // The menu's item is chosen by keyboard from inside the menu's loop.
    knob->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        // Down highlights the first item and Return picks it. Both are posted because the menu is
        // still opening while this handler runs.
        wxTheApp->CallAfter([&] {
            input_.Simulator().Char(WXK_DOWN);
            input_.Simulator().Char(WXK_RETURN);
        });
        event.Skip();
    });
    // Must exist before the click, as the menu and the dialog run in loops nested inside the wait
    // below.
    DialogTyping typing("0.5");
    input_.MoveTo(*knob, wxPoint(15, 15));
    input_.Simulator().MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return knob->GetPosition() == 127.0f; }));
    EXPECT_TRUE(typing.opened);
    // Setting 0.2 from code reported nothing, so the single entry comes from the dialog: 0.5 * 255
    // = 127.5, cut to 127.
    EXPECT_EQ(positions_, std::vector<int>{127}) << "one notification";
    // The typed value itself is kept; one worked back from the step would be 127 / 255, about
    // 0.498.
    EXPECT_FLOAT_EQ(knob->GetValue(), 0.5f);
    wxXmlResource::Get()->Unload(wxString((std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc").string()));
}

TEST_F(ValueWidgetTest, TypedSpinNumbersAreClampedIntoTheRange)
{
    auto* spin = new XevSpinButton(); // a child window: owned by the panel
    spin->Create(panel_, wxID_ANY, wxEmptyString, wxPoint(10, 10), wxSize(100, -1), wxSP_ARROW_KEYS, 0, 255, 0);
    frame_->Show();
    frame_->Raise();
    Settle();
    // The channel's value runs from 0 to 1 while the spin control's own GetValue is a whole number
    // from 0 to 255, so the tests name the side they mean.
    Channel* channel = spin;
    struct Case {
        const char* typed;
        int shown;
        float value;
    };
    const Case cases[] = {
        {"300", 255, 1.0f},
        {"42", 42, 42.0f / 255.0f},
        {"9999999999999999999999999999999999999999", 255, 1.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        input_.MoveTo(*spin, wxPoint(20, spin->GetClientSize().y / 2));
        input_.Simulator().MouseClick();
        Settle();
        // Selects the old text so that the typed digits replace it; otherwise 42 would be added to
        // the 255 left by the first case.
        input_.Simulator().Char('a', wxMOD_CONTROL);
        input_.Simulator().Text(test.typed);
        EXPECT_TRUE(PumpUntil([&] { return spin->wxSpinCtrl::GetValue() == test.shown; }));
        EXPECT_FLOAT_EQ(channel->GetValue(), test.value);
    }
    // The numeric field drops typed letters: the text reaches the control as a text event.
    wxCommandEvent letters(wxEVT_TEXT, spin->GetId());
    letters.SetString("abc");
    // With no number at its start the text counts as 0, which takes the channel down from the 1.0
    // of the last case.
    spin->OnText(letters);
    EXPECT_FLOAT_EQ(channel->GetValue(), 0.0f);

    // Reading stops at the first character that is no digit, a leading minus counts, and results
    // beyond 32 bits are held at the nearest limit.
    const std::pair<const char*, int64_t> numbers[] = {
        {"12abc", 12}, {"", 0}, {"-5", -5}, {"99999999999", 2147483647}, {"-99999999999", -2147483648LL}, {"x1", 0}};
    for (const auto& [text, number] : numbers) {
        EXPECT_EQ(XevSpinButton::ParseLeadingNumber(text), number) << text;
    }

    channel->SetValue(false, 0.5f);
    EXPECT_EQ(spin->wxSpinCtrl::GetValue(), 127);
}

TEST_F(ValueWidgetTest, MeterLevelsShowTheirBands)
{
    XevVUMeter* meter = Make<XevVUMeter>(wxPoint(60, 10), wxSize(10, 60));
    struct Case {
        float value;
        float level;
        int band;
    };
    // Levels are cut like knob positions: 0.25 * 255 = 63.75 gives 63. Levels 0, 127 and 255 have
    // bands 0, 3 and 5 to themselves, with 126 in band 2 and 128 in band 4.
    const Case cases[] = {
        {0.0f, 0, 0},     {0.1f, 25, 1},     {0.25f, 63, 1},  {0.3f, 76, 2},   {0.4f, 102, 2},  {0.498f, 126, 2},
        {0.5f, 127, 3},   {0.502f, 128, 4},  {0.8f, 204, 4},  {0.99f, 252, 4}, {1.0f, 255, 5},  {1.5f, 255, 5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value);
        meter->SetValue(false, test.value);
        EXPECT_EQ(meter->GetLevel(), test.level);
        EXPECT_EQ(XevVUMeter::BandOf(meter->GetLevel()), test.band);
        EXPECT_TRUE(ShowsSoon(*meter, L"res:bitmaps/vumeter/" + std::to_wstring(test.band + 1) + L".png"));
    }
    EXPECT_FLOAT_EQ(meter->GetValue(), 1.0f);
    meter->Enable(false);
    EXPECT_TRUE(ShowsSoon(*meter, L"res:bitmaps/vumeter/0-disabled.png"));
    EXPECT_FALSE(meter->AcceptsFocus());
}

// A value that keeps a knob's picture or a meter's band asks for no repaint,
// so a trembling controller costs no drawing; another picture does.
TEST_F(ValueWidgetTest, ValuesWithinTheirPictureAskForNoRepaint)
{
    XevRotaryButton* knob = Make<XevRotaryButton>(wxPoint(10, 10), wxSize(30, 30));
    XevVUMeter* meter = Make<XevVUMeter>(wxPoint(60, 10), wxSize(10, 60));
    int paints = 0;
    for (wxWindow* widget : {static_cast<wxWindow*>(knob), static_cast<wxWindow*>(meter)}) {
        widget->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
            ++paints;
            // The widget must still draw itself, so its own paint handler gets the event too.
            event.Skip();
        });
    }
    // The paints a new value brings within a quarter of a second: a repaint
    // asked for reaches the widget through the X server, which a fast pass
    // of the toolkit's events may not wait for.
    const auto paintsAfter = [&](float value) {
        knob->SetValue(false, value);
        meter->SetValue(false, value);
        frame_->Update();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        // Runs for the full time even when a paint has come, since the absence of a paint can only
        // be told by waiting.
        while (std::chrono::steady_clock::now() < until) {
            Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const int seen = paints;
        paints = 0;
        return seen;
    };
    // Brings both widgets to step 108 and uses up the paints of their first showing, so the result
    // is ignored.
    paintsAfter(0.424f);
    // Steps 108, 107 and 108: frame 9 and band 2 throughout.
    EXPECT_EQ(paintsAfter(0.422f), 0);
    EXPECT_EQ(paintsAfter(0.427f), 0);
    EXPECT_EQ(knob->GetPosition(), 108.0f);
    // The value moves on although the picture stays the same.
    EXPECT_FLOAT_EQ(knob->GetValue(), 0.427f);
    // One paint each: 0.9 is step 229, which is frame 19 for the knob and band 4 for the meter.
    EXPECT_EQ(paintsAfter(0.9f), 2);
    EXPECT_TRUE(ShowsSoon(*knob, L"res:bitmaps/rotary_transp/" + std::to_wstring(XevRotaryButton::FrameOf(229) + 1) +
                                      L".png"));
}

} // namespace
