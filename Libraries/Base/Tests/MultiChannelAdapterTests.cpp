/*
 * Sends raw DMX levels through a test device and checks what the two adapters make of them. A
 * level travels from the shared channel through the rangers built by Band into an adapter, which
 * tells its observers; a value written with SetValue goes the other way, down to the rangers.
 * Tests that register the recorder on an adapter take it off again before that adapter goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "Services/Controllers/MultiChannelAdapterEight.h"
#include "Services/Controllers/MultiChannelAdapterOne.h"
#include "ZelTest/ChannelValueRecorder.h"
#include "ZelTest/TestDMXDevice.h"

namespace {

class AdapterTest : public testing::Test {
protected:
    // Bands built here sit on the same channel, so several rangers answer to one level. The values
    // may fall as the level rises: Band(128, 255, 1.0f, 0.6f) gives 1.0 at level 128.
    ControllerRanger::Setup Band(int32_t low, int32_t high, float atLow, float atHigh)
    {
        return {.name = L"ranger_EFFECT_0",
            .coarseChannel = device_.GetChannel(L"0:5"),
            .rangeLow = low,
            .rangeHigh = high,
            .valueAtLow = atLow,
            .valueAtHigh = atHigh};
    }
    void Send(uint8_t level)
    {
        device_.SetLevel(0, 5, level);
        device_.Poll(0.0);
    }

    ZelTest::TestDMXDevice device_;
    ZelTest::ChannelValueRecorder recorder_;
};

TEST_F(AdapterTest, OneRepublishesItsRangerAndHandsWritesDown)
{
    MultiChannelAdapterOne adapter(Band(0, 255, 0.0f, 1.0f));
    EXPECT_EQ(adapter.GetName(), L"temp");
    EXPECT_EQ(adapter.GetRanger().GetName(), L"ranger_EFFECT_0");
    adapter.AddObserver(&recorder_);
    Send(255);
    EXPECT_EQ(recorder_.values, (std::vector<float>{1.0f}));

    // With false the value still reaches the ranger, but the recorder stays at one entry; with
    // true it gets a second.
    adapter.SetValue(false, 0.25f);
    EXPECT_EQ(adapter.GetValue(), 0.25f);
    EXPECT_EQ(adapter.GetRanger().GetValue(), 0.25f);
    EXPECT_EQ(recorder_.values.size(), 1u);
    adapter.SetValue(true, 1.5f); // not clamped on the adapter
    EXPECT_EQ(adapter.GetValue(), 1.5f);
    EXPECT_EQ(recorder_.values, (std::vector<float>{1.0f, 1.5f}));
    adapter.RemoveObserver(&recorder_);
}

TEST_F(AdapterTest, EightFollowsTheBandTheLevelIsInAndKeepsTheOthersAtTheValue)
{
    MultiChannelAdapterEight adapter;
    adapter.AddRanger(Band(0, 127, 0.0f, 0.5f));
    adapter.AddRanger(Band(128, 255, 1.0f, 0.6f));
    adapter.AddObserver(&recorder_);

    // Level 127 is the top of the first band and gives 0.5, which the second ranger takes over
    // although 127 is outside its band. Three levels make three notices, so aligning the other
    // ranger adds none.
    Send(127);
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(adapter.GetRanger(1).GetValue(), 0.5f);
    Send(128);
    EXPECT_FLOAT_EQ(adapter.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(adapter.GetRanger(0).GetValue(), 1.0f);
    Send(0);
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.0f);
    EXPECT_EQ(recorder_.values.size(), 3u);

    adapter.SetValue(false, 0.3f);
    EXPECT_EQ(adapter.GetRanger(0).GetValue(), 0.3f);
    EXPECT_EQ(adapter.GetRanger(1).GetValue(), 0.3f);
    EXPECT_EQ(recorder_.values.size(), 3u);
    adapter.RemoveObserver(&recorder_);
}

TEST_F(AdapterTest, OverlappingBandsLetTheLastRangerWin)
{
    MultiChannelAdapterEight adapter;
    adapter.AddRanger(Band(0, 255, 0.0f, 0.0f));
    adapter.AddRanger(Band(0, 255, 0.8f, 0.8f));
    adapter.AddObserver(&recorder_);
    // Level 9 lies in both bands, and since each is flat the result tells which ranger won.
    Send(9);
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.8f);
    adapter.RemoveObserver(&recorder_);
}

TEST_F(AdapterTest, EightHoldsEightRangersAndRefusesTheNinth)
{
    MultiChannelAdapterEight adapter;
    for (int i = 0; i < 8; ++i) {
        // The bands join without gaps: i = 7 covers 224 to 255, so level 255 is the top of the
        // last one.
        adapter.AddRanger(Band(i * 32, i * 32 + 31, 0.0f, 1.0f));
    }
    EXPECT_THROW(adapter.AddRanger(Band(0, 255, 0.0f, 1.0f)), std::bad_alloc);
    EXPECT_EQ(adapter.GetRangerCount(), 8u);
    adapter.AddObserver(&recorder_);
    Send(255);
    EXPECT_FLOAT_EQ(adapter.GetValue(), 1.0f);
    adapter.RemoveObserver(&recorder_);
}

TEST_F(AdapterTest, DestroyedAdaptersLeaveTheirChannels)
{
    auto one = std::make_unique<MultiChannelAdapterOne>(Band(0, 255, 0.0f, 1.0f));
    auto eight = std::make_unique<MultiChannelAdapterEight>();
    eight->AddRanger(Band(0, 127, 0.0f, 1.0f));
    eight->AddRanger(Band(128, 255, 0.0f, 1.0f));
    one.reset();
    eight.reset();
    // A freed observer still registered would be called here; the channel's
    // own notice shows the value did go out.
    Channel* channel = device_.GetChannel(L"0:5");
    channel->AddObserver(&recorder_);
    Send(255);
    channel->RemoveObserver(&recorder_);
    EXPECT_EQ(recorder_.values, (std::vector<float>{1.0f}));
}

} // namespace
