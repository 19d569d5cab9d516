// The media hub bridge's round trip: a library request made on a thread of
// the HTTP library, handed through the toolkit's queue to the idle
// user-interface thread and answered through its completion event, with 1,
// 10 and 50 requesters at once. The goal: p99 below a tenth of the library
// dialog's 200 ms poll.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/app.h>

#include "BenchmarkGoals.h"
#include "Percentile.h"
#include "Application/DepotryServer.h"
#include "Depotry/DepotryHTTPServer.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/WxGuiApp.h"

namespace {

using Clock = std::chrono::steady_clock;

void BridgeRoundTrip(benchmark::State& state)
{
    if (!ZelTest::WxGuiApp::HasDisplay()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("the toolkit did not start");
        return;
    }
    Zel::Singleton<Zel::StringService>::Create();
    // No library: every request is a thumbnail of an empty slot, so the
    // figure is the hand-off alone.
    DepotryServer hub(ZelConnect::DiscoveryNetwork{}, DepotryServerSettings{"127.0.0.1", ZelTest::FreeLoopbackPort()});
    hub.Start();
    Depotry::DepotryHTTPServer& server = *hub.GetHTTPServer();
    const int requesters = static_cast<int>(state.range(0));
    std::vector<double> latencies;
    std::mutex latenciesMutex;
    for (auto _ : state) {
        std::atomic<int> answered{0};
        std::vector<pplx::task<void>> asked;
        asked.reserve(static_cast<size_t>(requesters));
        for (int i = 0; i < requesters; ++i) {
            asked.push_back(pplx::create_task([&server, &answered, &latencies, &latenciesMutex] {
                const Clock::time_point start = Clock::now();
                pplx::task_completion_event<Depotry::ThumbnailData> event;
                server.thumbnail_callback(12, 7, event);
                return pplx::create_task(event).then([start, &answered, &latencies, &latenciesMutex](
                                                         const Depotry::ThumbnailData&) {
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    {
                        std::lock_guard lock(latenciesMutex);
                        latencies.push_back(ms);
                    }
                    answered.fetch_add(1);
                });
            }));
        }
        // The user-interface thread, idle but for these requests.
        while (answered.load() < requesters) {
            wxTheApp->ProcessPendingEvents();
        }
        for (auto& task : asked) {
            task.wait();
        }
    }
    hub.Stop();
    Zel::Singleton<Zel::StringService>::instance_.reset();
    state.counters["p50_ms"] = Percentile(latencies, 0.5);
    BenchmarkGoals(state).Below("p99_ms", Percentile(latencies, 0.99), 20.0);
}

BENCHMARK(BridgeRoundTrip)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
