#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DebugVariables/ZelDebugVariables.h"
#include "ZelTest/InstalledAudioTest.h"
#include "ZelTest/LtcAudio.h"
#include "Pointers/ZelSingleton.h"
#include "Services/TimeCode/TimeCode.h"
#include "StringService/ZelStringService.h"
#include "System/AudioService.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TextSearch.h"

namespace {

using namespace AudioTest;
namespace LtcAudio = ZelTest::LtcAudio;
using LtcAudio::Label;

constexpr int kBlockFrames = 512;

class TimeCodeTest : public InstalledAudioTest {
protected:
    void TearDown() override
    {
        Zel::Singleton<Zel::DebugVariables>::instance_.reset();
        InstalledAudioTest::TearDown();
    }

    // The audio time of the frames fed so far, on the clock.
    void SetClock(int64_t audioFrames) { clock_->now.store((audioFrames * 1000 + 22050) / 44100); }
    double Now() const { return static_cast<double>(clock_->now.load()) / 1000.0; }

    // Feeds samples to the decoder in blocks, the clock at each block's end,
    // and reports after every block whether a frame was published.
    template <typename AfterBlock>
    void Feed(TimeCode& timeCode, const std::vector<int16_t>& samples, AfterBlock afterBlock,
              int blockFrames = kBlockFrames)
    {
        const int frames = static_cast<int>(samples.size() / 2);
        for (int at = 0; at < frames; at += blockFrames) {
            const int count = std::min(blockFrames, frames - at);
            fed_ += count;
            SetClock(fed_);
            const double before = timeCode.GetLastUpdateTime();
            timeCode.Decode(samples.data() + 2 * at, count);
            afterBlock(timeCode.GetLastUpdateTime() != before);
        }
    }

    int64_t fed_ = 0;
};

TEST_F(TimeCodeTest, DecodesTheEncodedTimesOnceTheRateIsKnown)
{
    const Label start{1, 2, 3, 0};
    for (const int rate : {24, 25, 30}) {
        SCOPED_TRACE(rate);
        fed_ = 0;
        SetClock(0);
        TimeCode timeCode;
        ASSERT_TRUE(timeCode.Init());
        EXPECT_EQ(timeCode.GetFramesPerSecond(), 24);
        const auto samples = LtcAudio::Join(LtcAudio::Encode(rate, LtcAudio::Run(start, rate, 3 * rate)));
        const double audioFramesPerFrame = 44100.0 / rate;

        std::vector<int64_t> frames;
        // The ring starts with zero entries, so the very first frame waits
        // for its successor like a jump.
        bool first = true;
        Feed(timeCode, samples, [&](bool published) {
            if (!published || std::exchange(first, false) || timeCode.GetFramesPerSecond() != rate) {
                return;
            }
            EXPECT_EQ(timeCode.GetLastUpdateTime(), Now());
            double speed = 0.0;
            const double time = timeCode.GetTime(speed);
            // Exactly a frame's label: the frame arrived in this very block.
            const double frame = (time - LtcAudio::Seconds(start, rate)) * rate;
            ASSERT_NEAR(frame, std::round(frame), 1e-6) << time;
            const auto index = static_cast<int64_t>(std::round(frame));
            // The newest complete frame, or the one before when its end fell
            // just short of the block's.
            const auto complete = static_cast<int64_t>(static_cast<double>(fed_) / audioFramesPerFrame);
            EXPECT_GE(index, complete - 2) << fed_;
            EXPECT_LE(index, complete - 1) << fed_;
            frames.push_back(index);
        });

        EXPECT_EQ(timeCode.GetFramesPerSecond(), rate);
        // From the first frame at the full rate on, every frame in turn.
        ASSERT_GE(frames.size(), static_cast<std::size_t>(2 * rate - 2));
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i], frames[i - 1] + 1) << i;
        }
        EXPECT_EQ(frames.back(), 3 * rate - 2);
        timeCode.Shutdown();
    }
}

