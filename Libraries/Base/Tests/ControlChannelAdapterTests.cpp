#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Services/Controllers/ChannelMergerAdapter.h"
#include "Services/Controllers/ControlChannelAdapter.h"
#include "Services/Controllers/ControlLatch.h"
#include "ZelTest/ChannelValueRecorder.h"

namespace {

// An adapter bound by hand to a channel the test drives; the kinds of the
// program bind from their binding records.
class BoundAdapter final : public ControlChannelAdapter {
public:
    using ControlChannelAdapter::ControlChannelAdapter;
    void BindTo(Channel* channel, bool toggle) { Bind(channel, toggle); }
};

class Latch final : public ControlLatch {
public:
    bool on = false;
    bool IsLatchOn() const override { return on; }
};

// A source channel that notifies each value it is given, also a repeated one
// (as a DMX input does when its channels are touched).
void Send(Channel& source, float value, int32_t id = 0)
{
    source.SetValue(false, value);
    source.SetId(id);
    source.SetChanged();
    source.NotifyIfChanged();
}

TEST(ControlChannelAdapter, ToggleFlipsAtEachRiseAndOwnersHearEveryNotification)
{
    Channel source(L"source");
    BoundAdapter adapter;
    adapter.BindTo(&source, true);
    ZelTest::ChannelValueRecorder owner;
    adapter.AddObserver(&owner);
    for (const float value : {0.0f, 1.0f, 1.0f, 0.0f, 1.0f}) {
        Send(source, value);
    }
    EXPECT_EQ(owner.values, (std::vector<float>{0.0f, 1.0f, 1.0f, 1.0f, 0.0f}));
    adapter.RemoveObserver(&owner);
}

TEST(ControlChannelAdapter, AToggleNearlyOffFlipsOn)
{
    Channel source(L"source");
    BoundAdapter adapter;
    adapter.BindTo(&source, true);
    adapter.SetValue(false, 0.005f);
    Send(source, 1.0f);
    EXPECT_EQ(adapter.GetValue(), 1.0f);
}

TEST(ControlChannelAdapter, TheOwnersLatchMakesAToggleWhileItIsOn)
{
    Channel source(L"source");
    Latch latch;
    BoundAdapter adapter(&latch);
    adapter.BindTo(&source, false);
    Send(source, 0.7f);
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.7f);
    latch.on = true;
    Send(source, 0.2f); // below the half: arms
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.7f);
    Send(source, 0.9f); // a rise flips the 0.7 off
    EXPECT_EQ(adapter.GetValue(), 0.0f);
    latch.on = false;
    Send(source, 0.4f);
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.4f);
}

TEST(ControlChannelAdapter, DirectModeClampsAndCopiesTheId)
{
    Channel source(L"source");
    BoundAdapter adapter;
    adapter.BindTo(&source, false);
    Send(source, 0.25f, 1);
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.25f);
    EXPECT_EQ(adapter.GetId(), 1);
    // The no-value mark passes as it is.
    Send(source, -1.0f, 0);
    EXPECT_EQ(adapter.GetValue(), -1.0f);
    EXPECT_EQ(adapter.GetId(), 0);
}

TEST(ControlChannelAdapter, UnbindingAndDestroyingLeaveTheChannel)
{
    Channel source(L"source");
    ZelTest::ChannelValueRecorder owner;
    {
        BoundAdapter adapter;
        adapter.BindTo(&source, false);
        EXPECT_TRUE(adapter.IsBound());
        EXPECT_EQ(adapter.GetBound(), &source);
        adapter.AddObserver(&owner);
        adapter.Unbind();
        EXPECT_FALSE(adapter.IsBound());
        Send(source, 0.5f);
        EXPECT_TRUE(owner.values.empty());
        adapter.BindTo(&source, false);
        adapter.RemoveObserver(&owner);
    }
    // The destroyed adapter left: notifying reaches nobody freed.
    Send(source, 0.6f);
    // An adapter that outlives its channel does not touch it when it goes.
    BoundAdapter survivor;
    {
        Channel gone(L"gone");
        survivor.BindTo(&gone, false);
    }
    survivor.Unbind();
    EXPECT_FALSE(survivor.IsBound());
}

TEST(ChannelMergerAdapter, TakesWhicheverInputNotifiedLast)
{
    Channel first(L"first");
    Channel second(L"second");
    ChannelMergerAdapter merger(L"omni:cc:1");
    merger.AddInput(&first);
    merger.AddInput(&second);
    ZelTest::ChannelValueRecorder owner;
    merger.AddObserver(&owner);
    Send(first, 0.3f, 1);
    Send(second, 0.7f, 0);
    Send(first, 0.3f, 1);
    EXPECT_EQ(owner.values, (std::vector<float>{0.3f, 0.7f, 0.3f}));
    EXPECT_EQ(merger.GetId(), 1);

    EXPECT_TRUE(merger.RemoveInput(&first));
    EXPECT_FALSE(merger.RemoveInput(&first));
    Send(first, 0.9f);
    EXPECT_EQ(owner.values.size(), 3u);
    // Set from elsewhere it takes the value as it is and tells at once.
    merger.SetValue(true, 2.0f);
    EXPECT_EQ(owner.values.back(), 2.0f);
    merger.RemoveObserver(&owner);
}

TEST(ChannelMergerAdapter, AMergerThatOutlivesItsInputsGoesQuietly)
{
    auto merger = std::make_unique<ChannelMergerAdapter>(L"0:note:60");
    {
        Channel input(L"input");
        merger->AddInput(&input);
    }
    merger.reset();
}

} // namespace
