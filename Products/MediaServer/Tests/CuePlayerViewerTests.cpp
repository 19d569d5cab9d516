/*
 * Checks the cue player viewer as a real widget in a frame: its geometry, mouse handling, context
 * menu and drawing. Make builds a set with two lists, puts the viewer on it and attaches the
 * recorder. Events are handed straight to the viewer's handler, so their effect is complete when
 * the call returns and no event loop is needed. Results are read in four places: the cue list
 * itself, the viewer's selection, the texts in recorder_, and the command words queued in the
 * EngineAdapter's player. Only the pulse test lets that player process its queue and looks at
 * drawn pixels.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "Application/EngineAdapter.h"
#include "Model/CueAction.h"
#include "Model/CueList.h"
#include "Model/CueListSet.h"
#include "Model/CueObservableData.h"
#include "Model/CuePlayer.h"
#include "Model/SimpleModeShow.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "UIBase/Widgets/XevCueControl.h"
#include "UIBase/Widgets/XevCuePlayerViewer.h"
#include "WidgetTestFixture.h"
#include "ZelTest/FakeSysTime.h"

namespace {

using Viewer = XevCuePlayerViewer;

// What the viewer sends, as text: "action 9", "cue 12" (the cue's id).
class Recorder final : public Observer {
public:
    // The casts tell the two kinds of data apart; anything else is passed over. Both kinds go into
    // one sequence, so tests can check in which order they were sent.
    void Update(Observable*, ObservableData* data) override
    {
        if (auto* action = dynamic_cast<CueAction*>(data)) {
            sent.push_back("action " + std::to_string(action->code));
            // The text holds the code only, so the latest action is kept whole for tests of its
            // ids, value and list.
            last = *action;
        } else if (auto* shown = dynamic_cast<CueObservableData*>(data)) {
            sent.push_back("cue " + std::to_string(shown->cue.GetId()));
            cues.push_back(shown->cue);
        }
    }
    std::vector<std::string> sent;
    std::vector<Cue> cues;
    CueAction last;
};

class CellSelector final : public CueCellSelector {
public:
    // Keeps the pairs as cell first, then patch, in the order of the parameters.
    void SelectPatchCell(int32_t cell, int32_t patch) override { asked.emplace_back(cell, patch); }
    std::vector<std::pair<int32_t, int32_t>> asked;
};

// The viewer with its context menu answered.
class ViewerUnderTest final : public XevCuePlayerViewer {
public:
    using XevCuePlayerViewer::XevCuePlayerViewer;

    struct Item {
        wxString label;
        bool checked;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    std::vector<wxString> moveTo;
    // The menu id to choose, or empty to close the menu without a choice. It stays set for the
    // menus that follow until a test changes it.
    std::optional<int> pick;

protected:
    // Takes the place of showing the menu, which would wait for a user. It notes the entries and,
    // if a pick is set, sends the matching menu event.
    bool DoPopupMenu(wxMenu* menu, int, int) override
    {
        items.clear();
        moveTo.clear();
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            // Entries of a submenu go to moveTo; the submenu's own label still goes to items with
            // the rest.
            if (item->IsSubMenu()) {
                for (const wxMenuItem* sub : item->GetSubMenu()->GetMenuItems()) {
                    moveTo.push_back(sub->GetItemLabelText());
                }
            }
            // The label text is free of mnemonics and accelerators. Whether an item is checked is
            // asked only of checkable ones, where it has a meaning.
            items.push_back({item->IsSeparator() ? wxString("-") : item->GetItemLabelText(),
                             item->IsCheckable() && item->IsChecked()});
        }
        if (pick) {
            wxCommandEvent event(wxEVT_MENU, *pick);
            event.SetEventObject(menu);
            // Sent before returning, while the menu still exists. An id that is not in the menu is
            // sent as well, which one test uses.
            GetEventHandler()->ProcessEvent(event);
        }
        return true;
    }
};

class CuePlayerViewerTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip in the base SetUp returns only from there, so it has to be checked before any
        // window is made.
        if (IsSkipped()) {
            return;
        }
        // Plain pointers, as child windows belong to their parent in wxWidgets: the frame owns the
        // panel, and the panel the viewer.
        frame_ = new wxFrame(nullptr, wxID_ANY, "viewer", wxDefaultPosition, wxSize(1000, 300));
        panel_ = new wxPanel(frame_, wxID_ANY, wxDefaultPosition, wxSize(1000, 200), wxHSCROLL);
        frame_->Show();
    }

    void TearDown() override
    {
        // Stays null when SetUp was skipped or a test never called Make.
        if (viewer_ != nullptr) {
            viewer_->RemoveObserver(&recorder_);
        }
        WidgetTest::TearDown();
    }

    // The viewer on a set whose active list has the cues, at the size.
    void Make(int cues, const wxSize& size, bool freeRunning = false)
    {
        CueList list(L"Intro");
        for (int i = 0; i < cues; ++i) {
            // Ids start at 100, so cue 101 began at position 1 and an id cannot be mistaken for an
            // index. The cues lie on no cell.
            Cue cue(L"Cue " + std::to_wstring(i), 100 + i, -1, -1, CueSyncMode::kFollow, freeRunning);
            cue.SetDuration(61500);
            list.AppendCue(cue);
        }
        set_.AddCueList(list);
        // A second list gives the menu's Move To a target.
        set_.AddCueList(CueList(L"Outro"));
        // The viewer works on set_ itself. Changes made through Active() reach it, and its own
        // changes can be read there.
        viewer_ = new ViewerUnderTest(&set_);
        viewer_->Create(panel_, wxID_ANY, wxPoint(0, 0), size);
        viewer_->BindScrollEvents(panel_, &selector_);
        viewer_->AddObserver(&recorder_);
        Resize(size);
    }

    // The size event is sent by hand, so the viewer has worked out its layout before the next line
    // of the test, whenever the platform would send its own.
    void Resize(const wxSize& size)
    {
        viewer_->SetSize(size);
        wxSizeEvent event(size, viewer_->GetId());
        event.SetEventObject(viewer_);
        viewer_->GetEventHandler()->ProcessEvent(event);
    }

    CueList& Active() { return *set_.GetActiveCueList(); }

    // A mouse event at (x, y) of the viewer.
    void Mouse(wxEventType type, int x, int y, int modifiers = 0, bool leftDown = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(viewer_);
        event.SetPosition(wxPoint(x, y));
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.SetLeftDown(leftDown);
        viewer_->GetEventHandler()->ProcessEvent(event);
    }

    // A left click in the middle of the tile at display column c.
    void Click(int c, int modifiers = 0)
    {
        // Tiles repeat every 110 pixels and start 8 into each step, so 60 lies well inside the
        // tile and on its thumbnail. The column counts from the first tile shown, not from the
        // first cue.
        const int x = 110 * c + 60;
        const int y = viewer_->GetStripTop() + 80;
        // The button is down in the press event and up again in the release, as a real mouse would
        // report it.
        Mouse(wxEVT_LEFT_DOWN, x, y, modifiers, true);
        Mouse(wxEVT_LEFT_UP, x, y, modifiers);
    }

    // The selection holds pairs of index and id; only the indexes are returned.
    std::vector<int32_t> Selected() const
    {
        std::vector<int32_t> indexes;
        for (const auto& [index, id] : viewer_->GetSelection()) {
            indexes.push_back(index);
        }
        return indexes;
    }

    // Nothing takes words out of the queue until the player processes it, so they pile up and
    // tests compare with an earlier count.
    std::vector<uint16_t> Commands()
    {
        return EngineAdapter::Instance()->GetCuePlayer()->GetQueuedCommandWords();
    }

    int32_t Draw()
    {
        wxBitmap bitmap(viewer_->GetClientSize());
        viewer_->DrawContent(bitmap, true);
        return viewer_->GetDrawnTileCount();
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    CueListSet set_;
    ViewerUnderTest* viewer_ = nullptr;
    Recorder recorder_;
    CellSelector selector_;
};

using Indexes = std::vector<int32_t>;
using Texts = std::vector<std::string>;

// A tile covers the offsets 8 to 107 of its 110 pixels. In 400 pixels three fit whole, as (400 -
// 8) / 110 is 3.56, and a fourth is drawn in part. It is 102 high and centred: (118 - 102) / 2 =
// 8.
TEST_F(CuePlayerViewerTest, GeometryAndHitTest)
{
    Make(6, wxSize(400, 118));
    EXPECT_EQ(viewer_->GetVisibleCount(), 3);
    EXPECT_EQ(viewer_->GetStripTop(), 8);
    EXPECT_EQ(Draw(), 4) << "the fourth tile is cut at the right edge";
    struct Case {
        int x;
        int y;
        int32_t index;
        bool onThumbnail;
    };
    // Each case sits at or next to a border. In the second tile offset 5 is still gap and 8 is
    // tile, 30 and 106 are thumbnail, 107 is tile only. Rows 8 to 109 hit. The last case is a
    // seventh column for six cues.
    for (const Case& test : {Case{110 + 5, 50, -1, false}, Case{110 + 8, 50, 1, false}, Case{110 + 25, 20, 1, false},
                             Case{110 + 30, 20, 1, true}, Case{110 + 106, 70, 1, true}, Case{110 + 107, 20, 1, false},
                             Case{60, 7, -1, false}, Case{60, 8 + 102, -1, false}, Case{60, 8 + 101, 0, false},
                             Case{660 + 60, 50, -1, false}}) {
        const Viewer::Hit hit = viewer_->HitTest(test.x, test.y);
        EXPECT_EQ(hit.index, test.index) << test.x << "," << test.y;
        EXPECT_EQ(hit.onThumbnail, test.onThumbnail) << test.x << "," << test.y;
    }
}

TEST_F(CuePlayerViewerTest, DoubleClicksJumpLeftOfTheThumbnailAndSelectOnIt)
{
    Make(4, wxSize(400, 118));
    // Changes a copy and writes it back with SetCue. Without a preset and patch there would be no
    // cell for the selector to be asked for.
    Cue withCell = Active().GetCue(1);
    withCell.SetVisualPresetIndex(4);
    withCell.SetPatchIndex(2);
    Active().SetCue(1, withCell);
    const std::size_t before = Commands().size();
    Mouse(wxEVT_LEFT_DCLICK, 110 + 25, 20);
    ASSERT_EQ(Commands().size(), before + 1);
    // A word carries the command in its low byte and the position in the high one: position 1 adds
    // 256.
    EXPECT_EQ(Commands().back(), CuePlayerCommand::kJumpToCueIndex | 1 << 8);
    Mouse(wxEVT_LEFT_DCLICK, 110 + 25, 20, wxMOD_ALT);
    EXPECT_EQ(Commands().back(), CuePlayerCommand::kStartCueAtIndex | 1 << 8);
    EXPECT_TRUE(Selected().empty());

    Mouse(wxEVT_LEFT_DCLICK, 110 + 30, 20);
    EXPECT_EQ(Selected(), Indexes{1});
    EXPECT_EQ(selector_.asked, (std::vector<std::pair<int32_t, int32_t>>{{4, 2}}));
    EXPECT_EQ(recorder_.sent, (Texts{"action 9", "action 13", "cue 101"}));
    // The double click on the thumbnail queued no command; the two words are from the clicks
    // beside it.
    EXPECT_EQ(Commands().size(), before + 2);
}

TEST_F(CuePlayerViewerTest, SelectionFollowsTheModifiers)
{
    Make(9, wxSize(1000, 118));
    Click(2);
    Click(4, wxMOD_CONTROL);
    EXPECT_EQ(Selected(), (Indexes{2, 4}));
    // The range runs from the first selected cue, 2, and not from the last one clicked: from 4 to
    // 7 it would leave out 3.
    Click(7, wxMOD_SHIFT);
    EXPECT_EQ(Selected(), (Indexes{2, 3, 4, 5, 6, 7}));
    Click(3, wxMOD_CONTROL);
    EXPECT_EQ(Selected(), (Indexes{2, 4, 5, 6, 7})) << "control-click on a selected cue deselects on release";
    Click(8, wxMOD_CONTROL);
    EXPECT_EQ(Selected(), (Indexes{2, 4, 5, 6, 7, 8})) << "and on an unselected one keeps it";

    const int y = viewer_->GetStripTop() + 80;
    Mouse(wxEVT_LEFT_DOWN, 110 * 5 + 60, y, 0, true);
    EXPECT_EQ(Selected().size(), 6u) << "a press on a selected cue keeps the selection for a drag";
    Mouse(wxEVT_LEFT_UP, 110 * 5 + 60, y);
    EXPECT_EQ(Selected(), Indexes{5});
    recorder_.sent.clear();
    // Offset 5 lies before the tile, which starts at 8, so this press hits no cue.
    Mouse(wxEVT_LEFT_DOWN, 110 * 3 + 5, y, 0, true);
    Mouse(wxEVT_LEFT_UP, 110 * 3 + 5, y);
    EXPECT_TRUE(Selected().empty()) << "a click in the gap clears";
    EXPECT_EQ(recorder_.sent, Texts{"action 8"});
}

TEST_F(CuePlayerViewerTest, DraggingMovesTheSelectionOneStepPerPass)
{
    Make(6, wxSize(1000, 118));
    const int y = viewer_->GetStripTop() + 80;
    Mouse(wxEVT_LEFT_DOWN, 110 + 60, y, 0, true);
    // Only 2 pixels from the press, too little to begin a drag.
    Mouse(wxEVT_MOTION, 110 + 62, y, 0, true);
    EXPECT_EQ(Active().GetCue(1).GetId(), 101) << "4 pixels are no drag";
    recorder_.sent.clear();
    Mouse(wxEVT_MOTION, 110 + 70, y, 0, true); // the drag starts on the pressed cue
    EXPECT_EQ(recorder_.sent, (Texts{"action 13", "cue 101"}));
    EXPECT_EQ(Active().GetCue(1).GetId(), 101);
    recorder_.sent.clear();
    // One event that jumps two tiles on. The cue is moved past 102 and then past 103, with the
    // selection sent after each step.
    Mouse(wxEVT_MOTION, 110 * 3 + 60, y, 0, true);
    std::vector<int32_t> ids;
    for (const Cue& cue : Active().GetCues()) {
        ids.push_back(cue.GetId());
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{100, 102, 103, 101, 104, 105}));
    EXPECT_EQ(Selected(), Indexes{3});
    EXPECT_EQ(recorder_.sent, (Texts{"action 13", "cue 101", "action 13", "cue 101"})) << "two passes, two steps";
    Mouse(wxEVT_LEFT_UP, 110 * 3 + 60, y);
    EXPECT_EQ(Selected(), Indexes{3}) << "the release after a drag keeps the selection";
}

TEST_F(CuePlayerViewerTest, ContextMenuOffersTheSyncModesDuplicateAndOtherLists)
{
    Make(4, wxSize(1000, 118), true);
    // The filter is needed only during the call; the temporary lives until the end of the
    // statement.
    viewer_->Update(nullptr, std::make_unique<CueFilter>(4).get());
    const int y = viewer_->GetStripTop() + 80;
    // The press selects the cue and the release opens the menu, so tests send both.
    Mouse(wxEVT_RIGHT_DOWN, 110 + 60, y);
    Mouse(wxEVT_RIGHT_UP, 110 + 60, y);
    using Items = std::vector<ViewerUnderTest::Item>;
    // Halt is absent because this filter shows free-running cues. The mode of the clicked cue
    // carries the check mark, and Move To lists only the other list.
    EXPECT_EQ(viewer_->items, (Items{{"Follow", true}, {"Delay", false}, {"Timecode", false}, {"Crossfade", false},
                                     {"-", false}, {"Duplicate", false}, {"Move To...", false}}));
    EXPECT_EQ(viewer_->moveTo, std::vector<wxString>{"Outro"});
    EXPECT_EQ(Selected(), Indexes{1});

    // Halt arriving anyway under a free-running filter is refused.
    recorder_.sent.clear();
    viewer_->pick = Viewer::kHaltItem;
    Mouse(wxEVT_RIGHT_UP, 110 + 60, y);
    EXPECT_TRUE(recorder_.sent.empty());
    EXPECT_EQ(Active().GetCue(1).GetSyncMode(), CueSyncMode::kFollow);

    Click(2, wxMOD_CONTROL);
    // The menu ids follow the modes from Halt on: plus 1 is Follow, plus 2 is Delay.
    viewer_->pick = Viewer::kHaltItem + 2; // Delay
    recorder_.sent.clear();
    // A right press on a cue that is already selected keeps the whole selection, so the mode is
    // set on both cues.
    Mouse(wxEVT_RIGHT_DOWN, 110 + 60, y);
    Mouse(wxEVT_RIGHT_UP, 110 + 60, y);
    EXPECT_EQ(recorder_.sent, (Texts{"action 13", "cue 101", "cue 102"}));
    EXPECT_EQ(Active().GetCue(2).GetSyncMode(), CueSyncMode::kDelay);

    // Both choices must carry the ids of the selected cues. Since last is overwritten, the checks
    // after the loop see only the move; the + 1 stands for the list at index 1.
    for (int pick : {static_cast<int>(Viewer::kDuplicateItem), Viewer::kMoveToFirstItem + 1}) {
        viewer_->pick = pick;
        Mouse(wxEVT_RIGHT_UP, 110 + 60, y);
        EXPECT_EQ(recorder_.last.ids, (std::vector<int32_t>{101, 102}));
    }
    EXPECT_EQ(recorder_.last.code, CueAction::kMoveCuesToList);
    EXPECT_EQ(recorder_.last.value, 1);
    EXPECT_EQ(recorder_.last.list, set_.GetCueList(1));
}

TEST_F(CuePlayerViewerTest, TextsOverlayAndPulseAsComputed)
{
    struct Duration {
        int64_t milliseconds;
        const char* text;
    };
    // Units that are 0 are left out, except that a duration of 0 reads "0s": 3723045 is 3600000 +
    // 2 * 60000 + 3 * 1000 + 45.
    for (const Duration& test : {Duration{61500, "1m 1s 500ms"}, Duration{3600000, "1h"}, Duration{0, "0s"},
                                 Duration{3723045, "1h 2m 3s 45ms"}}) {
        EXPECT_EQ(Viewer::FormatDuration(test.milliseconds), test.text);
    }
    struct Progress {
        float progress;
        int32_t width;
        int32_t edge;
    };
    // The full width is 80. 0.375 * 80 is exactly 30 and leaves no edge, while 0.376 * 80 = 30.08
    // keeps width 30 and shows the rest as an edge of 10. Values outside 0 to 1 are limited.
    for (const Progress& test : {Progress{0.375f, 30, 0}, Progress{0.376f, 30, 10}, Progress{0.0f, 0, 0},
                                 Progress{1.0f, 80, 0}, Progress{7.0f, 80, 0}, Progress{-1.0f, 0, 0}}) {
        const Viewer::Overlay overlay = Viewer::ProgressOverlay(test.progress);
        EXPECT_EQ(overlay.width, test.width) << test.progress;
        EXPECT_EQ(overlay.edge, test.edge) << test.progress;
    }
    const wxColour base(184, 184, 184);
    // The time is in seconds and the pulse runs 0.3 times a second, so 0.5 / 0.3 is the middle of
    // a period, the farthest from the base colour. Both ends of the period give the base again.
    EXPECT_EQ(Viewer::PulseColour(base, 0.5 / 0.3), wxColour(112, 112, 112));
    EXPECT_EQ(Viewer::PulseColour(base, 0.0), base);
    EXPECT_EQ(Viewer::PulseColour(base, 0.999999 / 0.3), base);
}

// The pulse reads the program's clock: without a clock installed the time
// service stands at 0 and every drawing shows the same phase.
TEST_F(CuePlayerViewerTest, ThePendingCuesTilePulsesOnTheDrawnBitmap)
{
    // The clock and the show go before the next test, whatever fails here.
    struct Surroundings {
        Surroundings()
        {
            // clock is set by its initialiser further down, which runs before this body. It has to
            // be installed before the time service is made anew, or the service would not count
            // from it.
            clock->now = 50000;
            SysTime::Install(clock);
            delete TimeService::Existing();
            TimeService::Instance(); // counts from the clock's 50 s
            SimpleModeShow::Instance()->CreatePatches(1); // the player plays only cues on a cell
        }
        // The player belongs to EngineAdapter and outlasts this test, so it is stopped first, with
        // one Process to carry that out while the cells still exist. The clock goes last, after
        // the time service that reads it.
        ~Surroundings()
        {
            const std::shared_ptr<CuePlayer>& player = EngineAdapter::Instance()->GetCuePlayer();
            player->QueueCommand(CuePlayerCommand::kStop);
            player->Process(100.0, CuePlayer::kNoTimecode);
            delete SimpleModeShow::Existing();
            delete TimeService::Existing();
            SysTime::Release();
        }
        // A copy would run the destructor's cleanup a second time.
        Surroundings(const Surroundings&) = delete;
        Surroundings& operator=(const Surroundings&) = delete;
        std::shared_ptr<ZelTest::FakeSysTime> clock = std::make_shared<ZelTest::FakeSysTime>();
    };
    // Made before the viewer is built, and destroyed when the test body is left, also by a failed
    // ASSERT.
    const Surroundings surroundings;
    ZelTest::FakeSysTime& clock = *surroundings.clock;
    Make(3, wxSize(400, 118));
    Cue halt = Active().GetCue(0);
    halt.SetSyncMode(CueSyncMode::kHalt);
    // Preset 0 on patch 0, the one patch created above, so that the player takes the cue.
    halt.SetVisualPresetIndex(0);
    halt.SetPatchIndex(0);
    Active().SetCue(0, halt);
    Click(2); // a selected tile, which never pulses
    const std::shared_ptr<CuePlayer>& player = EngineAdapter::Instance()->GetCuePlayer();
    viewer_->GetController().LoadCueList(Active());
    viewer_->GetController().Play();
    // Carries out the queued load and play; the id 100 checked next is that of the first cue.
    player->Process(10.0, CuePlayer::kNoTimecode); // the player waits on the first cue's halt
    ASSERT_EQ(viewer_->GetController().GetPendingCue(), 100);

    // A point on each tile left of its thumbnail and below its sync icon.
    const int y = viewer_->GetStripTop() + 95;
    struct Phase {
        int64_t milliseconds;
        wxColour pending;
    };
    const wxColour base = XevApplication::GetBackgroundColour();
    // A period lasts 1 / 0.3 s, about 3333 ms. 833 ms is a quarter and gives a colour between the
    // two ends, 1667 is half, 3333 is back at the base and 5000 is half of the second period.
    for (const Phase& test : {Phase{0, base}, Phase{1667, wxColour(112, 112, 112)}, Phase{833, wxColour(68, 69, 71)},
                              Phase{3333, base}, Phase{5000, wxColour(112, 112, 112)}}) {
        clock.now = 50000 + test.milliseconds;
        wxBitmap bitmap(viewer_->GetClientSize());
        viewer_->DrawContent(bitmap, true);
        const wxImage image = ImageOf(bitmap);
        // Two pixels into each tile and so left of the thumbnail. Only the pending tile changes
        // with the time; the second keeps the base colour and the selected third its own.
        EXPECT_EQ(PixelAt(image, 8 + 2, y), test.pending) << test.milliseconds << " ms";
        EXPECT_EQ(PixelAt(image, 110 + 8 + 2, y), base) << test.milliseconds << " ms";
        EXPECT_EQ(PixelAt(image, 220 + 8 + 2, y), wxColour(184, 184, 184)) << test.milliseconds << " ms";
        EXPECT_EQ(PixelAt(image, 110 + 4, y), wxColour(15, 16, 18)) << "the band in the gap";
    }
}

TEST_F(CuePlayerViewerTest, FiltersShowFreeRunningHaltsAndPageAfterAnAppend)
{
    // These two calls differ only in the sync mode: filter 5 shows the Halt and hides the Follow.
    EXPECT_TRUE(Viewer::FilterShows(5, true, true, CueSyncMode::kHalt, 1));
    EXPECT_FALSE(Viewer::FilterShows(5, true, true, CueSyncMode::kFollow, 1));
    EXPECT_FALSE(Viewer::FilterShows(0, true, false, CueSyncMode::kFollow, -1));
    EXPECT_TRUE(Viewer::FilterShows(2, false, true, CueSyncMode::kFollow, 1));

    Make(22, wxSize(600, 118));
    EXPECT_EQ(viewer_->GetVisibleCount(), 5);
    Active().AppendCue(Cue(L"Last", 500, -1, -1, CueSyncMode::kFollow, false));
    CueAction appended;
    appended.code = CueAction::kCueAppended;
    // The cue was added to the list directly, so the viewer learns of it through this action. It
    // then pages to the end: 23 cues less the 5 visible ones make 18 the first.
    viewer_->Update(nullptr, &appended);
    EXPECT_EQ(viewer_->GetDisplayedCount(), 23);
    EXPECT_EQ(viewer_->GetFirstVisible(), 18);
}

TEST_F(CuePlayerViewerTest, DeletingSelectsTheCueThatTookThePlace)
{
    Make(4, wxSize(1000, 118));
    Click(3);
    recorder_.sent.clear();
    CueAction remove;
    remove.code = CueAction::kDeleteSelectedCues;
    // Index 3 no longer exists after the deletion, so the selection falls back to index 2, which
    // holds cue 102.
    viewer_->Update(nullptr, &remove);
    EXPECT_EQ(Active().GetCueCount(), 3);
    EXPECT_EQ(Selected(), Indexes{2}) << "fewer cues: the last one";
    EXPECT_EQ(recorder_.sent, (Texts{"action 9", "action 13", "cue 102"}));
}

TEST_F(CuePlayerViewerTest, HugeListsAndNarrowWidthsDrawOnlyWhatFits)
{
    Make(10000, wxSize(400, 118));
    EXPECT_EQ(Draw(), 4);
    // Limited so that the last page stays full: 10000 - 3 = 9997. No cue follows to fill the cut
    // fourth place, hence three drawn tiles instead of four.
    viewer_->SetFirstVisible(9999, false);
    EXPECT_EQ(viewer_->GetFirstVisible(), 10000 - 3);
    EXPECT_EQ(Draw(), 3);
    // Not even one whole tile fits into 50 pixels, but the count stays at 1 and that tile is drawn
    // cut off.
    Resize(wxSize(50, 118));
    EXPECT_EQ(viewer_->GetVisibleCount(), 1) << "never less than one";
    EXPECT_EQ(Draw(), 1);
}

} // namespace
