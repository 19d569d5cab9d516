#include <gtest/gtest.h>

#include <vector>

#include <wx/frame.h>

#include "System/Path.h"
#include "UIBase/Widgets/XevSliders.h"
#include "UIBase/Widgets/XevStatusWidgets.h"
#include "UIBase/Widgets/XevValueWidgets.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"

namespace {

// A slider of the program's pictures on the screen, its reports collected by
// its parent as an owner would.
class SliderTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "sliders", wxPoint(40, 40), wxSize(200, 260)); // the toolkit owns it
        panel_ = new wxPanel(frame_, wxID_ANY); // a child window
        panel_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) {
            positions_.push_back(event.GetPosition());
            ids_.push_back(event.GetId());
        });
    }

    XevSlider* MakeSlider(int height)
    {
        auto* slider = new XevSlider(); // a child window: owned by the panel
        slider->Create(panel_, wxID_ANY, wxPoint(10, 10), wxSize(30, height));
        slider->SetBackgroundColour(XevApplication::GetBackgroundColour());
        slider->SetBitmaps(L"slider-body.png", L"slider-top.png", L"slider-bottom.png", L"slider-caret.png",
                           L"slider-caret-active.png");
        frame_->Show();
        frame_->Raise();
        slider->Refresh();
        PumpUntil([&] {
            const wxBitmap* buffer = slider->GetBackBuffer();
            return buffer != nullptr && buffer->GetHeight() == height;
        });
        Settle();
        return slider;
    }

    XevSimpleSlider* MakeSimpleSlider()
    {
        auto* slider = new XevSimpleSlider(); // a child window: owned by the panel
        slider->Create(panel_, wxID_ANY, wxPoint(60, 10), wxSize(30, 140));
        slider->SetBackgroundColour(XevApplication::GetBackgroundColour());
        slider->SetBitmaps(L"slider.png", L"slider-caret.png");
        frame_->Show();
        frame_->Raise();
        Settle();
        return slider;
    }

    // A real press, moves and release at rows of the widget (x in its
    // middle); ignored: the widget is not expected to take the press.
    void Drag(wxWindow& widget, int from, const std::vector<int>& rows, bool ignored = false)
    {
        const int x = widget.GetClientSize().x / 2;
        input_.MoveTo(widget, wxPoint(x, from));
        const size_t before = positions_.size();
        input_.Simulator().MouseDown();
        if (ignored) {
            Settle();
        } else {
            PumpUntil([&] { return widget.HasCapture() || positions_.size() > before; });
        }
        for (const int row : rows) {
            const size_t seen = positions_.size();
            input_.MoveTo(widget, wxPoint(x, row));
            if (ignored) {
                Settle();
            } else {
                PumpUntil([&] { return positions_.size() > seen; });
            }
        }
        input_.Simulator().MouseUp();
        PumpUntil([&] { return !widget.HasCapture(); });
        Settle();
    }

    // The reported positions without repeats: the server may add a motion
    // event at the release, which reports the same value again.
    std::vector<int> Steps() const
    {
        std::vector<int> steps;
        for (const int position : positions_) {
            if (steps.empty() || steps.back() != position) {
                steps.push_back(position);
            }
        }
        return steps;
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    WidgetInput input_;
    std::vector<int> positions_;
    std::vector<int> ids_;
};

TEST_F(SliderTest, TheTrackHoldsAsManyTilesAsFitAndNoneWithoutRoom)
{
    // Caret 10 high: the top cap starts at 5 and ends at 9; tiles of 8 follow
    // while more than half a caret stays below the bottom cap (4 high).
    struct Case {
        int height;
        int bottom;
    };
    for (const Case test : {Case{150, 137}, Case{200, 185}, Case{20, 9}}) {
        SCOPED_TRACE(test.height);
        XevSlider* slider = MakeSlider(test.height);
        ASSERT_NE(slider->GetBackBuffer(), nullptr);
        EXPECT_EQ(slider->GetTrackTop(), 9);
        EXPECT_EQ(slider->GetTrackBottom(), test.bottom);
        if (test.bottom > 9) {
            // The caret at the top: the bottom cap's rim shows right under the last tile.
            slider->SetValue(true, 1.0f);
            EXPECT_TRUE(PumpUntil([&] {
                return PixelAt(ImageOf(*slider->GetBackBuffer()), 14, test.bottom + 3) == wxColour(70, 72, 78);
            }));
        }
        slider->Destroy();
        Settle();
    }
}

