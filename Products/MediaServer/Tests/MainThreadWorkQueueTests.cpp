/*
 * Checks a queue that takes tasks from other threads and runs them when the main thread drains it.
 * Post stores a task and asks the installed application for a wake-up; Drain runs what was waiting
 * and returns how many tasks it took. The application here only counts those requests, so the
 * tests call Drain themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Application/MainThreadWorkQueue.h"
#include "System/ApplicationBase.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/CapturedLog.h"

namespace {

// Counts the wake-ups the queue asks for.
class WakeCounter final : public ApplicationBase {
public:
    bool Initialize(int, wchar_t**) override { return true; }
    bool InitPlatformServices() override { return true; }
    void Shutdown() override {}
    void ReleasePlatformServices() override {}
    wxFrame* GetMainFrame() override { return nullptr; }
    void OpenDocument(const wchar_t*) override {}
    void PostFrameCommand() override { ++wakes; }
    void ProcessMainThreadWork() override {}
    void CloseMainFrame() override {}
    const wchar_t* GetProductName() override { return L"Test"; }
    std::vector<std::wstring> GetRestartArguments() override { return {}; }
    bool ShouldRestart() override { return false; }

    // Atomic because PostFrameCommand runs on the thread that posts.
    std::atomic<int> wakes{0};
};

class MainThreadWorkQueueTest : public testing::Test {
protected:
    void TearDown() override
    {
        ApplicationBase::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    // Fetched for each fixture object, since TearDown empties the singleton registry.
    MainThreadWorkQueue& queue_ = *MainThreadWorkQueue::Instance();
    ZelTest::CapturedLog log_;
};

TEST_F(MainThreadWorkQueueTest, PostingWakesTheApplicationAndDrainingRunsInOrder)
{
    auto application = std::make_shared<WakeCounter>();
    ApplicationBase::Install(application);

    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            // The counter is captured by value; by reference the tasks would read it after the
            // loop had ended.
            queue_.Post([&ran, i] { ran.push_back(i); });
        }
        queue_.Post(nullptr);
    });
    // Joining first makes the counts below final and leaves the vector to this thread alone.
    poster.join();
    EXPECT_EQ(application->wakes.load(), 3) << "an empty task is dropped";
    EXPECT_EQ(queue_.GetPendingCount(), 3u);
    EXPECT_EQ(queue_.Drain(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(queue_.Drain(), 0u);
}

TEST_F(MainThreadWorkQueueTest, TasksPostedWhileDrainingWaitForTheNextDrain)
{
    std::vector<std::string> order;
    // No application is installed here, so posting must also work with none to wake.
    queue_.Post([&] {
        order.push_back("first");
        queue_.Post([&] { order.push_back("later"); });
    });
    // Only the task present at the start counts. If Drain also ran new ones, a task that keeps
    // posting itself would never let it return.
    EXPECT_EQ(queue_.Drain(), 1u);
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    EXPECT_EQ(queue_.Drain(), 1u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "later"}));
}

TEST_F(MainThreadWorkQueueTest, AFailingTaskIsLoggedAndTheOthersRun)
{
    bool after = false;
    queue_.Post([] { throw std::runtime_error("task broke"); });
    queue_.Post([&] { after = true; });
    // The task that threw counts as well, so the result is 2 and not 1.
    EXPECT_EQ(queue_.Drain(), 2u);
    EXPECT_TRUE(after);
    EXPECT_NE(log_.Text().find("Exception [task broke]"), std::string::npos);
}

} // namespace
