// Library listings answered per second by the media hub server, to several
// clients at once on loopback: full answers, and "not modified" answers to
// clients that send the listing's tag.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "Depotry/DepotryHTTPServer.h"
#include "HubListing.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"

namespace {

using HubBench::MakeListing;
constexpr const char* kHash = HubBench::kListingHash;

struct Server {
    Server()
        : url("http://127.0.0.1:" + std::to_string(ZelTest::FreeLoopbackPort()))
        , server(std::make_shared<Depotry::DepotryHTTPServer>(
              url + "/depotry", Depotry::DepotryHTTPServer::FolderRanges{0, 240, 242, 242, 249, 253, 255, 255}, 1,
              255))
    {
        listing = MakeListing();
        started = server->Start(kHash, listing);
    }
    std::string url;
    std::shared_ptr<Depotry::DepotryHTTPServer> server;
    std::string listing;
    bool started = false;
};

Server& TheServer()
{
    static Server server;
    return server;
}

void Browse(benchmark::State& state, bool withTag)
{
    Server& server = TheServer();
    if (!server.started) {
        state.SkipWithError("the server did not start");
        return;
    }
    ZelTest::HttpClient client;
    const std::string url = server.url + "/depotry/library.json?ver=281474976710656";
    const std::vector<std::string> headers =
        withTag ? std::vector<std::string>{std::string("If-None-Match: \"") + kHash + "\""} : std::vector<std::string>{};
    const long expected = withTag ? 304 : 200;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ZelTest::HttpReply reply = client.Get(url, headers);
        if (reply.status != expected) {
            state.SkipWithError("unexpected status");
            return;
        }
        bytes += reply.body.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["listing_bytes"] = benchmark::Counter(static_cast<double>(server.listing.size()), benchmark::Counter::kAvgThreads);
}

void BM_LibraryJson(benchmark::State& state)
{
    Browse(state, false);
}

void BM_LibraryJsonNotModified(benchmark::State& state)
{
    Browse(state, true);
}

} // namespace

BENCHMARK(BM_LibraryJson)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_LibraryJsonNotModified)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
