// The LED-protocol output's work per frame: 64 strips of 170 LEDs sampled
// out of a 1920 x 1080 picture, beside a copy of the same bytes. The LED
// period is 22.7 ms (44 frames a second); the goal is under a tenth of it,
// with no heap allocation per steady frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchmarkGoals.h"
#include "HeapAllocations.h"
#include "Quorl/CBitMap.h"
#include "Quorl/QuorlSampler.h"

namespace {

constexpr int kDevices = 64;
constexpr int kPixels = 170;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 44 frames a second.
constexpr double kLedPeriodMilliseconds = 1000.0 / 44.0;

struct Strips {
    CBitMap picture{kWidth, kHeight, 24, true};
    Quorl::QuorlSampler sampler;
    std::vector<Quorl::QuorlSamplingWindow> windows;
    std::vector<std::vector<uint8_t>> buffers;

    Strips()
    {
        for (int i = 0; i < kWidth * kHeight * 3; ++i) {
            picture.pixels()[i] = static_cast<uint8_t>(i * 7);
        }
        sampler.canvasWidth = kWidth;
        sampler.canvasHeight = kHeight;
        // Rows of strips across the picture, every other one turned a little.
        for (int d = 0; d < kDevices; ++d) {
            Quorl::QuorlSamplingWindow window;
            window.pixelWidth = kPixels;
            window.pixelHeight = 1;
            window.mapWidth = 1700 * 256;
            window.mapHeight = 256;
            window.centreX = 960 * 256;
            window.centreY = (16 + d * 16) * 256;
            window.rotation = d % 2 == 0 ? 0 : 5;
            windows.push_back(window);
            buffers.emplace_back(kPixels * 3);
        }
    }
};

void Sample64StripsOf170(benchmark::State& state, int filter)
{
    Strips strips;
    strips.sampler.filter = filter;
    Quorl::BufferGeometry geometry;
    geometry.width = kPixels;
    geometry.height = 1;
    int64_t allocations = 0;
    const LoopTimer timer;
    for (auto _ : state) {
        const int64_t before = BenchmarkHeap::OnThisThread();
        for (int d = 0; d < kDevices; ++d) {
            strips.sampler.updateSimpleBuffer(strips.buffers[static_cast<size_t>(d)].data(),
                                              &strips.windows[static_cast<size_t>(d)], geometry, &strips.picture, 0);
        }
        allocations += BenchmarkHeap::OnThisThread() - before;
        benchmark::DoNotOptimize(strips.buffers.back().data());
    }
    BenchmarkGoals goals(state);
    goals.Below("frame_ms", timer.MeanMilliseconds(state), kLedPeriodMilliseconds / 10.0);
    goals.AtMost("allocations/frame",
                 static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations())), 0.0);
}

void BM_QuorlSample64StripsOf170(benchmark::State& state)
{
    Sample64StripsOf170(state, 0);
}
BENCHMARK(BM_QuorlSample64StripsOf170)->Unit(benchmark::kMicrosecond);

// With the bilinear filter: four pixels a LED.
void BM_QuorlSampleBilinear64StripsOf170(benchmark::State& state)
{
    Sample64StripsOf170(state, 1);
}
BENCHMARK(BM_QuorlSampleBilinear64StripsOf170)->Unit(benchmark::kMicrosecond);

// The floor: the same number of bytes copied.
void BM_QuorlCopy64StripsOf170(benchmark::State& state)
{
    Strips strips;
    for (auto _ : state) {
        for (int d = 0; d < kDevices; ++d) {
            std::memcpy(strips.buffers[static_cast<size_t>(d)].data(), strips.picture.pixels() + d * kWidth * 3,
                        kPixels * 3);
        }
        benchmark::DoNotOptimize(strips.buffers.back().data());
    }
}
BENCHMARK(BM_QuorlCopy64StripsOf170)->Unit(benchmark::kMicrosecond);

} // namespace
