#include <gtest/gtest.h>

#include <ableton/Link.hpp>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZelTest/InstalledAudioTest.h"
#include "Pointers/ZelSingleton.h"
#include "Services/Tempo/AbletonLinkSource.h"
#include "Services/Tempo/BeatDetection.h"
#include "Services/Tempo/ManualBeatSource.h"
#include "Services/Tempo/TempoService.h"
#include "Services/Tempo/TempoSource.h"
#include "StringService/ZelStringService.h"
#include "System/AudioService.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace AudioTest;

class TempoServiceTest : public InstalledAudioTest {
protected:
    // Ticks at 60 frames per second from the clock's present time for the
    // given seconds; the times (ms) of the ticks that had a beat.
    template <typename Clocked>
    std::vector<int64_t> Frames(Clocked& clocked, double seconds)
    {
        std::vector<int64_t> beats;
        const int64_t start = clock_->now.load();
        for (int frame = 1; frame <= static_cast<int>(seconds * 60); ++frame) {
            clock_->now.store(start + (frame * 1000 + 30) / 60);
            clocked.Tick();
            if (clocked.IsBeat()) {
                beats.push_back(clock_->now.load());
            }
        }
        return beats;
    }

};

TEST_F(TempoServiceTest, ReportsTheMetronomeAt120WithABeatEveryHalfSecond)
{
    TempoService tempo(false);
    EXPECT_FALSE(tempo.SharesNetworkTempo());
    EXPECT_EQ(tempo.GetSource(TempoService::kNetworkSlot), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<ManualBeatSource>(tempo.GetSource(TempoService::kManualSlot)), nullptr);
    const auto detector = std::dynamic_pointer_cast<BeatDetection>(tempo.GetSource(TempoService::kBeatDetectionSlot));
    ASSERT_NE(detector, nullptr);
    // The detector runs beside the metronome from the start.
    EXPECT_TRUE(detector->IsSubscribed());
    EXPECT_EQ(tempo.GetSource(-1), nullptr);
    EXPECT_EQ(tempo.GetSource(3), nullptr);

    EXPECT_EQ(tempo.GetTempo(), 120.0f);
    EXPECT_FALSE(tempo.IsBeat());
    // The first frame after each half second, one frame in thirty.
    EXPECT_EQ(Frames(tempo, 3.0), (std::vector<int64_t>{517, 1017, 1517, 2017, 2517}));
    EXPECT_EQ(tempo.GetTempo(), 120.0f);
}

TEST_F(TempoServiceTest, TheMetronomeFollowsItsTempo)
{
    ZelTest::CapturedLog log;
    ManualBeatSource metronome;
    EXPECT_TRUE(metronome.Init());
    metronome.SetEnabled(true);
    EXPECT_TRUE(metronome.IsEnabled());

    metronome.SetTempo(60);
    EXPECT_EQ(metronome.GetTempo(), 60.0f);
    EXPECT_EQ(Frames(metronome, 3.0), (std::vector<int64_t>{1017, 2017}));
    EXPECT_NEAR(metronome.GetBeatPosition(), 3.0, 1e-9);

    // A negative tempo is refused; 0 means no beat and a standing position.
    metronome.SetTempo(-30);
    EXPECT_EQ(metronome.GetTempo(), 60.0f);
    metronome.SetTempo(0);
    EXPECT_EQ(metronome.GetTempo(), 0.0f);
    EXPECT_TRUE(Frames(metronome, 5.0).empty());
    EXPECT_NEAR(metronome.GetBeatPosition(), 3.0, 1e-9);

    metronome.ResetTempo();
    EXPECT_EQ(metronome.GetTempo(), 120.0f);
    EXPECT_EQ(metronome.GetPeerCount(), 0u);
    EXPECT_NE(log.Text().find("ManualBeatSource::SetTempo refused -30 BPM, keeping 60.00"), std::string::npos);
}

