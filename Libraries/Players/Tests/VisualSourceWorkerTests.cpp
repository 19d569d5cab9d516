/*
 * Checks how a VisualSource shares its start, stop and trigger work with a worker thread. Start
 * and Stop count users, and the work itself runs for the first and the last of them. Trigger hands
 * a time to the worker, or runs it on the caller's thread when the source uses none. A recording
 * source notes threads, counts and times, and can hold a trigger so that a test sees the state in
 * between. Later tests post through a VisualSourceWaker, which takes over waking the workers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/VisualSource.h"
#include "ZelTest/RecordedTrace.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"

namespace {

// Records on which thread its work ran; a trigger may be held until released.
class RecordingSource final : public VisualSource {
public:
    explicit RecordingSource(bool worker)
        : worker_(worker)
    {
    }
    // The worker must end here, while this class is still whole: its stop work calls DoStop, which
    // is virtual and uses the members below. In the base destructor both would already be gone.
    ~RecordingSource() override { EndWorker(); }

    int GetWidth() override { return 1; }
    int GetHeight() override { return 1; }
    bool IsMemoryManaged() override { return true; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    int GetKind() override { return kMovie; }
    PixelBuffer* GetSnapshot(float) override { return nullptr; }
    bool UsesWorkerThread() override { return worker_; }
    bool Init() override
    {
        ++inits;
        return true;
    }
    void Uninit() override { ++uninits; }
    bool DoStart() override
    {
        // Kept so that a test can compare it with its own thread and tell whether the worker did
        // the work.
        startThread = std::this_thread::get_id();
        ++starts;
        return startResult;
    }
    void DoStop() override
    {
        stopThread = std::this_thread::get_id();
        ++stops;
        if (stopsSeen != nullptr) {
            ++*stopsSeen; // outlives the source
        }
    }
    void DoTrigger(const double& time, bool) override
    {
        // Tells the test that the trigger has begun, then waits while hold is set. The wait gives
        // up the mutex, so the test can take it to clear hold. With hold false it returns at once.
        std::unique_lock lock(mutex);
        triggerTimes.push_back(time);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !hold; });
    }

    bool worker_;
    bool startResult = true;
    // The counters are atomic because the worker raises them while the test thread reads them.
    std::atomic<int> inits{0};
    std::atomic<int> uninits{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    // Optional counter owned by the test, which must keep it alive longer than the source.
    std::atomic<int>* stopsSeen = nullptr;
    std::thread::id startThread;
    std::thread::id stopThread;
    // DoTrigger uses the time list, hold and entered under this mutex. The one condition variable
    // serves both directions: the worker reports entry, the test reports release.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<double> triggerTimes;
    bool hold = false;
    bool entered = false;
};

class VisualSourceWorkerTest : public PlayersTest::SourceServicesTest {};

TEST_F(VisualSourceWorkerTest, UsersCountAndTheLastOneStopsOnTheWorker)
{
    RecordingSource source(true);
    ASSERT_TRUE(source.Start(true));
    EXPECT_TRUE(source.IsOpened());
    EXPECT_TRUE(source.HasWorker());
    EXPECT_EQ(source.starts.load(), 1);
    EXPECT_NE(source.startThread, std::this_thread::get_id());
    // A second user only raises the count. The first Stop brings it from 2 to 1 and leaves the
    // worker running, and the next one does the stop work and ends the worker.
    ASSERT_TRUE(source.Start(true));
    EXPECT_EQ(source.GetUseCount(), 2);
    EXPECT_EQ(source.starts.load(), 1);
    source.Stop();
    EXPECT_EQ(source.stops.load(), 0);
    EXPECT_TRUE(source.HasWorker());
    const double idleBefore = source.GetIdleSince();
    source.Stop();
    EXPECT_EQ(source.stops.load(), 1);
    EXPECT_NE(source.stopThread, std::this_thread::get_id());
    EXPECT_FALSE(source.HasWorker());
    // Equality is allowed because the clock may not have moved on between the two readings.
    EXPECT_GE(source.GetIdleSince(), idleBefore);
    // Close leaves the file; opening again initialises once more.
    source.Close();
    EXPECT_EQ(source.uninits.load(), 1);
    EXPECT_TRUE(source.Open());
    // The first Start opened the source and counted one Init, and this Open adds the second.
    EXPECT_EQ(source.inits.load(), 2);
}

TEST_F(VisualSourceWorkerTest, WithoutAWorkerStartAnswersTheSourcesOwnResult)
{
    RecordingSource source(false);
    source.startResult = false;
    EXPECT_FALSE(source.Start(false));
    EXPECT_EQ(source.startThread, std::this_thread::get_id());
    // The user is counted even though the start failed, so a Stop is still needed to balance it.
    EXPECT_EQ(source.GetUseCount(), 1);
    // Without a worker the trigger runs before the call returns, so the list can be read without
    // the mutex and nothing is pending.
    source.Trigger(2.5, true);
    EXPECT_EQ(source.triggerTimes, std::vector<double>{2.5});
    EXPECT_FALSE(source.IsTriggerPending());
    source.Stop();
    EXPECT_EQ(source.stops.load(), 1);
    // A Stop too many leaves the count at 0 and does not run the stop work again.
    source.Stop();
    EXPECT_EQ(source.GetUseCount(), 0);
    EXPECT_EQ(source.stops.load(), 1);
}

TEST_F(VisualSourceWorkerTest, ASecondTriggerWaitsForTheFirstToFinish)
{
    RecordingSource source(true);
    ASSERT_TRUE(source.Start(false));
    {
        // Set before the first trigger is posted, so that trigger is sure to be held.
        std::lock_guard lock(source.mutex);
        source.hold = true;
    }
    source.SetNewFrame(true);
    source.Trigger(1.0, false);
    // Posting a trigger clears the new-frame flag, even before the trigger has finished.
    EXPECT_FALSE(source.HasNewFrame());
    {
        std::unique_lock lock(source.mutex);
        // Waits until the worker is inside the trigger. The limit makes a lost trigger fail the
        // test instead of hanging it.
        ASSERT_TRUE(source.changed.wait_for(lock, std::chrono::seconds(10), [&] { return source.entered; }));
    }
    EXPECT_TRUE(source.IsTriggerPending());
    std::atomic<bool> posted{false};
    // Needs a thread of its own: this call blocks until the first trigger ends, and only the test
    // thread can release that one.
    std::thread second([&] {
        source.Trigger(2.0, false);
        posted = true;
    });
    // The second poster is blocked while the first trigger runs.
    EXPECT_FALSE(posted.load());
    {
        // Changed under the mutex so that the worker cannot miss the notification between testing
        // hold and going to sleep.
        std::lock_guard lock(source.mutex);
        source.hold = false;
    }
    source.changed.notify_all();
    second.join();
    // The join shows only that the second trigger was posted. This wait lets it finish before the
    // list is read.
    source.WaitForWorker();
    EXPECT_EQ(source.triggerTimes, (std::vector<double>{1.0, 2.0}));
    source.Stop();
}

TEST_F(VisualSourceWorkerTest, DestroyingAStartedSourceStopsItsWorker)
{
    auto source = std::make_unique<RecordingSource>(true);
    std::atomic<int> stopsSeen{0};
    source->stopsSeen = &stopsSeen;
    ASSERT_TRUE(source->Start(true));
    // No Stop comes first, so the one stop counted must come from the destruction.
    source.reset();
    EXPECT_EQ(stopsSeen.load(), 1) << "the destructor ran the stop work";
}

// The triggers a source has run so far.
size_t TriggersRun(RecordingSource& source)
{
    // The worker may be adding to the list at this moment.
    std::lock_guard lock(source.mutex);
    return source.triggerTimes.size();
}

// Posted in a row to many workers, triggers are delivered by the waker's
// thread: each runs on its own worker without the poster waking it (nothing
// here waits for the workers, which would wake them itself).
TEST_F(VisualSourceWorkerTest, TriggersPostedThroughAWakerRunOnTheirWorkers)
{
    // Declared before the sources, so it is destroyed after them.
    VisualSourceWaker waker;
    ASSERT_TRUE(waker.Init());
    std::vector<std::unique_ptr<RecordingSource>> sources;
    for (int i = 0; i < 12; ++i) {
        sources.push_back(std::make_unique<RecordingSource>(true));
        ASSERT_TRUE(sources.back()->Start(true));
    }
    for (int round = 1; round <= 3; ++round) {
        for (size_t i = 0; i < sources.size(); ++i) {
            // Each time names its round and source: round 2 for source 3 posts 23, so a trigger on
            // the wrong worker shows in the lists below.
            sources[i]->Trigger(round * 10.0 + static_cast<double>(i), false, &waker);
        }
        for (size_t i = 0; i < sources.size(); ++i) {
            ASSERT_TRUE(ZelTest::WaitUntil([&] { return TriggersRun(*sources[i]) == static_cast<size_t>(round); }))
                << "source " << i << " round " << round;
            // The count rises inside DoTrigger, a little before the trigger is over. Without this
            // wait the next round could find it pending and have to wait for the worker.
            ZelTest::WaitUntil([&] { return !sources[i]->IsTriggerPending(); });
        }
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        const double k = static_cast<double>(i);
        EXPECT_EQ(sources[i]->triggerTimes, (std::vector<double>{10.0 + k, 20.0 + k, 30.0 + k}));
        EXPECT_NE(sources[i]->startThread, std::this_thread::get_id());
    }
    waker.Shutdown();
    // A waker that no longer runs leaves the wake-up to the poster.
    sources[0]->Trigger(40.0, false, &waker);
    // Three rounds and this trigger make four.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return TriggersRun(*sources[0]) == 4; }));
    for (auto& source : sources) {
        source->Stop();
    }
}

// A source that goes (or stops) while its wake-up still waits in the waker
// runs its trigger first and leaves nothing behind that the waker touches.
TEST_F(VisualSourceWorkerTest, ASourceGoingWhileItsWakeUpWaitsIsSafe)
{
    VisualSourceWaker waker;
    ASSERT_TRUE(waker.Init());
    for (int i = 0; i < 50; ++i) {
        auto source = std::make_unique<RecordingSource>(true);
        ASSERT_TRUE(source->Start(true));
        // Returns without waiting for the trigger, so the wake-up may still be queued when the
        // source goes.
        source->Trigger(static_cast<double>(i), false, &waker);
        // Even turns stop the source first, while odd ones leave the stopping to the destructor,
        // so both ways out are tried.
        if (i % 2 == 0) {
            source->Stop();
        }
        source.reset();
    }
    // Wake-ups still held are delivered to what outlived its worker.
    waker.Shutdown();
}

TEST_F(VisualSourceWorkerTest, NamesAreTheFirst64BytesOfTheFileName)
{
    RecordingSource source(false);
    // With its extension the name has 74 bytes, 10 more than are kept.
    const std::string longName(70, 'n');
    source.SetPath(Path(L"/media/" + std::wstring(longName.begin(), longName.end()) + L".mov"));
    // The length is given because a full name has no terminating NUL within its 64 bytes.
    EXPECT_EQ(std::string(source.GetName().data(), 64), std::string(64, 'n'));
    EXPECT_EQ(source.GetNameText(), std::string(64, 'n'));
    source.SetPath(Path(L"/media/001_clip.mov"));
    // The shorter name replaces the long one completely, with none of its characters left behind.
    EXPECT_EQ(source.GetNameText(), "001_clip.mov");
}

TEST_F(VisualSourceWorkerTest, AWorkerWithoutOwnerNamesItselfNullInTheTrace)
{
    // Recording begins before the worker exists, and the inner block destroys the worker before
    // the text is read, so the trace covers its whole life.
    ZelTest::RecordedTrace trace(false);
    {
        VisualSourceWorker worker(nullptr);
        worker.Post(VisualSourceWorker::kStart, true, 0.0);
    }
    const std::string written = trace.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(written, "\"args\":{\"name\":\"<null>\"}"), 1) << written;
}

} // namespace
