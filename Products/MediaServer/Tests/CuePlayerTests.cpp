/*
 * Checks the timing of CuePlayer and the commands CuePlayerController gives it. Controller calls
 * take effect in the player's next Process, so a test calls the controller, then runs one or more
 * frames, then reads the intensity of the cells the cues lie on. Time is the fixture's now_, in
 * milliseconds, which only RunUntil moves; no real time passes, so the expected starts and ends
 * can be computed exactly. Start loads list_, plays and runs the first frame at the present time,
 * which makes now_ after it the zero point of a test's timeline.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Model/CueAction.h"
#include "Model/CuePlayer.h"
#include "Model/CuePlayerController.h"
#include "SimpleModeTestSupport.h"

namespace {

// Keeps copies of the actions, so a test can look at them after the call that sent them has
// returned.
class ActionRecorder : public Observer {
public:
    std::vector<CueAction> actions;

protected:
    void Update(Observable* /*source*/, ObservableData* data) override
    {
        actions.push_back(*dynamic_cast<CueAction*>(data));
    }
};

// A player driven frame by frame by a clock the test moves in steps of 100 ms.
class CuePlayerTest : public SimpleModeTest {
protected:
    void SetUp() override
    {
        SimpleModeTest::SetUp();
        SimpleModeShow::Instance()->CreatePatches(2);
        player_ = std::make_shared<CuePlayer>();
        controller_ = std::make_unique<CuePlayerController>(player_);
    }

    void TearDown() override
    {
        // The reverse of the order in SetUp, and before the base fixture takes down its own part.
        controller_.reset();
        player_.reset();
        SimpleModeTest::TearDown();
    }

    // A cue on cell index of patch 0.
    Cue& Add(int32_t cell, CueSyncMode mode, int64_t duration, int32_t reference = Cue::kDefaultReference)
    {
        // Ids count from 0. A test that adds cells 0, 1, 2 in turn therefore has ids equal to the
        // cells and to the positions in the list.
        Cue cue(L"", nextId_++, cell, 0, mode, false);
        // Replaces the 5000 ms that the constructor gives to a cue on a cell.
        cue.SetDuration(duration);
        cue.SetReferenceCueId(reference);
        list_.AppendCue(cue);
        // Refers to the cue inside list_, so changes made through it count if they come before
        // Start. Tests finish with it before the next Add, as a growing list may move its cues.
        return list_.GetCue(list_.GetCueCount() - 1);
    }

    float Level(int32_t cell) { return SimpleModeShow::Instance()->FindCell(0, cell)->GetIntensity(); }

    // Processes at the present time without moving the clock, so several commands can be tried at
    // one and the same moment. The player takes seconds: 10000 ms becomes 10.0.
    void Frame(double timecodeSeconds = CuePlayer::kNoTimecode)
    {
        player_->Process(static_cast<double>(now_) / 1000.0, timecodeSeconds);
    }

    // Frames every 100 ms up to and including the time.
    void RunUntil(int64_t milliseconds, double timecodeSeconds = CuePlayer::kNoTimecode)
    {
        // The target is passed by value, so RunUntil(now_ + 1000) is worked out once and runs ten
        // frames. A time already reached runs none.
        while (now_ < milliseconds) {
            now_ += 100;
            Frame(timecodeSeconds);
        }
    }

    void Start()
    {
        controller_->LoadCueList(list_);
        controller_->Play();
        Frame();
    }

    CueList list_{L"Show"};
    int32_t nextId_ = 0;
    // Not 0, so a cue timed from the clock's zero instead of from its start would show up as
    // wrong.
    int64_t now_ = 10000;
    std::shared_ptr<CuePlayer> player_;
    std::unique_ptr<CuePlayerController> controller_;
};

