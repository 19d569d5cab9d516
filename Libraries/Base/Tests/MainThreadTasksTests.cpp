#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
        tasks_->BindToCurrentThread();
        tasks_->SetWakeUp([this] { ++wakeUps_; });
    }
    void TearDown() override { SingletonRegistry::GetInstance()->RemoveAll(true); }

    // Runs the queue on this (the owner) thread until the condition holds.
    template <typename Condition>
    bool PumpUntil(Condition condition)
    {
        return ZelTest::WaitUntil([&] {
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
    const bool done = std::async(std::launch::async, [&] {
                          return tasks_->RunAndWait([&ran] { ran = true; }, 20ms);
                      }).get();
    EXPECT_FALSE(done);
    EXPECT_EQ(tasks_->RunPending(), 0u);
    EXPECT_FALSE(ran);
}

TEST_F(MainThreadTasksTest, AResultMadeAfterItsWaiterLeftIsDiscardedOnTheOwnerThread)
{
    std::promise<void> waiterGone;
    std::shared_future<void> gone = waiterGone.get_future().share();
    std::atomic<int> discarded{0};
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
        waiterGone.set_value();
        return result;
    });
    // The task blocks the owner thread until the waiter has timed out.
    ASSERT_TRUE(PumpUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_FALSE(answer.get().has_value());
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
    EXPECT_EQ(tasks_->RunPending(), 2u);
    EXPECT_TRUE(after);
    EXPECT_NE(log.Text().find("Exception [task broke]"), std::string::npos);
}

} // namespace
