// Cost of one trace event on the recording thread, through a manager whose
// writer runs and writes trace files (into a temporary folder), with
// recording on and off; of the scope a visual source's worker opens around
// each command (one per frame for a playing movie), labelled with a file name
// of the longest kept length; and of one debug-variable read. ns_per_event is
// one producer's wall time per event, averaged over the producers. Goal,
// recording on one thread: an event and a scope each under 120 ns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "BenchmarkGoals.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Pointers/ZelSingleton.h"
#include "Tracing/ZelTraceScope.h"
#include "Tracing/ZelTracingManager.h"

namespace {

std::filesystem::path traceFolder() { return std::filesystem::temp_directory_path() / "zel-trace-benchmark"; }

void startTracing(const benchmark::State& state)
{
    std::filesystem::create_directories(traceFolder());
    Zel::Singleton<Zel::TracingManager>::Create(traceFolder().string());
    Zel::Singleton<Zel::TracingManager>::instance_->SetRecording(state.range(0) != 0);
}

void stopTracing(const benchmark::State&)
{
    Zel::Singleton<Zel::TracingManager>::instance_->Shutdown();
    Zel::Singleton<Zel::TracingManager>::instance_.reset();
    std::error_code ec;
    std::filesystem::remove_all(traceFolder(), ec);
}

// One event per iteration since begin, on this producer.
void countEvents(benchmark::State& state, std::chrono::steady_clock::time_point begin)
{
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    state.SetItemsProcessed(state.iterations());
    const double perEvent = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
                            static_cast<double>(state.iterations());
    if (state.threads() == 1 && state.range(0) != 0) {
        BenchmarkGoals(state).Below("ns_per_event", perEvent, 120.0);
    } else {
        state.counters["ns_per_event"] = benchmark::Counter(perEvent, benchmark::Counter::kAvgThreads);
    }
}

void BM_TraceEvent(benchmark::State& state)
{
    Zel::TracingManager& manager = *Zel::Singleton<Zel::TracingManager>::instance_;
    static constexpr char name[] = "frame";
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        manager.AddCompleteEvent(name, sizeof name - 1, Zel::TracingManager::Now(), Zel::kTraceEngine);
    }
    countEvents(state, begin);
}

void BM_SourceCommandScope(benchmark::State& state)
{
    // A file name cut at the 64 bytes a source keeps, in a buffer of the
    // source's that outlives the scope.
    static constexpr char name[] = "a_movie_file_name_long_enough_to_fill_the_source_name_buffer.mov";
    static_assert(sizeof name - 1 == 64);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Zel::BorrowedTraceScope scope("trigger", 7, "file", 4, Zel::kTraceSource, name, sizeof name - 1);
        benchmark::ClobberMemory();
    }
    countEvents(state, begin);
}

void BM_DebugVariableRead(benchmark::State& state)
{
    Zel::DebugVariables table;
    table.SetValue("engine.showfps", true);
    table.SetValue("engine.gain", 0.5f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.GetBool("engine.showfps", false));
        benchmark::DoNotOptimize(table.GetFloat("engine.gain", 0.0f));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

} // namespace

// A fixed count per producer: the writer formats about a million events a
// second, so an open-ended run would pile up events faster than it writes.
void eventRuns(benchmark::internal::Benchmark* runs)
{
    runs->Setup(startTracing)
        ->Teardown(stopTracing)
        ->ArgName("recording")
        ->Arg(1)
        ->Arg(0)
        ->Threads(1)
        ->Threads(8)
        ->Iterations(500000)
        ->UseRealTime();
}

BENCHMARK(BM_TraceEvent)->Apply(eventRuns);
BENCHMARK(BM_SourceCommandScope)->Apply(eventRuns);
BENCHMARK(BM_DebugVariableRead);
