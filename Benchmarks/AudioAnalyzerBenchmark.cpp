// The audio analyser's work per engine frame on the last input block of 1024
// or 8192 stereo frames, as a share of the 16.7 ms frame period
// ("frame_percent"; the goal is below 1).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchmarkGoals.h"
#include "Engine/Graph/AudioAnalyzer.h"
#include "System/AudioService.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int64_t kFrameMilliseconds = 17;

// Each reading is one engine frame later, so every analysis steps the pulse
// as often as at 60 frames a second.
class FrameClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return now_.fetch_add(kFrameMilliseconds); }

private:
    std::atomic<int64_t> now_{0};
};

void BM_AudioAnalyzerAnalyze(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    SysTime::Install(std::make_shared<FrameClock>());
    delete TimeService::Existing();
    TimeService::Instance();
    LinuxAlsaAudioService service;
    AudioAnalyzer* analyzer = AudioAnalyzer::GetInstance();

    // Noise of a fixed seed in both channels, and a played block of 512 frames.
    std::vector<int16_t> input(2 * static_cast<std::size_t>(frames));
    uint32_t seed = 12345;
    for (int16_t& sample : input) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<int16_t>(static_cast<int>(seed >> 16) % 16001 - 8000);
    }
    std::vector<int16_t> output(2 * 512, 3000);
    AudioServiceEvent recorded(AudioServiceEvent::kInputBuffer, static_cast<int>(input.size() * 2), input.data());
    AudioServiceEvent played(AudioServiceEvent::kOutputBuffer, static_cast<int>(output.size() * 2), output.data());
    Observer::Notify(analyzer, &service, &recorded);
    Observer::Notify(analyzer, &service, &played);

    const LoopTimer timer;
    for (auto _ : state) {
        analyzer->Analyze();
    }
    const double frameMs = timer.MeanMilliseconds(state);
    benchmark::DoNotOptimize(analyzer->GetChannel(L"basspulse")->GetValue());

    delete AudioAnalyzer::Existing();
    delete TimeService::Existing();
    SysTime::Release();
    BenchmarkGoals(state).Below("frame_percent", 100.0 * frameMs / (kFrameSeconds * 1000.0), 1.0);
}
BENCHMARK(BM_AudioAnalyzerAnalyze)->Arg(1024)->Arg(8192);

} // namespace