TEST_F(TimeCodeTest, ExtrapolatesAtMostFiveFramesBeyondTheLastFrame)
{
    TimeCode timeCode;
    ASSERT_TRUE(timeCode.Init());
    const Label start{0, 10, 0, 0};
    const auto chunks = LtcAudio::Encode(25, LtcAudio::Run(start, 25, 30));
    Feed(timeCode, LtcAudio::Join(chunks), [](bool) {});
    // The last complete frame, 00:10:01:03, arrived a few blocks ago.
    const double last = 600.0 + 28.0 / 25.0;
    const auto arrived = static_cast<int64_t>(std::llround(timeCode.GetLastUpdateTime() * 1000.0));
    double speed = 0.0;
    EXPECT_NEAR(timeCode.GetTime(speed), last + (clock_->now.load() - arrived) / 1000.0, 1e-9);

    // Silence after the signal: the clock runs on, then stops 5 frames ahead.
    const std::vector<int16_t> silence(2 * 4096, 0);
    timeCode.Decode(silence.data(), 4096);
    for (const int64_t later : {0, 10, 120, 199, 200, 201, 1000, 60000}) {
        clock_->now.store(arrived + later);
        EXPECT_NEAR(timeCode.GetTime(speed), last + std::min(later, int64_t{200}) / 1000.0, 1e-9) << later;
    }
    EXPECT_EQ(timeCode.GetLastUpdateTime(), static_cast<double>(arrived) / 1000.0);
}

TEST_F(TimeCodeTest, ARepeatedFrameIsNotPublished)
{
    TimeCode timeCode;
    ASSERT_TRUE(timeCode.Init());
    // From 00:00:04:20, so that the rate is known; the last label comes
    // again, as from a paused source, and once more to complete the first repeat.
    std::vector<Label> labels = LtcAudio::Run({0, 0, 4, 20}, 25, 30);
    labels.push_back(labels.back());
    labels.push_back(labels.back());
    const auto chunks = LtcAudio::Encode(25, labels);

    // Frame i is complete once some audio of frame i + 1 has arrived.
    std::vector<bool> published;
    double arrival = 0.0;
    for (const auto& chunk : chunks) {
        Feed(timeCode, chunk, [&](bool yes) {
            published.push_back(yes);
            arrival = timeCode.GetLastUpdateTime();
        }, 4096);
    }
    ASSERT_EQ(published.size(), 32u);
    EXPECT_TRUE(published[29]) << "00:00:05:23";
    EXPECT_TRUE(published[30]) << "00:00:05:24";
    EXPECT_FALSE(published[31]) << "the repeat";
    double speed = 0.0;
    EXPECT_NEAR(timeCode.GetTime(speed), 5.0 + 24.0 / 25.0 + (Now() - arrival), 1e-9);
    EXPECT_GT(Now(), arrival);
}

TEST_F(TimeCodeTest, AJumpCountsOnlyOnceTheNextFrameConfirmsIt)
{
    TimeCode timeCode;
    ASSERT_TRUE(timeCode.Init());
    // The rate is settled by 00:00:59:24; then 00:01:00:00 to :24, a jump
    // to 00:01:10:00, :01 and :02, and one more frame to complete :02.
    std::vector<Label> labels = LtcAudio::Run({0, 0, 59, 20}, 25, 30);
    for (const Label& label : LtcAudio::Run({0, 1, 10, 0}, 25, 4)) {
        labels.push_back(label);
    }
    const auto chunks = LtcAudio::Encode(25, labels);
    std::vector<double> times;
    for (const auto& chunk : chunks) {
        Feed(timeCode, chunk, [&](bool published) {
            if (published) {
                double speed = 0.0;
                times.push_back(timeCode.GetTime(speed));
            }
        }, 4096);
    }

    // 00:00:59:20 to :23, 00:01:00:00 to :24 (00:00:59:24 raised the rate
    // and read as a repeat), then the three after the jump.
    ASSERT_EQ(times.size(), 32u);
    const double beforeJump = 60.0 + 24.0 / 25.0;
    EXPECT_NEAR(times[28], beforeJump, 1e-9);
    // The jump alone: still the frame before, run on by the time since.
    EXPECT_GT(times[29], beforeJump);
    EXPECT_LE(times[29], beforeJump + 0.2 + 1e-9);
    EXPECT_NEAR(times[30], 70.0 + 1.0 / 25.0, 1e-9);
    EXPECT_NEAR(times[31], 70.0 + 2.0 / 25.0, 1e-9);
}

