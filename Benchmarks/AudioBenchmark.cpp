// The audio thread's work per 512-frame buffer at 44.1 kHz, as a share of
// one core in real time ("core_percent", printed as seconds): the mixer
// filling an output buffer from 32 movie tracks, the timecode decoder and
// the beat tracker reading an input block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Services/Audio/AudioMixer.h"
#include "Services/Audio/AudioMixerTrack.h"
#include "Services/Audio/AudioSampleRing.h"
#include "Services/Tempo/BeatTracker.h"
#include "Services/TimeCode/TimeCode.h"
#include "System/AudioService.h"
#include "System/TimeService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"
#include "ZelTest/LtcAudio.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 512;
// About 11.6 ms of sound, the time one block may take before a core falls behind.
constexpr double kBlockSeconds = static_cast<double>(kBlockFrames) / kRate;

void ReportShare(benchmark::State& state)
{
    // Inverting the rate of audio seconds gives CPU seconds per audio second.
    state.counters["core_percent"] = benchmark::Counter(
        kBlockSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A movie track as the players make it: three seconds of audio in a ring,
// read at the movie's speed; it starts over when it runs out.
class MovieTrack final : public AudioMixerTrack {
public:
    MovieTrack(int index, double speed, bool fading)
        : speed_(speed)
        , fading_(fading)
    {
        ring_.Setup(kRate, 2, 3 * kRate);
        std::vector<int16_t> samples(2 * 3 * kRate);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The index changes the pitch, so the tracks differ from each other. The sine runs
            // over the interleaved samples, left and right alike.
            samples[i] = static_cast<int16_t>(8000.0 * std::sin(0.01 * (index + 1) * static_cast<double>(i)));
        }
        ring_.Append(samples.data(), 3 * kRate);
    }

    int Mix(int16_t* buffer, int frames, float volume) override
    {
        // The movie frames this block uses up, negative when playing backwards. The magnitude is
        // rounded before the sign is put back: 512 frames at 1.07 take 548, at -0.75 they take
        // -384.
        const int source = static_cast<int>(std::lround(frames * std::fabs(speed_))) * (speed_ < 0 ? -1 : 1);
        // Signed 64 bits, so that a backward step past position 0 turns negative instead of
        // wrapping round.
        const int64_t next = static_cast<int64_t>(ring_.GetReadPosition()) + source;
        // If the whole step does not fit in the valid range, the track jumps to its starting end,
        // the last valid position when reversed. A remainder shorter than a step is skipped.
        if (next < ring_.GetFirstValid() || next > ring_.GetLastValid()) {
            ring_.SetReadPosition(speed_ < 0 ? static_cast<uint32_t>(ring_.GetLastValid())
                                             : static_cast<uint32_t>(ring_.GetFirstValid()));
        }
        // A fading track asks for the fade-in on every block, so its cost stays in the figure for
        // the whole run.
        if (fading_) {
            return ring_.MixReadAt(buffer, 0, frames, source, AudioSampleRing::kFadeIn, 0.5f, volume);
        }
        return ring_.MixRead(buffer, frames, source, 0.4f, volume, volume);
    }
    bool IsMuted() const override { return false; }

private:
    AudioSampleRing ring_;
    double speed_;
    bool fading_;
};

void BM_MixerWith32Tracks(benchmark::State& state)
{
    LinuxAlsaAudioService service;
    AudioMixer* mixer = AudioMixer::Instance();
    mixer->SetVolume(0.8f);
    // Plain, resampled, reversed and fading tracks.
    const double speeds[] = {1.0, 1.0, 1.07, 0.5, -1.0, 2.0, 0.93, -0.75};
    std::vector<std::unique_ptr<MovieTrack>> tracks;
    for (int i = 0; i < AudioMixer::kMaxTracks; ++i) {
        // Of 32 tracks, each speed serves four, and numbers 0, 5, 10 and so on up to 30 fade,
        // seven in all. As 5 and 8 share no factor, the fading ones have different speeds.
        tracks.push_back(std::make_unique<MovieTrack>(i, speeds[i % 8], i % 5 == 0));
        mixer->AddTrack(tracks.back().get());
    }
    std::vector<int16_t> buffer(2 * kBlockFrames);
    // The event takes its size in bytes: 1024 samples make 2048.
    AudioServiceEvent event(AudioServiceEvent::kOutputBuffer, static_cast<int>(buffer.size() * 2), buffer.data());
    for (auto _ : state) {
        Observer::Notify(mixer, &service, &event);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    // The mixer was given raw pointers, so the tracks leave it while both still exist.
    for (const auto& track : tracks) {
        mixer->RemoveTrack(track.get());
    }
    delete AudioMixer::Instance();
    ReportShare(state);
}
BENCHMARK(BM_MixerWith32Tracks);

void BM_TimeCodeDecodePerBlock(benchmark::State& state)
{
    // Called ahead of the loop so that a first creation is not timed.
    TimeService::Instance();
    const auto samples = ZelTest::LtcAudio::Join(
        ZelTest::LtcAudio::Encode(25, ZelTest::LtcAudio::Run({1, 0, 0, 0}, 25, 250)));
    // Only whole blocks are replayed. After the last one the input starts again, so the decoder
    // meets a jump back in time once per pass.
    const std::size_t blocks = samples.size() / (2 * kBlockFrames);
    TimeCode timeCode;
    timeCode.Init();
    std::size_t block = 0;
    double speed = 0.0;
    for (auto _ : state) {
        timeCode.Decode(samples.data() + 2 * kBlockFrames * block, kBlockFrames);
        block = (block + 1) % blocks;
        benchmark::DoNotOptimize(timeCode.GetTime(speed));
    }
    timeCode.Shutdown();
    ReportShare(state);
}
BENCHMARK(BM_TimeCodeDecodePerBlock);

void BM_BeatTrackerPerBlock(benchmark::State& state)
{
    // Clicks at 120 BPM.
    std::vector<int16_t> samples(2 * 10 * kRate, 0);
    // Beats lie 22050 frames apart, half a second, and twenty of them fill the ten seconds. The
    // last click starts at frame 418950 and ends well inside the buffer.
    for (int beat = 0; beat < 20; ++beat) {
        for (int i = 0; i < 1000; ++i) {
            // A decaying tone of about 980 Hz: from a peak of 12000 the envelope falls to about
            // 4400 after 300 frames and to about 430 at the end.
            const auto value = static_cast<int16_t>(12000.0 * std::exp(-i / 300.0) * std::sin(0.14 * i));
            samples[static_cast<std::size_t>(2 * (beat * kRate / 2 + i))] = value;
            samples[static_cast<std::size_t>(2 * (beat * kRate / 2 + i) + 1)] = value;
        }
    }
    const std::size_t blocks = samples.size() / (2 * kBlockFrames);
    BeatTracker tracker;
    tracker.Setup(kRate, kBlockFrames);
    std::size_t block = 0;
    double timeMs = 0.0;
    for (auto _ : state) {
        const int16_t* data = samples.data() + 2 * kBlockFrames * block;
        // Left and right are read from the same interleaved block, one sample apart with a stride
        // of 2.
        benchmark::DoNotOptimize(tracker.Process(data, data + 1, 2, kBlockFrames, timeMs));
        block = (block + 1) % blocks;
        // The time runs on when the audio wraps, so the tracker never sees it go back. The 861
        // whole blocks leave out 168 frames, which makes the beat across the seam about 3.8 ms
        // short.
        timeMs += kBlockSeconds * 1000.0;
    }
    ReportShare(state);
}
BENCHMARK(BM_BeatTrackerPerBlock);

} // namespace
