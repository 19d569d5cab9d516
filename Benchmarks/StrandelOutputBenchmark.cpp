// One frame of the LED-mapping output as the plug-in makes it: 64 universes
// of 170 pixels sampled from the canvas, each merged with a console universe
// and packed into its ArtDmx datagram, beside a memcpy of the same bytes in
// the same run. The LED frame period is 1000/44 ms (22.7 ms); the goal is
// under a tenth of it, and a steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ArtDmxOutput.h"
#include "BenchmarkGoals.h"
#include "HeapAllocations.h"
#include "StrandelMapping.h"

namespace {

constexpr double kLedPeriodMilliseconds = 1000.0 / 44.0;
constexpr int kUniverses = 64;
constexpr int kPixelsPerUniverse = 170;

// A canvas of one 170-pixel strip per row, row r on universe r + 1.
struct StripMapping {
    StripMapping()
    {
        for (int32_t x = 0; x < kPixelsPerUniverse; ++x) {
            strip.pixels.push_back({x, 0});
        }
        mapping.width = kPixelsPerUniverse;
        mapping.height = kUniverses;
        for (int32_t row = 0; row < kUniverses; ++row) {
            mapping.fixtures.push_back({&strip, 0, row, static_cast<uint16_t>(row + 1), 1});
        }
    }
    Strandel::FixtureType strip{"Strip170", {}};
    Strandel::Mapping mapping;
};

void Report(benchmark::State& state)
{
    state.counters["led_period_ms"] = kLedPeriodMilliseconds;
    state.SetBytesProcessed(state.iterations() * kUniverses * kPixelsPerUniverse * 3);
}

void BM_StrandelMergedFrame(benchmark::State& state)
{
    const StripMapping strips;
    Strandel::ArtDmxOutput output(strips.mapping);
    std::vector<uint8_t> rgb(static_cast<size_t>(kUniverses) * kPixelsPerUniverse * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i * 7);
    }
    Strandel::ArtDmxOutput::Bytes console{};
    console.fill(100);
    size_t sentBytes = 0;
    const Strandel::ArtDmxOutput::Send send = [&sentBytes](std::span<const uint8_t> datagram) {
        sentBytes += datagram.size();
        benchmark::DoNotOptimize(datagram.data());
        return true;
    };
    int64_t allocations = 0;
    const LoopTimer timer;
    for (auto _ : state) {
        const int64_t before = BenchmarkHeap::OnThisThread();
        output.Pack(rgb.data());
        for (size_t u = 0; u < kUniverses; ++u) {
            output.Merge(u, Strandel::MergeMode::kHighest, 255, console);
        }
        benchmark::DoNotOptimize(output.SendAll(send));
        allocations += BenchmarkHeap::OnThisThread() - before;
        benchmark::ClobberMemory();
    }
    state.counters["datagram_bytes"] = static_cast<double>(sentBytes) / static_cast<double>(state.iterations());
    Report(state);
    BenchmarkGoals goals(state);
    goals.Below("frame_ms", timer.MeanMilliseconds(state), kLedPeriodMilliseconds / 10.0);
    goals.AtMost("allocations_per_frame",
                 static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations())), 0.0);
}
BENCHMARK(BM_StrandelMergedFrame)->Unit(benchmark::kMicrosecond);

// What the frame is measured against: a copy of the same canvas bytes.
void BM_StrandelMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(kUniverses) * kPixelsPerUniverse * 3, 0x55);
    std::vector<uint8_t> copy(rgb.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), rgb.data(), rgb.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_StrandelMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