TEST_F(TimeCodeTest, TheRateEstimateOnlyRises)
{
    TimeCode timeCode;
    ASSERT_TRUE(timeCode.Init());
    const auto frames25 = LtcAudio::Encode(25, LtcAudio::Run({2, 0, 0, 20}, 25, 6));
    std::vector<int> rates;
    for (const auto& chunk : frames25) {
        Feed(timeCode, chunk, [&](bool) { rates.push_back(timeCode.GetFramesPerSecond()); }, 4096);
    }
    // Frame i is read with chunk i + 1: frames 20..23, then 24 raises the rate.
    EXPECT_EQ(rates, (std::vector<int>{24, 24, 24, 24, 24, 25}));

    const auto frames24 = LtcAudio::Encode(24, LtcAudio::Run({2, 0, 1, 0}, 24, 30));
    Feed(timeCode, LtcAudio::Join(frames24), [](bool) {});
    EXPECT_EQ(timeCode.GetFramesPerSecond(), 25);

    // Init starts afresh.
    ASSERT_TRUE(timeCode.Init());
    EXPECT_EQ(timeCode.GetFramesPerSecond(), 24);
    double speed = 0.0;
    EXPECT_DOUBLE_EQ(timeCode.GetTime(speed), 5.0 / 24.0);
    EXPECT_EQ(speed, 1.0);
}

TEST_F(TimeCodeTest, DropFrameTimecodeCountsRealSeconds)
{
    struct Case {
        Label start;
        // The time of the label the run crosses.
        double seconds;
    };
    // Frame numbers 0 and 1 are skipped at each minute but every tenth:
    // 00:00:59;29 is followed by 00:01:00;02 (frame 1800), 00:09:59;29 by
    // 00:10:00;00 (frame 17982).
    const Case cases[] = {
        {{0, 0, 58, 0}, 1800.0 * 1001.0 / 30000.0},
        {{0, 9, 58, 0}, 17982.0 * 1001.0 / 30000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        fed_ = 0;
        TimeCode timeCode;
        ASSERT_TRUE(timeCode.Init());
        const auto chunks = LtcAudio::EncodeFrom(29.97, c.start, 3 * 30);
        std::vector<double> times;
        for (const auto& chunk : chunks) {
            Feed(timeCode, chunk, [&](bool published) {
                if (published && timeCode.GetFramesPerSecond() == 30) {
                    double speed = 0.0;
                    times.push_back(timeCode.GetTime(speed));
                }
            }, 4096);
        }
        // Every frame one frame after the one before, across the skipped labels.
        ASSERT_GE(times.size(), 55u);
        bool crossed = false;
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_NEAR(times[i] - times[i - 1], 1001.0 / 30000.0, 1e-9) << i;
            crossed = crossed || std::fabs(times[i] - c.seconds) < 1e-9;
        }
        EXPECT_TRUE(crossed);
        EXPECT_EQ(timeCode.GetFramesPerSecond(), 30);
    }
}

TEST_F(TimeCodeTest, DebugSwitchLogsTwoLinesPerFrame)
{
    ZelTest::CapturedLog log;
    Zel::Singleton<Zel::DebugVariables>::Create();
    TimeCode timeCode;
    auto& variables = *Zel::Singleton<Zel::DebugVariables>::instance_;
    EXPECT_FALSE(variables.GetBool("timecodedebug", true));
    ASSERT_TRUE(timeCode.Init());
    const auto chunks = LtcAudio::Encode(25, LtcAudio::Run({10, 20, 30, 5}, 25, 3));
    Feed(timeCode, chunks[0], [](bool) {}, 4096);
    Feed(timeCode, chunks[1], [](bool) {}, 4096);
    variables.SetValue("timecodedebug", true);
    Feed(timeCode, chunks[2], [](bool) {}, 4096);

    const std::string text = log.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(text, "TimeCode "), 2) << text;
    EXPECT_NE(text.find("TimeCode 10:20:30:06 | "), std::string::npos) << text;
    EXPECT_NE(text.find("TimeCode 37230.250000, 37230.208333, [0.120000]"), std::string::npos) << text;
}

