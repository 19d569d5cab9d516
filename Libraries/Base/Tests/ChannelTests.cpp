/*
 * Checks that Channel separates storing a value from telling its observers. SetValue clamps and
 * stores at once and, when its flag is true and the stored value really changes, marks the
 * channel; NotifyIfChanged later calls the observers in one pass and clears the mark. The tests
 * therefore set first, poll next and count the calls last. They take their observers off before
 * these are destroyed, because the channel works with the plain pointers it was given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Services/Controllers/Channel.h"
#include "System/Observer.h"

namespace {

// Counts passes and records the value each one could see. The cast in Update is unchecked, so it
// may be added to Channel objects only.
class CountingObserver : public Observer {
public:
    int calls = 0;
    std::vector<float> seen;

protected:
    void Update(Observable* source, ObservableData* data) override
    {
        ++calls;
        EXPECT_EQ(data, nullptr);
        seen.push_back(static_cast<Channel*>(source)->GetValue());
    }
};

struct ClampCase {
    float set;
    float stored;
};

class ChannelClampTest : public testing::TestWithParam<ClampCase> {};

// Values within about a thousandth of -1 are kept exactly as given: -1.0005 stays, -1.002 becomes
// 0. NaN compares false with everything, so plain range checks would let it through; it has to end
// as 0.
TEST_P(ChannelClampTest, SetValueClampsToUnitRangeExceptNearMinusOne)
{
    Channel channel(L"test");
    channel.SetValue(true, 0.25f); // a start value that no case stores
    channel.SetValue(true, GetParam().set);
    EXPECT_FLOAT_EQ(channel.GetValue(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, ChannelClampTest,
                         testing::Values(ClampCase{1.5f, 1.0f}, ClampCase{-0.5f, 0.0f}, ClampCase{-1.0f, -1.0f},
                                         ClampCase{-1.0005f, -1.0005f}, ClampCase{-0.9995f, -0.9995f},
                                         ClampCase{-1.002f, 0.0f}, ClampCase{-0.998f, 0.0f},
                                         ClampCase{0.0f, 0.0f}, ClampCase{1.0f, 1.0f}, ClampCase{0.5f, 0.5f},
                                         ClampCase{std::numeric_limits<float>::infinity(), 1.0f},
                                         ClampCase{-std::numeric_limits<float>::infinity(), 0.0f},
                                         ClampCase{std::numeric_limits<float>::quiet_NaN(), 0.0f}));

struct NotifyCase {
    const char* what;
    float start;      // set with notification, then the pass is drained
    bool notify;
    float set;
    int expectedCalls; // in the next NotifyIfChanged
};

class ChannelNotifyTest : public testing::TestWithParam<NotifyCase> {};

TEST_P(ChannelNotifyTest, OnlyANotifyingChangeCallsTheObservers)
{
    const NotifyCase& c = GetParam();
    Channel channel(L"test");
    CountingObserver observer;
    // The start value is set and polled before the observer joins, so its own notification cannot
    // be counted.
    channel.SetValue(true, c.start);
    channel.NotifyIfChanged();
    channel.AddObserver(&observer);

    channel.SetValue(c.notify, c.set);
    channel.NotifyIfChanged();
    EXPECT_EQ(observer.calls, c.expectedCalls) << c.what;
    channel.RemoveObserver(&observer);
}

// The change is judged after clamping: 3.0 becomes 1.0, which is no change from a start of 1.0 but
// is one from 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelNotifyTest,
    testing::Values(NotifyCase{"new value, notify", 0.2f, true, 0.7f, 1},
                    NotifyCase{"new value, no notify", 0.2f, false, 0.7f, 0},
                    NotifyCase{"same value, notify", 0.7f, true, 0.7f, 0},
                    NotifyCase{"clamps to the stored value", 1.0f, true, 3.0f, 0},
                    NotifyCase{"clamps to a new value", 0.5f, true, 3.0f, 1}));

TEST(Channel, StartsUnnamedAtZeroWithIdZero)
{
    Channel channel;
    EXPECT_EQ(channel.GetName(), L"unnamed");
    EXPECT_EQ(channel.GetValue(), 0.0f);
    EXPECT_EQ(channel.GetId(), 0);
    Channel named(L"dmx:0:1:2");
    EXPECT_EQ(named.GetName(), L"dmx:0:1:2");
}

TEST(Channel, QuietSetDoesNotClearAnEarlierNotifyingChange)
{
    Channel channel(L"test");
    CountingObserver observer;
    channel.AddObserver(&observer);
    channel.SetValue(true, 0.3f);
    // The quiet set replaces the value but leaves the mark of the first set, so the next poll
    // still notifies. The second poll finds the mark cleared and makes no call.
    channel.SetValue(false, 0.6f);
    channel.NotifyIfChanged();
    channel.NotifyIfChanged();
    ASSERT_EQ(observer.calls, 1);
    EXPECT_FLOAT_EQ(observer.seen[0], 0.6f); // observers read the current value
    channel.RemoveObserver(&observer);
}

TEST(Channel, ManySetsBetweenPollsMakeOnePass)
{
    Channel channel(L"test");
    CountingObserver observer;
    channel.AddObserver(&observer);
    for (int i = 1; i <= 50; ++i) {
        // Stores 0.01 up to 0.50, each a real change, yet the mark only says that something
        // changed and not how often.
        channel.SetValue(true, static_cast<float>(i) / 100.0f);
    }
    channel.NotifyIfChanged();
    EXPECT_EQ(observer.calls, 1);
    channel.RemoveObserver(&observer);
}

TEST(Channel, ObserverRegisteredTwiceIsCalledTwiceUntilRemovedOnce)
{
    Channel channel(L"test");
    CountingObserver first;
    CountingObserver twice;
    channel.AddObserver(&twice);
    channel.AddObserver(&first);
    channel.AddObserver(&twice);
    channel.SetValue(true, 0.5f);
    channel.NotifyIfChanged();
    // The list keeps duplicates, one call for each entry. Removing takes out a single entry, so
    // the next pass adds one call to each counter and gives 3 and 2.
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(first.calls, 1);

    channel.RemoveObserver(&twice);
    channel.SetValue(true, 0.6f);
    channel.NotifyIfChanged();
    EXPECT_EQ(twice.calls, 3);
    EXPECT_EQ(first.calls, 2);
    channel.RemoveObserver(&twice);
    channel.RemoveObserver(&first);
    channel.RemoveObserver(&first); // absent: ignored
}

TEST(Channel, MoreThanFourObserversAreAllCalledInOrder)
{
    Channel channel(L"test");
    std::vector<int> order;
    // All recorders append to the same vector, which makes the order of calls across different
    // observers visible.
    class Recorder : public Observer {
    public:
        Recorder(std::vector<int>& order, int id) : order_(order), id_(id) {}

    protected:
        void Update(Observable*, ObservableData*) override { order_.push_back(id_); }

    private:
        std::vector<int>& order_;
        int id_;
    };
    // The channel gets pointers into this vector, so all six recorders must be in place before the
    // first AddObserver; growing it later would move them.
    std::vector<Recorder> recorders;
    recorders.reserve(6);
    for (int i = 0; i < 6; ++i) {
        recorders.emplace_back(order, i);
    }
    for (Recorder& recorder : recorders) {
        channel.AddObserver(&recorder);
    }
    channel.SetValue(true, 1.0f);
    channel.NotifyIfChanged();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (Recorder& recorder : recorders) {
        channel.RemoveObserver(&recorder);
    }
}

} // namespace
