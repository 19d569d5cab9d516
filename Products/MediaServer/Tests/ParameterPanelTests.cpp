/*
 * Drives the parameter panel with simulated pointer and keyboard input and compares what the layer
 * holds with what the widgets show. MakePanel takes the panel from the layout file loaded in
 * SetUp, binds its controls and hands it the fixture's layer. Input goes from a widget to the
 * layer; Tick then sends the layer's notice back, and only after that are lit and enabled states
 * compared. The panel has to be shut down before its windows are destroyed, while the layer it
 * watches still exists.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "Model/Layer.h"
#include "System/SetupData.h"
#include "UI/XevParameterPanel.h"
#include "UIBase/Widgets/XevMappingTexts.h"
#include "UIBase/Widgets/XevMaskingControl.h"
#include "UIBase/Widgets/XevSliders.h"
#include "UIBase/Widgets/XevStaticBitmap.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"

namespace {

// The program's parameter panel from its layout, on layer 1 of a show,
// driven by the X server's pointer and keyboard. The layer's notice reaches
// the panel when the test runs the heartbeat's part, Tick.
class ParameterPanelTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so this one has to stop by
        // itself before it loads anything.
        if (IsSkipped()) {
            return;
        }
        XevApplication::GetInstance()->SetApplicationMode(0);
        ASSERT_TRUE(wxXmlResource::Get()->Load(
            wxString((std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc").string())));
    }

    void TearDown() override
    {
        // Null when the test made no panel or has already shut its panel down.
        if (panel_ != nullptr) {
            panel_->Shutdown();
        }
        DestroyWindows();
        // The same path text as in SetUp, because the resource system finds a loaded file again by
        // its name.
        wxXmlResource::Get()->Unload(
            wxString((std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc").string()));
        WidgetTest::TearDown();
    }

    void MakePanel()
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "parameters", wxPoint(0, 0), wxSize(900, 720)); // the toolkit owns it
        // LoadPanel returns a plain wxPanel. The cast gives null unless the layout created the
        // panel's own class, and the next line then stops the setup.
        panel_ = dynamic_cast<XevParameterPanel*>(wxXmlResource::Get()->LoadPanel(frame_, "ID_PARAM_PANEL"));
        ASSERT_NE(panel_, nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL); // the frame owns it
        sizer->Add(panel_, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        // Counts the slider's reports as they pass through the panel. Skip lets the event go on to
        // the other handlers; without it the panel could miss its own slider.
        panel_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) {
            if (event.GetId() == XRCID("ID_LAYER_TRANSPARENCY")) {
                ++transparencyReports_;
            }
            event.Skip();
        });
        ASSERT_TRUE(panel_->BindControls());
        // From here on the layer's notices reach the panel, which is what Tick depends on. The
        // panel is given the fixture's own member, not a copy.
        panel_->SetLayer(&layer_);
        frame_->Show();
        frame_->Raise();
        // Clicks aim at positions inside the controls, so the layout has to be worked out and the
        // pending events handled before a test starts.
        frame_->Layout();
        Settle();
    }

    template <typename Widget>
    Widget* Control(const char* name)
    {
        // Looks below the panel only. A missing control, or one of another class, is reported by
        // its name, and null still goes back to the caller.
        auto* widget = dynamic_cast<Widget*>(panel_->FindWindow(XRCID(name)));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    float Value(const char* code)
    {
        // Rebuilds the shape of a four-letter literal with its terminator, because a pointer no
        // longer carries the length. The text needs at least four letters and must name a variable
        // the layer has.
        const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
        return layer_.FindVariable(MakeFourCharCode(letters))->GetValue();
    }

    // The heartbeat's part: the layer tells the panel what changed.
    void Tick()
    {
        layer_.NotifyObservers(nullptr);
        Settle();
    }

    // A real click in the middle of the control, then a tick.
    void Click(const char* name)
    {
        wxWindow* window = panel_->FindWindow(XRCID(name));
        ASSERT_NE(window, nullptr) << name;
        const wxSize size = window->GetClientSize();
        input_.MoveTo(*window, wxPoint(size.x / 2, size.y / 2));
        input_.Simulator().MouseClick();
        // Two rounds: this one lets the click reach the layer, and the tick then carries the
        // layer's new state back to the buttons.
        Settle();
        Tick();
    }

    bool Lit(const char* name) { return Control<XevAbstractToggleButton>(name)->GetState(); }

    Layer layer_{true};
    wxFrame* frame_ = nullptr;
    XevParameterPanel* panel_ = nullptr;
    WidgetInput input_;
    int transparencyReports_ = 0;
};

TEST_F(ParameterPanelTest, OnceForwardAndBackwardWriteTheirModesAndLightForBoth)
{
    struct Case {
        bool playOnceAndBlack;
        int forward;
        int backward;
    };
    // The order of the cases matters: the setting is switched on for the second and never switched
    // off here, so the case without it comes first. Without it the modes are 2 and 5, with it 1
    // and 4.
    for (const Case test : {Case{false, 2, 5}, Case{true, 1, 4}}) {
        SCOPED_TRACE(test.playOnceAndBlack);
        if (test.playOnceAndBlack) {
            SetupData::GetInstance()->SetApplicationTitle(L"Zelkor Pravion");
            ASSERT_TRUE(SetupData::GetInstance()->SetString(L"PLAY_ONCE_AND_BLACK", L"true"));
        }
        MakePanel();
        EXPECT_EQ(panel_->IsPlayOnceAndBlack(), test.playOnceAndBlack);
        Click("ID_PARAM_PLAY_OFWD");
        EXPECT_EQ(layer_.GetMovieLoopMode(), test.forward);
        EXPECT_TRUE(Lit("ID_PARAM_PLAY_OFWD"));
        EXPECT_FALSE(Lit("ID_PARAM_PLAY_LFWD"));
        Click("ID_PARAM_PLAY_OBWD");
        EXPECT_EQ(layer_.GetMovieLoopMode(), test.backward);
        EXPECT_TRUE(Lit("ID_PARAM_PLAY_OBWD"));
        EXPECT_FALSE(Lit("ID_PARAM_PLAY_OFWD"));
        // The other mode of each pair, from outside, lights the same buttons.
        layer_.SetMovieLoopMode(test.forward == 2 ? 1 : 2);
        Tick();
        EXPECT_TRUE(Lit("ID_PARAM_PLAY_OFWD"));
        layer_.SetMovieLoopMode(test.backward == 5 ? 4 : 5);
        Tick();
        EXPECT_TRUE(Lit("ID_PARAM_PLAY_OBWD"));
        // The next round makes a new panel. Clearing the pointer keeps TearDown from calling
        // Shutdown on a window that DestroyWindows has already removed.
        panel_->Shutdown();
        panel_ = nullptr;
        DestroyWindows();
    }
}

TEST_F(ParameterPanelTest, TimecodeModeDisablesPauseVolumeAndPanUntilItIsLeft)
{
    MakePanel();
    Click("ID_PARAM_PLAY_TIMECODE");
    EXPECT_EQ(layer_.GetMovieLoopMode(), 11);
    EXPECT_TRUE(Lit("ID_PARAM_PLAY_TIMECODE"));
    EXPECT_FALSE(Control<wxWindow>("ID_PARAM_PLAY_PAUSE")->IsEnabled());
    EXPECT_FALSE(Control<wxWindow>("ID_SOUND_VOLUME")->IsEnabled());
    EXPECT_FALSE(Control<wxWindow>("ID_SOUND_PAN")->IsEnabled());
    // Leaving through looped forward, mode 0, must enable all three controls again. Click ends
    // with a tick, so the panel has heard of the new mode by then.
    Click("ID_PARAM_PLAY_LFWD");
    EXPECT_EQ(layer_.GetMovieLoopMode(), 0);
    EXPECT_TRUE(Control<wxWindow>("ID_PARAM_PLAY_PAUSE")->IsEnabled());
    EXPECT_TRUE(Control<wxWindow>("ID_SOUND_VOLUME")->IsEnabled());
    EXPECT_TRUE(Control<wxWindow>("ID_SOUND_PAN")->IsEnabled());
}

TEST_F(ParameterPanelTest, BlendAndMaskButtonsWriteTheirModes)
{
    MakePanel();
    Click("ID_PARAM_COPY_MAX");
    EXPECT_EQ(layer_.GetCopyMode(), 13);
    EXPECT_TRUE(Lit("ID_PARAM_COPY_MAX"));
    Click("ID_PARAM_COPY_MIN");
    EXPECT_EQ(layer_.GetCopyMode(), 12);
    EXPECT_TRUE(Lit("ID_PARAM_COPY_MIN"));
    EXPECT_FALSE(Lit("ID_PARAM_COPY_MAX"));

    auto* mask = Control<XevMaskingControl>("ID_PARAM_MASK");
    // The layer and the mask control number the same masks differently: layer types 0, 1, 2, 3 and
    // 4 are control types 4, 1, 0, 3 and 2. Both sides are compared so that a mix-up of the two
    // numberings shows.
    struct Case {
        const char* button;
        int layerType;
        int controlType;
    };
    for (const Case test : {Case{"ID_PARAM_MASK_NONE", 0, 4}, Case{"ID_PARAM_MASK_LUMABR", 1, 1},
                            Case{"ID_PARAM_MASK_LUMABP", 2, 0}, Case{"ID_PARAM_MASK_CHROMABR", 3, 3},
                            Case{"ID_PARAM_MASK_CHROMABP", 4, 2}}) {
        SCOPED_TRACE(test.button);
        Click(test.button);
        EXPECT_EQ(layer_.GetMaskType(), test.layerType);
        EXPECT_EQ(mask->GetMaskType(), test.controlType);
        EXPECT_TRUE(Lit(test.button));
    }
}

TEST_F(ParameterPanelTest, KnobDragsAndTypedSpinNumbersWriteTheirCodes)
{
    MakePanel();
    auto* red = Control<XevRotaryButton>("ID_PARAM_RED");
    EXPECT_FLOAT_EQ(Value("RED_"), red->GetValue());
    input_.MoveTo(*red, wxPoint(15, 15));
    input_.Simulator().MouseDown();
    // The knob must have taken the press as the start of a drag before the pointer moves on, or
    // the move would not count.
    ASSERT_TRUE(PumpUntil([&] { return red->IsDragging(); }));
    input_.MoveTo(*red, wxPoint(15, 60));
    // Moving down 45 pixels lowers the value. The outcome of this wait is not used; the comparison
    // after the release decides.
    PumpUntil([&] { return Value("RED_") < 0.9f; });
    input_.Simulator().MouseUp();
    Settle();
    EXPECT_LT(Value("RED_"), 0.9f);
    EXPECT_FLOAT_EQ(Value("RED_"), red->GetValue());

    // Typed numbers stay in the spin and reach the layer as steps.
    auto* folder = Control<XevSpinButton>("ID_PARAM_VISUALLIBRARY");
    input_.MoveTo(*folder, wxPoint(20, folder->GetClientSize().y / 2));
    input_.Simulator().MouseClick();
    Settle();
    // Selects the old number, so that the typed 12 replaces it and is not added to its digits.
    input_.Simulator().Char('a', wxMOD_CONTROL);
    input_.Simulator().Text("12");
    EXPECT_TRUE(PumpUntil([&] { return layer_.GetVisualLibraryIndex() == 12; }));
    Tick();
    // The qualified call reads the whole number from the toolkit's base control.
    EXPECT_EQ(folder->wxSpinCtrl::GetValue(), 12);
    EXPECT_TRUE(folder->HasFocus() || folder->GetChildren().empty() || wxWindow::FindFocus() != nullptr);
}

TEST_F(ParameterPanelTest, TheVisualIconTellsEmptySlotsFromNoVisual)
{
    MakePanel();
    auto* icon = Control<XevStaticBitmap>("ID_PARAM_VISUALICON");
    Tick();
    // Slot 5 has nothing in it, while slot 0 below stands for no visual at all. The slot number is
    // stored as a fraction of 255.
    layer_.FindVariable(MakeFourCharCode("VFIl"))->SetValue(5.0f / 255.0f);
    Tick();
    EXPECT_EQ(icon->GetToolTipText(), "EMPTY Slot");
    layer_.FindVariable(MakeFourCharCode("VFIl"))->SetValue(0.0f);
    Tick();
    EXPECT_EQ(icon->GetToolTipText(), "No Visual (Background)");
}

TEST_F(ParameterPanelTest, TheOutputShowsDashesWithoutARenderLayerAndTheButtonActsOnRelease)
{
    MakePanel();
    EXPECT_EQ(Control<XevOutputText>("ID_PARAM_OUTPUT_DISPLAY")->GetText(), L"--");
    wxWindow* output = Control<wxWindow>("ID_OUTPUT_EDITION");
    input_.MoveTo(*output, wxPoint(10, 10));
    // Drops what was logged so far. Each later call returns only the lines since the one before,
    // so the press and the release are judged apart.
    log_->TakeNew();
    input_.Simulator().MouseDown();
    Settle();
    EXPECT_EQ(log_->TakeNew().find("Output dialog requested"), std::string::npos);
    input_.Simulator().MouseUp();
    Settle();
    EXPECT_NE(log_->TakeNew().find("Output dialog requested"), std::string::npos);
}

TEST_F(ParameterPanelTest, TheTransparencySliderFollowsTheLayerWithoutAnEvent)
{
    MakePanel();
    auto* slider = Control<XevSlider>("ID_LAYER_TRANSPARENCY");
    layer_.SetTransparency(0.8f);
    // Called directly and without a tick. The slider must move silently, since a report from it
    // would count as user input.
    panel_->UpdateTransparency();
    Settle();
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.8f);
    EXPECT_EQ(transparencyReports_, 0);
    // The panel's own slider writes the layer.
    input_.MoveTo(*slider, wxPoint(15, slider->GetClientSize().y - 8));
    input_.Simulator().MouseDown();
    Settle();
    input_.Simulator().MouseUp();
    Settle();
    EXPECT_GT(transparencyReports_, 0);
    EXPECT_FLOAT_EQ(layer_.GetTransparency(), slider->GetValue());
}

TEST_F(ParameterPanelTest, SelectingTheSelectedLayerAgainRunsNoUpdatePass)
{
    MakePanel();
    // Compared as a difference, because building the panel has already run passes of its own. The
    // same layer adds none, another layer exactly one.
    const int64_t passes = panel_->GetUpdateCount();
    panel_->SetLayer(&layer_);
    EXPECT_EQ(panel_->GetUpdateCount(), passes);
    Layer other(true);
    panel_->SetLayer(&other);
    EXPECT_EQ(panel_->GetUpdateCount(), passes + 1);
    // The first layer's notices no longer reach the panel.
    layer_.SetTransparency(0.5f);
    layer_.NotifyObservers(nullptr);
    EXPECT_EQ(panel_->GetUpdateCount(), passes + 1);
    // The other layer is a local and is gone before TearDown runs, so the panel is given back the
    // fixture's layer first.
    panel_->SetLayer(&layer_);
}

} // namespace