TEST_F(SliderTest, AValueFromOutsideMovesTheCaretWithoutAnEvent)
{
    XevSlider* slider = MakeSlider(150);
    Channel* channel = slider;
    channel->SetValue(false, 0.5f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    Settle();
    EXPECT_EQ(slider->CaretTop(), 9 + 64 - 5) << "the middle of the travel";
    EXPECT_TRUE(PumpUntil([&] {
        return PixelAt(ImageOf(*slider->GetBackBuffer()), 15, 9 + 64) == XevApplication::GetTextColour();
    })) << "the caret shows there";
    EXPECT_TRUE(positions_.empty());

    // Nearly equal values change nothing.
    slider->SetValue(true, 0.502f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    slider->SetValue(true, 0.504f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.504f);
    EXPECT_TRUE(positions_.empty());
}

TEST_F(SliderTest, DragsFollowTheGrabAndTrackPressesJump)
{
    XevSlider* slider = MakeSlider(150);
    slider->SetValue(true, 0.5f);
    Settle();
    // Pressed 3 px below the caret's centre (row 73): the caret stays 3 px above the mouse.
    Drag(*slider, 76, {92, 108, 300});
    // 1 - (89 - 9) / 128, 1 - (105 - 9) / 128, and past the end 0, never below.
    EXPECT_EQ(Steps(), (std::vector<int>{37, 25, 0})) << "the press on the caret reports nothing";
    EXPECT_EQ(ids_[0], slider->GetId());
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
    EXPECT_FALSE(slider->IsDragging());

    positions_.clear();
    // A press on the track away from the caret jumps there at once.
    Drag(*slider, 41, {});
    ASSERT_EQ(positions_.size(), 1u);
    EXPECT_EQ(positions_[0], 75); // 1 - (41 - 9) / 128
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.75f);
    Drag(*slider, 2, {});
    EXPECT_EQ(positions_.back(), 100) << "above the travel: 100, never more";
}

TEST_F(SliderTest, ASliderWithoutTravelOrPicturesIgnoresPresses)
{
    XevSlider* flat = MakeSlider(20);
    Drag(*flat, 10, {12}, true);
    EXPECT_FALSE(flat->IsDragging());
    auto* bare = new XevSlider(); // a child window: owned by the panel
    bare->Create(panel_, wxID_ANY, wxPoint(100, 10), wxSize(30, 150));
    Settle();
    Drag(*bare, 40, {60}, true);
    EXPECT_TRUE(positions_.empty());
    EXPECT_FALSE(flat->AcceptsFocus());
}

TEST_F(SliderTest, TheSimpleSliderReportsButMovesOnlyWhenItsOwnerSetsIt)
{
    XevSimpleSlider* slider = MakeSimpleSlider();
    slider->SetValue(0.5f);
    Settle();
    // Track 100 high in 140: its top at 20, the thumb's centre at 70.
    Drag(*slider, 30, {45, -50});
    EXPECT_EQ(Steps(), (std::vector<int>{90, 75, 100})) << "a track press reports at once";
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f) << "not stored";

    positions_.clear();
    Drag(*slider, 72, {});
    EXPECT_TRUE(positions_.empty()) << "a press on the thumb grabs it";

    slider->SetValue(0.502f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    slider->SetValue(0.504f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.504f);
}

// The family side by side: sliders, knob, spins, meter, lamp and rate meter
// each paint their face over the background (the gallery in docs/).
TEST_F(SliderTest, EveryWidgetOfTheFamilyPaintsItsFace)
{
    frame_->SetSize(wxSize(480, 200));
    panel_->SetBackgroundColour(XevApplication::GetBackgroundColour());
    std::vector<wxWindow*> widgets;
    widgets.push_back(MakeSlider(160));
    widgets.push_back(MakeSimpleSlider());
    static_cast<XevSimpleSlider*>(widgets.back())->SetValue(0.7f);
    static_cast<XevSlider*>(widgets.front())->SetValue(false, 0.4f);
    auto make = [&](auto* widget, const wxPoint& at, const wxSize& size) {
        widget->Create(panel_, wxID_ANY, at, size);
        widget->SetBackgroundColour(XevApplication::GetBackgroundColour());
        widgets.push_back(widget);
        return widget;
    };
    make(new XevRotaryButton(), wxPoint(110, 10), wxSize(30, 30))->SetValue(false, 0.6f); // owned by the panel
    auto* spin = new XevSpinButton(); // owned by the panel
    spin->Create(panel_, wxID_ANY, wxEmptyString, wxPoint(110, 60), wxSize(110, -1), wxSP_ARROW_KEYS, 0, 255, 0);
    spin->SetValue(false, 0.5f);
    widgets.push_back(spin);
    make(new XevSpinSingleButton(), wxPoint(110, 110), wxSize(20, 30)); // owned by the panel
    make(new XevVUMeter(), wxPoint(240, 10), wxSize(10, 60))->SetValue(false, 0.8f);      // owned by the panel
    auto* lamp = new XevStatusLED(); // owned by the panel
    lamp->Create(panel_, wxID_ANY, wxNullBitmap, wxPoint(270, 10));
    lamp->LoadBitmaps(Path(L"res:bitmaps/buttons/"), L"led");
    lamp->SetState(XevStatusLED::kBlue);
    lamp->SetSize(lamp->GetBestSize());
    widgets.push_back(lamp);
    XevStatusText* rates = make(new XevStatusText(), wxPoint(300, 10), wxSize(150, 42)); // owned by the panel
    rates->Init();
    rates->SetRates(100.0f, 50.0f, 60.0f);
    frame_->Show();
    frame_->Raise();
    Settle();
    const wxColour background = XevApplication::GetBackgroundColour();
    EXPECT_TRUE(lamp->GetBitmap().IsOk());
    for (wxWindow* widget : widgets) {
        SCOPED_TRACE(widget->GetClassInfo()->GetClassName());
        // The toolkit's own controls draw into their parent's window.
        if (dynamic_cast<XevBackBufferWidget*>(widget) == nullptr) {
            continue;
        }
        EXPECT_TRUE(PumpUntil([&] {
            widget->Refresh();
            widget->Update();
            const wxImage shown = Screenshot(widget);
            return shown.IsOk() && CountColour(shown, background) < shown.GetWidth() * shown.GetHeight() * 9 / 10;
        }));
    }
    KeepScreenshot(frame_, "widget-gallery.png");
}

} // namespace
