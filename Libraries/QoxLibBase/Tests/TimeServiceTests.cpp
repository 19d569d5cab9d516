/*
 * Checks that the singleton accessor keeps returning one TimeService, and that a fresh service
 * counts in seconds from about zero at the pace of the steady clock.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Services/TimeService.h"

namespace {

TEST(TimeServiceTest, InstanceIsOneObject)
{
    TimeService* first = T_StaticSingleton<TimeService>::Instance();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(T_StaticSingleton<TimeService>::Instance(), first);
}

TEST(TimeServiceTest, StartsNearZeroAndFollowsTheClock)
{
    const TimeService clock;
    const double start = clock.GetElapsedTime();
    EXPECT_GE(start, -0.01);
    EXPECT_LT(start, 0.5);

    // Let 30 ms of real time pass, without sleeping.
    const auto begun = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - begun < std::chrono::milliseconds(30)) {
    }
    const double elapsed = clock.GetElapsedTime();
    // Allows 5 ms less than the 30 ms waited; the wide upper bound tolerates a stalled machine.
    EXPECT_GE(elapsed - start, 0.025);
    EXPECT_LT(elapsed - start, 5.0);
}

} // namespace
