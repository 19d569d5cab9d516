#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>

#include <cstring>

#include "DepotryListing.h"
#include "Model/Server.h"
#include "Service/ServerConnectionHandler.h"

namespace {

// A megabyte of push messages, each ended by its NUL.
const QByteArray& PushMegabyte()
{
    static const QByteArray stream = [] {
        QByteArray bytes;
        const QByteArray message = "{\"msg_type\":5,\"GFPS\":60.0,\"TFPS\":59.9,\"MFPS\":30.0,\"FS\":false}";
        while (bytes.size() < 1024 * 1024) {
            bytes += message;
            bytes += '\0';
        }
        return bytes;
    }();
    return stream;
}

// Parsing and loading a full listing, beside the parse alone of the same bytes.
void BM_DepotryListingLoad(benchmark::State& state)
{
    const QByteArray& bytes = DepotryBench::FullListing();
    for (auto _ : state) {
        Server server;
        const bool loaded = server.load(QJsonDocument::fromJson(bytes).object());
        benchmark::DoNotOptimize(loaded);
        if (!loaded || server.folders.size() != 256) {
            state.SkipWithError("the listing did not load");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DepotryListingLoad)->Unit(benchmark::kMillisecond);

void BM_DepotryListingFromJson(benchmark::State& state)
{
    const QByteArray& bytes = DepotryBench::FullListing();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DepotryListingFromJson)->Unit(benchmark::kMillisecond);

// The push parser fed a megabyte in 4 KiB reads, beside memchr over the same bytes.
void BM_DepotryPushParser(benchmark::State& state)
{
    const QByteArray& bytes = PushMegabyte();
    size_t messages = 0;
    for (auto _ : state) {
        PushStreamParser parser;
        for (int offset = 0; offset < bytes.size(); offset += 4096) {
            parser.feed(QByteArray::fromRawData(bytes.constData() + offset, std::min(4096, bytes.size() - offset)),
                        [&](const QByteArray& message) { messages += static_cast<size_t>(message.size() > 0); });
        }
    }
    benchmark::DoNotOptimize(messages);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DepotryPushParser);

void BM_DepotryPushMemchr(benchmark::State& state)
{
    const QByteArray& bytes = PushMegabyte();
    size_t messages = 0;
    for (auto _ : state) {
        const char* position = bytes.constData();
        const char* const end = position + bytes.size();
        while (const void* nul = std::memchr(position, 0, static_cast<size_t>(end - position))) {
            ++messages;
            position = static_cast<const char*>(nul) + 1;
        }
    }
    benchmark::DoNotOptimize(messages);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DepotryPushMemchr);

} // namespace
