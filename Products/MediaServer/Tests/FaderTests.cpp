/*
 * Steps a Fader by hand and checks its value, target and direction after each move. Init takes
 * duration, lower bound, upper bound and start value; FadeTo names a target, and Advance or Tick
 * then moves the value towards it.
 */
#include <gtest/gtest.h>

#include "Model/Fader.h"

namespace {

TEST(Fader, InitLimitsTheRangeAndTheValue)
{
    // The lower bound 2 lies above the upper bound 1, and the start value 5 still ends at 1.
    Fader fader;
    fader.Init(-3.0f, 2.0f, 1.0f, 5.0f);
    EXPECT_EQ(fader.GetDuration(), 0.0f);
    EXPECT_EQ(fader.GetValue(), 1.0f);
    EXPECT_EQ(fader.GetTarget(), 1.0f);
    EXPECT_EQ(fader.GetDirection(), Fader::kIdle);
}

TEST(Fader, RisesAtTheRateOfItsRangeAndStopsAtTheTarget)
{
    Fader fader;
    fader.Init(2.0f, 0.0f, 1.0f, 0.0f);
    fader.FadeTo(0.75f);
    EXPECT_EQ(fader.GetDirection(), Fader::kRising);
    // The range of 1 over 2 seconds gives 0.5 a second, so half a second adds 0.25.
    fader.Advance(0.5f);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.25f);
    fader.Advance(1.0f);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.75f);
    EXPECT_EQ(fader.GetDirection(), Fader::kIdle);
    fader.Advance(1.0f);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.75f);

    fader.FadeTo(-4.0f);
    fader.Advance(1.0f);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.25f);
    // Five seconds would go 2.5 down from 0.25; the lower bound 0 stops it.
    fader.Advance(5.0f);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.0f);
    EXPECT_EQ(fader.GetDirection(), Fader::kIdle);
}

TEST(Fader, WithoutDurationTheFirstStepReachesTheBound)
{
    Fader fader;
    fader.Init(0.0f, 0.0f, 1.0f, 0.0f);
    fader.FadeTo(0.4f);
    fader.Advance(0.0f);
    // Limited to the target as well as to the maximum.
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.4f);
    fader.FadeTo(0.0f);
    fader.Advance(0.0f);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.0f);
}

TEST(Fader, SetJumpsClampedAndStops)
{
    Fader fader;
    fader.Init(10.0f, 0.0f, 1.0f, 0.0f);
    fader.FadeTo(1.0f);
    fader.Set(3.0f);
    EXPECT_EQ(fader.GetValue(), 1.0f);
    // The target keeps the raw 3 although the value is clamped to 1.
    EXPECT_EQ(fader.GetTarget(), 3.0f);
    EXPECT_EQ(fader.GetDirection(), Fader::kIdle);
    fader.FadeTo(1.0f); // equal to the value: the direction stays
    EXPECT_EQ(fader.GetDirection(), Fader::kIdle);
}

TEST(Fader, TickAdvancesByTheTimeSinceThePreviousTick)
{
    Fader fader;
    fader.Init(1.0f, 0.0f, 1.0f, 0.0f);
    fader.FadeTo(1.0f);
    EXPECT_EQ(fader.Tick(10.0), 0.0f); // the first tick only records the time
    EXPECT_FLOAT_EQ(fader.Tick(10.25), 0.25f);
    EXPECT_FLOAT_EQ(fader.Tick(10.5), 0.5f);
}

} // namespace
