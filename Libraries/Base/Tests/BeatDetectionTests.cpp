/*
 * Checks the beat detector from the arithmetic of its filters up to whole click tracks of a known
 * tempo. The lower tests call the polynomials, filters, channel and tracker directly and compare
 * them with values that can be worked out by hand. The detector tests synthesise stereo samples
 * and feed them in block by block while moving a clock in step with the audio, so beat times can
 * be compared with click times without waiting in real time. For each block the clock moves first,
 * then the samples are delivered, and the detector ticks last.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "ZelTest/InstalledAudioTest.h"
#include "Pointers/ZelSingleton.h"
#include "Services/Tempo/AudioChannel.h"
#include "Services/Tempo/BeatDetection.h"
#include "Services/Tempo/BeatTracker.h"
#include "Services/Tempo/Filter.h"
#include "Services/Tempo/Polynom.h"
#include "StringService/ZelStringService.h"
#include "System/AudioService.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"

namespace {

using namespace AudioTest;

constexpr double kPi = 3.14159265358979323846;


// Stereo clicks: a 25 ms burst of a decaying 1 kHz tone over a 60 Hz thump
// at each beat of the tempo, from offset seconds on.
Samples ClickTrack(double bpm, double seconds, double offset, int rate = 44100)
{
    const auto frames = static_cast<std::size_t>(seconds * rate);
    // Left and right are interleaved: frame n sits at indices 2n and 2n + 1.
    Samples samples(2 * frames, 0);
    const double period = 60.0 / bpm;
    for (double beat = offset; beat < seconds; beat += period) {
        const auto first = static_cast<std::size_t>(beat * rate);
        // At 44100 Hz a burst lasts 1102 frames, 1102.5 cut to an integer. The second condition
        // cuts short a burst that would run past the end of the track.
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.025 * rate) && first + i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double envelope = std::exp(-t / 0.008);
            // The amplitudes add up to 26000 at most, below the int16_t limit of 32767, so the
            // casts below cannot overflow.
            const double value =
                envelope * (14000.0 * std::sin(2 * kPi * 1000.0 * t) + 12000.0 * std::sin(2 * kPi * 60.0 * t));
            samples[2 * (first + i)] = static_cast<int16_t>(value);
            samples[2 * (first + i) + 1] = static_cast<int16_t>(value);
        }
    }
    return samples;
}

// The response of a filter at a frequency, measured on a sine.
double Gain(Filter filter, double rate, double frequency)
{
    double peak = 0.0;
    // One second of samples runs through first so that the start-up transient does not count as
    // the peak; the second after it is measured.
    const int settle = static_cast<int>(rate);
    for (int n = 0; n < 2 * settle; ++n) {
        // The filter came in by value, so stepping it here works on this function's own copy and
        // successive measurements can start from the same designed filter.
        const double y = filter.Step(std::sin(2 * kPi * frequency * n / rate));
        if (n >= settle) {
            peak = std::max(peak, std::fabs(y));
        }
    }
    return peak;
}

TEST(BeatFilters, ButterworthDesignsPassAndStopWhereTheyShould)
{
    const double rate = 11025.0;
    Filter low;
    low.DesignLowPass(2, rate, 300.0);
    ASSERT_EQ(low.GetFeedForward().size(), 3u);
    ASSERT_EQ(low.GetFeedback().size(), 2u);
    EXPECT_NEAR(Gain(low, rate, 20.0), 1.0, 0.01);
    // At the cut-off a Butterworth filter passes half the power, which is an amplitude of
    // sqrt(0.5), about 0.707.
    EXPECT_NEAR(Gain(low, rate, 300.0), std::sqrt(0.5), 0.01);
    EXPECT_LT(Gain(low, rate, 3000.0), 0.02);

    Filter high;
    high.DesignHighPass(2, rate, 300.0);
    EXPECT_LT(Gain(high, rate, 20.0), 0.01);
    EXPECT_NEAR(Gain(high, rate, 300.0), std::sqrt(0.5), 0.01);
    EXPECT_NEAR(Gain(high, rate, 3000.0), 1.0, 0.02);

    Filter band;
    band.DesignBandPass(2, rate, 200.0, 800.0);
    // A band pass has twice the order asked for: 2 becomes 4, which takes five feed-forward and
    // four feedback coefficients.
    ASSERT_EQ(band.GetFeedForward().size(), 5u);
    ASSERT_EQ(band.GetFeedback().size(), 4u);
    // 400 Hz is the geometric centre of the band, sqrt(200 * 800), where the gain is highest.
    EXPECT_NEAR(Gain(band, rate, 400.0), 1.0, 0.02);
    EXPECT_LT(Gain(band, rate, 20.0), 0.02);
    EXPECT_LT(Gain(band, rate, 5000.0), 0.05);

    // Built as the identity.
    Filter plain;
    EXPECT_EQ(plain.Step(0.25), 0.25);
    EXPECT_EQ(plain.Step(-3.0), -3.0);
}

TEST(BeatFilters, PolynomArithmetic)
{
    // Coefficients run from the constant upwards: p is 1 + 2x and q is x + 3x^2.
    const Polynom p({1.0, 2.0});
    const Polynom q({0.0, 1.0, 3.0});
    // (1 + 2x)(x + 3x^2) = x + (3 + 2)x^2 + 6x^3.
    EXPECT_EQ((p * q).GetCoefficients(), (std::vector<double>{0.0, 1.0, 5.0, 6.0}));
    EXPECT_EQ((p + q).GetCoefficients(), (std::vector<double>{1.0, 3.0, 3.0}));
    EXPECT_EQ((p * 2.0).GetCoefficients(), (std::vector<double>{2.0, 4.0}));
    EXPECT_EQ(p.Power(2).GetCoefficients(), (std::vector<double>{1.0, 4.0, 4.0}));
    EXPECT_EQ(p.Power(0).GetCoefficients(), (std::vector<double>{1.0}));
    Polynom r = q;
    // Dropping the constant moves the other coefficients down one place, so x + 3x^2 becomes 1 +
    // 3x.
    r.DropConstant();
    EXPECT_EQ(r.GetCoefficients(), (std::vector<double>{1.0, 3.0}));
    r.Extend(3);
    EXPECT_EQ(r.GetDegree(), 3);
    // An empty polynomial has degree -1, which keeps it apart from a constant of degree 0. Reading
    // a coefficient past the end gives 0.
    EXPECT_EQ(Polynom().GetDegree(), -1);
    EXPECT_EQ(q[7], 0.0);
}

TEST(BeatTracker, SetsUpTheEnvelopeAndTheResonatorBank)
{
    BeatTracker tracker;
    ASSERT_TRUE(tracker.Setup(44100, 512));
    EXPECT_EQ(tracker.GetCrossover(), 300.0);
    // 512 frames / 44100 Hz = 11.61 ms.
    EXPECT_NEAR(tracker.GetExpectedBlockMs(), 11.6099773, 1e-6);
    for (int band = 0; band < BeatTracker::kBands; ++band) {
        const AudioChannel* channel = tracker.GetBand(band);
        EXPECT_EQ(channel->GetEnvelopeWindow(), 128.0);
        // The band rate is 44100 / 4 = 11025 Hz, and one envelope frame per 128 values gives 11025
        // / 128 = 86.13 frames a second.
        EXPECT_EQ(channel->GetEnvelopeRate(), 86.1328125);
        EXPECT_EQ(channel->GetShortestPeriod(), 32);
        EXPECT_EQ(channel->GetLongestPeriod(), 129);
        // One resonator for each whole period from 32 to 129, both included, makes 98. Resonator i
        // therefore has the period 32 + i, as the 43 at index 11 shows.
        ASSERT_EQ(channel->GetResonatorCount(), 98);
        EXPECT_NEAR(channel->GetResonator(0).GetAlpha(), 0.9472, 0.0001);
        EXPECT_NEAR(channel->GetResonator(97).GetAlpha(), 0.8621, 0.0001);
        EXPECT_EQ(channel->GetResonator(11).GetPeriod(), 43);
    }
    EXPECT_EQ(tracker.GetDecision()->GetSelected(), 49);
    EXPECT_EQ(tracker.GetDecision()->GetHold(), 20);

    // Low rates halve the crossover until it lies at a sixteenth of the rate.
    ASSERT_TRUE(tracker.Setup(4000, 512));
    // 4000 / 16 = 250 is below 300, so one halving is needed and gives 150.
    EXPECT_EQ(tracker.GetCrossover(), 150.0);
    EXPECT_FALSE(tracker.Setup(0, 512));
    EXPECT_FALSE(tracker.Setup(44100, 0));
}

TEST(BeatTracker, AnEnvelopeFrameNeedsAWholeWindowInOneBlock)
{
    struct Case {
        double bandRate;
        int values;
        int frames;
    };
    // 512-frame blocks: 128 values at 44.1 kHz fill the window of 128; at
    // 48 kHz the window is 139 and never fills; 1024 frames give two.
    for (const Case& c : {Case{11025.0, 128, 1}, Case{12000.0, 128, 0}, Case{11025.0, 256, 2}}) {
        AudioChannel channel;
        channel.SetSampleRate(c.bandRate);
        const std::vector<double> values(static_cast<std::size_t>(c.values), 100.0);
        // Three blocks show that leftover values are not carried over: 3 * 128 = 384 values would
        // fill a window of 139 twice, yet the 12000 Hz case yields no frame.
        for (int block = 0; block < 3; ++block) {
            EXPECT_EQ(channel.Process(values.data(), c.values), c.frames) << c.bandRate << " " << c.values;
        }
    }
}

class BeatDetectionTest : public InstalledAudioTest {
protected:
    // Hands the samples to the detector block by block as the service's input
    // thread does, the clock at each block's end, and ticks the detector after
    // each block as the engine does; returns the ticks' times with a beat.
    std::vector<double> Play(BeatDetection& detector, const Samples& samples, int blockFrames = 512)
    {
        std::vector<double> beats;
        const std::size_t blockSamples = 2 * static_cast<std::size_t>(blockFrames);
        for (std::size_t at = 0; at + blockSamples <= samples.size(); at += blockSamples) {
            fed_ += blockFrames;
            // Frames become milliseconds, rounded to the nearest by adding half of 44100: 512
            // frames are 11.61 ms and give 12.
            clock_->now.store((fed_ * 1000 + 22050) / 44100);
            Samples block(samples.begin() + static_cast<std::ptrdiff_t>(at),
                          samples.begin() + static_cast<std::ptrdiff_t>(at + blockSamples));
            AudioServiceEvent event(AudioServiceEvent::kInputBuffer, static_cast<int>(blockSamples * 2),
                                    block.data());
            Observer::Notify(&detector, service_.get(), &event);
            detector.Tick();
            if (detector.IsBeat()) {
                beats.push_back(static_cast<double>(clock_->now.load()) / 1000.0);
            }
        }
        return beats;
    }

    // Frames played so far in this test. It carries over from one Play to the next, so the clock
    // runs on when a test plays several tracks.
    int64_t fed_ = 0;
};

// The distance from t to the nearest click at or before it.
double SinceClick(double t, double bpm, double offset)
{
    const double period = 60.0 / bpm;
    // A beat just before a click counts as almost a whole period late, so early beats fail the
    // check too. With 120 BPM and offset 0.1, t = 10.12 gives 0.02 but t = 10.09 gives 0.49.
    return std::fmod(t - offset + period, period);
}

TEST_F(BeatDetectionTest, FindsTheTempoAndBeatsOfAClickTrack)
{
    BeatDetection detector;
    ASSERT_TRUE(detector.Init());
    EXPECT_TRUE(detector.IsSubscribed());
    EXPECT_EQ(detector.GetTempo(), 120.0f);

    const double offset = 0.1;
    const std::vector<double> beats = Play(detector, ClickTrack(120.0, 20.0, offset));

    // The resonator of 43 envelope frames: 499 ms, 240.48 BPM halved.
    EXPECT_NEAR(detector.GetTempo(), 120000.0f / 499.0f / 2.0f, 0.001f);
    std::vector<double> late;
    for (const double t : beats) {
        // The first ten seconds are left out while the detector settles on the tempo. From 10.1 to
        // 19.6 there are 20 clicks, which the bounds of 18 and 21 allow for.
        if (t > 10.0) {
            late.push_back(t);
            EXPECT_LT(SinceClick(t, 120.0, offset), 0.05) << t;
        }
    }
    // One beat per click.
    EXPECT_GE(late.size(), 18u);
    EXPECT_LE(late.size(), 21u);
    for (std::size_t i = 1; i < late.size(); ++i) {
        // Half a period of 0.5 s: a closer pair would mean one click reported twice.
        EXPECT_GT(late[i] - late[i - 1], 0.25) << late[i];
    }
}

TEST_F(BeatDetectionTest, OtherTempiAreFoldedIntoItsRange)
{
    for (const double bpm : {75.0, 100.0, 140.0}) {
        SCOPED_TRACE(bpm);
        BeatDetection detector;
        ASSERT_TRUE(detector.Init());
        Play(detector, ClickTrack(bpm, 20.0, 0.05));
        const float tempo = detector.GetTempo();
        // The range spans exactly one octave, so a tempo has a single doubling or halving within
        // it: 75 becomes 150, while 100 and 140 stay.
        EXPECT_GE(tempo, 90.0f);
        EXPECT_LT(tempo, 180.0f);
        // The tempo, or twice it, within the resolution of the bank.
        const double folded = bpm < 90.0 ? 2.0 * bpm : bpm;
        EXPECT_NEAR(tempo, folded, folded * 0.03);
    }
}

TEST_F(BeatDetectionTest, SilenceGivesNoBeatAndKeepsTheTempo)
{
    BeatDetection detector;
    ASSERT_TRUE(detector.Init());
    const std::vector<double> beats = Play(detector, Samples(2 * 44100 * 5, 0));
    EXPECT_TRUE(beats.empty());
    EXPECT_EQ(detector.GetTempo(), 120.0f);
}

TEST_F(BeatDetectionTest, ANewBufferSizeSetsTheTrackerUpAgain)
{
    BeatDetection detector;
    ASSERT_TRUE(detector.Init());
    // The service announces the change to its observers; the tracker then
    // reads whole 1024-frame blocks.
    service_->SetBufferFrames(1024);
    const std::vector<double> beats = Play(detector, ClickTrack(120.0, 20.0, 0.1), 1024);
    // A block of 1024 frames holds two windows, so the envelope rate stays the same and the same
    // resonator wins as with 512.
    EXPECT_NEAR(detector.GetTempo(), 120000.0f / 499.0f / 2.0f, 0.001f);
    EXPECT_GE(beats.size(), 30u);
}

TEST_F(BeatDetectionTest, CountsBeatsAtItsTempoAndStops)
{
    BeatDetection detector;
    ASSERT_TRUE(detector.Init());
    detector.SetEnabled(true);
    EXPECT_TRUE(detector.IsEnabled());
    clock_->now.store(2000);
    detector.Tick();
    // 2000 ms at 120 BPM is 2 * 120 / 60 = 4 beats.
    EXPECT_DOUBLE_EQ(detector.GetBeatPosition(), 4.0);
    EXPECT_EQ(detector.GetPeerCount(), 0u);

    detector.Stop();
    EXPECT_FALSE(detector.IsSubscribed());
    // Blocks after Stop are ignored.
    EXPECT_TRUE(Play(detector, ClickTrack(120.0, 5.0, 0.1)).empty());
    EXPECT_EQ(detector.GetTempo(), 120.0f);
}

TEST_F(BeatDetectionTest, WithoutAnAudioServiceItAnswersAllTheSame)
{
    AudioService::Release();
    BeatDetection detector;
    // Init reports the failure, but the detector stays usable: Tick still succeeds and the tempo
    // keeps its starting value.
    EXPECT_FALSE(detector.Init());
    EXPECT_FALSE(detector.IsSubscribed());
    EXPECT_TRUE(detector.Tick());
    EXPECT_FALSE(detector.IsBeat());
    EXPECT_EQ(detector.GetTempo(), 120.0f);
}

} // namespace
