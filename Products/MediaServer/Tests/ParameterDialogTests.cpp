/*
 * Drives the cell parameter dialog with simulated mouse, keyboard and choice events, then checks
 * the cell's parameters, the controls, the message boxes and the preset files on disk. A test
 * usually takes a cell of patch 0, binds the dialog to it with Open, edits through a control and
 * reads the result back from the cell. Edits reach the cell at once, but a group is marked
 * modified only when the show's fade update tells observers, so tests call Tick before looking at
 * those marks. Replies to message boxes are queued in the shared recorder before the click that
 * needs them.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "Application/SimpleModePresets.h"
#include "EffectFakes.h"
#include "Effects/EffectLibrary.h"
#include "Model/LayerDispatcher.h"
#include "Model/MediaLibrary.h"
#include "Model/Preferences.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModeShow.h"
#include "Pointers/ZelSingleton.h"
#include "RecordingMessageBox.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevSimpleModeParameterDialog.h"
#include "UI/XevSliderTextCombo.h"
#include "UIBase/Widgets/XevTextWidget.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"
#include "ZelTest/FileBytes.h"

namespace {

namespace fs = std::filesystem;

// The array reference takes exactly four characters and the closing NUL, so a code of another
// length does not compile. This is why short codes are padded, as in "RED_".
FourCharCode Code(const char (&code)[5])
{
    return MakeFourCharCode(code);
}

// An effect whose two parameters have defaults of their own.
class TwoParameterEffect final : public FakeEffect {
public:
    // The two names set how many effect rows the dialog enables and how it labels them. The other
    // two rows must stay disabled and blank.
    TwoParameterEffect()
        : FakeEffect(L"Ripple", {L"Amplitude", L"Speed"})
    {
    }
    // The defaults differ from each other, so a test can tell that each row got its own value and
    // not its neighbour's.
    float GetParameterDefault(int index) override { return index == 0 ? 0.3f : 0.7f; }
};

// The program's default preset files.
constexpr const char* kEffectPresets =
    "<Presets><Preset NAME=\"No Effect\"><PARAMETER NAME=\"EFFECTID\" /></Preset></Presets>";
// The two presets differ only in SIZEX and SIZEY, so SIZX tells which one was applied: 1 for
// "Fullscreen", 0.5 for "Half Size". No value contains "0.75", which lets the save test search the
// raw file text for its edit.
constexpr const char* kPositionPresets =
    "<Presets><Preset NAME=\"Fullscreen\"><PARAMETER NAME=\"POSITIONX\" VALUE=\"0.5\" />"
    "<PARAMETER NAME=\"POSITIONY\" VALUE=\"0.5\" /><PARAMETER NAME=\"POSITIONZ\" VALUE=\"0.5\" />"
    "<PARAMETER NAME=\"ROTATIONX\" VALUE=\"0.5\" /><PARAMETER NAME=\"ROTATIONY\" VALUE=\"0.5\" />"
    "<PARAMETER NAME=\"ROTATIONZ\" VALUE=\"0.5\" /><PARAMETER NAME=\"SIZEX\" VALUE=\"1\" />"
    "<PARAMETER NAME=\"SIZEY\" VALUE=\"1\" /></Preset>"
    "<Preset NAME=\"Half Size\"><PARAMETER NAME=\"POSITIONX\" VALUE=\"0.5\" />"
    "<PARAMETER NAME=\"POSITIONY\" VALUE=\"0.5\" /><PARAMETER NAME=\"POSITIONZ\" VALUE=\"0.5\" />"
    "<PARAMETER NAME=\"ROTATIONX\" VALUE=\"0.5\" /><PARAMETER NAME=\"ROTATIONY\" VALUE=\"0.5\" />"
    "<PARAMETER NAME=\"ROTATIONZ\" VALUE=\"0.5\" /><PARAMETER NAME=\"SIZEX\" VALUE=\"0.5\" />"
    "<PARAMETER NAME=\"SIZEY\" VALUE=\"0.5\" /></Preset></Presets>";
// The three names have a fixed order that the save and rename tests compare in full. "Replace"
// comes first and is the default name those tests pass when they read the list again.
constexpr const char* kMixingPresets =
    "<Presets><Preset NAME=\"Replace\"><PARAMETER NAME=\"TRANSPARENCYMAX\" VALUE=\"1\" />"
    "<PARAMETER NAME=\"COPYMODE\" VALUE=\"0.062745098039\" /></Preset>"
    "<Preset NAME=\"Add\"><PARAMETER NAME=\"TRANSPARENCYMAX\" VALUE=\"1\" />"
    "<PARAMETER NAME=\"COPYMODE\" VALUE=\"0.188235294118\" /></Preset>"
    "<Preset NAME=\"Slow Fade\"><PARAMETER NAME=\"TRANSPARENCYMAX\" VALUE=\"1\" />"
    "<PARAMETER NAME=\"FADETIME\" VALUE=\"0.02\" /></Preset></Presets>";

// The cell parameter dialog as the program makes it, over a show of 64
// patches in a library root holding the program's preset files, with an
// effect "Ripple" of two parameters; message boxes are answered by the test.
class ParameterDialogTest : public WidgetTest {
protected:
    // The order matters: the preset files and the library root have to be in place before the
    // media library loads and the dialog is made, and the effects must be registered before the
    // dialog fills its effect list.
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be tested
        // again here before any window or resource is touched.
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(wxXmlResource::Get()->Load(wxString(ZEL_PRAVION_RESOURCES_DIR) + "/resources.xrc"));
        fs::create_directories(root_ / "SimpleModeShow");
        ASSERT_TRUE(ZelTest::WriteFileBytes(PresetFile("EffectPresets.xml"), kEffectPresets));
        ASSERT_TRUE(ZelTest::WriteFileBytes(PresetFile("PositionPresets.xml"), kPositionPresets));
        ASSERT_TRUE(ZelTest::WriteFileBytes(PresetFile("MixingPresets.xml"), kMixingPresets));
        // The settings are copied, changed and set back whole, so the fields not named here keep
        // their values. The width of 1280 also gives the width slider its scale: position 640
        // stands for a SIZX of 0.5.
        Preferences::Record settings = Preferences::Instance()->GetSettings();
        settings.libraryRootFolder = root_.wstring();
        settings.width = 1280;
        settings.height = 720;
        Preferences::Instance()->SetSettings(settings);
        Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
        ASSERT_TRUE(Zel::Singleton<MediaLibrary>::instance_->Load());
        EffectLibrary::GetInstance()->AddEffect(std::make_unique<FakeEffect>(L"Blur", std::vector<std::wstring>{}),
                                                L"Test");
        EffectLibrary::GetInstance()->AddEffect(std::make_unique<TwoParameterEffect>(), L"Test");
        // The service shares the recorder with the fixture, so tests can queue answers and read
        // what was shown while the dialog uses it. It is installed before the dialog exists, so no
        // box can wait for a real user.
        XevMessageBoxService::Install(messages_);
        ASSERT_TRUE(SimpleModeShow::Instance()->CreatePatches(SimpleModeShow::kPatchCount));
        dialog_ = XevApplication::GetInstance()->GetCellParameterDialog();
        ASSERT_NE(dialog_, nullptr);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped, so the cleanup has to be left out for
        // everything SetUp did not reach.
        if (!IsSkipped()) {
            // The windows go first because the dialog holds a plain pointer to a cell that belongs
            // to the show deleted below. Removing the show, presets, effects and library
            // afterwards keeps one test's changes out of the next.
            DestroyWindows();
            XevMessageBoxService::Release();
            delete SimpleModeShow::Existing();
            delete LayerDispatcher::Existing();
            delete SimpleModePresetManager::Existing();
            delete EffectLibrary::Existing();
            Zel::Singleton<MediaLibrary>::instance_.reset();
            wxXmlResource::Get()->Unload(wxString(ZEL_PRAVION_RESOURCES_DIR) + "/resources.xrc");
        }
        WidgetTest::TearDown();
    }

    fs::path PresetFile(const char* name) const { return root_ / "SimpleModeShow" / name; }
    // Every index is a cell of patch 0, so two cells used in one test are saved in the same patch
    // file. The index is not checked against the number of cells.
    SimpleModeCell& Cell(int index = 0) { return SimpleModeShow::Instance()->GetPatch(0)->GetCells()[static_cast<size_t>(index)]; }

    // The dialog bound to the cell and shown, as the cell widget opens it.
    void Open(SimpleModeCell& cell)
    {
        dialog_->SetCell(&cell);
        dialog_->SetCellId(1);
        dialog_->Show();
        dialog_->Raise();
        PumpUntil([&] { return dialog_->IsShownOnScreen(); });
        Settle();
    }

    // The show's heartbeat: the cell tells its observers what changed.
    void Tick() { SimpleModeShow::Instance()->UpdateFadeTimes(); }

    // Gives null when the name is unknown or the control is of another class. The helpers below
    // dereference the result directly, so they need a name from the layout and the matching widget
    // type.
    template <typename Widget>
    Widget* Find(const char* name) const
    {
        return dynamic_cast<Widget*>(dialog_->FindWindow(XRCID(name)));
    }

    // The position is in the slider's own units, which vary by row: degrees for a rotation, pixels
    // for the width. The result says whether the drag succeeded, and tests assert it before they
    // check the cell.
    bool DragTo(const char* name, int position) { return input_.DragSliderTo(*Find<wxSlider>(name), position); }
    void Type(const char* name, const std::string& text) { input_.TypeInto(*Find<XevTextWidget>(name), text); }

    // Clicks the middle of the client area, for example (40, 12) in a control of 80 by 24. The
    // condition handed over is true from the start because a general click has no single effect to
    // wait for; callers check the outcome themselves.
    void Click(wxWindow* window)
    {
        const wxSize size = window->GetClientSize();
        input_.ClickUntil(*window, wxPoint(size.x / 2, size.y / 2), [] { return true; });
        Settle();
    }

    // A choice's item chosen as the toolkit reports a user's choice.
    void Choose(const char* name, const wxString& item)
    {
        // Selecting an item in code sends no event in wxWidgets, so the choice event is built by
        // hand and given to the control. A missing item ends only this helper, not the calling
        // test.
        auto* choice = Find<wxChoice>(name);
        ASSERT_TRUE(choice->SetStringSelection(item)) << item;
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        event.SetString(item);
        choice->ProcessWindowEvent(event);
        Settle();
    }

    bool Enabled(const char* name) const { return Find<wxWindow>(name)->IsEnabled(); }

    static std::string FileText(const fs::path& file) { return ZelTest::ReadFileBytes(file); }

    // The names of a preset file, read again from the disk.
    static std::vector<std::wstring> PresetNames(const fs::path& file, const wchar_t* defaultName,
                                                 SimpleModePresetKind kind)
    {
        // A separate list object is loaded, so the names come from the file and not from the
        // preset manager's memory. The load is checked with EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        SimpleModePresetList list(file.wstring(), defaultName, kind);
        EXPECT_TRUE(list.Load());
        std::vector<std::wstring> names;
        for (auto preset = list.Begin(); preset != list.End(); ++preset) {
            names.push_back(preset->GetName());
        }
        return names;
    }

    // The initialiser can use the temporary folder because base class members are built before
    // those of this class.
    fs::path root_ = dir_.path() / "library";
    std::shared_ptr<RecordingMessageBox> messages_ = std::make_shared<RecordingMessageBox>();
    // Not owned: the application hands it out, and it goes with the other windows in TearDown.
    XevSimpleModeParameterDialog* dialog_ = nullptr;
    WidgetInput input_;
};

TEST_F(ParameterDialogTest, IsMadeOnceFromItsLayout)
{
    // Asking again must give the dialog that SetUp received, not a second one.
    EXPECT_EQ(XevApplication::GetInstance()->GetCellParameterDialog(), dialog_);
    EXPECT_EQ(dialog_->GetTitle(), "Visual Preset Parameters");
    // The effect row is found by its parameter code, while the position code gives null: placement
    // rows are reached by index instead.
    EXPECT_NE(dialog_->GetCombo(Code("FXP4")), nullptr);
    EXPECT_EQ(dialog_->GetCombo(Code("POSX")), nullptr);
    EXPECT_NE(dialog_->GetPlacementCombo(3), nullptr);
    // Three entries are "No effect" and the two effects registered in SetUp, "Blur" and "Ripple".
    EXPECT_EQ(Find<wxChoice>("ID_SPARAMS_EFFECT_LIST")->GetCount(), 3u);
    EXPECT_EQ(Find<wxChoice>("ID_SPARAMS_EFFECT_LIST")->GetString(0), "No effect");
    EXPECT_EQ(Find<wxChoice>("ID_SPARAM_ASPECT_RATIO")->GetString(3), "16:9");
    // It fits the smallest screen the program supports.
    Open(Cell());
    EXPECT_LE(dialog_->GetSize().x, 1280);
    EXPECT_LE(dialog_->GetSize().y, 800);
    EXPECT_EQ(Find<wxStaticBitmap>("ID_SPARAM_CELLID")->GetBitmap().GetWidth(), 40);
    KeepScreenshot(dialog_, "cell-parameter-dialog.png");
}

TEST_F(ParameterDialogTest, ADegreeRowShowsZeroForTheMiddleAndADragToNinetyWritesThreeQuarters)
{
    SimpleModeCell& cell = Cell();
    cell.SetParameterByCode(Code("ROTY"), 0.5f);
    Open(cell);
    EXPECT_EQ(Find<wxSlider>("ID_SPARAM_ROTATIONY_SLIDER")->GetValue(), 0);
    EXPECT_EQ(Find<XevTextWidget>("ID_SPARAM_ROTATIONY_TEXT")->GetValue(), "0");
    // The row is centred on zero and a full turn covers the whole parameter range, so 90 degrees
    // gives 0.5 + 90 / 360 = 0.75.
    ASSERT_TRUE(DragTo("ID_SPARAM_ROTATIONY_SLIDER", 90));
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("ROTY")), 0.75f);
    EXPECT_EQ(Find<XevTextWidget>("ID_SPARAM_ROTATIONY_TEXT")->GetValue(), "90");
}

TEST_F(ParameterDialogTest, TypingAPercentWritesItMovesTheSliderAndKeepsTheText)
{
    SimpleModeCell& cell = Cell();
    Open(cell);
    Type("ID_SPARAM_RED_TEXT", "12.7");
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("RED_")), 0.127f);
    // The slider holds whole numbers, so 12.7 shows as 12. The text must not be refreshed from the
    // slider afterwards, or the typed fraction would be lost.
    EXPECT_EQ(Find<wxSlider>("ID_SPARAM_RED_SLIDER")->GetValue(), 12);
    EXPECT_EQ(Find<XevTextWidget>("ID_SPARAM_RED_TEXT")->GetValue(), "12.7");
}

TEST_F(ParameterDialogTest, TheTimecodeLoopModeNarrowsTheSpeedRowAndLoopingAgainRestoresIt)
{
    SimpleModeCell& cell = Cell();
    // The mode and speed are set before Open, so the first checks cover how the dialog shows a
    // cell that is already in timecode mode. There the range ends at 255, and a speed of 1.0 sits
    // at that end.
    cell.SetMovieLoopMode(11);
    cell.SetParameterByCode(Code("MSPD"), 1.0f);
    Open(cell);
    auto* speed = Find<wxSlider>("ID_SPARAM_SPEED_SLIDER");
    EXPECT_EQ(speed->GetMax(), 255);
    EXPECT_EQ(speed->GetValue(), 255);
    EXPECT_FALSE(Enabled("ID_SPARAM_VOLUME"));
    EXPECT_FALSE(Enabled("ID_SPARAM_PAN"));
    EXPECT_TRUE(Find<XevAbstractToggleButton>("ID_SPARAM_PLAY_TIMECODE")->GetState());
    Click(Find<wxWindow>("ID_SPARAM_PLAY_LFWD"));
    EXPECT_EQ(cell.GetMovieLoopMode(), 0);
    EXPECT_EQ(speed->GetMax(), 400);
    EXPECT_EQ(speed->GetValue(), 255);
    // The slider keeps position 255 while its range grows to 400, so the stored speed is rewritten
    // from 1.0 to 255 / 400 = 0.6375. The shown speed stays the same, not the parameter.
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("MSPD")), 255.0f / 400.0f);
    EXPECT_TRUE(Enabled("ID_SPARAM_VOLUME"));
    EXPECT_TRUE(Enabled("ID_SPARAM_PAN"));
    EXPECT_TRUE(Find<XevAbstractToggleButton>("ID_SPARAM_PLAY_LFWD")->GetState());
    EXPECT_FALSE(Find<XevAbstractToggleButton>("ID_SPARAM_PLAY_TIMECODE")->GetState());
}

TEST_F(ParameterDialogTest, AnEffectOfTwoParametersGetsItsDefaultsAndTwoLabelledRows)
{
    SimpleModeCell& cell = Cell();
    Open(cell);
    Choose("ID_SPARAMS_EFFECT_LIST", "Ripple");
    ASSERT_NE(cell.GetEffect(), nullptr);
    EXPECT_EQ(std::wstring(cell.GetEffect()->GetName()), L"Ripple");
    // Choosing the effect also writes its defaults into the cell, replacing whatever these two
    // parameters held. The second one then shows as 70 on its slider, from 0.7.
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("FXP1")), 0.3f);
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("FXP2")), 0.7f);
    const bool enabled[4] = {true, true, false, false};
    const char* const labels[4] = {"Amplitude", "Speed", "", ""};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(Find<wxWindow>(("ID_SPARAM_EFFECT_SLIDER" + n).c_str())->IsEnabled(), enabled[i]) << n;
        EXPECT_EQ(Find<wxWindow>(("ID_SPARAM_EFFECT_TEXT" + n).c_str())->IsEnabled(), enabled[i]) << n;
        EXPECT_EQ(Find<wxWindow>(("ID_EFFECT_PARAM" + n).c_str())->GetLabel(), labels[i]) << n;
    }
    EXPECT_EQ(Find<wxSlider>("ID_SPARAM_EFFECT_SLIDER2")->GetValue(), 70);
    Choose("ID_SPARAMS_EFFECT_LIST", "No effect");
    EXPECT_EQ(cell.GetParameterByCode(Code("EFCT")), 0.0f);
    EXPECT_FALSE(Enabled("ID_SPARAM_EFFECT_SLIDER1"));
    EXPECT_EQ(Find<wxWindow>("ID_EFFECT_PARAM1")->GetLabel(), "");
}

TEST_F(ParameterDialogTest, OpeningAndClosingWithoutEditsLeavesEveryParameterBitIdentical)
{
    SimpleModeCell& cell = Cell();
    // Values no step or slider position gives back exactly.
    for (int32_t index = 0; index < SimpleModeCell::kParameterCount; ++index) {
        // The values run from 0.1 to about 0.705 and repeat after 50 indices. They are uneven on
        // purpose: a control that wrote its rounded position back would change the stored number.
        cell.SetParameter(index, 0.1f + 0.0123457f * static_cast<float>(index % 50));
    }
    cell.SetParameter(SimpleModeCell::kPriority, 1.0f);
    cell.SetMovieLoopMode(7);
    // The bits are taken after all setters have run, so the baseline is what the cell really
    // stores. Comparing bits matters because a float comparison with tolerance would accept a
    // value that had been written back with a tiny rounding error.
    std::array<uint32_t, SimpleModeCell::kParameterCount> before{};
    for (int32_t index = 0; index < SimpleModeCell::kParameterCount; ++index) {
        before[static_cast<size_t>(index)] = std::bit_cast<uint32_t>(cell.GetParameter(index));
    }
    Open(cell);
    // Two ticks give any write made while opening the chance to be reported as a change. No group
    // may be marked, or the OK click below would bring up the question about unsaved presets.
    Tick();
    Settle();
    Tick();
    for (int group = 0; group < XevSimpleModeParameterDialog::kGroupCount; ++group) {
        EXPECT_FALSE(dialog_->IsGroupModified(static_cast<XevSimpleModeParameterDialog::Group>(group))) << group;
    }
    Click(dialog_->FindWindow(wxID_OK));
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_TRUE(messages_->shown.empty());
    for (int32_t index = 0; index < SimpleModeCell::kParameterCount; ++index) {
        EXPECT_EQ(std::bit_cast<uint32_t>(cell.GetParameter(index)), before[static_cast<size_t>(index)])
            << std::string(SimpleModeCell::CodeAt(index) == 0 ? "" : "parameter ") << index;
    }
}

TEST_F(ParameterDialogTest, DraggingTheWidthKeepsTheShownXAndMovesPosxByAQuarterOfTheChange)
{
    SimpleModeCell& cell = Cell();
    cell.SetParameterByCode(Code("POSX"), 0.5f);
    cell.SetParameterByCode(Code("SIZX"), 1.0f);
    Open(cell);
    auto* x = Find<wxSlider>("ID_SPARAM_POSITIONX_SLIDER");
    const int shownX = x->GetValue();
    ASSERT_TRUE(DragTo("ID_SPARAM_WIDTH_SLIDER", 640));
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("SIZX")), 0.5f);
    // SIZX falls from 1.0 to 0.5, and a quarter of that change, 0.125, is taken from POSX, giving
    // 0.375. This offset is what keeps the shown X in place.
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("POSX")), 0.5f - 0.125f);
    // The controls are read again from the cell, so the check covers the position worked out from
    // the new POSX and SIZX, not a slider that was merely left alone.
    dialog_->UpdateControls();
    EXPECT_EQ(x->GetValue(), shownX);
}

TEST_F(ParameterDialogTest, ChoosingAPresetAppliesItAndOnlyANamedPresetCanBeDeletedOrRenamed)
{
    SimpleModeCell& cell = Cell();
    Open(cell);
    EXPECT_EQ(Find<wxChoice>("ID_SPARAM_POS_PRESET")->GetStringSelection(), "Fullscreen");
    // "Fullscreen" is the default preset and nothing has been edited, so there is nothing to
    // delete, rename or save. Saving under a new name stays possible.
    for (const char* button : {"ID_SPARAM_POS_DELETE", "ID_SPARAM_POS_RENAME", "ID_SPARAM_POS_SAVE",
                               "ID_SPARAM_EFFECT_DELETE", "ID_SPARAM_MIX_RENAME"}) {
        EXPECT_FALSE(Enabled(button)) << button;
    }
    EXPECT_TRUE(Enabled("ID_SPARAM_POS_SAVENEW"));
    Choose("ID_SPARAM_POS_PRESET", "Half Size");
    EXPECT_EQ(cell.GetPositionPresetName(), L"Half Size");
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("SIZX")), 0.5f);
    EXPECT_EQ(Find<wxSlider>("ID_SPARAM_WIDTH_SLIDER")->GetValue(), 640);
    EXPECT_TRUE(Enabled("ID_SPARAM_POS_DELETE"));
    EXPECT_TRUE(Enabled("ID_SPARAM_POS_RENAME"));
    EXPECT_FALSE(Enabled("ID_SPARAM_POS_SAVE"));
    // The preset's own values are no change of the user's.
    Tick();
    EXPECT_FALSE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kPositionGroup));
}

TEST_F(ParameterDialogTest, APositionEditMarksOnlyThePositionGroupAtTheNextTick)
{
    SimpleModeCell& cell = Cell();
    Open(cell);
    Choose("ID_SPARAM_POS_PRESET", "Half Size");
    // This tick takes in the changes made by applying the preset, so the mark checked later can
    // come only from the typed value.
    Tick();
    Type("ID_SPARAM_POSITIONZ_TEXT", "40");
    // The typed value is already in the cell, but the mark waits for the observers to be told at
    // the next tick.
    EXPECT_FALSE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kPositionGroup));
    Tick();
    EXPECT_TRUE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kPositionGroup));
    EXPECT_FALSE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kEffectGroup));
    EXPECT_FALSE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kMixingGroup));
    EXPECT_TRUE(Enabled("ID_SPARAM_POS_SAVE"));
    // With unsaved changes the preset can be saved but not deleted or renamed, the reverse of the
    // state right after choosing it.
    EXPECT_FALSE(Enabled("ID_SPARAM_POS_DELETE"));
    EXPECT_FALSE(Enabled("ID_SPARAM_POS_RENAME"));
}

TEST_F(ParameterDialogTest, MixingCodesStoredButNotWatchedMarkNothingAndTheMaskSmoothnessDoes)
{
    SimpleModeCell& cell = Cell();
    Open(cell);
    // Each code gets its own tick, so each change is reported separately. The mask smoothness
    // below takes the same route and does mark the group, which shows that the earlier silence was
    // not a missing notification.
    for (const FourCharCode code : {Code("ASPR"), Code("SVOL"), Code("SPAN"), Code("CSOF")}) {
        cell.SetParameterByCode(code, 0.9f);
        Tick();
    }
    EXPECT_FALSE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kMixingGroup));
    cell.SetParameterByCode(Code("MSKS"), 0.9f);
    Tick();
    EXPECT_TRUE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kMixingGroup));
}

TEST_F(ParameterDialogTest, SaveStoresTheGroupIntoItsFileAndIntoEveryCellUsingThePreset)
{
    SimpleModeCell& cell = Cell();
    SimpleModeCell& other = Cell(5);
    // Only the name is set; the preset's values are not applied to this cell. Its later POSZ of
    // 0.75 therefore has to come from the save.
    other.SetPositionPresetName(L"Half Size");
    Open(cell);
    Choose("ID_SPARAM_POS_PRESET", "Half Size");
    Tick();
    Type("ID_SPARAM_POSITIONZ_TEXT", "50");
    Tick();
    ASSERT_TRUE(Enabled("ID_SPARAM_POS_SAVE"));
    // Cancel first: nothing is stored.
    messages_->answers = {wxCANCEL};
    Click(Find<wxWindow>("ID_SPARAM_POS_SAVE"));
    EXPECT_EQ(FileText(PresetFile("PositionPresets.xml")).find("0.75"), std::string::npos);
    EXPECT_TRUE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kPositionGroup));
    // No new answer is queued for this second click, so the save relies on the recorder's reply
    // once the given answers are used up.
    Click(Find<wxWindow>("ID_SPARAM_POS_SAVE"));
    ASSERT_FALSE(messages_->shown.empty());
    EXPECT_EQ(messages_->shown.back().caption, L"Apply changes?");
    EXPECT_EQ(messages_->shown.back().text, L"Changes will occur in all Visual Presets using this preset.");
    EXPECT_FALSE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kPositionGroup));
    EXPECT_FALSE(Enabled("ID_SPARAM_POS_SAVE"));
    // The depth row runs from -100 to 100, so the typed 50 is stored as (50 + 100) / 200 = 0.75.
    EXPECT_FLOAT_EQ(other.GetParameterByCode(Code("POSZ")), 0.75f);
    SimpleModePresetList reread(PresetFile("PositionPresets.xml").wstring(), L"Fullscreen",
                                SimpleModePresetKind::kPosition);
    ASSERT_TRUE(reread.Load());
    const SimpleModePreset* saved = reread.Find(L"Half Size");
    ASSERT_NE(saved, nullptr);
    // A cell outside the show takes the preset as read from the file. SIZX is checked as well, to
    // show that the whole group was stored and not just the edited value.
    SimpleModeCell probe(0, 0);
    saved->ApplyTo(probe);
    EXPECT_FLOAT_EQ(probe.GetParameterByCode(Code("POSZ")), 0.75f);
    EXPECT_FLOAT_EQ(probe.GetParameterByCode(Code("SIZX")), 0.5f);
    // The patch of the other cell was saved with it.
    EXPECT_TRUE(fs::exists(root_ / "SimpleModeShow" / "Patch_0.xml"));
}

TEST_F(ParameterDialogTest, SaveNewRefusesAUsedNameAsksAgainAndNamesTheCellsPreset)
{
    SimpleModeCell& cell = Cell();
    Open(cell);
    cell.SetParameterByCode(Code("RED_"), 0.25f);
    // The first reply is a name in use, which brings a warning and a second question pre-filled
    // with the refused name. The second contains XML markup characters, so it must be escaped in
    // the file to come back intact.
    messages_->texts = {std::wstring(L"Add"), std::wstring(L"Warm <&> \"red\"")};
    Click(Find<wxWindow>("ID_SPARAM_MIX_SAVENEW"));
    ASSERT_EQ(messages_->asked.size(), 2u);
    EXPECT_EQ(messages_->asked[0], L"Enter the name of the preset to save|Preset name|");
    EXPECT_EQ(messages_->asked[1], L"Enter the name of the preset to save|Preset name|Add");
    ASSERT_FALSE(messages_->shown.empty());
    EXPECT_EQ(messages_->shown.back().text, L"A preset with this name already exists.");
    EXPECT_EQ(cell.GetMixingPresetName(), L"Warm <&> \"red\"");
    EXPECT_EQ(Find<wxChoice>("ID_SPARAM_MIX_PRESET")->GetStringSelection(), L"Warm <&> \"red\"");
    EXPECT_EQ(PresetNames(PresetFile("MixingPresets.xml"), L"Replace", SimpleModePresetKind::kMixing),
              (std::vector<std::wstring>{L"Replace", L"Add", L"Slow Fade", L"Warm <&> \"red\""}));
    // A used name and then Cancel leave the lists as they are.
    const std::string file = FileText(PresetFile("MixingPresets.xml"));
    // The empty optional stands for a cancelled question. The file is compared as a whole, so even
    // a rewrite with different text would be noticed.
    messages_->texts = {std::wstring(L"Replace"), std::nullopt};
    Click(Find<wxWindow>("ID_SPARAM_MIX_SAVENEW"));
    EXPECT_EQ(FileText(PresetFile("MixingPresets.xml")), file);
    EXPECT_EQ(SimpleModePresetManager::GetMixingPresets().GetCount(), 4);
}

TEST_F(ParameterDialogTest, RenameRefusesAnotherPresetsNameAndRenamesTheCellsUsingIt)
{
    SimpleModeCell& cell = Cell();
    SimpleModeCell& other = Cell(9);
    other.SetMixingPresetName(L"Add");
    Open(cell);
    Choose("ID_SPARAM_MIX_PRESET", "Add");
    ASSERT_TRUE(Enabled("ID_SPARAM_MIX_RENAME"));
    // The first reply belongs to another preset and is refused; the second is accepted. The
    // renamed preset keeps its place in the list, so "Glow" stands where "Add" was.
    messages_->texts = {std::wstring(L"Slow Fade"), std::wstring(L"Glow")};
    Click(Find<wxWindow>("ID_SPARAM_MIX_RENAME"));
    ASSERT_EQ(messages_->asked.size(), 2u);
    EXPECT_EQ(messages_->asked[0], L"Enter new name of the preset|Preset name|Add");
    EXPECT_EQ(messages_->shown.back().text, L"A preset with this name already exists.");
    EXPECT_EQ(PresetNames(PresetFile("MixingPresets.xml"), L"Replace", SimpleModePresetKind::kMixing),
              (std::vector<std::wstring>{L"Replace", L"Glow", L"Slow Fade"}));
    EXPECT_EQ(cell.GetMixingPresetName(), L"Glow");
    EXPECT_EQ(other.GetMixingPresetName(), L"Glow");
    EXPECT_EQ(Find<wxChoice>("ID_SPARAM_MIX_PRESET")->GetStringSelection(), "Glow");
}

TEST_F(ParameterDialogTest, DeleteGivesTheCellsUsingThePresetTheFirstOneOfTheList)
{
    SimpleModeCell& cell = Cell();
    SimpleModeCell& other = Cell(3);
    other.SetPositionPresetName(L"Half Size");
    // Naming a preset does not apply its values, so both are done here. The cell starts with SIZX
    // at 0.5, and the 1.0 expected after the delete proves that the values of "Fullscreen" were
    // applied along with its name.
    SimpleModePresetManager::GetPositionPresets().Find(L"Half Size")->ApplyTo(other);
    Open(cell);
    Choose("ID_SPARAM_POS_PRESET", "Half Size");
    messages_->answers = {wxNO};
    Click(Find<wxWindow>("ID_SPARAM_POS_DELETE"));
    EXPECT_EQ(messages_->shown.back().text, L"Are you sure you want to delete this preset ?");
    EXPECT_EQ(SimpleModePresetManager::GetPositionPresets().GetCount(), 2);
    messages_->answers = {wxYES};
    Click(Find<wxWindow>("ID_SPARAM_POS_DELETE"));
    EXPECT_EQ(PresetNames(PresetFile("PositionPresets.xml"), L"Fullscreen", SimpleModePresetKind::kPosition),
              (std::vector<std::wstring>{L"Fullscreen"}));
    EXPECT_EQ(other.GetPositionPresetName(), L"Fullscreen");
    EXPECT_EQ(cell.GetPositionPresetName(), L"Fullscreen");
    EXPECT_FLOAT_EQ(other.GetParameterByCode(Code("SIZX")), 1.0f);
    EXPECT_EQ(Find<wxChoice>("ID_SPARAM_POS_PRESET")->GetSelection(), 0);
    EXPECT_FALSE(Enabled("ID_SPARAM_POS_DELETE"));
}

TEST_F(ParameterDialogTest, ClosingWithAModifiedGroupAsksAndDiscardingRestoresTheNamedPresets)
{
    SimpleModeCell& cell = Cell();
    Open(cell);
    // 45 degrees moves ROTZ from 0.5 to 0.5 + 45 / 360 = 0.625. Discarding must bring back the 0.5
    // of "Fullscreen", the preset the cell still names.
    Type("ID_SPARAM_ROTATIONZ_TEXT", "45");
    Tick();
    ASSERT_TRUE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kPositionGroup));
    // "Cancel": the dialog stays open.
    messages_->answers = {wxNO};
    Click(dialog_->FindWindow(wxID_OK));
    ASSERT_FALSE(messages_->shown.empty());
    EXPECT_EQ(messages_->shown.back().caption, L"Closing Visual Presets");
    EXPECT_EQ(messages_->shown.back().text,
              L"Presets have been modified without being saved.\nDo you want to close and discard the changes?");
    EXPECT_TRUE(dialog_->IsShown());
    EXPECT_TRUE(dialog_->IsGroupModified(XevSimpleModeParameterDialog::kPositionGroup));
    // Escape acts as the close box: "Discard Changes".
    messages_->answers = {wxYES};
    // The count is kept so that the later check proves Escape asked exactly one more question,
    // rather than closing silently or asking twice.
    const size_t asked = messages_->shown.size();
    dialog_->SetFocus();
    input_.Simulator().Char(WXK_ESCAPE);
    PumpUntil([&] { return !dialog_->IsShown(); });
    EXPECT_EQ(messages_->shown.size(), asked + 1);
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("ROTZ")), 0.5f);
}

TEST_F(ParameterDialogTest, AFolderTypedAfterTheTabFromTheVisualIconIsTheCellsLibrary)
{
    SimpleModeCell& cell = Cell();
    Open(cell);
    Find<wxWindow>("ID_SPARAM_VISUAL_ICON")->SetFocus();
    Settle();
    input_.Simulator().Char(WXK_TAB);
    // The typed digit goes to whichever window has the focus, so the test waits for the Tab to
    // arrive at the library field before sending it.
    PumpUntil([&] { return wxWindow::FindFocus() == Find<wxWindow>("ID_SPARAM_LIBRARY"); });
    input_.Simulator().Text("2");
    PumpUntil([&] { return cell.GetVisualLibrary() == 2; });
    EXPECT_EQ(cell.GetVisualLibrary(), 2);
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("VLIB")), 2.0f / 255.0f);
}

struct AspectCase {
    float value;
    const char* shown;
};

TEST_F(ParameterDialogTest, TheAspectChoiceShowsTheBandOfTheValueAndWritesTheMiddleOfTheChosenOne)
{
    SimpleModeCell& cell = Cell();
    // The values are not all centres of their bands, so the dialog has to find the band a value
    // falls in. Open is repeated on the same cell and must refresh the choice each time.
    const AspectCase cases[] = {{0.0f, "stretch"}, {0.2f, "auto"}, {0.5f, "16:9"}, {0.6f, "16:10"}, {0.9f, "5:4"}};
    for (const AspectCase& c : cases) {
        cell.SetParameterByCode(Code("ASPR"), c.value);
        Open(cell);
        EXPECT_EQ(Find<wxChoice>("ID_SPARAM_ASPECT_RATIO")->GetStringSelection(), c.shown) << c.value;
    }
    Choose("ID_SPARAM_ASPECT_RATIO", "4:3");
    // The written value is about 0.314. It lies between 0.2, shown as "auto", and 0.5, shown as
    // "16:9", which matches the place of "4:3" in the list.
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(Code("ASPR")), 80.0f / 255.0f);
}

TEST_F(ParameterDialogTest, EachRotationModeBoxShowsAndWritesItsOwnAxis)
{
    SimpleModeCell& cell = Cell();
    // Only the Z mode is switched on, so a box tied to the wrong axis shows up at once. Each click
    // toggles its box, writing 0 for off and 1 for on, and the Y mode must stay untouched.
    cell.SetParameterByCode(Code("RTMZ"), 1.0f);
    Open(cell);
    EXPECT_FALSE(Find<wxCheckBox>("ID_SPARAM_ROTATIONX_MODE")->GetValue());
    EXPECT_TRUE(Find<wxCheckBox>("ID_SPARAM_ROTATIONZ_MODE")->GetValue());
    Click(Find<wxWindow>("ID_SPARAM_ROTATIONZ_MODE"));
    EXPECT_EQ(cell.GetParameterByCode(Code("RTMZ")), 0.0f);
    Click(Find<wxWindow>("ID_SPARAM_ROTATIONX_MODE"));
    EXPECT_EQ(cell.GetParameterByCode(Code("RTMX")), 1.0f);
    EXPECT_EQ(cell.GetParameterByCode(Code("RTMY")), 0.0f);
}

} // namespace
