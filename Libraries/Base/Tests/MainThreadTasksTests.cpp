#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "System/MainThreadTasks.h"
#include "System/SingletonRegistry.h"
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

} // namespace
