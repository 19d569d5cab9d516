/*
 * Tests the cue properties panel from both sides. Lists, cues and actions go in through its
 * observer Update, user input comes as synthetic wx events or an answered pop-up menu, and what
 * the panel sends out is copied into the Recorder, where tests count and compare it. Select puts
 * the panel into cue mode in a fixed order and clears the recorded cues, so tests that start with
 * it see only their own edits.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Model/CueAction.h"
#include "Model/CueList.h"
#include "Model/CueListSet.h"
#include "Model/CueObservableData.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevCuePropertiesPanel.h"
#include "UIBase/Widgets/XevTimeTextCtrl.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "WidgetTestFixture.h"

namespace {

using Panel = XevCuePropertiesPanel;

// What the panel sends: edited cues and edited list properties, in order.
class Recorder final : public Observer {
public:
    void Update(Observable*, ObservableData* data) override
    {
        // Stored as copies, because the data belongs to the sender and may change after the call.
        // Data of other types matches neither cast and is dropped.
        if (auto* shown = dynamic_cast<CueObservableData*>(data)) {
            cues.push_back(shown->cue);
        } else if (auto* list = dynamic_cast<CueList*>(data)) {
            lists.push_back(*list);
        }
    }
    std::vector<Cue> cues;
    std::vector<CueList> lists;
};

// The panel with its pop-up menus answered: records their items and picks
// the item a test chose.
class PanelUnderTest final : public XevCuePropertiesPanel {
public:
    using XevCuePropertiesPanel::XevCuePropertiesPanel;

    std::vector<std::vector<wxString>> popups;
    std::vector<bool> choiceOpen;
    // The menu id to choose; empty stands for a menu closed without a choice. It stays set, so it
    // also answers later menus until a test changes it.
    std::optional<int> pick;

protected:
    // Takes the place of the real menu, which would wait for a user. It runs inside the press that
    // opened it, so a test can check the results right after Press.
    bool DoPopupMenu(wxMenu* menu, int, int) override
    {
        std::vector<wxString> items;
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            items.push_back(item->GetItemLabelText());
        }
        popups.push_back(items);
        choiceOpen.push_back(GetSyncModeChoice()->isOpen || GetReferenceChoice()->isOpen);
        if (pick) {
            wxCommandEvent event(wxEVT_MENU, *pick);
            event.SetEventObject(menu);
            GetEventHandler()->ProcessEvent(event);
        }
        return true;
    }
};

Cue MakeCue(const wchar_t* name, int32_t id)
{
    Cue cue(name, id, -1, -1, CueSyncMode::kFollow, false);
    cue.SetDuration(4000);
    return cue;
}

class CuePropertiesPanelTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "cues", wxDefaultPosition, wxSize(400, 300));
        panel_ = new PanelUnderTest(frame_, 10000);
        panel_->AddObserver(&recorder_);
        frame_->Show();
        list_ = CueList(L"Intro");
        // The ids 7, 3 and 12 differ from the positions 0, 1 and 2, so a test can tell which of
        // the two the panel uses.
        list_.AppendCue(MakeCue(L"First", 7));
        list_.AppendCue(MakeCue(L"Second", 3));
        list_.AppendCue(MakeCue(L"Third", 12));
    }

    void TearDown() override
    {
        // After a skip there is no panel. Otherwise the observer is taken off while the panel
        // still exists, before the base TearDown.
        if (panel_ != nullptr) {
            panel_->RemoveObserver(&recorder_);
        }
        WidgetTest::TearDown();
    }

    // Searches only below the given page. A missing control or one of another type records a
    // failure and returns null; ASSERT cannot be used, as the function returns a value.
    template <typename T>
    T* Control(wxPanel* page, int id)
    {
        auto* control = dynamic_cast<T*>(wxWindow::FindWindowById(id, page));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    void Notify(ObservableData* data) { panel_->Update(nullptr, data); }

    void Action(int32_t code, CueList* list = nullptr)
    {
        CueAction action;
        action.code = code;
        action.list = list;
        Notify(&action);
    }

    // As the viewer selects one cue: cue mode, the references, the cue.
    void Select(const Cue& cue)
    {
        Notify(&list_);
        Action(CueAction::kSingleCueSelected);
        Action(CueAction::kReferenceChoicesChanged, &list_);
        CueObservableData shown(cue);
        Notify(&shown);
        // The panel sends a shown cue back once, which would otherwise be counted as an edit.
        recorder_.cues.clear();
    }

    // A user's click on the check box: the box flips, then tells its owner.
    static void Click(wxCheckBox* box)
    {
        // SetValue sends no event, so the click's event follows by hand, carrying the new state as
        // its number.
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }

    static void Press(wxWindow* window)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame_ = nullptr;
    PanelUnderTest* panel_ = nullptr;
    Recorder recorder_;
    CueList list_;
};

// A bare number is milliseconds. Dots separate minutes, seconds and milliseconds: 1.30.500 is
// 60000 + 30000 + 500 = 90500. Units need not run from large to small, and an empty field counts
// as 0. Leaving the field rewrites the text but must not change the value.
TEST_F(CuePropertiesPanelTest, TimeFieldReadsTypedTextAndShowsTheNormalFormOnLeaving)
{
    auto* field = Control<XevTimeTextCtrl>(panel_->GetListPage(), Panel::kListTimecodeField);
    struct Case {
        const char* typed;
        int64_t milliseconds;
        const char* shown;
    };
    for (const Case& test : {Case{"90000", 90000, "1m 30s"}, Case{"1.30.500", 90500, "1m 30s 500ms"},
                             Case{"30s 1m", 90000, "1m 30s"}, Case{"", 0, "0s"}, Case{"3h", 10800000, "3h"}}) {
        field->SetValue(test.typed);
        EXPECT_EQ(field->GetTimeMs(), test.milliseconds) << test.typed;
        EXPECT_EQ(field->GetValue(), test.typed) << "shown as typed until the field is left";
        wxFocusEvent leave(wxEVT_KILL_FOCUS, field->GetId());
        leave.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(leave);
        EXPECT_EQ(field->GetValue(), test.shown) << test.typed;
        EXPECT_EQ(field->GetTimeMs(), test.milliseconds) << test.typed;
    }
    // Setting the time shows the normal form at once: 3723004 is 3600000 + 120000 + 3000 + 4.
    field->SetTimeMs(3723004);
    EXPECT_EQ(field->GetValue(), "1h 2m 3s 4ms");
    EXPECT_EQ(field->GetTimeMs(), 3723004);
}

// The panel sends a list with the edited name and the other properties it shows, but without cues,
// though list_ has three. A receiver must therefore take over the properties only, not the whole
// list.
TEST_F(CuePropertiesPanelTest, ListNameSendsOncePerKeystrokeButNeverEmpty)
{
    list_.SetLooping(true);
    list_.SetTimecodeOffset(61000);
    Notify(&list_);
    EXPECT_TRUE(panel_->IsListMode());
    EXPECT_TRUE(recorder_.lists.empty()) << "showing a list sends nothing";
    auto* name = Control<wxTextCtrl>(panel_->GetListPage(), Panel::kListNameField);
    EXPECT_EQ(name->GetValue(), "Intro");
    EXPECT_EQ(Control<XevTimeTextCtrl>(panel_->GetListPage(), Panel::kListTimecodeField)->GetValue(), "1m 1s");

    name->AppendText("X");
    name->AppendText("Y");
    ASSERT_EQ(recorder_.lists.size(), 2u);
    EXPECT_EQ(recorder_.lists[0].GetName(), L"IntroX");
    EXPECT_EQ(recorder_.lists[1].GetName(), L"IntroXY");
    EXPECT_TRUE(recorder_.lists[1].IsLooping());
    EXPECT_EQ(recorder_.lists[1].GetTimecodeOffset(), 61000);
    EXPECT_EQ(recorder_.lists[1].GetCueCount(), 0);

    // Clearing the field sends nothing, so the Z below is the third message and the loop box,
    // which goes from on to off, the fourth.
    name->Remove(0, name->GetLastPosition());
    EXPECT_EQ(recorder_.lists.size(), 2u) << "an empty name is not sent";
    name->AppendText("Z");
    Click(Control<wxCheckBox>(panel_->GetListPage(), Panel::kLoopBox));
    ASSERT_EQ(recorder_.lists.size(), 4u);
    EXPECT_EQ(recorder_.lists[3].GetName(), L"Z");
    EXPECT_FALSE(recorder_.lists[3].IsLooping());
}

// The cue sits at position 1 with id 3. The position is shown counted from 0, cell and patch
// counted from 1, so the indexes 4 and 2 read 5 [Patch 3].
TEST_F(CuePropertiesPanelTest, ShownCueFillsThePagesAndIsSentBackOnceUnchanged)
{
    Cue cue(L"Second", 3, 4, 2, CueSyncMode::kDelay, false);
    cue.SetDuration(90500);
    cue.SetTimeOffset(2000);
    cue.SetIntensity(40);
    cue.SetHold(true);
    cue.SetFadeOut(true);
    cue.SetFadeOutDuration(2500);
    cue.SetReferenceCueId(7);
    list_.SetCue(1, cue);
    Notify(&list_);
    Action(CueAction::kSingleCueSelected);
    Action(CueAction::kReferenceChoicesChanged, &list_);
    EXPECT_TRUE(recorder_.cues.empty()) << "the panel's older cue must not be sent over the list's";
    CueObservableData shown(cue);
    Notify(&shown);

    // Showing a cue makes the panel send it once. Equality with the input proves that filling the
    // fields changed nothing, such as rounding a time or losing the hold flag.
    ASSERT_EQ(recorder_.cues.size(), 1u);
    EXPECT_EQ(recorder_.cues[0], cue);
    EXPECT_FALSE(panel_->IsListMode());
    EXPECT_EQ(Control<wxStaticText>(panel_->GetBasePage(), Panel::kCueIdValue)->GetLabel(), "1");
    EXPECT_EQ(Control<wxStaticText>(panel_->GetBasePage(), Panel::kVisualPresetValue)->GetLabel(), "5 [Patch 3]");
    EXPECT_EQ(Control<wxSpinCtrl>(panel_->GetBasePage(), Panel::kIntensitySpin)->GetValue(), 40);
    EXPECT_EQ(Control<XevTimeTextCtrl>(panel_->GetTimePage(), Panel::kDurationField)->GetValue(), "1m 30s 500ms");
    EXPECT_EQ(panel_->GetSyncModeChoice()->GetLabel(), "Delay");
    EXPECT_EQ(panel_->GetReferenceChoice()->GetLabel(), "0 First");
    using Entries = std::vector<XevCuePropertiesPanel::ReferenceEntry>;
    // Only cues before the shown one can be referred to, so the entries end with First, whose
    // label has position 0 and whose value is id 7.
    EXPECT_EQ(panel_->GetReferenceEntries(), (Entries{{L"Default", -1}, {L"Origin", -2}, {L"0 First", 7}}));
    EXPECT_TRUE(panel_->GetBasePage()->IsShown());
    EXPECT_FALSE(panel_->GetTimePage()->IsShown());
    EXPECT_FALSE(panel_->GetListPage()->IsShown());

    // The first cue's position, whatever its id; a cue without a cell.
    Select(list_.GetCue(0));
    EXPECT_EQ(Control<wxStaticText>(panel_->GetBasePage(), Panel::kCueIdValue)->GetLabel(), "0");
    EXPECT_EQ(Control<wxStaticText>(panel_->GetBasePage(), Panel::kVisualPresetValue)->GetLabel(), "-");
}

// Unlike a list's name, a cue's name may be empty, so clearing the field is sent as well. The id
// stays 12, by which a receiver can find the cue.
TEST_F(CuePropertiesPanelTest, CueNameSendsOncePerKeystrokeAlsoEmpty)
{
    Select(list_.GetCue(2));
    auto* name = Control<wxTextCtrl>(panel_->GetBasePage(), Panel::kCueNameField);
    name->AppendText("!");
    name->Remove(0, name->GetLastPosition());
    ASSERT_EQ(recorder_.cues.size(), 2u);
    EXPECT_EQ(recorder_.cues[0].GetName(), L"Third!");
    EXPECT_EQ(recorder_.cues[1].GetName(), L"");
    EXPECT_EQ(recorder_.cues[1].GetId(), 12);
}

TEST_F(CuePropertiesPanelTest, SyncModeMenuLeavesOutHaltForFreeRunningCues)
{
    struct Case {
        bool freeRunning;
        std::vector<wxString> items;
    };
    for (const Case& test : {Case{false, {"Halt", "Follow", "Delay", "Timecode", "Crossfade"}},
                             Case{true, {"Follow", "Delay", "Timecode", "Crossfade"}}}) {
        Cue cue = list_.GetCue(1);
        cue.SetFreeRunning(test.freeRunning);
        Select(cue);
        panel_->popups.clear();
        Press(panel_->GetSyncModeChoice());
        ASSERT_EQ(panel_->popups.size(), 1u);
        EXPECT_EQ(panel_->popups[0], test.items);
        EXPECT_TRUE(panel_->choiceOpen[0]) << "drawn pressed while open";
        EXPECT_FALSE(panel_->GetSyncModeChoice()->isOpen);
        EXPECT_TRUE(recorder_.cues.empty()) << "no choice, nothing sent";
    }
}

// A cue in follow mode shows the offset row. Timecode hides it and puts the timecode field at y =
// 33; crossfade hides both, and the reference row moves to that place.
TEST_F(CuePropertiesPanelTest, CrossfadeHidesBothTimeRowsAndKeepsTheFadeInFlag)
{
    Select(list_.GetCue(1));
    auto* offset = Control<XevTimeTextCtrl>(panel_->GetTimePage(), Panel::kTimeOffsetField);
    auto* timecode = Control<XevTimeTextCtrl>(panel_->GetTimePage(), Panel::kTimecodeField);
    auto* fadeIn = Control<wxCheckBox>(panel_->GetFadePage(), Panel::kFadeInBox);
    EXPECT_TRUE(offset->IsShown());
    EXPECT_FALSE(timecode->IsShown());

    // Menu ids follow the entries from 1: Halt 1, Follow 2, Delay 3, Timecode 4, Crossfade 5.
    panel_->pick = 4; // Timecode
    Press(panel_->GetSyncModeChoice());
    EXPECT_FALSE(offset->IsShown());
    EXPECT_TRUE(timecode->IsShown());
    EXPECT_EQ(timecode->GetPosition().y, 33);
    ASSERT_FALSE(recorder_.cues.empty());
    EXPECT_EQ(recorder_.cues.back().GetSyncMode(), CueSyncMode::kTimecode);

    recorder_.cues.clear();
    panel_->pick = 5; // Crossfade
    Press(panel_->GetSyncModeChoice());
    EXPECT_FALSE(offset->IsShown());
    EXPECT_FALSE(timecode->IsShown());
    EXPECT_EQ(panel_->GetReferenceChoice()->GetPosition().y, 33) << "the reference row moves up";
    // Crossfade shows the fade-in box ticked and locked, but this is display only. The cue that is
    // sent still has its own flag, off here, so the mode does not overwrite the user's setting.
    EXPECT_TRUE(fadeIn->GetValue());
    EXPECT_FALSE(fadeIn->IsEnabled());
    ASSERT_FALSE(recorder_.cues.empty());
    EXPECT_EQ(recorder_.cues.back().GetSyncMode(), CueSyncMode::kCrossfade);
    EXPECT_FALSE(recorder_.cues.back().GetFadeIn()) << "the stored flag stays as it was";
    EXPECT_EQ(panel_->GetSyncModeChoice()->GetLabel(), "Crossfade");
}

TEST_F(CuePropertiesPanelTest, FadeBoxesSetTheirDurationFieldAndSendThroughIt)
{
    Cue cue = list_.GetCue(0);
    cue.SetFadeOut(true);
    cue.SetFadeOutDuration(2500);
    Select(cue);
    auto* box = Control<wxCheckBox>(panel_->GetFadePage(), Panel::kFadeOutBox);
    auto* field = Control<XevTimeTextCtrl>(panel_->GetFadePage(), Panel::kFadeOutDurationField);
    EXPECT_EQ(field->GetTimeMs(), 2500);

    // Switching off shows 0 and locks the field, yet the cue keeps 2500. Switching on again starts
    // from 1000, and that value is stored, so the old 2500 is lost with the second click.
    Click(box);
    EXPECT_EQ(field->GetTimeMs(), 0);
    EXPECT_FALSE(field->IsEnabled());
    ASSERT_EQ(recorder_.cues.size(), 1u);
    EXPECT_FALSE(recorder_.cues[0].GetFadeOut());
    EXPECT_EQ(recorder_.cues[0].GetFadeOutDuration(), 2500) << "the stored duration is untouched";

    Click(box);
    EXPECT_EQ(field->GetTimeMs(), 1000);
    EXPECT_TRUE(field->IsEnabled());
    ASSERT_EQ(recorder_.cues.size(), 2u);
    EXPECT_TRUE(recorder_.cues[1].GetFadeOut());
    EXPECT_EQ(recorder_.cues[1].GetFadeOutDuration(), 1000);
}

// A reference the cue cannot have is put in front of the candidates with its id, so that editing
// another field does not change it. Id 999 belongs to no cue; id 7 is the first cue's own, and
// that cue has none before it.
TEST_F(CuePropertiesPanelTest, ReferencesOutsideTheCandidatesAreOfferedAsInvalidAndKept)
{
    struct Case {
        int32_t position;
        int32_t reference;
        const wchar_t* label;
    };
    // The first cue has no cue before it; the third has the first two.
    for (const Case& test : {Case{2, 999, L"Invalid id"}, Case{0, 7, L"Invalid id"}}) {
        Cue cue = list_.GetCue(test.position);
        cue.SetReferenceCueId(test.reference);
        Select(cue);
        ASSERT_FALSE(panel_->GetReferenceEntries().empty());
        EXPECT_EQ(panel_->GetReferenceEntries()[0], (XevCuePropertiesPanel::ReferenceEntry{test.label, test.reference}));
        EXPECT_EQ(panel_->GetReferenceChoice()->GetLabel(), test.label);
        Control<wxTextCtrl>(panel_->GetBasePage(), Panel::kCueNameField)->AppendText("x");
        ASSERT_EQ(recorder_.cues.size(), 1u);
        EXPECT_EQ(recorder_.cues[0].GetReferenceCueId(), test.reference);
    }

    // Origin is no candidate once a halt cue comes first.
    Cue halt = list_.GetCue(0);
    halt.SetSyncMode(CueSyncMode::kHalt);
    // The candidates come from list_, so the halt cue has to be in it before Select passes the
    // list on.
    list_.SetCue(0, halt);
    Cue cue = list_.GetCue(2);
    cue.SetReferenceCueId(Cue::kOriginReference);
    Select(cue);
    EXPECT_EQ(panel_->GetReferenceChoice()->GetLabel(), "Invalid [Origin]");

    // Choosing another entry sends its id.
    panel_->pick = 2; // "Default"
    // The invalid entry takes menu id 1, so Default is 2.
    Press(panel_->GetReferenceChoice());
    ASSERT_EQ(recorder_.cues.size(), 1u);
    EXPECT_EQ(recorder_.cues[0].GetReferenceCueId(), Cue::kDefaultReference);
    EXPECT_EQ(panel_->GetReferenceChoice()->GetLabel(), "Default");
}

TEST_F(CuePropertiesPanelTest, TabsShowOnePageAndSetsOrActionsSwitchTheMode)
{
    Select(list_.GetCue(0));
    auto* timeTab = dynamic_cast<XevToggleButton*>(panel_->FindWindow(Panel::kTimeTab));
    auto* baseTab = dynamic_cast<XevToggleButton*>(panel_->FindWindow(Panel::kBaseTab));
    ASSERT_NE(timeTab, nullptr);
    ASSERT_NE(baseTab, nullptr);
    EXPECT_TRUE(baseTab->GetState());
    Press(timeTab);
    EXPECT_TRUE(panel_->GetTimePage()->IsShown());
    EXPECT_FALSE(panel_->GetBasePage()->IsShown());
    EXPECT_TRUE(timeTab->GetState());
    EXPECT_FALSE(baseTab->GetState());
    Press(timeTab); // a click that would turn it off keeps it on
    EXPECT_TRUE(timeTab->GetState());
    EXPECT_TRUE(panel_->GetTimePage()->IsShown());
    EXPECT_TRUE(recorder_.cues.empty()) << "tabs send nothing";
    EXPECT_EQ(panel_->GetMinSize(), wxSize(272, 180));

    // An empty set is enough: the arrival of a set switches to list mode, which hides the tabs as
    // well.
    CueListSet set;
    Notify(&set);
    EXPECT_TRUE(panel_->IsListMode());
    EXPECT_TRUE(panel_->GetListPage()->IsShown());
    EXPECT_FALSE(panel_->GetTimePage()->IsShown());
    EXPECT_FALSE(timeTab->IsShown());
    // Time was the last tab used, but coming back from list mode starts on the base page again.
    Action(CueAction::kSingleCueSelected);
    EXPECT_TRUE(panel_->GetBasePage()->IsShown());
    Action(CueAction::kSelectionNotSingle);
    EXPECT_TRUE(panel_->IsListMode());
}

} // namespace