TEST_F(TempoServiceTest, AGapOfSeveralPeriodsGivesOneBeat)
{
    ManualBeatSource metronome;
    clock_->now.store(100);
    metronome.Tick();
    EXPECT_FALSE(metronome.IsBeat());
    // Seven periods later: one beat, and the next one a period after the last
    // whole period.
    clock_->now.store(3600);
    metronome.Tick();
    EXPECT_TRUE(metronome.IsBeat());
    clock_->now.store(3610);
    metronome.Tick();
    EXPECT_FALSE(metronome.IsBeat());
    clock_->now.store(4000);
    metronome.Tick();
    EXPECT_FALSE(metronome.IsBeat());
    clock_->now.store(4001);
    metronome.Tick();
    EXPECT_TRUE(metronome.IsBeat());
}

TEST_F(TempoServiceTest, EnablingRestartsTheBeatCount)
{
    ManualBeatSource metronome;
    clock_->now.store(5000);
    metronome.SetEnabled(true);
    EXPECT_EQ(metronome.GetBeatPosition(), 0.0);
    clock_->now.store(6500);
    metronome.Tick();
    EXPECT_DOUBLE_EQ(metronome.GetBeatPosition(), 3.0);
    metronome.SetEnabled(false);
    EXPECT_FALSE(metronome.IsEnabled());
    metronome.SetEnabled(true);
    EXPECT_EQ(metronome.GetBeatPosition(), 0.0);
}

TEST_F(TempoServiceTest, DestructionStopsEverySource)
{
    std::shared_ptr<BeatDetection> detector;
    {
        TempoService tempo(false);
        detector = std::dynamic_pointer_cast<BeatDetection>(tempo.GetSource(TempoService::kBeatDetectionSlot));
        ASSERT_NE(detector, nullptr);
        EXPECT_TRUE(detector->IsSubscribed());
    }
    EXPECT_FALSE(detector->IsSubscribed());
}

// Link's discovery must not leave the machine: these run in a network
// namespace of their own.
TEST_F(TempoServiceTest, TheNetworkSourceCountsLinkBeats)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    AbletonLinkSource link;
    EXPECT_EQ(link.GetPeerCount(), 1u);
    EXPECT_FALSE(link.IsEnabled());
    EXPECT_EQ(link.GetTempo(), 120.0f);
    link.SetTempo(90);
    EXPECT_EQ(link.GetTempo(), 120.0f);
    ASSERT_TRUE(link.Init());
    EXPECT_TRUE(link.GetLink().isEnabled());

    // A beat when the whole beat count rises, on Link's own clock.
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        link.Tick();
        return link.IsBeat();
    }));
    const double position = link.GetBeatPosition();
    EXPECT_GE(position, 1.0);
    link.Tick();
    EXPECT_FALSE(link.IsBeat());

    // Alone in its session it may move the beat back: no beat then.
    ableton::Link::SessionState state = link.GetLink().captureAppSessionState();
    state.forceBeatAtTime(-8.0, link.GetLink().clock().micros(), 1.0);
    link.GetLink().commitAppSessionState(state);
    link.Tick();
    EXPECT_FALSE(link.IsBeat());
    EXPECT_LT(link.GetBeatPosition(), position);

    link.SetEnabled(true);
    EXPECT_TRUE(link.IsEnabled());
    link.Stop();
    EXPECT_FALSE(link.GetLink().isEnabled());
}

TEST_F(TempoServiceTest, NetworkTempoAddsTheLinkSourceBesideTheMetronome)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    TempoService tempo(true);
    EXPECT_TRUE(tempo.SharesNetworkTempo());
    const auto link = std::dynamic_pointer_cast<AbletonLinkSource>(tempo.GetSource(TempoService::kNetworkSlot));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->GetLink().isEnabled());
    // The metronome stays the active source.
    EXPECT_EQ(Frames(tempo, 1.0), (std::vector<int64_t>{517}));
}

} // namespace
