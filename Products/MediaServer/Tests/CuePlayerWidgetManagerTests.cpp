/*
 * Drives the cue player's widget manager through wx windows and checks what reaches CueLists.xml
 * in the test's library folder, the manager's own set and the engine's command queue. A test may
 * write a starting file, then builds the manager and acts through synthetic events, observer data
 * or DMX, MIDI and key values. WriteLists has to run before Build, which loads the lists, and
 * Forget before an action whose save is to be proved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Application/EngineAdapter.h"
#include "Engine/CueList/CueListService.h"
#include "Model/CueAction.h"
#include "Model/CueListSet.h"
#include "Model/CueObservableData.h"
#include "Model/Preferences.h"
#include "RecordingMessageBox.h"
#include "UIBase/Widgets/CuePlayerWidgetManager.h"
#include "UIBase/Widgets/XevCueControl.h"
#include "UIBase/Widgets/XevCueNameCombo.h"
#include "UIBase/Widgets/XevCuePlayerViewer.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "WidgetTestFixture.h"
#include "ZelTest/FileBytes.h"

namespace {

namespace fs = std::filesystem;

class CuePlayerWidgetManagerTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it is asked for again here
        // before any window is made.
        if (IsSkipped()) {
            return;
        }
        // The folder and the preference naming it come before the first Save or Build, since
        // CueListService is given no path.
        fs::create_directories(library_);
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = library_.wstring();
        Preferences::Instance()->SetSettings(record);
        messages_ = std::make_shared<RecordingMessageBox>();
        messages_->answers.assign(20, wxYES);
        XevMessageBoxService::Install(messages_);
        frame_ = new wxFrame(nullptr, wxID_ANY, "cues", wxDefaultPosition, wxSize(1200, 400));
        left_ = new wxPanel(frame_, wxID_ANY);
        frame_->Show();
    }

    void TearDown() override
    {
        // The manager goes first, because its destructor still saves the lists and its widgets
        // live in the fixture's windows. After a skip the pointer is empty and reset does nothing.
        manager_.reset();
        WidgetTest::TearDown();
        XevMessageBoxService::Release();
    }

    // The cue lists file as the manager found it at start.
    void WriteLists(const std::vector<std::pair<const wchar_t*, int>>& lists, uint64_t active)
    {
        CueListSet set;
        for (const auto& [name, cues] : lists) {
            CueList list(name);
            for (int i = 0; i < cues; ++i) {
                // Ids come from the set, so they run on across lists: lists of one and two cues
                // get id 0, then 1 and 2.
                list.AppendCue(Cue(L"c" + std::to_wstring(i), set.AllocateCueId(), -1, -1, CueSyncMode::kFollow, false));
            }
            set.AddCueList(list);
        }
        set.SetActiveCueListIndex(active);
        ASSERT_TRUE(CueListService::Save(set));
    }

    // As the frame builds it: the manager's layout in the left panel's sizer.
    void Build()
    {
        manager_ = std::make_unique<CuePlayerWidgetManager>(left_, nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL); // owned by the panel
        left_->SetSizer(sizer);
        sizer->Add(manager_->GetSizer(), 0, wxEXPAND | wxALL, 5);
        XevCuePlayerViewer* viewer = manager_->GetViewer();
        // Size and event are given by hand, so the viewer has its layout before the first click. A
        // width of 1000 keeps the click points of columns 0 to 8 inside, the last at 110 * 8 + 60
        // = 940.
        viewer->SetSize(1000, 118);
        wxSizeEvent size(wxSize(1000, 118));
        viewer->GetEventHandler()->ProcessEvent(size);
    }

    // What the file holds now, read back by the cue list service.
    CueListSet Saved()
    {
        CueListSet set;
        EXPECT_TRUE(CueListService::Load(set));
        return set;
    }

    // The file is gone until the next save.
    void Forget() { fs::remove(library_ / "CueLists.xml"); }
    // After Forget, the file's presence proves a save, even one that wrote the same content.
    bool Rewritten() const { return fs::exists(library_ / "CueLists.xml"); }

    std::vector<std::wstring> Names(CueListSet set) { return set.GetCueListNames(); }

    void ChooseList(int entry)
    {
        XevCueNameCombo* chooser = manager_->GetCueControl()->GetListChooser();
        chooser->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, XevCueControl::kListChooser);
        event.SetEventObject(chooser);
        chooser->GetEventHandler()->ProcessEvent(event);
    }

    void ClickAdd()
    {
        auto* button = dynamic_cast<XevAbstractToggleButton*>(manager_->GetCueControl()->FindWindow(XevCueControl::kAddButton));
        ASSERT_NE(button, nullptr);
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetEventObject(button);
            event.m_clickCount = 1;
            button->GetEventHandler()->ProcessEvent(event);
        }
    }

    // A click on the tile at display column c.
    void ClickTile(int c, int modifiers = 0)
    {
        XevCuePlayerViewer* viewer = manager_->GetViewer();
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetEventObject(viewer);
            // Column 3 gives x = 110 * 3 + 60 = 390. y counts from the strip's top, so whatever
            // lies above the strip may change in height without moving the click off the tiles.
            event.SetPosition(wxPoint(110 * c + 60, viewer->GetStripTop() + 80));
            event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
            event.SetLeftDown(type == wxEVT_LEFT_DOWN);
            viewer->GetEventHandler()->ProcessEvent(event);
        }
    }

    fs::path library_ = dir_.path() / "library";
    std::shared_ptr<RecordingMessageBox> messages_;
    wxFrame* frame_ = nullptr;
    wxPanel* left_ = nullptr;
    std::unique_ptr<CuePlayerWidgetManager> manager_;
};

// With no file to load, the manager makes one list itself. The file is read only after the manager
// is gone, so the check covers the save in its destructor.
TEST_F(CuePlayerWidgetManagerTest, AnEmptyLibraryGetsOneListAndTheWidgetsAreWiredInOrder)
{
    Build();
    EXPECT_EQ(manager_->GetCueListSet().GetCueListNames(), std::vector<std::wstring>{L"Cue list 001"});
    EXPECT_EQ(manager_->GetCueControl()->GetListChooser()->GetString(0), "Cue list 001");
    EXPECT_EQ(manager_->GetCueControl()->GetId(), 12000);
    manager_.reset();
    EXPECT_EQ(Names(Saved()), std::vector<std::wstring>{L"Cue list 001"}) << "destruction saves";
}

// Six cues use ids 0 to 5, so the new one gets 6. It goes in at 3, the lower of the selected tiles
// 3 and 5, and pushes those cues to 4 and 6; the selection has to follow the cues, not the
// positions.
TEST_F(CuePlayerWidgetManagerTest, AddingInsertsBeforeTheSelectionAndRemapsIt)
{
    WriteLists({{L"Intro", 6}}, 0);
    Build();
    ClickTile(3);
    ClickTile(5, wxMOD_CONTROL);
    Forget();
    ClickAdd();
    ASSERT_TRUE(Rewritten());
    // Kept in a variable, because the reference below points into the set and would dangle if the
    // set were a temporary.
    const CueListSet savedSet = Saved();
    const CueList& saved = *savedSet.GetCueList(0);
    ASSERT_EQ(saved.GetCueCount(), 7);
    EXPECT_EQ(saved.GetCue(3).GetId(), 6) << "the new cue takes the next id, before the lowest selected";
    std::vector<int32_t> selected;
    for (const auto& [index, id] : manager_->GetViewer()->GetSelection()) {
        selected.push_back(index);
    }
    EXPECT_EQ(selected, (std::vector<int32_t>{4, 6}));

    manager_->GetViewer()->SelectLast(0);
    ClickAdd();
    EXPECT_EQ(Saved().GetCueList(0)->GetCue(7).GetId(), 7) << "without a selection the cue is appended";
}

// The steps build on one another, since each change in the number of lists moves the command
// entries: with n names, Delete is entry n + 4, behind the separator, New, Copy and Clear.
TEST_F(CuePlayerWidgetManagerTest, ListCommandsOfTheChooserChangeTheSetAndEveryOneRewritesTheFile)
{
    WriteLists({{L"Intro", 1}, {L"Intro (1)", 0}, {L"Outro", 2}}, 0);
    Build();
    struct Case {
        int entry;
        std::vector<std::wstring> names;
        uint64_t active;
    };
    // Entries: 3 names, separator 3, New 4, Copy 5, Clear 6, Delete 7 (more as lists grow).
    Forget();
    ChooseList(5);
    ASSERT_TRUE(Rewritten());
    CueListSet saved = Saved();
    EXPECT_EQ(saved.GetCueListNames(), (std::vector<std::wstring>{L"Intro", L"Intro (1)", L"Outro", L"Intro (2)"}));
    EXPECT_EQ(saved.GetActiveCueListIndex(), 3u);
    EXPECT_EQ(saved.GetCueList(3)->GetCueCount(), 1);

    ChooseList(2); // Outro
    EXPECT_EQ(Saved().GetActiveCueListIndex(), 2u);
    ChooseList(8); // Delete "Outro": list 1 becomes active
    saved = Saved();
    EXPECT_EQ(saved.GetCueListNames(), (std::vector<std::wstring>{L"Intro", L"Intro (1)", L"Intro (2)"}));
    EXPECT_EQ(saved.GetActiveCueListIndex(), 1u);
    ChooseList(0);
    ChooseList(7); // Delete list 0: the active index stays, and stays in the set
    saved = Saved();
    EXPECT_EQ(saved.GetCueListNames(), (std::vector<std::wstring>{L"Intro (1)", L"Intro (2)"}));
    EXPECT_EQ(saved.GetActiveCueListIndex(), 0u);
    ChooseList(1);
    // Two names put Delete at 6. The active index 1 would lie past the one remaining list, so it
    // drops to 0.
    ChooseList(6); // Delete the last list while it is active
    saved = Saved();
    EXPECT_EQ(saved.GetCueListNames(), std::vector<std::wstring>{L"Intro (1)"});
    EXPECT_EQ(saved.GetActiveCueListIndex(), 0u);

    // The only list cannot go, yet the file is written again.
    CueAction remove;
    remove.code = CueAction::kDeleteCueList;
    remove.value = 0;
    Forget();
    // With one list the chooser offers no Delete, so the action goes straight to the manager.
    manager_->Update(nullptr, &remove);
    EXPECT_TRUE(Rewritten());
    EXPECT_EQ(Names(Saved()), std::vector<std::wstring>{L"Intro (1)"});

    ChooseList(2); // New
    EXPECT_EQ(Names(Saved()), (std::vector<std::wstring>{L"Intro (1)", L"Cue list 001"}));
}

TEST_F(CuePlayerWidgetManagerTest, CellCuesNamesUnknownCuesAndMovesAreCarriedOutAndSaved)
{
    WriteLists({{L"Intro", 2}, {L"Outro", 0}}, 0);
    Build();
    CueAction cell;
    cell.code = CueAction::kAddCueForCell;
    cell.cell_index = 4;
    cell.patch_index = 2;
    manager_->Update(nullptr, &cell);
    // The file keeps cells only of the show's patches; the set holds them.
    ASSERT_EQ(Saved().GetCueList(0)->GetCueCount(), 3);
    const Cue added = manager_->GetCueListSet().GetCueList(0)->GetCue(2);
    EXPECT_EQ(added.GetVisualPresetIndex(), 4);
    EXPECT_EQ(added.GetPatchIndex(), 2);
    EXPECT_EQ(added.GetDuration(), Cue::kFallbackDuration);

    CueAction names;
    names.code = CueAction::kShowCueNames;
    names.flag = true;
    manager_->Update(nullptr, &names);
    EXPECT_TRUE(Saved().GetDisplayNames());

    Forget();
    // Id 999 matches none of the list's three cues. The cue is not added, but the file is saved
    // all the same.
    CueObservableData unknown(Cue(L"nobody", 999, -1, -1, CueSyncMode::kFollow, false));
    manager_->Update(nullptr, &unknown);
    ASSERT_TRUE(Rewritten());
    EXPECT_EQ(Saved().GetCueList(0)->GetCueCount(), 3);

    CueAction move;
    move.code = CueAction::kMoveCuesToList;
    move.value = 1;
    move.list = manager_->GetCueListSet().GetCueList(1);
    const CueList& active = *manager_->GetCueListSet().GetActiveCueList();
    move.ids = {active.GetCue(0).GetId(), active.GetCue(1).GetId()};
    // The viewer takes out the cues it has selected, so its selection has to match move.ids.
    // Clearing it first drops whatever earlier steps left selected.
    manager_->GetViewer()->SelectLast(0);
    ClickTile(0);
    ClickTile(1, wxMOD_CONTROL);
    manager_->Update(nullptr, &move);
    CueListSet saved = Saved();
    EXPECT_EQ(saved.GetCueList(0)->GetCueCount(), 1) << "the viewer removed the moved cues";
    ASSERT_EQ(saved.GetCueList(1)->GetCueCount(), 2);
    EXPECT_EQ(saved.GetCueList(1)->GetCue(0).GetName(), L"c0");
}

} // namespace

namespace {

class CueControlsTest : public CuePlayerWidgetManagerTest {
protected:
    // Returns the words queued since the last call. The adapter is a singleton whose queue can
    // already hold words from Build or earlier tests, while seen_ starts at 0 in each test, so a
    // test first calls this once and drops the result. seen_ is an offset into the queue, which
    // works only while the queue grows and is not emptied.
    std::vector<uint16_t> TakeCommands()
    {
        std::vector<uint16_t> all = EngineAdapter::Instance()->GetCuePlayer()->GetQueuedCommandWords();
        std::vector<uint16_t> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }
    std::size_t seen_ = 0;
};

using Words = std::vector<uint16_t>;
constexpr uint16_t kPlay = CuePlayerCommand::kPlay;

// Channel 2 plays when its level passes from 127 or below to 128 or above: 200, 100, 150 does so
// twice, 0, 128, 255 once because 255 follows a level already above, and 127, 0, 127 not at all.
TEST_F(CueControlsTest, DmxButtonsTriggerOnRisingPastTheMiddle)
{
    Build();
    TakeCommands();
    struct Case {
        std::vector<int32_t> levels;
        std::size_t plays;
    };
    for (const Case& test : {Case{{200, 100, 150}, 2}, Case{{0, 128, 255}, 1}, Case{{127, 0, 127}, 0}}) {
        for (int32_t level : test.levels) {
            manager_->OnDmxLevel(2, level);
        }
        EXPECT_EQ(TakeCommands(), Words(test.plays, kPlay)) << test.levels[0];
        manager_->OnDmxLevel(2, 0);
    }
}

// The levels form one sequence on channel 8, so their order counts: 12 is silent only because 10
// was in the same band, and the second 10 plays again because 0 left it. Level 200 runs no
// command.
TEST_F(CueControlsTest, TheControlsChannelRunsACommandOnEnteringItsBand)
{
    Build();
    TakeCommands();
    struct Case {
        int32_t level;
        Words commands;
    };
    for (const Case& test : {Case{10, {kPlay}}, Case{12, {}}, Case{0, {}}, Case{10, {kPlay}},
                             Case{20, {CuePlayerCommand::kPause}}, Case{35, {CuePlayerCommand::kPrevious}},
                             Case{45, {CuePlayerCommand::kNext}}, Case{200, {}}, Case{26, {CuePlayerCommand::kStop}}}) {
        manager_->OnDmxLevel(8, test.level);
        EXPECT_EQ(TakeCommands(), test.commands) << test.level;
    }
}

TEST_F(CueControlsTest, MidiAndKeysJumpPressAndRemoteCommandsLightTheBar)
{
    Build();
    TakeCommands();
    manager_->OnMidiValue(1, 0.5f);
    // The argument sits above the low byte of the word, so cue index 63 adds 63 << 8 = 16128 to
    // the command.
    EXPECT_EQ(TakeCommands(), Words{CuePlayerCommand::kJumpToCueIndex | 63 << 8});
    manager_->OnMidiValue(0, 0.0f);
    EXPECT_EQ(manager_->GetCueControl()->GetPendingCueList(), 0) << "a value of 0 asks for list 0";
    manager_->OnKeyValue(4, 0.0f);
    EXPECT_TRUE(TakeCommands().empty()) << "a key's release does nothing";
    manager_->OnKeyValue(4, 1.0f);
    EXPECT_EQ(TakeCommands(), Words{CuePlayerCommand::kStop});
    // Tick is called by hand, as no event loop runs here. The stop button was never clicked, so
    // its lit state comes from the key's command alone.
    manager_->GetCueControl()->Tick();
    auto* stop = dynamic_cast<XevAbstractToggleButton*>(manager_->GetCueControl()->FindWindow(XevCueControl::kStopButton));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->GetState());
    EXPECT_TRUE(manager_->GetCueControl()->IsLampTimerRunning());

    // The requested list and cue of DMX, then their edges.
    manager_->OnDmxLevel(0, 1);
    manager_->OnDmxLevel(1, 5);
    // Channels 0 and 1 only hold the wanted list and cue; raising 9 asks for the list and raising
    // 10 jumps to the cue. The last check expects a single word, so it also shows that setting the
    // levels queued nothing.
    manager_->OnDmxLevel(9, 255);
    EXPECT_EQ(manager_->GetCueControl()->GetPendingCueList(), 1);
    manager_->OnDmxLevel(10, 255);
    EXPECT_EQ(TakeCommands(), Words{CuePlayerCommand::kJumpToCueIndex | 5 << 8});
}

TEST_F(CuePlayerWidgetManagerTest, ACopiedListIsWrittenByteForByteAndARefusedDeleteWritesTheSameBytes)
{
    WriteLists({{L"Intro", 1}}, 0);
    Build();
    const auto file = [this] { return ZelTest::ReadFileBytes(library_ / "CueLists.xml"); };
    // UTF-16LE after its mark: the ASCII text.
    const auto text = [](const std::string& bytes) {
        EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
        std::string ascii;
        // Starts behind the two bytes of the mark and keeps the low byte of each pair, so 4E 00
        // becomes N. The high byte is dropped, which fits ASCII text only.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            ascii += bytes[i];
        }
        return ascii;
    };
    // Entries with one list: its name, separator, New 2, Copy 3, Clear 4.
    Forget();
    // Both lists hold a cue with id 0 afterwards, as copying a list allocates no new ids.
    ChooseList(3);
    // The copy keeps its cues as they are.
    EXPECT_EQ(text(file()),
        "<cue_lists active_cue_list_index=\"1\" display_name=\"0\">\n"
        "    <cue_list name=\"Intro\" looping=\"0\" timecode_offset=\"0\">\n"
        "        <cue duration=\"0\" fadein=\"0\" fadeout=\"0\" fadein_duration=\"1000\" fadeout_duration=\"1000\" "
        "visual_preset_index=\"-1\" intensity=\"100\" patch_index=\"-1\" hold=\"0\" reference_cue_id=\"default\" "
        "free_running=\"0\" id=\"0\" sync_mode=\"follow\" time_code=\"0\" time_offset=\"0\" name=\"c0\" />\n"
        "    </cue_list>\n"
        "    <cue_list name=\"Intro (1)\" looping=\"0\" timecode_offset=\"0\">\n"
        "        <cue duration=\"0\" fadein=\"0\" fadeout=\"0\" fadein_duration=\"1000\" fadeout_duration=\"1000\" "
        "visual_preset_index=\"-1\" intensity=\"100\" patch_index=\"-1\" hold=\"0\" reference_cue_id=\"default\" "
        "free_running=\"0\" id=\"0\" sync_mode=\"follow\" time_code=\"0\" time_offset=\"0\" name=\"c0\" />\n"
        "    </cue_list>\n"
        "</cue_lists>\n");

    // Two lists: names, separator, New 3, Copy 4, Clear 5, Delete 6.
    ChooseList(1);
    ChooseList(6);
    const std::string one = file();
    EXPECT_EQ(text(one),
        "<cue_lists active_cue_list_index=\"0\" display_name=\"0\">\n"
        "    <cue_list name=\"Intro\" looping=\"0\" timecode_offset=\"0\">\n"
        "        <cue duration=\"0\" fadein=\"0\" fadeout=\"0\" fadein_duration=\"1000\" fadeout_duration=\"1000\" "
        "visual_preset_index=\"-1\" intensity=\"100\" patch_index=\"-1\" hold=\"0\" reference_cue_id=\"default\" "
        "free_running=\"0\" id=\"0\" sync_mode=\"follow\" time_code=\"0\" time_offset=\"0\" name=\"c0\" />\n"
        "    </cue_list>\n"
        "</cue_lists>\n");
    Forget();
    CueAction remove;
    remove.code = CueAction::kDeleteCueList;
    remove.value = 0;
    manager_->Update(nullptr, &remove);
    EXPECT_EQ(file(), one) << "the only list stays, and the file is written again";
}

} // namespace
