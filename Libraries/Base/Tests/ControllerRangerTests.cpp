/*
 * Checks how ControllerRanger turns the level of one or two DMX channels into a value of its own.
 * A test sets levels on the fake device and polls it; the poll notifies the changed channels, the
 * ranger recomputes from them, and its observers hear the result in the same call. A level outside
 * the band changes nothing and tells nobody. The remaining tests cover what happens when a channel
 * is absent, detached or destroyed before the ranger.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Services/Controllers/ControllerRanger.h"
#include "ZelTest/ChannelValueRecorder.h"
#include "ZelTest/TestDMXDevice.h"

namespace {

// One ranger on channel 12 (and 13 for 16 bits) of universe 0.
class RangerTest : public testing::Test {
protected:
    ControllerRanger::Setup Setup8() { return {.name = L"ranger_TEST_0", .coarseChannel = Coarse()}; }
    // The band end must be raised to 65535 because the level of a channel pair runs that far; with
    // 255 as the end, a coarse level above 0 would fall outside.
    ControllerRanger::Setup Setup16()
    {
        return {.name = L"ranger_TEST_0", .coarseChannel = Coarse(), .fineChannel = Fine(), .rangeHigh = 65535};
    }
    Channel* Coarse() { return device_.GetChannel(L"0:12"); }
    Channel* Fine() { return device_.GetChannel(L"0:13"); }

    // The recorder outlives every ranger it follows.
    void Follow(ControllerRanger& ranger) { ranger.AddObserver(&recorder_); }
    // Sets both levels before the one poll. A level equal to the previous one causes no
    // notification, so callers have to send something different to see an effect.
    void Send(uint8_t coarse, std::optional<uint8_t> fine = std::nullopt)
    {
        device_.SetLevel(0, 12, coarse);
        if (fine) {
            device_.SetLevel(0, 13, *fine);
        }
        device_.Poll(0.0);
    }
    ZelTest::TestDMXDevice device_;
    ZelTest::ChannelValueRecorder recorder_;
};

// The position in the band, from 0 to 1, is mapped onto the run from atLow to atHigh, then divided
// by scale and clamped. Level 51 of 0..255 gives 0.2, level 255 with scale 2 gives 0.5, and a run
// from 1 to 0 turns the direction round.
TEST_F(RangerTest, BandsValueRunsAndScaleMapTheLevel)
{
    struct Case {
        int32_t low, high;
        float atLow, atHigh, scale;
        uint8_t level;
        std::optional<float> expected; // none: out of the band, nothing happens
    };
    const Case cases[] = {
        {0, 255, 0.0f, 1.0f, 1.0f, 51, 0.2f},
        {0, 127, 0.0f, 1.0f, 1.0f, 127, 1.0f},
        {0, 127, 0.0f, 1.0f, 1.0f, 128, std::nullopt},
        {128, 255, 1.0f, 0.0f, 1.0f, 128, 1.0f},
        {128, 255, 1.0f, 0.0f, 1.0f, 127, std::nullopt},
        {0, 255, 0.5f, 0.5f, 1.0f, 200, 0.5f},
        {0, 255, 0.0f, 1.0f, 2.0f, 255, 0.5f},
        {0, 255, 0.0f, 2.0f, 1.0f, 255, 1.0f}, // clamped like every channel
        {40, 40, 0.3f, 0.9f, 1.0f, 40, 0.3f},  // a one-level band divides by 1
    };
    for (const Case& c : cases) {
        ControllerRanger::Setup setup = Setup8();
        setup.rangeLow = c.low;
        setup.rangeHigh = c.high;
        setup.valueAtLow = c.atLow;
        setup.valueAtHigh = c.atHigh;
        setup.scale = c.scale;
        // The device is shared by all cases, and two neighbouring ones both use level 255, which
        // would not count as a change. This is polled before the ranger exists, so the ranger does
        // not hear it.
        device_.SetLevel(0, 12, c.level == 0 ? 1 : 0); // a change comes next
        device_.Poll(0.0);
        ControllerRanger ranger(setup);
        // A value that no case expects, set quietly, so an out-of-band level can be seen to leave
        // it alone.
        ranger.SetValue(false, 0.77f);
        ZelTest::ChannelValueRecorder recorder;
        ranger.AddObserver(&recorder);
        Send(c.level);
        ranger.RemoveObserver(&recorder);
        if (c.expected) {
            EXPECT_FLOAT_EQ(ranger.GetValue(), *c.expected) << "band " << c.low << ".." << c.high << " level " << int(c.level);
            EXPECT_EQ(recorder.values.size(), 1u);
        } else {
            EXPECT_EQ(ranger.GetValue(), 0.77f) << "band " << c.low << ".." << c.high << " level " << int(c.level);
            EXPECT_TRUE(recorder.values.empty());
        }
    }
}

TEST_F(RangerTest, SixteenBitLevelIsCoarseTimes256PlusFine)
{
    ControllerRanger ranger(Setup16());
    Follow(ranger);
    Send(1, 2);
    EXPECT_EQ(ranger.ReadLevel(), 258);
    EXPECT_FLOAT_EQ(ranger.GetValue(), 258.0f / 65535.0f);
    Send(255, 255);
    EXPECT_EQ(ranger.ReadLevel(), 65535);
    EXPECT_FLOAT_EQ(ranger.GetValue(), 1.0f);
    // The fine channel alone also recomputes from both.
    device_.SetLevel(0, 13, 0);
    device_.Poll(0.0);
    // The coarse channel still holds 255, so the level is 255 x 256 + 0.
    EXPECT_EQ(ranger.ReadLevel(), 65280);
    // Each changed channel notifies: two passes per poll that changed both.
    EXPECT_EQ(recorder_.values.size(), 5u);
}

TEST_F(RangerTest, EveryInRangeChangeIsPassedOnEvenWithTheSameValue)
{
    ControllerRanger::Setup setup = Setup8();
    // Both ends give 0.5, so the value stays the same while the level moves. A plain SetValue on a
    // channel would not notify for that; the ranger does.
    setup.valueAtLow = setup.valueAtHigh = 0.5f;
    ControllerRanger ranger(setup);
    Follow(ranger);
    Send(10);
    Send(20);
    Send(20); // no DMX change, no notification
    EXPECT_EQ(recorder_.values, (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(RangerTest, WithoutACoarseChannelTheFineChannelMovesNothing)
{
    ControllerRanger::Setup setup = Setup16();
    setup.coarseChannel = nullptr;
    ControllerRanger ranger(setup);
    Follow(ranger);
    // Both levels change, but the ranger has only the fine channel to listen to, and that alone
    // gives no level.
    Send(3, 4);
    EXPECT_TRUE(recorder_.values.empty());
    EXPECT_EQ(ranger.GetValue(), 0.0f);
}

TEST_F(RangerTest, DetachedRangerHearsNothingAndCanOutliveItsChannels)
{
    auto device = std::make_unique<ZelTest::TestDMXDevice>(L"Short-lived");
    ControllerRanger::Setup setup = Setup8();
    setup.coarseChannel = device->GetChannel(L"0:12");
    auto ranger = std::make_unique<ControllerRanger>(setup);
    Follow(*ranger);
    // Leaves the channel and clears the pointer in the ranger's setup, so the level change that
    // follows reaches neither the ranger nor its observer.
    ranger->Detach();
    EXPECT_EQ(ranger->GetSetup().coarseChannel, nullptr);
    device->SetLevel(0, 12, 99);
    device->Poll(0.0);
    EXPECT_TRUE(recorder_.values.empty());

    ControllerRanger::Setup again = Setup8();
    again.coarseChannel = device->GetChannel(L"0:12");
    // This one is not detached. Its destructor runs at the end of the test, after the device and
    // its channels are gone, and getting through that is the check.
    ControllerRanger outliving(again);
    device.reset(); // its channels go with it; leaving them later is safe
}

} // namespace
