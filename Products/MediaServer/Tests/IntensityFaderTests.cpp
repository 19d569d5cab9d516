/*
 * Drives a fader through explicit steps, timed updates and the time service, and checks the value,
 * target and direction it reports. SetTarget starts a ramp, and Step or Update then moves the
 * value by elapsed seconds times range over fade time until it meets the target or a bound and the
 * direction turns idle. Update works on absolute times, so its first call has no earlier time to
 * measure from and moves nothing. The last test runs setters and updates on two threads against
 * one fader.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Model/IntensityFader.h"
#include "System/SysTime.h"
#include "System/TimeService.h"

namespace {

TEST(IntensityFader, TheConstructorLimitsTheBoundsTheFadeTimeAndTheValue)
{
    // A lower bound above the upper one takes the upper one for both.
    const IntensityFader inverted(-3.0f, 2.0f, 1.0f, 5.0f);
    // The arguments are fade time, lower bound, upper bound and start value; a fade time of -3
    // reads back as 0.
    EXPECT_EQ(inverted.GetFadeTime(), 0.0f);
    EXPECT_EQ(inverted.GetValue(), 1.0f);
    EXPECT_EQ(inverted.GetTarget(), 1.0f);
    EXPECT_EQ(inverted.GetDirection(), IntensityFader::kIdle);
    const IntensityFader low(2.0f, 0.2f, 1.0f, -1.0f);
    // The start value is held to the bounds too: -1 is raised to the lower bound 0.2.
    EXPECT_EQ(low.GetValue(), 0.2f);
    EXPECT_EQ(low.GetFadeTime(), 2.0f);
}

TEST(IntensityFader, UpdatesHalfASecondApartRiseByAQuarterAndStopExactlyAtTheUpperBound)
{
    IntensityFader fader(2.0f, 0.0f, 1.0f, 0.0f);
    fader.SetTarget(1.0f);
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kRising);
    EXPECT_EQ(fader.Update(10.0), 10.0); // the first update only records the time
    EXPECT_EQ(fader.GetValue(), 0.0f);
    // Half a second of a two-second fade over a range of 1 moves 0.5 / 2 = 0.25, so four updates
    // cover the range.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f};
    double now = 10.0;
    for (const float value : expected) {
        now += 0.5;
        EXPECT_EQ(fader.Update(now), now);
        EXPECT_FLOAT_EQ(fader.GetValue(), value);
    }
    // An exact comparison on purpose: the end of a ramp has to be the bound itself, with no
    // rounding left over.
    EXPECT_EQ(fader.GetValue(), 1.0f);
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kIdle);
}

TEST(IntensityFader, ARampNeverOvershootsItsTarget)
{
    IntensityFader fader(2.0f, 0.0f, 1.0f, 0.0f);
    fader.SetTarget(0.3f);
    fader.Update(1.0);
    // One second would move the value by 0.5, past 0.3, so the step is cut to land on the target.
    fader.Update(2.0);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.3f);
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kIdle);
    // Falling to a target below the lower bound stops at the bound.
    fader.SetTarget(-4.0f);
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kFalling);
    // Falling runs at the same rate: 0.2 s of a 2 s fade takes 0.1 off 0.3.
    fader.Step(0.2f);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.2f);
    fader.Step(5.0f);
    EXPECT_EQ(fader.GetValue(), 0.0f);
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kIdle);
}

TEST(IntensityFader, WithoutFadeTimeTheFirstStepJumpsToTheTarget)
{
    IntensityFader fader(0.0f, 0.0f, 1.0f, 0.0f);
    fader.SetTarget(0.4f);
    // Even a step of zero seconds arrives, since without a fade time the jump does not depend on
    // the elapsed time.
    fader.Step(0.0f);
    EXPECT_EQ(fader.GetValue(), 0.4f);
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kIdle);
    fader.SetTarget(3.0f);
    fader.Step(0.01f);
    EXPECT_EQ(fader.GetValue(), 1.0f);
    fader.SetTarget(0.0f);
    fader.Step(0.01f);
    EXPECT_EQ(fader.GetValue(), 0.0f);
    // A negative fade time counts as none.
    fader.SetFadeTime(-1.0f);
    EXPECT_EQ(fader.GetFadeTime(), 0.0f);
    fader.SetTarget(0.6f);
    fader.Step(0.5f);
    EXPECT_EQ(fader.GetValue(), 0.6f);
}

TEST(IntensityFader, ATargetEqualToTheValueLeavesARunningRampWhichTheNextStepEnds)
{
    IntensityFader fader(4.0f, 0.0f, 1.0f, 0.0f);
    fader.SetTarget(1.0f);
    fader.Step(1.0f);
    ASSERT_FLOAT_EQ(fader.GetValue(), 0.25f);
    // The direction is left as it was; the next step finds no distance to cover and turns it idle.
    fader.SetTarget(fader.GetValue());
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kRising);
    fader.Step(1.0f);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.25f);
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kIdle);
}

TEST(IntensityFader, SetValueJumpsClampedKeepsTheTargetAndStopsTheRamp)
{
    IntensityFader fader(10.0f, 0.0f, 1.0f, 0.0f);
    fader.SetTarget(1.0f);
    EXPECT_EQ(fader.SetValue(1.7f), 1.0f);
    EXPECT_EQ(fader.GetValue(), 1.0f);
    // The target keeps the 1.7 as given, while the value and the returned number are clamped to 1.
    EXPECT_EQ(fader.GetTarget(), 1.7f);
    EXPECT_EQ(fader.GetDirection(), IntensityFader::kIdle);
    fader.Step(1.0f);
    EXPECT_EQ(fader.GetValue(), 1.0f);
}

// A clock the test moves by hand.
class SteppedTime final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds.load(); }
    std::atomic<int64_t> milliseconds{5000};
};

TEST(IntensityFader, UpdateReadsTheTimeServiceAndReturnsItsTime)
{
    auto clock = std::make_shared<SteppedTime>();
    SysTime::Install(clock);
    // Any earlier service is dropped so that Instance() makes one while the stepped clock is
    // installed.
    delete TimeService::Existing();
    TimeService* time = TimeService::Instance();
    IntensityFader fader(1.0f, 0.0f, 1.0f, 0.0f);
    fader.SetTarget(1.0f);
    const double first = fader.Update();
    EXPECT_EQ(first, time->GetElapsedSeconds());
    // 250 ms on the clock is 0.25 s, a quarter of the one-second fade.
    clock->milliseconds += 250;
    EXPECT_DOUBLE_EQ(fader.Update() - first, 0.25);
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.25f);
    delete TimeService::Existing();
    SysTime::Release();
}

// A control input sets the target while the engine updates: neither tears
// the record, and the value stays within the bounds.
TEST(IntensityFader, SettersOnAnotherThreadKeepTheValueWithinTheBounds)
{
    // Each 1 ms update covers a tenth of the range, so ramps keep ending while the other thread
    // sets new targets.
    IntensityFader fader(0.01f, 0.0f, 1.0f, 0.0f);
    std::atomic<bool> stop{false};
    std::thread input([&] {
        for (int i = 0; !stop.load(); ++i) {
            if (i % 3 == 0) {
                // Values run from 0 to 2 and the targets below from -0.5 to 1.5, so both setters
                // often ask for something outside the bounds.
                fader.SetValue(static_cast<float>(i % 7) / 3.0f);
            } else {
                fader.SetTarget(static_cast<float>(i % 5) / 2.0f - 0.5f);
            }
        }
    });
    double now = 0.0;
    for (int i = 0; i < 200000; ++i) {
        now += 0.001;
        fader.Update(now);
        const float value = fader.GetValue();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
    stop = true;
    input.join();
}

} // namespace
