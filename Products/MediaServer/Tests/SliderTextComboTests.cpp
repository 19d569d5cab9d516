/*
 * Checks that a slider, its text field and the stored value from 0 to 1 stay in step when any of
 * them changes. The fixture builds both widgets in a shown frame for each test, and the test then
 * puts a combo of its own around them and binds it to a cell or a variable. A drag or typed text
 * travels from widget to combo to stored value, while a refresh goes the other way.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/slider.h>

#include "Model/ControlVariable.h"
#include "Model/SimpleModeCell.h"
#include "System/Observer.h"
#include "UI/XevSliderTextCombo.h"
#include "UIBase/Widgets/XevTextWidget.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"

namespace {

// Counts the notifications of a variable.
class CountingObserver final : public Observer {
public:
    void Update(Observable*, ObservableData*) override { ++count; }
    int count = 0;
};

// A slider 420 pixels wide and its text field, shown in a frame of their own.
class SliderTextComboTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip in the base class's SetUp only returns from that function, so it has to be asked
        // for here before windows are made.
        if (IsSkipped()) {
            return;
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "combo", wxPoint(0, 0), wxSize(560, 120)); // the toolkit's
        slider_ = new wxSlider(frame_, 301, 0, 0, 100, wxPoint(10, 10), wxSize(420, -1)); // a child window
        text_ = new XevTextWidget(); // a child window
        text_->Create(frame_, 302, "", wxPoint(440, 10), wxSize(100, -1));
        frame_->Show();
        frame_->Raise();
        // Showing a window takes effect only as events are handled, so the tests start once both
        // widgets are on the screen.
        PumpUntil([&] { return slider_->IsShownOnScreen() && text_->IsShownOnScreen(); });
        Settle();
    }

    bool DragTo(int position) { return input_.DragSliderTo(*slider_, position); }
    void Type(const std::string& text) { input_.TypeInto(*text_, text); }

    wxFrame* frame_ = nullptr;
    wxSlider* slider_ = nullptr;
    XevTextWidget* text_ = nullptr;
    // The combos are locals of the tests and bind to this member's address, so they are gone
    // before it is.
    SimpleModeCell cell_{0, 0};
    WidgetInput input_;
};

const FourCharCode kRotation = MakeFourCharCode("ROTX");
const FourCharCode kRed = MakeFourCharCode("RED_");

TEST_F(SliderTextComboTest, ADegreeRowShowsTheMiddleAsZeroAndADragWritesItsPosition)
{
    XevSliderTextComboCell combo(slider_, text_, -180, 180, 0.0f, 1.0f);
    combo.Bind(&cell_, kRotation);
    cell_.SetParameterByCode(kRotation, 0.5f);
    // With the last argument true the -1 is not taken as a position: the display is refreshed from
    // the bound value.
    combo.SetValue(-1.0f, false, true);
    EXPECT_EQ(slider_->GetMin(), -180);
    EXPECT_EQ(slider_->GetMax(), 180);
    EXPECT_EQ(slider_->GetValue(), 0);
    EXPECT_EQ(text_->GetValue(), "0");
    ASSERT_TRUE(DragTo(90)) << slider_->GetValue();
    // The stored value is the share of the range: (90 + 180) / 360 = 0.75.
    EXPECT_FLOAT_EQ(cell_.GetParameterByCode(kRotation), 0.75f);
    EXPECT_EQ(text_->GetValue(), "90");
}

TEST_F(SliderTextComboTest, TypedNumbersWriteTheValueMoveTheSliderAndKeepTheText)
{
    XevSliderTextComboCell combo(slider_, text_);
    combo.Bind(&cell_, kRed);
    combo.SetValue(-1.0f, false, true);
    Type("12.7");
    EXPECT_FLOAT_EQ(cell_.GetParameterByCode(kRed), 0.127f);
    EXPECT_EQ(slider_->GetValue(), 12);
    EXPECT_EQ(text_->GetValue(), "12.7");
    // The refresh rewrites the text from the whole-number position, so the typed fraction
    // disappears from the field.
    combo.SetValue(-1.0f, false, true);
    EXPECT_EQ(text_->GetValue(), "12");
    EXPECT_EQ(slider_->GetValue(), 12);
    // Beyond the range: its nearer end.
    Type("500");
    EXPECT_EQ(cell_.GetParameterByCode(kRed), 1.0f);
    EXPECT_EQ(slider_->GetValue(), 100);
    EXPECT_EQ(text_->GetValue(), "500");
}

TEST_F(SliderTextComboTest, LettersReadAsZeroClampedIntoTheRange)
{
    XevSliderTextComboCell combo(slider_, text_, -180, 180, 0.0f, 1.0f);
    combo.Bind(&cell_, kRotation);
    cell_.SetParameterByCode(kRotation, 0.9f);
    combo.SetValue(-1.0f, false, true);
    Type("abc");
    // Letters read as 0, which lies inside this range, so the value is (0 + 180) / 360 = 0.5 and
    // not the 0 of the range's lower end.
    EXPECT_FLOAT_EQ(cell_.GetParameterByCode(kRotation), 0.5f);
    EXPECT_EQ(slider_->GetValue(), 0);
}

TEST_F(SliderTextComboTest, ANegativeShownValueIsTruncatedTowardZero)
{
    XevSliderTextComboCell combo(slider_, text_, -180, 180, 0.0f, 1.0f);
    combo.Bind(&cell_, kRotation);
    // This value maps to -3.7 on the slider's scale. Rounding down or to the nearest number would
    // both show -4.
    cell_.SetParameterByCode(kRotation, (180.0f - 3.7f) / 360.0f);
    combo.SetValue(-1.0f, false, true);
    EXPECT_EQ(slider_->GetValue(), -3);
    EXPECT_EQ(text_->GetValue(), "-3");
}

TEST_F(SliderTextComboTest, ARefreshOrAnEqualDisplayWritesNothingToTheVariable)
{
    ControlVariable variable(L"", MakeFourCharCode("POSX"));
    CountingObserver observer;
    variable.AddObserver(&observer);
    XevSliderTextComboControlVariable combo(slider_, text_, -1280, 1280, 0.0f, 1.0f);
    combo.Bind(&variable);
    variable.SetValue(0.25f);
    // The count starts after the test's own write, so it covers only what the combo does.
    observer.count = 0;
    combo.SetValue(-1.0f, false, true);
    EXPECT_EQ(slider_->GetValue(), -640);
    combo.SetValue(-640.0f, false, false);
    EXPECT_EQ(observer.count, 0);
    // 640 differs from the shown -640, so it is written once, as (640 + 1280) / 2560 = 0.75.
    combo.SetValue(640.0f, false, false);
    EXPECT_EQ(observer.count, 1);
    EXPECT_FLOAT_EQ(variable.GetValue(), 0.75f);
    // The variable is declared first and so outlives the observer, which must be taken off its
    // list while both exist.
    variable.RemoveObserver(&observer);
}

TEST_F(SliderTextComboTest, ANewRangeReappliedRecomputesTheValueFromTheKeptPosition)
{
    const FourCharCode speed = MakeFourCharCode("MSPD");
    XevSliderTextComboCell combo(slider_, text_, 0, 400, 0.0f, 1.0f);
    combo.Bind(&cell_, speed);
    combo.SetValue(255.0f, false, false);
    combo.SetRange(0, 255, true);
    EXPECT_EQ(slider_->GetValue(), 255);
    EXPECT_EQ(cell_.GetParameterByCode(speed), 1.0f);
    // The position 255 is kept and only the value changes, from 255 / 255 = 1 to 255 / 400 =
    // 0.6375.
    combo.SetRange(0, 400, true);
    EXPECT_EQ(slider_->GetValue(), 255);
    EXPECT_FLOAT_EQ(cell_.GetParameterByCode(speed), 255.0f / 400.0f);
    EXPECT_EQ(text_->GetValue(), "255");
}

TEST_F(SliderTextComboTest, TheHandlersLeaveTheirStacksWithTheCombo)
{
    {
        // The inner block ends the combo's life while the widgets live on, so the handler stacks
        // can be compared before and after.
        XevSliderTextComboCell combo(slider_, text_);
        EXPECT_EQ(slider_->GetEventHandler(), &combo);
        EXPECT_NE(text_->GetEventHandler(), text_);
    }
    EXPECT_EQ(slider_->GetEventHandler(), slider_);
    EXPECT_EQ(text_->GetEventHandler(), text_);
    // The field's own events still arrive without the combo.
    Type("7");
    EXPECT_EQ(text_->GetValue(), "7");
}

} // namespace
