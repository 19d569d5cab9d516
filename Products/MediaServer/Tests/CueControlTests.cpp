/*
 * Drives a cue bar inside a real wxFrame and checks what leaves it. Cue list sets and renamed
 * lists go in through the bar's Update, and user input is imitated by wx events handed to the
 * controls' own handlers. Results come out in three places: actions and filters reach the recorder
 * as observer data, transport commands land in the queue of the engine's cue player, and questions
 * go to a recording message box that gives prepared answers. Remote commands and pending list
 * requests take effect only when Tick is called.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/bmpcbox.h>
#include <wx/frame.h>

#include "Application/EngineAdapter.h"
#include "Model/CueAction.h"
#include "Model/CueList.h"
#include "Model/CueListSet.h"
#include "RecordingMessageBox.h"
#include "UIBase/Widgets/XevCueControl.h"
#include "UIBase/Widgets/XevCueNameCombo.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "WidgetTestFixture.h"

namespace {

// What the bar sends: actions (code, value, flag) and filters.
class Recorder final : public Observer {
public:
    struct Sent {
        int32_t code;
        int32_t value;
        bool flag;
        // Lets a test compare a whole list of sent actions at once, so a surplus or misplaced
        // action fails as well as a wrong one.
        bool operator==(const Sent&) const = default;
    };
    void Update(Observable*, ObservableData* data) override
    {
        // The type of the data decides where it is logged. Null or any other type fails both casts
        // and is ignored.
        if (auto* action = dynamic_cast<CueAction*>(data)) {
            actions.push_back({action->code, action->value, action->flag});
        } else if (auto* filter = dynamic_cast<CueFilter*>(data)) {
            filters.push_back(filter->filter);
        }
    }
    std::vector<Sent> actions;
    std::vector<int32_t> filters;
};

class CueControlTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The base class may skip the test, in which case no frame or bar is made and bar_ stays
        // null, as TearDown expects.
        if (IsSkipped()) {
            return;
        }
        messages_ = std::make_shared<RecordingMessageBox>();
        XevMessageBoxService::Install(messages_);
        frame_ = new wxFrame(nullptr, wxID_ANY, "cues", wxDefaultPosition, wxSize(900, 100));
        bar_ = new XevCueControl(frame_, 12000);
        bar_->AddObserver(&recorder_);
        frame_->Show();
    }

    void TearDown() override
    {
        if (bar_ != nullptr) {
            bar_->RemoveObserver(&recorder_);
        }
        WidgetTest::TearDown();
        XevMessageBoxService::Release();
    }

    void ShowSet(std::vector<const wchar_t*> names, uint64_t active)
    {
        // The set lives only for this call, and the lists go in before the active index that
        // refers to them. Calling Update directly stands for a notification, with no source.
        CueListSet set;
        for (const wchar_t* name : names) {
            set.AddCueList(CueList(name));
        }
        set.SetActiveCueListIndex(active);
        bar_->Update(nullptr, &set);
    }

    std::vector<std::wstring> Entries() const
    {
        std::vector<std::wstring> entries;
        for (unsigned i = 0; i < bar_->GetListChooser()->GetCount(); ++i) {
            entries.push_back(bar_->GetListChooser()->GetString(i).ToStdWstring());
        }
        return entries;
    }

    // The user picks an entry of the list chooser.
    void Choose(int entry)
    {
        // SetSelection changes the control without sending an event, so the event a real choice
        // would cause is built by hand. ProcessEvent runs the handlers before it returns, so
        // results can be checked right after.
        bar_->GetListChooser()->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, XevCueControl::kListChooser);
        event.SetEventObject(bar_->GetListChooser());
        event.SetInt(entry);
        bar_->GetListChooser()->GetEventHandler()->ProcessEvent(event);
    }

    void ChooseFilter(int entry)
    {
        bar_->GetFilterChooser()->SetSelection(entry);
        wxCommandEvent event(wxEVT_COMBOBOX, XevCueControl::kFilterChooser);
        event.SetEventObject(bar_->GetFilterChooser());
        event.SetInt(entry);
        bar_->GetFilterChooser()->GetEventHandler()->ProcessEvent(event);
    }

    XevGradientToggleButton* Button(int id)
    {
        // The cast gives null both for an unknown id and for a window of another type, so one
        // check covers both.
        auto* button = dynamic_cast<XevGradientToggleButton*>(bar_->FindWindow(id));
        EXPECT_NE(button, nullptr) << id;
        return button;
    }

    // A click: press, then release.
    void Click(int id)
    {
        XevGradientToggleButton* button = Button(id);
        // Press and release are sent separately because a button may act on either; the stop
        // button queues two commands for one such pair.
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetEventObject(button);
            event.m_clickCount = 1;
            button->GetEventHandler()->ProcessEvent(event);
        }
    }

    // The commands the bar queued for the engine's next frame since the last call.
    std::vector<uint16_t> TakeCommands()
    {
        // Reading does not empty the queue, so seen_ remembers how many words were already
        // returned. With 2 seen and 3 queued, only the third comes back. The queue must not shrink
        // between calls, or the start would lie past its end.
        std::vector<uint16_t> all = EngineAdapter::Instance()->GetCuePlayer()->GetQueuedCommandWords();
        std::vector<uint16_t> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    std::shared_ptr<RecordingMessageBox> messages_;
    wxFrame* frame_ = nullptr;
    XevCueControl* bar_ = nullptr;
    Recorder recorder_;
    std::size_t seen_ = 0;
};

using Words = std::vector<uint16_t>;
using Actions = std::vector<Recorder::Sent>;

// With n lists the separator is entry n, New is n+1, Copy n+2, Clear n+3 and Delete n+4. Three
// lists thus put Delete at 7, and the other tests count on these positions. A single list gets no
// Delete entry.
TEST_F(CueControlTest, ChooserListsTheNamesThenTheCommandsOfTheActiveList)
{
    const std::wstring separator = XevCueControl::Separator().ToStdWstring();
    EXPECT_EQ(separator, std::wstring(17, L'\u0336'));
    struct Case {
        std::vector<const wchar_t*> names;
        uint64_t active;
        std::vector<std::wstring> entries;
    };
    for (const Case& test :
         {Case{{L"Intro"}, 0, {L"Intro", separator, L"New", L"Copy \"Intro\"", L"Clear \"Intro\""}},
          Case{{L"A", L"B", L"C"},
               1,
               {L"A", L"B", L"C", separator, L"New", L"Copy \"B\"", L"Clear \"B\"", L"Delete \"B\""}}}) {
        ShowSet(test.names, test.active);
        EXPECT_EQ(Entries(), test.entries);
        EXPECT_EQ(bar_->GetListChooser()->GetSelection(), static_cast<int>(test.active));
        EXPECT_EQ(bar_->GetCurrentListIndex(), static_cast<int32_t>(test.active));
    }
    EXPECT_TRUE(recorder_.actions.empty()) << "rebuilding sends nothing";
}

TEST_F(CueControlTest, ListCommandsSendTheirActionsAndAskBeforeDeleteAndClear)
{
    ShowSet({L"A", L"B", L"C"}, 1);
    Choose(4); // New
    Choose(5); // Copy
    EXPECT_EQ(recorder_.actions, (Actions{{CueAction::kAddCueList, 0, false}, {CueAction::kDuplicateCueList, 0, false}}));
    recorder_.actions.clear();

    struct Case {
        int entry;
        const wchar_t* caption;
        const wchar_t* text;
        int32_t code;
    };
    // Each command is tried twice: declined, it must send nothing and put the chooser back on list
    // 1; confirmed, it sends the list's index. Nothing here carries out the delete, so the entries
    // are still in place for the clear.
    for (const Case& test : {Case{7, L"Delete Confirmation", L"Are you sure you want to delete \"B\"?",
                                  CueAction::kDeleteCueList},
                             Case{6, L"Clear Confirmation", L"Are you sure you want to clear \"B\"?",
                                  CueAction::kClearCueList}}) {
        messages_->shown.clear();
        messages_->answers = {wxNO};
        Choose(test.entry);
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].caption, test.caption);
        EXPECT_EQ(messages_->shown[0].text, test.text);
        EXPECT_TRUE(recorder_.actions.empty()) << "declined";
        EXPECT_EQ(bar_->GetListChooser()->GetSelection(), 1);
        messages_->answers = {wxYES};
        Choose(test.entry);
        EXPECT_EQ(recorder_.actions, (Actions{{test.code, 1, false}}));
        recorder_.actions.clear();
    }
}

TEST_F(CueControlTest, SeparatorsSendNothingAndRestoreTheChoice)
{
    ShowSet({L"A", L"B"}, 1);
    Choose(2);
    EXPECT_EQ(bar_->GetListChooser()->GetSelection(), 1);
    // Entry 4 is a separator, so it sends no filter and the chooser returns to 6. Entries beyond
    // it are numbered without it: entry 6 sends filter 5, while entry 2 sends 2.
    ChooseFilter(6);
    ChooseFilter(4);
    EXPECT_EQ(bar_->GetFilterChooser()->GetSelection(), 6);
    ChooseFilter(2);
    EXPECT_TRUE(recorder_.actions.empty());
    EXPECT_EQ(recorder_.filters, (std::vector<int32_t>{5, 2}));
    EXPECT_EQ(bar_->GetFilter(), 2);
    EXPECT_EQ(bar_->GetFilterChooser()->GetCount(), 9u);
}

TEST_F(CueControlTest, ChoosingAListStopsThePlayerAndSwitches)
{
    ShowSet({L"A", L"B", L"C"}, 0);
    Choose(2);
    EXPECT_EQ(recorder_.actions, (Actions{{CueAction::kSwitchToCueList, 2, false}}));
    EXPECT_EQ(bar_->GetCurrentListIndex(), 2);
    // The stop goes to the player's queue while the switch goes to the observers, so both have to
    // be checked.
    EXPECT_EQ(TakeCommands(), (Words{CuePlayerCommand::kStop}));
}

TEST_F(CueControlTest, TransportButtonsQueueTheirCommandsAndStopTwicePerClick)
{
    Click(XevCueControl::kStopButton);
    EXPECT_EQ(TakeCommands(), (Words{CuePlayerCommand::kStop, CuePlayerCommand::kStop}));
    // Play is a toggle: the first click turns it on and queues the command, the second only turns
    // it off.
    Click(XevCueControl::kPlayButton);
    EXPECT_EQ(TakeCommands(), (Words{CuePlayerCommand::kPlay}));
    Click(XevCueControl::kPlayButton); // switched off: nothing
    EXPECT_TRUE(TakeCommands().empty());
    Click(XevCueControl::kPauseButton);
    Click(XevCueControl::kNextButton);
    Click(XevCueControl::kPreviousButton);
    EXPECT_EQ(TakeCommands(), (Words{CuePlayerCommand::kPause, CuePlayerCommand::kNext, CuePlayerCommand::kPrevious}));
    EXPECT_FALSE(Button(XevCueControl::kNextButton)->GetState()) << "next does not flip";

    // Tick lights buttons for commands that came from elsewhere; those queued by the bar's own
    // clicks must leave the lamps and their timer alone.
    bar_->Tick();
    EXPECT_FALSE(bar_->IsLampTimerRunning()) << "the bar's own buttons light nothing";
    EXPECT_FALSE(Button(XevCueControl::kStopButton)->GetState());
}

TEST_F(CueControlTest, RemoteCommandsLightTheirButtonsUntilTheLampTimer)
{
    struct Case {
        void (CuePlayerController::*command)(bool);
        int lit;
    };
    // Commands are given to the controller directly, without a click, and show up on the next
    // Tick. Exactly one of the three buttons may light each round, so the lamps have to be out
    // again before the next.
    for (const Case& test : {Case{&CuePlayerController::Stop, XevCueControl::kStopButton},
                             Case{&CuePlayerController::NextCue, XevCueControl::kNextButton},
                             Case{&CuePlayerController::PreviousCue, XevCueControl::kPreviousButton}}) {
        (bar_->GetController().*test.command)(true);
        bar_->Tick();
        for (int id : {XevCueControl::kStopButton, XevCueControl::kNextButton, XevCueControl::kPreviousButton}) {
            EXPECT_EQ(Button(id)->GetState(), id == test.lit) << test.lit << " " << id;
        }
        EXPECT_TRUE(bar_->IsLampTimerRunning());
        // Called directly instead of waiting for the timer to run out.
        bar_->LampsOff();
        EXPECT_FALSE(bar_->IsLampTimerRunning());
        EXPECT_FALSE(Button(test.lit)->GetState());
    }
}

TEST_F(CueControlTest, RenamedListsRenameTheirEntryOrSelectTheListOfThatName)
{
    ShowSet({L"A", L"B", L"C"}, 1);
    // No entry has this name, so it is taken as a new name for the current list, entry 1.
    CueList renamed(L"Outro");
    bar_->Update(nullptr, &renamed);
    EXPECT_EQ(Entries()[1], L"Outro");
    EXPECT_EQ(Entries()[5], L"Copy \"B\"") << "the command entries wait for the next rebuild";

    // Matches entry C regardless of case, so the bar selects list 2 instead of renaming list 1.
    // The delete that follows asks about C and sends index 2, which shows that commands act on the
    // new selection.
    CueList clash(L"c");
    bar_->Update(nullptr, &clash);
    EXPECT_EQ(bar_->GetCurrentListIndex(), 2);
    messages_->answers = {wxYES};
    Choose(7);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, L"Are you sure you want to delete \"C\"?");
    EXPECT_EQ(recorder_.actions, (Actions{{CueAction::kDeleteCueList, 2, false}}));
}

TEST_F(CueControlTest, RemoveAsksUntilTheUserSaysNotToAddAndNamesSendAtOnce)
{
    messages_->confirmDelete = false;
    Click(XevCueControl::kRemoveButton);
    EXPECT_TRUE(recorder_.actions.empty());
    messages_->confirmDelete = true;
    // Takes effect with the next answer: that click still asks, the one after it deletes without
    // asking. Three clicks therefore give two questions and, as the first was declined, two delete
    // actions.
    messages_->tickDontAskAgain = true;
    Click(XevCueControl::kRemoveButton);
    Click(XevCueControl::kRemoveButton);
    EXPECT_EQ(messages_->confirmations,
              (std::vector<std::wstring>(2, L"Are you sure you want to delete cue(s)?")));
    Click(XevCueControl::kAddButton);
    Click(XevCueControl::kNamesTimesToggle);
    EXPECT_EQ(recorder_.actions, (Actions{{CueAction::kDeleteSelectedCues, -1, false},
                                          {CueAction::kDeleteSelectedCues, -1, false},
                                          {CueAction::kAddCue, -1, false},
                                          {CueAction::kShowCueNames, -1, true}}));
    // Remove acts as a push button, so it must not stay down after its clicks.
    EXPECT_FALSE(Button(XevCueControl::kRemoveButton)->GetState());
}

TEST_F(CueControlTest, APendingListRequestReachesThePlayerOnTheNextTick)
{
    ShowSet({L"A", L"B", L"C"}, 0);
    ControlVariable& switchTo = EngineAdapter::Instance()->GetCuePlayer()->GetSwitchVariable();
    // The player belongs to the shared engine instance, so its present value is read instead of
    // assumed.
    const float before = switchTo.GetValue();
    struct Case {
        int32_t request;
        float switched;
    };
    // The list shown already and a list the set lacks switch nothing.
    for (const Case& test : {Case{0, before}, Case{9, before}, Case{2, 2.0f}}) {
        bar_->SetPendingCueList(test.request);
        bar_->Tick();
        EXPECT_FLOAT_EQ(switchTo.GetValue(), test.switched) << test.request;
    }
    // The request is used up by the Tick, and -1 means that none is waiting.
    EXPECT_EQ(bar_->GetPendingCueList(), -1);
}

} // namespace
