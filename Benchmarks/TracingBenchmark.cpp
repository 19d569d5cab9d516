// Cost of one trace event on the recording thread, with recording on and off,
// and of one debug-variable read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "DebugVariables/ZelDebugVariables.h"
#include "Tracing/ZelTracingManager.h"

namespace {

void traceEvents(benchmark::State& state, bool recording)
{
    // No writer thread: the queue only fills, so the measurement is the caller's cost.
    auto manager = std::make_unique<Zel::TracingManager>();
    manager->SetRecording(recording);
    static constexpr char name[] = "frame";
    for (auto _ : state) {
        manager->AddCompleteEvent(name, sizeof name - 1, Zel::TracingManager::Now(), Zel::kTraceEngine);
        if (!recording) {
            continue;
        }
        // Keep well below the queue's preallocated size: recreate it in the pause.
        if (state.iterations() % 100000 == 0) {
            state.PauseTiming();
            manager = std::make_unique<Zel::TracingManager>();
            manager->SetRecording(true);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TraceEventRecording(benchmark::State& state) { traceEvents(state, true); }
void BM_TraceEventNotRecording(benchmark::State& state) { traceEvents(state, false); }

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

BENCHMARK(BM_TraceEventRecording);
BENCHMARK(BM_TraceEventNotRecording);
BENCHMARK(BM_DebugVariableRead);
