#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/VisualSource.h"
#include "ZelTest/WaitUntil.h"

namespace {

// Records on which thread its work ran; a trigger may be held until released.
class RecordingSource final : public VisualSource {
public:
    explicit RecordingSource(bool worker)
        : worker_(worker)
    {
    }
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
        std::unique_lock lock(mutex);
        triggerTimes.push_back(time);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !hold; });
    }

    bool worker_;
    bool startResult = true;
    std::atomic<int> inits{0};
    std::atomic<int> uninits{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int>* stopsSeen = nullptr;
    std::thread::id startThread;
    std::thread::id stopThread;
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
    EXPECT_GE(source.GetIdleSince(), idleBefore);
    // Close leaves the file; opening again initialises once more.
    source.Close();
    EXPECT_EQ(source.uninits.load(), 1);
    EXPECT_TRUE(source.Open());
    EXPECT_EQ(source.inits.load(), 2);
}

TEST_F(VisualSourceWorkerTest, WithoutAWorkerStartAnswersTheSourcesOwnResult)
{
    RecordingSource source(false);
    source.startResult = false;
    EXPECT_FALSE(source.Start(false));
    EXPECT_EQ(source.startThread, std::this_thread::get_id());
    EXPECT_EQ(source.GetUseCount(), 1);
    source.Trigger(2.5, true);
    EXPECT_EQ(source.triggerTimes, std::vector<double>{2.5});
    EXPECT_FALSE(source.IsTriggerPending());
    source.Stop();
    EXPECT_EQ(source.stops.load(), 1);
    source.Stop();
    EXPECT_EQ(source.GetUseCount(), 0);
    EXPECT_EQ(source.stops.load(), 1);
}

TEST_F(VisualSourceWorkerTest, ASecondTriggerWaitsForTheFirstToFinish)
{
    RecordingSource source(true);
    ASSERT_TRUE(source.Start(false));
    {
        std::lock_guard lock(source.mutex);
        source.hold = true;
    }
    source.SetNewFrame(true);
    source.Trigger(1.0, false);
    EXPECT_FALSE(source.HasNewFrame());
    {
        std::unique_lock lock(source.mutex);
        ASSERT_TRUE(source.changed.wait_for(lock, std::chrono::seconds(10), [&] { return source.entered; }));
    }
    EXPECT_TRUE(source.IsTriggerPending());
    std::atomic<bool> posted{false};
    std::thread second([&] {
        source.Trigger(2.0, false);
        posted = true;
    });
    // The second poster is blocked while the first trigger runs.
    EXPECT_FALSE(posted.load());
    {
        std::lock_guard lock(source.mutex);
        source.hold = false;
    }
    source.changed.notify_all();
    second.join();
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
    source.reset();
    EXPECT_EQ(stopsSeen.load(), 1) << "the destructor ran the stop work";
}

TEST_F(VisualSourceWorkerTest, NamesAreTheFirst64BytesOfTheFileName)
{
    RecordingSource source(false);
    const std::string longName(70, 'n');
    source.SetPath(Path(L"/media/" + std::wstring(longName.begin(), longName.end()) + L".mov"));
    EXPECT_EQ(std::string(source.GetName().data(), 64), std::string(64, 'n'));
    EXPECT_EQ(source.GetNameText(), std::string(64, 'n'));
    source.SetPath(Path(L"/media/001_clip.mov"));
    EXPECT_EQ(source.GetNameText(), "001_clip.mov");
}

} // namespace
