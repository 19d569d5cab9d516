/*
 * Checks how the shared ControllerService turns an address of the form kind:device:rest into a
 * Channel, and which sources its Update polls. A source takes part only while it is open; the
 * fakes open by default in the constructor and close in the destructor, so a test sets up its
 * sources by declaring locals. The service picks a source by kind and device field and passes the
 * rest to that source's GetChannel. As the service outlives a single test, a source left open
 * would shift the counts of the next. The last test runs Update on a second thread.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Controllers/ControllerSource.h"

namespace {

// A source whose channels are named after the rest of their address.
class FakeSource : public ControllerSource {
public:
    FakeSource(const wchar_t* kind, const wchar_t* device, bool open = true)
        : ControllerSource(kind, device)
    {
        SetOpen(open);
    }
    // Closing has to happen here and not in the base destructor: by then polls and channels_ would
    // already be destroyed while the service could still reach the source.
    ~FakeSource() override { SetOpen(false); }

    using ControllerSource::SetOpen;

    // Makes a channel on the first request for a name and returns the same pointer afterwards, so
    // tests can compare channels by address. The channels live as long as the source.
    Channel* GetChannel(std::wstring_view rest) override
    {
        if (rest.empty()) {
            return nullptr;
        }
        // For a new name operator[] inserts an empty pointer, which is how the next check tells a
        // first request from a repeated one.
        auto& channel = channels_[std::wstring(rest)];
        if (!channel) {
            channel = std::make_unique<Channel>(rest);
        }
        return channel.get();
    }

    void Poll(double time) override { polls.push_back(time); }

    std::vector<double> polls;

private:
    std::map<std::wstring, std::unique_ptr<Channel>> channels_;
};

// Tells which of several sources a channel came from, since two sources can both have a channel
// named 1:1. A source that lacks the name makes a fresh channel when asked, and that one has
// another address, so the answer is still false.
bool Owns(FakeSource& source, Channel* channel)
{
    return channel != nullptr && source.GetChannel(channel->GetName()) == channel;
}

TEST(ControllerService, AddressesWithoutTwoColonsYieldNoChannel)
{
    FakeSource dmx(L"dmx", L"ArtNet");
    ControllerService* service = ControllerService::Instance();
    EXPECT_EQ(service->GetChannel(L""), nullptr);
    EXPECT_EQ(service->GetChannel(L"dmx"), nullptr);
    EXPECT_EQ(service->GetChannel(L"dmx:0"), nullptr);
    // Splits into kind dmx, device 0 and rest 1:2; two colons are the least an address needs.
    EXPECT_TRUE(Owns(dmx, service->GetChannel(L"dmx:0:1:2")));
}

TEST(ControllerService, RestKeepsItsColonsAndTheSameRequestGivesTheSameChannel)
{
    FakeSource dmx(L"dmx", L"ArtNet");
    ControllerService* service = ControllerService::Instance();
    Channel* channel = service->GetChannel(L"dmx:0:3:17");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetName(), L"3:17");
    EXPECT_EQ(service->GetChannel(L"dmx:0:3:17"), channel);
}

TEST(ControllerService, EmptyDeviceFieldAndZeroPickTheFirstOpenSourceOfTheKind)
{
    FakeSource a(L"dmx", L"A");
    FakeSource b(L"dmx", L"B");
    FakeSource keys(L"keyboard", L"keyboard");
    const std::vector<FakeSource*> ordered = {&a, &b};
    ControllerService* service = ControllerService::Instance();
    EXPECT_TRUE(Owns(*ordered[0], service->GetChannel(L"dmx::1:1")));
    EXPECT_TRUE(Owns(*ordered[0], service->GetChannel(L"dmx:0:1:1")));
    // The count runs within one kind: the keyboard source is made third but is still number 0 of
    // its kind.
    EXPECT_TRUE(Owns(keys, service->GetChannel(L"keyboard:0:A")));
}

TEST(ControllerService, NumericDeviceFieldCountsOpenSourcesOfTheKind)
{
    ControllerService* service = ControllerService::Instance();
    {
        // The inner scope closes this source before a and b are made; left open, it would take
        // index 0 and push b to index 2.
        FakeSource only(L"dmx", L"A");
        EXPECT_EQ(service->GetChannel(L"dmx:1:1:1"), nullptr);
    }
    FakeSource a(L"dmx", L"A");
    FakeSource b(L"dmx", L"B");
    FakeSource midi(L"midi", L"X"); // another kind does not count
    const std::vector<FakeSource*> ordered = {&a, &b};
    // Index 1 passes over a and lands on b. Index 2 is then past the end, and the midi source does
    // not fill the gap.
    EXPECT_TRUE(Owns(*ordered[1], service->GetChannel(L"dmx:1:1:1")));
    EXPECT_EQ(service->GetChannel(L"dmx:2:1:1"), nullptr);
}

TEST(ControllerService, SourcesCountInTheOrderTheyWereMadeWhereverTheyLie)
{
    // The source made second lies at the lower address.
    struct Sources {
        // Members lie in declaration order, so lower has the smaller address although it is
        // emplaced second. A service that ordered its sources by pointer would give it index 0.
        std::optional<FakeSource> lower;
        std::optional<FakeSource> higher;
    } sources;
    sources.higher.emplace(L"dmx", L"Console");
    sources.lower.emplace(L"dmx", L"Desk");
    ASSERT_LT(static_cast<void*>(&*sources.lower), static_cast<void*>(&*sources.higher));
    ControllerService* service = ControllerService::Instance();
    EXPECT_TRUE(Owns(*sources.higher, service->GetChannel(L"dmx:0:1:1")));
    EXPECT_TRUE(Owns(*sources.lower, service->GetChannel(L"dmx:1:1:1")));
    service->Update(1.0);
    EXPECT_EQ(sources.higher->polls, (std::vector<double>{1.0}));
    EXPECT_EQ(sources.lower->polls, (std::vector<double>{1.0}));
}

TEST(ControllerService, NameInTheDeviceFieldPicksTheSourceOfThatName)
{
    FakeSource all(L"midi", L"all");
    FakeSource device(L"midi", L"Keys 49");
    ControllerService* service = ControllerService::Instance();
    EXPECT_TRUE(Owns(all, service->GetChannel(L"midi:all:omni:note:60")));
    EXPECT_TRUE(Owns(device, service->GetChannel(L"midi:Keys 49:0:cc:7")));
    EXPECT_EQ(service->GetChannel(L"midi:keys 49:0:cc:7"), nullptr); // case-sensitive
    // The kind is compared by case too, so MIDI finds nothing although a midi source named all is
    // open.
    EXPECT_EQ(service->GetChannel(L"MIDI:all:0:cc:7"), nullptr);
}

TEST(ControllerService, EarlierSourceNamedWithTheDigitsWinsOverTheCount)
{
    // All three carry the name 1. Counting alone would take dmx:1:x to b, so the expected a shows
    // that name and count are checked together, source by source.
    FakeSource a(L"dmx", L"1");
    FakeSource b(L"dmx", L"1");
    FakeSource c(L"dmx", L"1");
    const std::vector<FakeSource*> ordered = {&a, &b, &c};
    // Index 1: the first source decrements it to 0 and carries the name "1".
    EXPECT_TRUE(Owns(*ordered[0], ControllerService::Instance()->GetChannel(L"dmx:1:x")));
}

TEST(ControllerService, ClosedSourceIsNeitherFoundNorPolled)
{
    FakeSource closed(L"dmx", L"ArtNet", false);
    FakeSource open(L"keyboard", L"keyboard");
    ControllerService* service = ControllerService::Instance();
    EXPECT_EQ(service->GetChannel(L"dmx:ArtNet:1:1"), nullptr);
    EXPECT_EQ(service->GetChannel(L"dmx:0:1:1"), nullptr);

    service->Update(2.5);
    EXPECT_TRUE(closed.polls.empty());
    EXPECT_EQ(open.polls, (std::vector<double>{2.5}));

    // Reopening brings the source back for polling and lookup. The poll at 2.5 is not made up for:
    // the list holds 3.0 alone.
    closed.SetOpen(true);
    service->Update(3.0);
    EXPECT_EQ(closed.polls, (std::vector<double>{3.0}));
    EXPECT_NE(service->GetChannel(L"dmx:ArtNet:1:1"), nullptr);
}

TEST(ControllerService, DestroyedSourceIsForgotten)
{
    ControllerService* service = ControllerService::Instance();
    {
        FakeSource gone(L"audio", L"AudioControllerSource");
        ASSERT_NE(service->GetChannel(L"audio:0:volume"), nullptr);
    }
    EXPECT_EQ(service->GetChannel(L"audio:0:volume"), nullptr);
    service->Update(1.0); // must not reach the destroyed source
}

TEST(ControllerService, DeviceNumberTooLargeForAnIndexNamesNoSource)
{
    FakeSource a(L"dmx", L"A");
    ControllerService* service = ControllerService::Instance();
    // 2147483648 is one more than a signed 32-bit integer can hold, and the next number does not
    // fit 64 bits either. Neither may wrap round to a valid index such as 0.
    EXPECT_EQ(service->GetChannel(L"dmx:2147483648:1:1"), nullptr);
    EXPECT_EQ(service->GetChannel(L"dmx:99999999999999999999999999999999999:1:1"), nullptr);
    // The value decides, not the number of digits: a long row of zeros is still index 0.
    EXPECT_NE(service->GetChannel(L"dmx:0000000000000000000000000000000000000:1:1"), nullptr);
}

// Touches memory of its own in every poll, so a poll of a destroyed or half
// built probe is caught by the address checker.
class Probe final : public ControllerSource {
public:
    Probe()
        : ControllerSource(L"probe", L"probe")
        , counts_(std::make_unique<std::vector<int>>(64, 0))
    {
        // Opening comes last, when counts_ exists, because the engine thread may poll the probe
        // from this moment on.
        SetOpen(true);
    }
    // The destructor body runs before counts_ is freed, so once SetOpen(false) returns no poll may
    // still be using it.
    ~Probe() override { SetOpen(false); }
    Channel* GetChannel(std::wstring_view) override { return nullptr; }
    void Poll(double) override
    {
        for (int& count : *counts_) {
            ++count;
        }
        // Looking channels up from inside a poll does not deadlock.
        ControllerService::Instance()->GetChannel(L"none:0:x");
    }

private:
    std::unique_ptr<std::vector<int>> counts_;
};

TEST(ControllerService, SourcesMadeAndDestroyedWhileTheEnginePollsAreNeverPolledHalfBuiltOrGone)
{
    ControllerService* service = ControllerService::Instance();
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread engine([&] {
        while (!done) {
            service->Update(0.0);
            ++frames;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto probe = std::make_unique<Probe>();
        // Most probes die at once, which exercises the opening and closing. Every hundredth stays
        // alive until frames has grown by two: the first of these may belong to an Update begun
        // before the probe opened, but the second Update started afterwards.
        if (i % 100 == 0) {
            const int seen = frames.load();
            while (frames.load() < seen + 2) {
                std::this_thread::yield();
            }
        }
    }
    // The thread captures the locals by reference, so it must be stopped and joined before they go
    // out of scope.
    done = true;
    engine.join();
    EXPECT_GT(frames.load(), 0);
}

} // namespace
