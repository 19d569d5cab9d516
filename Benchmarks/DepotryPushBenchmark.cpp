// The push channel's latency: from a library change handed to the media hub
// server to its message read by the registered client on loopback, p50 and
// p99. The goal: p99 below a tenth of the 150 ms statistics period.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkGoals.h"
#include "Percentile.h"
#include "Depotry/DepotryHTTPServer.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/NulStreamReader.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_PushLatency(benchmark::State& state)
{
    const uint16_t port = ZelTest::FreeLoopbackPort();
    auto server = std::make_shared<Depotry::DepotryHTTPServer>(
        "http://127.0.0.1:" + std::to_string(port) + "/depotry",
        Depotry::DepotryHTTPServer::FolderRanges{0, 240, 242, 242, 249, 253, 255, 255}, 1, 255);
    const std::string listing = "{\"folders\":[]}";
    if (!server->Start("00000000000000000000000000000000", listing)) {
        state.SkipWithError("the server did not start");
        return;
    }
    ZelTest::NulStreamReader reader;
    if (!reader.Open(port, "/depotry/notifier.html?ver=281474976710656") || reader.Status() != 200 ||
        !reader.Next()) {
        state.SkipWithError("the push channel did not open");
        server->Stop();
        return;
    }
    std::vector<double> latencies;
    uint64_t change = 0;
    for (auto _ : state) {
        // A new hash each time: every change is pushed.
        char hash[33];
        std::snprintf(hash, sizeof hash, "%032llx", static_cast<unsigned long long>(++change));
        const Clock::time_point start = Clock::now();
        server->UpdateLibrary(hash, listing);
        if (!reader.Next()) {
            state.SkipWithError("a message did not arrive");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    BenchmarkGoals(state).Below("p99_ms", Percentile(latencies, 0.99), 15.0);
    server->Stop();
}

} // namespace

BENCHMARK(BM_PushLatency)->UseRealTime()->Iterations(2000);
