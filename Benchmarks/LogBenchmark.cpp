// Caller-side cost of one log call: formatting and enqueueing only; the
// worker thread writes the lines.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>

#include "Log/ZelLog.h"

namespace {

std::once_flag g_logCreated;

void createLog()
{
    std::call_once(g_logCreated, [] {
        const auto dir = std::filesystem::temp_directory_path() / "zel-log-benchmark";
        std::filesystem::create_directories(dir);
        Zel::Singleton<Zel::Log>::Create((dir / "log.txt").string());
    });
}

void BM_LogInfo(benchmark::State& state)
{
    createLog();
    int i = 0;
    for (auto _ : state) {
        ZEL_LOG_INFO("Benchmark line %d from thread %d", ++i, static_cast<int>(state.thread_index()));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_LogInfo)->Threads(1)->Threads(8)->UseRealTime();
