// Caller-side cost of one log call, timed call by call on every producer
// thread. Calls come in bursts that leave the queue well below full, and the
// writer catches up between bursts, outside the timing: the figures are what
// a caller pays while the writer keeps up. Counters: median and 99th
// percentile of one call, averaged over the producers; clock_ns is what one
// reading of the clock adds to every timed call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Log/ZelLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lines per producer in one burst: a quarter of the queue over all producers.
int burstOf(const benchmark::State& state)
{
    return static_cast<int>(Zel::Log::kQueueSize / 4) / static_cast<int>(state.threads());
}

std::filesystem::path logFolder() { return std::filesystem::temp_directory_path() / "zel-log-benchmark"; }

void startLog(const benchmark::State&)
{
    std::filesystem::create_directories(logFolder());
    Zel::Singleton<Zel::Log>::Create((logFolder() / "log.txt").string());
}

void stopLog(const benchmark::State&)
{
    Zel::Singleton<Zel::Log>::instance_->Shutdown();
    Zel::Singleton<Zel::Log>::instance_.reset();
    std::error_code ec;
    std::filesystem::remove_all(logFolder(), ec);
}

int64_t nanosecondsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
}

double percentile(std::vector<int64_t>& samples, double p)
{
    if (samples.empty()) {
        return 0.0;
    }
    const auto at = samples.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return static_cast<double>(*at);
}

void BM_LogInfo(benchmark::State& state)
{
    std::vector<int64_t> samples;
    samples.reserve(1 << 20);
    std::vector<int64_t> clockSamples;
    clockSamples.reserve(1024);
    const int thread = static_cast<int>(state.thread_index());
    const int burst = burstOf(state);
    int line = 0;
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i) {
            const Clock::time_point before = Clock::now();
            ZEL_LOG_INFO("Benchmark line %d from producer thread %d", ++line, thread);
            const Clock::time_point after = Clock::now();
            if (samples.size() < samples.capacity()) {
                samples.push_back(nanosecondsBetween(before, after));
            }
        }
        state.PauseTiming();
        if (clockSamples.size() < clockSamples.capacity()) {
            const Clock::time_point a = Clock::now();
            const Clock::time_point b = Clock::now();
            clockSamples.push_back(nanosecondsBetween(a, b));
        }
        Zel::Singleton<Zel::Log>::instance_->Flush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["median_ns"] = benchmark::Counter(percentile(samples, 0.5), benchmark::Counter::kAvgThreads);
    state.counters["p99_ns"] = benchmark::Counter(percentile(samples, 0.99), benchmark::Counter::kAvgThreads);
    state.counters["clock_ns"] = benchmark::Counter(percentile(clockSamples, 0.5), benchmark::Counter::kAvgThreads);
}

} // namespace

BENCHMARK(BM_LogInfo)->Setup(startLog)->Teardown(stopLog)->Threads(1)->Threads(8)->UseRealTime();
