// Latency of a camera frame: from the moment its data arrives from the
// capture input to the moment a reader polling every millisecond, as the
// engine's frame loop would at a high rate, holds it converted to BGRA. The
// source is FFmpeg's generated test picture in real time at 30 frames per
// second, 1280x720, opened through the same capture path as a camera.
//
// Counters: latency_ms (median), latency_p99_ms, period_ms (the source's
// frame period) and of_period, the median latency over the period.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "Services/VisualSources/Camera/ZEL_AV_Capture.h"

namespace {

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_CameraCaptureLatency(benchmark::State& state)
{
    constexpr double kPeriodMs = 1000.0 / 30.0;
    ZEL_AV_Capture capture(CaptureDeviceEntry::Make("Generated", "testsrc=size=1280x720:rate=30,realtime", "lavfi"));
    if (!capture.SetupCaptureSession()) {
        state.SkipWithError("the generated source did not open");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        // One frame: wait for it, then hold and release it.
        const int seen = capture.GetWriteIndex();
        while (capture.GetWriteIndex() == seen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        CaptureFrame frame;
        if (capture.GetLatestCaptureBitmap(frame)) {
            latencies.push_back(static_cast<double>(NowNanoseconds() - capture.GetNewestArrival()) / 1e6);
            capture.Release(frame.slot);
        }
    }
    capture.Stop();
    if (latencies.empty()) {
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    state.counters["latency_ms"] = median;
    state.counters["latency_p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.counters["period_ms"] = kPeriodMs;
    state.counters["of_period"] = median / kPeriodMs;
}

} // namespace

BENCHMARK(BM_CameraCaptureLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(150);