// The reference runs from 0 to 5000 ms. Follow counts from its end: 5000 + 2000 = 7000. Delay
// counts from its start: 0 + 2000 = 2000. Crossfade starts its own fade-in before the end: 5000 -
// 1000 = 4000. The last cue's fade-in of 8000 is cut to 5000 for that sum, so it starts at 0.
TEST_F(CuePlayerTest, SyncModesStartFollowersOnTheClock)
{
    const int32_t reference = Add(0, CueSyncMode::kFollow, 5000, Cue::kOriginReference).GetId();
    Add(1, CueSyncMode::kFollow, 1000, reference).SetTimeOffset(2000);
    Add(2, CueSyncMode::kDelay, 1000, reference).SetTimeOffset(2000);
    Cue& crossfade = Add(3, CueSyncMode::kCrossfade, 2000, reference);
    crossfade.SetFadeInDuration(1000);
    Add(4, CueSyncMode::kCrossfade, 3000, reference).SetFadeInDuration(8000);
    Start();
    const int64_t start = now_;
    EXPECT_EQ(Level(0), 1.0f);
    // Its fade-in is limited to the reference's duration for the start only.
    EXPECT_EQ(Level(4), 0.0f);
    RunUntil(start + 1900);
    EXPECT_EQ(Level(2), 0.0f);
    // The full 8000 ms still shape the rise, although only 5000 counted for the start.
    EXPECT_NEAR(Level(4), 1900.0f / 8000.0f, 1e-6f);
    RunUntil(start + 2000);
    EXPECT_EQ(Level(2), 1.0f);
    RunUntil(start + 3900);
    EXPECT_EQ(Level(3), 0.0f);
    RunUntil(start + 4500);
    EXPECT_FLOAT_EQ(Level(3), 0.5f); // rises over 1 s with its fade-in flag off
    RunUntil(start + 5000);
    EXPECT_EQ(Level(0), 0.0f);
    EXPECT_FLOAT_EQ(Level(3), 1.0f);
    RunUntil(start + 6900);
    EXPECT_EQ(Level(1), 0.0f);
    RunUntil(start + 7000);
    EXPECT_EQ(Level(1), 1.0f);
    EXPECT_TRUE(controller_->IsPlaying());
    RunUntil(start + 8000);
    EXPECT_EQ(Level(1), 0.0f);
    // The last cue is dark at 8000, and the frame after that is where the player is checked to
    // have stopped.
    RunUntil(start + 8100);
    EXPECT_FALSE(controller_->IsPlaying());
    EXPECT_FALSE(controller_->IsPaused());
}

TEST_F(CuePlayerTest, AHaltCueWaitsForTheGo)
{
    const int32_t halt = Add(0, CueSyncMode::kHalt, 1000).GetId();
    Add(1, CueSyncMode::kFollow, 1000);
    Start();
    EXPECT_TRUE(controller_->IsPaused());
    EXPECT_EQ(controller_->GetPendingCue(), halt);
    // Time alone does not start a halt cue, however long the player waits.
    RunUntil(now_ + 1000);
    EXPECT_EQ(Level(0), 0.0f);
    // At a halt, Play is the go: the pending cue starts with the next frame.
    controller_->Play();
    RunUntil(now_ + 100);
    EXPECT_TRUE(controller_->IsPlaying());
    EXPECT_EQ(controller_->GetPendingCue(), -1);
    EXPECT_EQ(Level(0), 1.0f);
    // The halt cue's 1000 ms are over in this frame, and its follower starts in the same one.
    RunUntil(now_ + 1000);
    EXPECT_EQ(Level(1), 1.0f);
}

TEST_F(CuePlayerTest, AChainWaitsAtTheHaltThatEndsIt)
{
    Add(0, CueSyncMode::kFollow, 1000, Cue::kOriginReference);
    const int32_t halt = Add(1, CueSyncMode::kHalt, 1000).GetId();
    Add(2, CueSyncMode::kFollow, 500);
    // Counted from the origin instead of the chain, so it runs from 0 to 5000 ms whatever the halt
    // does.
    Cue& beside = Add(3, CueSyncMode::kDelay, 5000, Cue::kOriginReference);
    beside.SetFreeRunning(true);
    Start();
    RunUntil(now_ + 1000);
    EXPECT_EQ(Level(0), 0.0f);
    EXPECT_TRUE(controller_->IsPaused());
    EXPECT_EQ(controller_->GetPendingCue(), halt);
    // Waiting at a halt, free-running cues go on with the clock.
    RunUntil(now_ + 3900);
    EXPECT_EQ(Level(3), 1.0f);
    RunUntil(now_ + 100);
    EXPECT_EQ(Level(3), 0.0f);
    EXPECT_TRUE(controller_->IsPaused());
    controller_->Play();
    // The halt cue starts here, at 5100 ms. It ends at 6100, where the cue after it takes over.
    RunUntil(now_ + 100);
    EXPECT_EQ(Level(1), 1.0f);
    RunUntil(now_ + 1000);
    EXPECT_EQ(Level(1), 0.0f);
    EXPECT_EQ(Level(2), 1.0f);
}

