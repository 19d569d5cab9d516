/*
 * Checks how a DMX device finds channels by text and how its poll carries levels to their
 * observers. With TestDMXDevice, SetLevel stores a level and the next Poll passes it on, so
 * several changes between two polls arrive as one; SetUniverseData sets channel values directly.
 * The last two tests cover removal during a pass: from another thread it has to wait for the
 * running callback, while from inside the callback it has to return, since waiting for itself
 * would never end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXChannel.h"
#include "Services/DMX/DMXDevice.h"
#include "System/Observer.h"
#include "ZelTest/ChannelValueRecorder.h"
#include "ZelTest/TestDMXDevice.h"
#include "ZelTest/WaitUntil.h"

namespace {

TEST(DMXDevice, ChannelTextsNameAUniverseAndAChannelFromOne)
{
    ZelTest::TestDMXDevice device;
    struct Case {
        const wchar_t* text;
        const wchar_t* sameAs; // null: no channel
    };
    // Without a colon the universe is 0. Blanks in front, a plus sign and leading zeros are
    // accepted, and channels run from 1 to 512. 2147483648 is one past the largest signed 32-bit
    // integer, so it is refused and not wrapped.
    const Case cases[] = {
        {L"5", L"0:5"},
        {L"2:5", L"2:5"},
        {L"01:05", L"1:5"},
        {L" +3:+512", L"3:512"},
        {L"0", nullptr},
        {L"513", nullptr},
        {L"1:0", nullptr},
        {L"1:-4", nullptr},
        {L"abc", nullptr},
        {L"2147483648:1", nullptr},
        {L"1:99999999999999999999", nullptr},
    };
    for (const Case& c : cases) {
        Channel* channel = device.GetChannel(c.text);
        if (c.sameAs == nullptr) {
            EXPECT_EQ(channel, nullptr) << testing::PrintToString(std::wstring(c.text));
        } else {
            ASSERT_NE(channel, nullptr) << testing::PrintToString(std::wstring(c.text));
            // Different spellings must lead to the very same channel object; two objects for one
            // slot would split its observers.
            EXPECT_EQ(device.GetChannel(c.sameAs), channel) << testing::PrintToString(std::wstring(c.text));
        }
    }
    // Named by the first request.
    EXPECT_EQ(device.GetChannel(L"1:5")->GetName(), L"01:05");
    EXPECT_NE(device.GetChannel(L"1:5"), device.GetChannel(L"2:5"));
}

TEST(DMXDevice, TheControllerServiceReachesTheOpenDeviceByItsAddress)
{
    ZelTest::TestDMXDevice device;
    Channel* channel = ControllerService::Instance()->GetChannel(L"dmx:0:3:17");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel, device.GetChannel(L"3:17"));
    device.Stop();
    EXPECT_EQ(ControllerService::Instance()->GetChannel(L"dmx:0:3:17"), nullptr);
}

TEST(DMXDevice, FirstLevelIsNotifiedEvenWhenZeroAndUnchangedLevelsAreNot)
{
    ZelTest::TestDMXDevice device;
    Channel* channel = device.GetChannel(L"0:10");
    EXPECT_EQ(channel->GetValue(), -1.0f);
    ZelTest::ChannelValueRecorder recorder;
    channel->AddObserver(&recorder);

    device.Poll(0.0);
    EXPECT_TRUE(recorder.values.empty());
    // 0 is a change here, because the channel was unset at -1 before.
    device.SetLevel(0, 10, 0);
    device.Poll(0.0);
    EXPECT_EQ(recorder.values, (std::vector<float>{0.0f}));
    device.SetLevel(0, 10, 0);
    device.SetLevel(0, 11, 9); // nobody asked for channel 11
    device.Poll(0.0);
    EXPECT_EQ(recorder.values.size(), 1u);
    device.SetLevel(0, 10, 51);
    device.SetLevel(0, 10, 255); // one pass per poll, with the latest level
    device.Poll(0.0);
    EXPECT_EQ(recorder.values, (std::vector<float>{0.0f, 1.0f}));

    // Makes the next poll notify although the level is the same, so 1.0 is recorded a second time.
    device.TouchAllChannels();
    device.Poll(0.0);
    EXPECT_EQ(recorder.values, (std::vector<float>{0.0f, 1.0f, 1.0f}));
    channel->RemoveObserver(&recorder);
}

TEST(DMXDevice, DataForAUniverseNobodyAskedForChangesNothing)
{
    ZelTest::TestDMXDevice device;
    Channel* channel = device.GetChannel(L"0:1");
    const uint8_t bytes[3] = {200, 201, 202};
    // Two calls without effect: no channel was requested in universe 7, and a length of 0 carries
    // no level for channel 1.
    device.SetUniverseData(7, bytes, 3);
    device.SetUniverseData(0, bytes, 0);
    EXPECT_EQ(channel->GetValue(), -1.0f);
    device.SetUniverseData(0, bytes, 3);
    // No Poll is needed on this path: the value is there when SetUniverseData returns.
    EXPECT_FLOAT_EQ(channel->GetValue(), 200.0f / 255.0f);
}

// Blocks inside its callback until the test lets it go.
class BlockingObserver : public Observer {
public:
    // Stays true once the callback has begun, while inside is true only as long as the callback
    // runs.
    std::atomic<bool> entered{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};

protected:
    void Update(Observable*, ObservableData*) override
    {
        // Set before entered, so a thread that sees entered also finds inside true.
        inside = true;
        entered = true;
        while (!release) {
            std::this_thread::yield();
        }
        inside = false;
    }
};

TEST(DMXChannel, RemovingAnObserverWaitsForThePassThatIsCallingIt)
{
    ZelTest::TestDMXDevice device;
    Channel* channel = device.GetChannel(L"0:1");
    BlockingObserver observer;
    channel->AddObserver(&observer);
    device.SetLevel(0, 1, 7);

    std::thread engine([&] { device.Poll(0.0); });
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return observer.entered.load(); }));
    std::atomic<bool> removing{false};
    // Starts as true so that the test can pass only if the removing thread has really stored
    // false.
    std::atomic<bool> insideAfterRemoval{true};
    std::thread ui([&] {
        removing = true;
        channel->RemoveObserver(&observer);
        insideAfterRemoval = observer.inside.load();
    });
    // Letting the observer go before the removal begins would leave nothing to wait for. Whichever
    // way the threads then run, RemoveObserver may return only after inside has become false.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return removing.load(); }));
    observer.release = true;
    ui.join();
    engine.join();
    EXPECT_FALSE(insideAfterRemoval);

    device.SetLevel(0, 1, 8);
    // Cleared so that a further call would show. release is still true, so such a call would fail
    // the check and not hang the test.
    observer.entered = false;
    device.Poll(0.0);
    EXPECT_FALSE(observer.entered);
}

// Leaves its channel from inside its own callback.
class LeavingObserver : public Observer {
public:
    int calls = 0;

protected:
    void Update(Observable* source, ObservableData*) override
    {
        ++calls;
        // Changes the observer list while the pass over it is running on the same thread.
        source->RemoveObserver(this);
    }
};

TEST(DMXChannel, AnObserverMayLeaveFromInsideItsCallback)
{
    ZelTest::TestDMXDevice device;
    Channel* channel = device.GetChannel(L"0:2");
    LeavingObserver observer;
    channel->AddObserver(&observer);
    device.SetLevel(0, 2, 1);
    device.Poll(0.0);
    device.SetLevel(0, 2, 2);
    device.Poll(0.0);
    // Two levels were polled, and the one call shows that the removal held for the second pass.
    EXPECT_EQ(observer.calls, 1);
}

} // namespace
