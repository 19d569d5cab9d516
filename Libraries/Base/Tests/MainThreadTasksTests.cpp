/*
 * Exercises the queue that brings work from other threads to one owner thread, here the thread
 * running the test. Other threads post tasks or wait for a result with a time limit; the owner
 * runs what is queued when it calls `RunPending`. A wake-up callback tells the owner that
 * something is waiting, and the fixture counts those calls. The last test covers an inbox that
 * uses the same queue to deliver values in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "System/MainThreadInbox.h"
#include "System/MainThreadTasks.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

class MainThreadTasksTest : public testing::Test {
protected:
    void SetUp() override
    {
        tasks_ = MainThreadTasks::Instance();
        // Makes the test's thread the owner. This has to come before any task is posted or
        // awaited.
        tasks_->BindToCurrentThread();
        // Called by whichever thread posts, hence the atomic counter.
        tasks_->SetWakeUp([this] { ++wakeUps_; });
    }
    void TearDown() override { SingletonRegistry::GetInstance()->RemoveAll(true); }

    // Runs the queue on this (the owner) thread until the condition holds.
    template <typename Condition>
    bool PumpUntil(Condition condition)
    {
        return ZelTest::WaitUntil([&] {
            // The queue runs before the condition is checked. Without this the owner would sit
            // waiting for a thread that is itself waiting for the owner, until the time limit ends
            // it.
            tasks_->RunPending();
            return condition();
        });
    }

    MainThreadTasks* tasks_ = nullptr;
    std::atomic<int> wakeUps_{0};
};

TEST_F(MainThreadTasksTest, OnTheOwnerThreadTheTaskRunsAtOnce)
{
    const std::optional<std::thread::id> ranOn =
        tasks_->RunAndWait<std::thread::id>([] { return std::this_thread::get_id(); }, 0ms);
    ASSERT_TRUE(ranOn.has_value());
    EXPECT_EQ(*ranOn, std::this_thread::get_id());
    EXPECT_EQ(wakeUps_, 0);
    EXPECT_EQ(tasks_->RunPending(), 0u);
}

TEST_F(MainThreadTasksTest, APostedTaskRunsOnTheOwnerThreadAndHandsItsResultBack)
{
    // `std::launch::async` forces a second thread; on the owner thread the task would skip the
    // queue.
    auto answer = std::async(std::launch::async, [this] {
        return tasks_->RunAndWait<std::thread::id>([] { return std::this_thread::get_id(); }, 10s);
    });
    ASSERT_TRUE(PumpUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }));
    const std::optional<std::thread::id> ranOn = answer.get();
    ASSERT_TRUE(ranOn.has_value());
    EXPECT_EQ(*ranOn, std::this_thread::get_id());
    EXPECT_GE(wakeUps_, 1);
}

TEST_F(MainThreadTasksTest, ATaskNotRunInTimeIsCancelledAndNeverRuns)
{
    std::atomic<bool> ran{false};
    // `get` blocks the owner without running the queue, so the 20 ms are certain to pass.
    const bool done = std::async(std::launch::async, [&] {
                          return tasks_->RunAndWait([&ran] { ran = true; }, 20ms);
                      }).get();
    EXPECT_FALSE(done);
    // The cancelled task isn't counted either; the queue reports nothing run.
    EXPECT_EQ(tasks_->RunPending(), 0u);
    EXPECT_FALSE(ran);
}

TEST_F(MainThreadTasksTest, AResultMadeAfterItsWaiterLeftIsDiscardedOnTheOwnerThread)
{
    std::promise<void> waiterGone;
    std::shared_future<void> gone = waiterGone.get_future().share();
    std::atomic<int> discarded{0};
    // Not atomic: it is written by the discard step and read by the test, both on the owner
    // thread.
    std::thread::id discardedOn;
    auto answer = std::async(std::launch::async, [&] {
        auto result = tasks_->RunAndWait<int>(
            [gone] {
                // Still running when the waiter gives up.
                gone.wait();
                return 7;
            },
            20ms,
            [&](int& value) {
                discarded = value;
                discardedOn = std::this_thread::get_id();
            });
        // Set only once `RunAndWait` has returned, so the task can't finish while its waiter is
        // still there.
        waiterGone.set_value();
        return result;
    });
    // The task blocks the owner thread until the waiter has timed out.
    ASSERT_TRUE(PumpUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_FALSE(answer.get().has_value());
    // No wait is needed: the discard runs within `RunPending`, which has returned by now.
    EXPECT_EQ(discarded, 7);
    EXPECT_EQ(discardedOn, std::this_thread::get_id());
}

TEST_F(MainThreadTasksTest, ATaskThatThrowsEndsItsWaitAndTheNextTasksStillRun)
{
    std::atomic<bool> secondRan{false};
    auto first = std::async(std::launch::async, [this] {
        return tasks_->RunAndWait([] { throw std::runtime_error("broken"); }, 10s);
    });
    ASSERT_TRUE(PumpUntil([&] { return first.wait_for(0ms) == std::future_status::ready; }));
    // True means the task was run in time, not that it succeeded; the exception does not reach the
    // waiter.
    EXPECT_TRUE(first.get());
    auto second = std::async(std::launch::async, [&] { return tasks_->RunAndWait([&] { secondRan = true; }, 10s); });
    ASSERT_TRUE(PumpUntil([&] { return second.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(secondRan);
}

TEST_F(MainThreadTasksTest, PostedTasksWakeTheOwnerAndRunInOrderWithoutWaiting)
{
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            // `i` is captured by value, since the loop has moved on when the task runs. `ran`
            // needs no lock because only the owner thread touches it.
            tasks_->Post([&ran, i] { ran.push_back(i); });
        }
        tasks_->Post(nullptr);
    });
    poster.join();
    EXPECT_EQ(wakeUps_.load(), 3) << "an empty task is dropped";
    EXPECT_EQ(tasks_->GetPendingCount(), 3u);
    EXPECT_EQ(tasks_->RunPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(tasks_->RunPending(), 0u);
}

TEST_F(MainThreadTasksTest, TasksPostedWhileDrainingWaitForTheNextDrain)
{
    std::vector<std::string> order;
    tasks_->Post([&] {
        order.push_back("first");
        tasks_->Post([&] { order.push_back("later"); });
    });
    // A drain takes only what was queued when it began. A task that posts itself again therefore
    // can't keep the owner busy forever.
    EXPECT_EQ(tasks_->RunPending(), 1u);
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    EXPECT_EQ(tasks_->RunPending(), 1u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "later"}));
}

TEST_F(MainThreadTasksTest, AFailingPostedTaskIsLoggedAndTheOthersRun)
{
    ZelTest::CapturedLog log;
    bool after = false;
    tasks_->Post([] { throw std::runtime_error("task broke"); });
    tasks_->Post([&] { after = true; });
    // The failing task counts as run.
    EXPECT_EQ(tasks_->RunPending(), 2u);
    EXPECT_TRUE(after);
    EXPECT_NE(log.Text().find("Exception [task broke]"), std::string::npos);
}

// Two threads fill an inbox at once; the owner thread takes every value of
// each in the order it was put in, and nothing once the inbox is closed.
TEST_F(MainThreadTasksTest, AnInboxHandsEveryValueToTheOwnerThreadInOrderUntilItIsClosed)
{
    constexpr int kValues = 2000;
    std::vector<int> taken;
    std::thread::id takenOn;
    // The handler runs on the owner thread, so `taken` needs no lock although two threads put
    // values in.
    auto inbox = std::make_shared<MainThreadInbox<int>>([&](const int& value) {
        taken.push_back(value);
        takenOn = std::this_thread::get_id();
    });
    std::thread first([&] {
        for (int i = 0; i < kValues; ++i) {
            // Even numbers come from this thread and odd ones from the other, so each value shows
            // its origin.
            inbox->Put(2 * i);
        }
    });
    std::thread second([&] {
        for (int i = 0; i < kValues; ++i) {
            inbox->Put(2 * i + 1);
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return taken.size() == 2 * kValues; }));
    first.join();
    second.join();
    EXPECT_EQ(takenOn, std::this_thread::get_id());
    // How the two threads interleave is open, so order is checked for each one separately.
    for (const int parity : {0, 1}) {
        std::vector<int> own;
        for (const int value : taken) {
            if (value % 2 == parity) {
                own.push_back(value);
            }
        }
        ASSERT_EQ(own.size(), static_cast<size_t>(kValues));
        EXPECT_TRUE(std::is_sorted(own.begin(), own.end())) << parity;
    }

    // Put in before the close but not yet drained: it must be dropped all the same.
    inbox->Put(-1);
    inbox->Close();
    tasks_->RunPending();
    EXPECT_EQ(taken.size(), 2u * kValues) << "nothing after Close";
    // A drain still queued when its inbox has gone does nothing.
    inbox->Put(-2);
    inbox.reset();
    // A put after the close still queues a drain, and it outlives the inbox. It is counted as one
    // task.
    EXPECT_EQ(tasks_->RunPending(), 1u);
}

} // namespace