// The list offset is taken off the cue's timecode: 60000 - 5000 = 55000 ms, so the cue starts at
// 55.0 s of timecode and not yet at 54.9.
TEST_F(CuePlayerTest, TimecodeCuesNeedTimecodeAndTakeTheListOffset)
{
    Add(0, CueSyncMode::kTimecode, 1000, Cue::kOriginReference).SetTimeCode(60000);
    list_.SetTimecodeOffset(5000);
    Start();
    // Two seconds on the clock without timecode must not start the cue.
    RunUntil(now_ + 2000);
    EXPECT_EQ(Level(0), 0.0f);
    RunUntil(now_ + 100, 54.9);
    EXPECT_EQ(Level(0), 0.0f);
    RunUntil(now_ + 100, 55.0);
    EXPECT_EQ(Level(0), 1.0f);
}

TEST_F(CuePlayerTest, PauseKeepsTheRemainingTime)
{
    Add(0, CueSyncMode::kFollow, 5000, Cue::kOriginReference);
    Start();
    RunUntil(now_ + 2000);
    controller_->Pause();
    // Twice the cue's duration passes in the pause. The cue stays lit and its progress stands at
    // 2000 / 5000 = 0.4.
    RunUntil(now_ + 10000);
    EXPECT_TRUE(controller_->IsPaused());
    EXPECT_EQ(SimpleModeShow::Instance()->FindCell(0, 0)->GetParameter(SimpleModeCell::kMoviePlayPause), 1.0f);
    EXPECT_EQ(Level(0), 1.0f);
    EXPECT_NEAR(controller_->GetCueProgress(0), 0.4f, 1e-6f);
    controller_->Play();
    // 2000 ms before the pause and 2900 after it make 4900, so the cue is still on; the next frame
    // completes the 5000.
    RunUntil(now_ + 2900);
    EXPECT_EQ(Level(0), 1.0f);
    EXPECT_EQ(SimpleModeShow::Instance()->FindCell(0, 0)->GetParameter(SimpleModeCell::kMoviePlayPause), 0.0f);
    RunUntil(now_ + 100);
    EXPECT_EQ(Level(0), 0.0f);
    // The 10 s of the pause do not count as play time. The tolerance leaves room for a single
    // frame of 100 ms.
    EXPECT_NEAR(controller_->GetPlayTime(), 5.0, 0.15);
}

TEST_F(CuePlayerTest, HeldCuesStayOnUntilStopAndFadesShapeTheLevel)
{
    Cue& held = Add(0, CueSyncMode::kFollow, 1000, Cue::kOriginReference);
    held.SetHold(true);
    held.SetFadeOut(true);
    Cue& faded = Add(1, CueSyncMode::kDelay, 1000, Cue::kOriginReference);
    faded.SetFadeIn(true);
    faded.SetFadeOut(true);
    faded.SetFadeInDuration(400);
    faded.SetFadeOutDuration(400);
    faded.SetIntensity(50);
    Start();
    RunUntil(now_ + 200);
    // Half of the 400 ms fade-in has passed, and the cue's intensity is 50: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(Level(1), 0.25f);
    RunUntil(now_ + 600);
    EXPECT_FLOAT_EQ(Level(1), 0.25f); // 800 ms: 200 ms before the end
    // 5800 ms after the start the held cue, only 1000 long, is still at full level: hold also
    // keeps its fade-out from starting.
    RunUntil(now_ + 5000);
    EXPECT_EQ(Level(0), 1.0f);
    EXPECT_TRUE(controller_->IsPlaying());
    // With false no stop request is left to take. The stop itself waits for the next frame, where
    // the held cue goes dark at once in spite of its fade-out flag.
    controller_->Stop(false);
    EXPECT_FALSE(controller_->TakeStopRequested());
    Frame();
    EXPECT_EQ(Level(0), 0.0f);
    EXPECT_FALSE(controller_->IsPlaying());
}

TEST_F(CuePlayerTest, LoopingListsRestartOneFrameAfterTheirEnd)
{
    Add(0, CueSyncMode::kFollow, 300, Cue::kOriginReference);
    list_.SetLooping(true);
    Start();
    // The end leaves one frame in which the cell is dark and the player reports that it is not
    // playing; the restart comes in the frame after.
    RunUntil(now_ + 300);
    EXPECT_EQ(Level(0), 0.0f);
    EXPECT_FALSE(controller_->IsPlaying());
    RunUntil(now_ + 100);
    EXPECT_EQ(Level(0), 1.0f);
    EXPECT_TRUE(controller_->IsPlaying());
}