TEST_F(TimeCodeTest, DropsBlocksLongerThan4096Frames)
{
    TimeCode timeCode;
    ASSERT_TRUE(timeCode.Init());
    const auto samples = LtcAudio::Join(LtcAudio::Encode(25, LtcAudio::Run({0, 0, 1, 0}, 25, 25)));
    int publications = 0;
    Feed(timeCode, samples, [&](bool published) { publications += published ? 1 : 0; }, 4097);
    EXPECT_EQ(publications, 0);
    EXPECT_EQ(timeCode.GetLastUpdateTime(), TimeCode::kNoTime);

    Feed(timeCode, samples, [&](bool published) { publications += published ? 1 : 0; }, 4096);
    EXPECT_GE(publications, 9);
}

TEST_F(TimeCodeTest, InitFailsWithoutAnAudioService)
{
    AudioService::Release();
    TimeCode timeCode;
    EXPECT_FALSE(timeCode.Init());
    EXPECT_FALSE(timeCode.IsObservingAudio());
    // The decoder exists all the same.
    const auto samples = LtcAudio::Join(LtcAudio::Encode(25, LtcAudio::Run({0, 0, 1, 0}, 25, 5)));
    int publications = 0;
    Feed(timeCode, samples, [&](bool published) { publications += published ? 1 : 0; });
    EXPECT_GT(publications, 0);
}

// Counts the input blocks the service has handed out.
class BlockCounter final : public Observer {
public:
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return count_ >= count; });
    }

protected:
    void Update(Observable* /*source*/, ObservableData* data) override
    {
        auto* event = dynamic_cast<AudioServiceEvent*>(data);
        if (event != nullptr && event->code == AudioServiceEvent::kInputBuffer) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
            changed_.notify_all();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST_F(TimeCodeTest, FollowsTimecodeArrivingThroughTheAudioInput)
{
    system_->devices = {Device("line", "Line In", true, false)};
    TimeCode timeCode;
    ASSERT_TRUE(timeCode.Init());
    EXPECT_TRUE(timeCode.IsObservingAudio());
    BlockCounter counter;
    service_->AddObserver(&counter);
    ASSERT_TRUE(service_->Open(L"ALSA", L"Line In", L"", kBlockFrames));
    ASSERT_TRUE(service_->Start());
    auto stream = system_->Last(Direction::Input);
    ASSERT_NE(stream, nullptr);

    auto samples = LtcAudio::Join(LtcAudio::Encode(30, LtcAudio::Run({23, 59, 58, 0}, 30, 60)));
    samples.resize(samples.size() / (2 * kBlockFrames) * (2 * kBlockFrames));
    const int blocks = static_cast<int>(samples.size() / (2 * kBlockFrames));
    for (int block = 0; block < blocks; ++block) {
        SetClock(static_cast<int64_t>(block + 1) * kBlockFrames);
        stream->Feed(Samples(samples.begin() + 2 * kBlockFrames * block,
                             samples.begin() + 2 * kBlockFrames * (block + 1)));
        ASSERT_TRUE(counter.WaitFor(block + 1));
    }
    service_->Close();
    service_->RemoveObserver(&counter);

    EXPECT_EQ(timeCode.GetFramesPerSecond(), 30);
    double speed = 0.0;
    const double time = timeCode.GetTime(speed);
    // 2 s of 30 fps from 23:59:58:00: the last frames before the end.
    const double end = 86398.0 + static_cast<double>(blocks * kBlockFrames) / 44100.0;
    EXPECT_GT(time, end - 3.0 / 30.0);
    EXPECT_LE(time, end);
    timeCode.Shutdown();
    EXPECT_FALSE(timeCode.IsObservingAudio());
}

} // namespace
