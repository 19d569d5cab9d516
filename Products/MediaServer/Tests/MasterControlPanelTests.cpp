/*
 * Drives the master control panel with simulated mouse input and checks that its widgets and the
 * master control's variables follow each other in both directions. The tests begin with MakePanel,
 * which loads and initialises the panel inside the fixture's frame. A click or drag then travels
 * from the widget to a variable looked up by its four-character code, while a value set in code
 * reaches the widgets when NotifyObservers or UpdateControls runs. Input is handled by the event
 * loop, so the tests pump events until a condition holds instead of reading the result straight
 * after the input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <wx/stattext.h>

#include "LayoutPanelTestFixture.h"
#include "Model/ControlVariable.h"
#include "Model/FourCharCode.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "UI/XevMasterControlPanel.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"
#include "WidgetInput.h"

namespace {

class MasterControlPanelTest : public LayoutPanelTest {
protected:
    void TearDown() override
    {
        // panel_ is still null when the test was skipped or the panel did not load, so there is
        // nothing to shut down then. Shutdown has to come before the base class tears down what
        // the panel was loaded into.
        if (!IsSkipped() && panel_ != nullptr) {
            panel_->Shutdown();
        }
        LayoutPanelTest::TearDown();
    }

    // Returns null when the panel could not be loaded, so callers assert on the result before they
    // use panel_. The layout and the settling come last because clicks and drags are placed by the
    // widgets' final size and position.
    XevMasterControlPanel* MakePanel()
    {
        panel_ = LoadPanel<XevMasterControlPanel>(0, "ID_MASTER_CONTROL_PANEL", wxSize(1000, 110));
        if (panel_ != nullptr) {
            EXPECT_TRUE(panel_->Init());
            frame_->Layout();
            Settle();
        }
        return panel_;
    }

    // The parameter type accepts just four letters plus the terminator, so a code of another
    // length does not compile. The code must be in the master control's table, since FindVariable
    // gives null for an unknown one and the result is used directly.
    static float Value(const char (&code)[5])
    {
        return MasterControl::Instance()->FindVariable(MakeFourCharCode(code))->GetValue();
    }
    // Changes the variable alone; the widgets keep their old state until the observers are
    // notified or UpdateControls is called.
    static void Set(const char (&code)[5], float value)
    {
        MasterControl::Instance()->FindVariable(MakeFourCharCode(code))->SetValue(value);
    }

    // Every master value of the panel's table.
    static std::map<std::string, float> Values()
    {
        std::map<std::string, float> values;
        for (const auto& knob : XevMasterControlPanel::kKnobs) {
            values[knob.code] = Value(knob.code);
        }
        // These four belong to the mask spin control, the two toggle buttons and the volume knobs,
        // so no row of kKnobs covers them.
        static const char kOthers[][5] = {"MASK", "SEST", "MBLK", "MVOL"};
        for (const auto& code : kOthers) {
            values[code] = Value(code);
        }
        return values;
    }

    // A real click at the middle of the widget; true once the condition holds.
    template <typename Condition>
    bool Click(wxWindow& widget, Condition condition)
    {
        // The point is relative to the widget: one of 40 x 20 pixels is clicked at (20, 10).
        const wxSize size = widget.GetClientSize();
        return input_.ClickUntil(widget, wxPoint(size.x / 2, size.y / 2), condition);
    }

    XevMasterControlPanel* panel_ = nullptr;
    WidgetInput input_;
};

TEST_F(MasterControlPanelTest, TheLayoutHoldsEveryControl)
{
    ASSERT_NE(MakePanel(), nullptr);
    const Control controls[] = {
        {"ID_CONTRAST", wxCLASSINFO(XevRotaryButton)},
        {"ID_BRIGHTNESS", wxCLASSINFO(XevRotaryButton)},
        {"ID_MASTERMASK", wxCLASSINFO(XevSpinButton)},
        {"ID_MASTERMASK_LABEL", wxCLASSINFO(wxStaticText)},
        {"ID_KEYSTONEX1", wxCLASSINFO(XevRotaryButton)},
        {"ID_KEYSTONEY1", wxCLASSINFO(XevRotaryButton)},
        {"ID_KEYSTONEX2", wxCLASSINFO(XevRotaryButton)},
        {"ID_KEYSTONEY2", wxCLASSINFO(XevRotaryButton)},
        {"ID_KEYSTONEX3", wxCLASSINFO(XevRotaryButton)},
        {"ID_KEYSTONEY3", wxCLASSINFO(XevRotaryButton)},
        {"ID_KEYSTONEX4", wxCLASSINFO(XevRotaryButton)},
        {"ID_KEYSTONEY4", wxCLASSINFO(XevRotaryButton)},
        {"ID_SOFTEDGEWIDTH", wxCLASSINFO(XevRotaryButton)},
        {"ID_SOFTEDGECURVE", wxCLASSINFO(XevRotaryButton)},
        {"ID_SOFTEDGEWITDHLABEL", wxCLASSINFO(wxStaticText)},
        {"ID_SOFTEDGEWITDHCURVE", wxCLASSINFO(wxStaticText)},
        {"ID_SOFTEDGESETUP", wxCLASSINFO(XevGradientToggleButton)},
        {"ID_MASTER_BLACKOUT", wxCLASSINFO(XevGradientToggleButton)},
        {"ID_MASTER_AUDIO_IN", wxCLASSINFO(XevVUMeter)},
        {"ID_MASTER_AUDIO_OUT", wxCLASSINFO(XevVUMeter)},
        {"ID_MASTER_VOLUME", wxCLASSINFO(XevRotaryButton)},
        {"ID_MASTER_AUDIO_IN_QOX", wxCLASSINFO(XevVUMeter)},
        {"ID_MASTER_AUDIO_OUT_QOX", wxCLASSINFO(XevVUMeter)},
        {"ID_MASTER_AUDIO_IN_LABEL_QOX", wxCLASSINFO(wxStaticText)},
        {"ID_MASTER_AUDIO_OUT_LABEL_QOX", wxCLASSINFO(wxStaticText)},
        {"ID_MASTER_VOLUME_QOX", wxCLASSINFO(XevRotaryButton)},
        {"ID_MASTER_CONTROL_PANEL_NORMAL_MODE", wxCLASSINFO(wxPanel)},
    };
    ExpectControls(*panel_, controls);
    KeepScreenshot(frame_, "master-panel.png");
}

TEST_F(MasterControlPanelTest, EachKnobTurnedByADragSetsExactlyItsCode)
{
    ASSERT_NE(MakePanel(), nullptr);
    // From 0, so a drag of 20 px up gives 20 steps.
    for (const auto& knob : XevMasterControlPanel::kKnobs) {
        Set(knob.code, 0.0f);
    }
    // Without this the knobs would still show their earlier values when the first drag starts.
    MasterControl::Instance()->NotifyObservers();
    for (int row = 0; row < XevMasterControlPanel::kKnobCount; ++row) {
        const auto& code = XevMasterControlPanel::kKnobs[row].code;
        SCOPED_TRACE(code);
        XevRotaryButton* knob = panel_->GetKnob(row);
        // Taken anew for each row, because the rows already dragged stay at 20/255. Replacing just
        // this row's entry below and comparing the whole map shows that the drag moved no other
        // value.
        std::map<std::string, float> expected = Values();
        input_.MoveTo(*knob, wxPoint(15, 15));
        input_.Simulator().MouseDown();
        // The pointer may move on only after the press has become a drag; otherwise the movement
        // could be handled before the knob has taken the mouse.
        ASSERT_TRUE(PumpUntil([&] { return knob->IsDragging(); }));
        // From y = 15 to y = -5 is 20 px up, which gives 20/255, about 0.078. The end point lies
        // above the knob, so the knob must keep following the pointer outside its own area.
        input_.MoveTo(*knob, wxPoint(15, -5));
        ASSERT_TRUE(PumpUntil([&] { return Value(code) == 20.0f / 255.0f; }));
        input_.Simulator().MouseUp();
        // The release must be handled before the next row presses its knob, or two drags would run
        // into each other.
        ASSERT_TRUE(PumpUntil([&] { return !knob->IsDragging(); }));
        expected[code] = 20.0f / 255.0f;
        EXPECT_EQ(Values(), expected);
    }
}

TEST_F(MasterControlPanelTest, ChangesFromElsewhereShowAtTheNextTick)
{
    ASSERT_NE(MakePanel(), nullptr);
    Set("CONT", 0.4f);
    Set("MASK", 0.5f);
    Set("BOLX", 0.25f);
    Set("MVOL", 0.75f);
    Set("MBLK", 1.0f);
    // SetValue does not call the observers, so the contrast knob in row 0 still has its old value
    // here.
    EXPECT_NE(panel_->GetKnob(0)->GetValue(), 0.4f) << "not before the tick";
    MasterControl::Instance()->NotifyObservers();
    EXPECT_FLOAT_EQ(panel_->GetKnob(0)->GetValue(), 0.4f);
    // 0.5 x 255 is 127.5, and adding 0.4 gives 127.9, so the floor is 127 where ordinary rounding
    // would give 128. The qualified call reads the integer of the base spin control, whatever the
    // derived class declares under that name.
    EXPECT_EQ(panel_->GetMaskSpin()->wxSpinCtrl::GetValue(), 127) << "floor(0.5 x 255 + 0.4)";
    EXPECT_FLOAT_EQ(panel_->GetKnob(6)->GetValue(), 0.25f) << "X3 is the bottom-left corner";
    // Both volume knobs follow MVOL, including the one whose layout is hidden at the moment.
    EXPECT_FLOAT_EQ(panel_->GetVolumeKnob(false)->GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(panel_->GetVolumeKnob(true)->GetValue(), 0.75f);
    EXPECT_TRUE(panel_->GetBlackoutButton()->GetState());
}

TEST_F(MasterControlPanelTest, SoftEdgeSetupClicksStepTheDisplayAndBlackoutSetsTheMaster)
{
    ASSERT_NE(MakePanel(), nullptr);
    XevGradientToggleButton* setup = panel_->GetSoftEdgeSetupButton();
    for (const float expected : {0.2f, 0.4f, 0.6f, 0.0f}) {
        // Waiting for any change, not for the expected value, lets a wrong step fail in the
        // comparison below with its actual value instead of running into a timeout.
        const float before = Value("SEST");
        ASSERT_TRUE(Click(*setup, [&] { return Value("SEST") != before; })) << expected;
        EXPECT_FLOAT_EQ(Value("SEST"), expected);
        // The button takes its lit state from the variable at the notification, not from the click
        // itself.
        MasterControl::Instance()->NotifyObservers();
        EXPECT_EQ(setup->GetState(), expected > 0.5f) << "lit after the third click only";
    }
    XevGradientToggleButton* blackout = panel_->GetBlackoutButton();
    // The test sends no notification between the two clicks, so the second one has to switch off
    // from the variable's own value or the button's own state.
    ASSERT_TRUE(Click(*blackout, [&] { return Value("MBLK") == 1.0f; }));
    EXPECT_TRUE(MasterControl::Instance()->IsBlackout());
    ASSERT_TRUE(Click(*blackout, [&] { return Value("MBLK") == 0.0f; }));
}

TEST_F(MasterControlPanelTest, TheVideoMappingLayoutShowsOnlyItsVolumeAndMeters)
{
    ASSERT_NE(MakePanel(), nullptr);
    EXPECT_TRUE(panel_->GetNormalLayout()->IsShown());
    EXPECT_FALSE(panel_->GetVolumeKnob(true)->IsShown());
    // The whole record is read, changed in one field and written back, so the other preferences
    // keep their values. Setting it switches the layout within the call, without a tick.
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.displayOutputMode = 1;
    Preferences::Instance()->SetSettings(record);
    EXPECT_FALSE(panel_->GetNormalLayout()->IsShown()) << "at once";
    EXPECT_TRUE(panel_->GetVolumeKnob(true)->IsShown());
    EXPECT_TRUE(panel_->GetInputMeter(true)->IsShown());
    EXPECT_TRUE(panel_->GetOutputMeter(true)->IsShown());
    Settle();
    KeepScreenshot(frame_, "master-panel-video-mapping.png");
    {
        // The knob is named like its meters: on the screen, text stands just
        // under it.
        XevRotaryButton* volume = panel_->GetVolumeKnob(true);
        // Screenshot pixels are counted from the frame's corner, so the knob's screen position is
        // converted to frame coordinates first.
        const wxRect knob(frame_->ScreenToClient(volume->GetScreenPosition()), volume->GetSize());
        // A strip 18 px high that starts one row below the knob and reaches 8 px past it on both
        // sides: a knob at x = 100 and 30 px wide gives columns 92 to 137.
        const wxRect under(knob.x - 8, knob.GetBottom() + 1, knob.width + 16, 18);
        // Until the server shows the new layout it shows the old one: all
        // right of the knob is then the panel's own colour.
        wxImage shown;
        const auto plainRight = [&] {
            shown = Screenshot(frame_);
            // The height check also protects the counting loop further down, which reads every row
            // of the strip without checking it against the picture.
            if (!shown.IsOk() || under.GetBottom() >= shown.GetHeight()) {
                return false;
            }
            // Starts 10 px right of the strip to leave the label out, and stays inside the picture
            // when the frame is narrow.
            const int left = std::min(under.GetRight() + 10, shown.GetWidth() - 1);
            for (int y = 0; y < shown.GetHeight(); ++y) {
                for (int x = left; x < shown.GetWidth(); ++x) {
                    if (shown.GetRed(x, y) != shown.GetRed(left, 0) || shown.GetGreen(x, y) != shown.GetGreen(left, 0) ||
                        shown.GetBlue(x, y) != shown.GetBlue(left, 0)) {
                        return false;
                    }
                }
            }
            return true;
        };
        // The lambda leaves its last screenshot in shown, so the pixels counted below come from
        // the same picture that passed this check.
        ASSERT_TRUE(PumpToolkitUntil(plainRight, std::chrono::seconds(10)));
        const wxColour background(shown.GetRed(shown.GetWidth() - 1, 0), shown.GetGreen(shown.GetWidth() - 1, 0),
                                  shown.GetBlue(shown.GetWidth() - 1, 0));
        int lit = 0;
        for (int y = under.GetTop(); y <= under.GetBottom(); ++y) {
            for (int x = std::max(under.GetLeft(), 0); x <= under.GetRight() && x < shown.GetWidth(); ++x) {
                // The sum of the three channel differences is compared with 120 before the choice
                // of 1 or 0: a pixel off by 50 in each channel (150) counts, one off by 30 in each
                // (90) does not. Faint smoothing at the edges is thus left out.
                lit += std::abs(shown.GetRed(x, y) - background.Red()) + std::abs(shown.GetGreen(x, y) - background.Green()) +
                               std::abs(shown.GetBlue(x, y) - background.Blue()) >
                           120
                           ? 1
                           : 0;
            }
        }
        EXPECT_GT(lit, 10) << "text pixels under the volume knob at " << knob.x << "," << knob.y;
    }
    // The volume handler now reads the video-mapping knob.
    XevRotaryButton* knob = panel_->GetVolumeKnob(true);
    // Starting from 0 makes the 10 px drag below end at exactly 10 steps.
    Set("MVOL", 0.0f);
    MasterControl::Instance()->NotifyObservers();
    // The knob was only just shown: a busy server may not yet have it where
    // the toolkit placed it, and the press then falls beside it. The press
    // is made again until the knob takes it.
    bool dragging = false;
    for (int attempt = 0; attempt < 5 && !dragging; ++attempt) {
        input_.MoveTo(*knob, wxPoint(15, 15));
        input_.Simulator().MouseDown();
        dragging = PumpToolkitUntil([&] { return knob->IsDragging(); }, std::chrono::seconds(2));
        if (!dragging) {
            // The failed press is released first, so that the next attempt is a new press and not
            // a button already held down.
            input_.Simulator().MouseUp();
            Settle();
        }
    }
    ASSERT_TRUE(dragging) << "the press fell on \""
                          << WidgetInput::TopWindowTitleAt(WidgetInput::OnScreen(*knob, wxPoint(15, 15))) << "\"";
    // 10 px up from the press point, so 10/255, about 0.039.
    input_.MoveTo(*knob, wxPoint(15, 5));
    EXPECT_TRUE(PumpUntil([&] { return Value("MVOL") == 10.0f / 255.0f; }));
    input_.Simulator().MouseUp();
    // The result does not matter; this gives the release time to be handled before the panel is
    // shut down.
    PumpUntil([&] { return !knob->IsDragging(); });
}

TEST_F(MasterControlPanelTest, CustomSoftEdgesRestTheWidthAndCurveKnobs)
{
    ASSERT_NE(MakePanel(), nullptr);
    XevRotaryButton* width = panel_->GetKnob(10);
    XevRotaryButton* curve = panel_->GetKnob(11);
    const float widthBefore = width->GetValue();
    MasterControl::Instance()->GetCustomSoftEdgeSettings().SetUseCustomSettings(true);
    // Changed while the custom settings are on, so the resting width knob must not take it over.
    Set("SEWD", 0.9f);
    panel_->UpdateControls(nullptr, nullptr);
    EXPECT_FALSE(width->IsEnabled());
    EXPECT_FALSE(curve->IsEnabled());
    EXPECT_FLOAT_EQ(width->GetValue(), widthBefore) << "keeps its last value";
    MasterControl::Instance()->GetCustomSoftEdgeSettings().SetUseCustomSettings(false);
    // The flag is all that changed since the last refresh, yet the knob now takes up the 0.9 that
    // was set while it rested.
    panel_->UpdateControls(nullptr, nullptr);
    EXPECT_TRUE(width->IsEnabled());
    EXPECT_FLOAT_EQ(width->GetValue(), 0.9f);
}

} // namespace