TEST_F(CuePlayerTest, NextPreviousAndJumps)
{
    Add(0, CueSyncMode::kFollow, 1000, Cue::kOriginReference);
    Add(1, CueSyncMode::kFollow, 1000);
    Add(2, CueSyncMode::kFollow, 1000);
    controller_->LoadCueList(list_);
    // With nothing running no cue starts. The argument true leaves a request that can be taken
    // exactly once.
    controller_->PreviousCue(true);
    Frame();
    EXPECT_FALSE(controller_->IsPlaying());
    EXPECT_TRUE(controller_->TakePreviousRequested());
    EXPECT_FALSE(controller_->TakePreviousRequested());
    controller_->NextCue(false); // nothing runs: plays
    Frame();
    EXPECT_EQ(Level(0), 1.0f);
    // No time passes between these frames: the first cue is cut off and the second starts in the
    // same frame.
    controller_->NextCue(false);
    Frame();
    EXPECT_EQ(Level(0), 0.0f);
    EXPECT_EQ(Level(1), 1.0f);
    controller_->JumpToCue(256 + 2); // one byte: position 2
    Frame();
    EXPECT_EQ(Level(1), 0.0f);
    EXPECT_EQ(Level(2), 1.0f);
    // Adds a cue to those that run, while JumpToCue above replaced the running one.
    controller_->StartCueAtIndex(0);
    Frame();
    EXPECT_EQ(Level(0), 1.0f);
    EXPECT_EQ(Level(2), 1.0f);
    controller_->JumpToCue(7); // no such position
    Frame();
    EXPECT_EQ(Level(2), 1.0f);
}

TEST_F(CuePlayerTest, LoadingStoppedThenPlayingStartsTheNewList)
{
    Add(0, CueSyncMode::kFollow, 5000, Cue::kOriginReference);
    Start();
    EXPECT_EQ(Level(0), 1.0f);
    CueList other(L"Other");
    Cue cue(L"", 50, 1, 0, CueSyncMode::kFollow, false);
    cue.SetReferenceCueId(Cue::kOriginReference);
    other.AppendCue(cue);
    // No frame lies between loading and playing, so both are carried out in the one Frame below,
    // in this order.
    controller_->LoadCueListStopped(other);
    controller_->Play();
    Frame();
    EXPECT_EQ(Level(1), 1.0f);
    EXPECT_EQ(Level(0), 0.0f); // the replaced list's cell went dark
    EXPECT_TRUE(controller_->IsPlaying());
}

TEST_F(CuePlayerTest, ControllersWithoutAPlayerDoNothing)
{
    CuePlayerController lonely;
    lonely.Play();
    EXPECT_FALSE(lonely.IsPlaying());
    EXPECT_EQ(lonely.GetPendingCue(), -1);
    EXPECT_EQ(lonely.GetCueProgress(0), 0.0f);
    EXPECT_EQ(lonely.GetPlayTime(), 0.0);

    // The fixture's pointer is the one that keeps the player alive. Once it is gone, the
    // controller answers like one that never had a player.
    player_.reset();
    controller_->Play();
    EXPECT_FALSE(controller_->IsPlaying());
    EXPECT_EQ(controller_->GetPendingCue(), -1);
}

TEST_F(CuePlayerTest, TheSwitchVariableBecomesOneSwitchAction)
{
    ActionRecorder recorder;
    controller_->AddObserver(&recorder);
    // Comes before the variable is set, so that the change is noticed.
    controller_->ObserveSwitchVariable();
    // Setting only stores the wish. SyncCueList turns it into an action, and its second call finds
    // nothing new.
    controller_->SetSwitchToCueList(2);
    EXPECT_TRUE(recorder.actions.empty());
    controller_->SyncCueList();
    controller_->SyncCueList();
    ASSERT_EQ(recorder.actions.size(), 1u);
    EXPECT_EQ(recorder.actions[0].code, CueAction::kSwitchToCueList);
    EXPECT_EQ(recorder.actions[0].value, 2);
    EXPECT_EQ(recorder.actions[0].list, nullptr);
    EXPECT_TRUE(recorder.actions[0].ids.empty());
    // The recorder lives on this test's stack while controller_ lasts until TearDown, so it has to
    // be removed here.
    controller_->StopObservingSwitchVariable();
    controller_->RemoveObserver(&recorder);
}

} // namespace
