#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>

#include <cstring>

#include "Model/Server.h"
#include "Service/ServerConnectionHandler.h"

namespace {

// A full library as the hub lists it: 256 folders of 255 files.
const QByteArray& FullListing()
{
    static const QByteArray listing = [] {
        QByteArray bytes = "{\"folders\":[";
        for (int folder = 0; folder < 256; ++folder) {
            bytes += (folder ? ",{\"slot\":" : "{\"slot\":") + QByteArray::number(folder) + ",\"name\":\"" +
                     QByteArray::number(folder).rightJustified(3, '0') + "_Folder\",\"files\":[";
            for (int file = 1; file <= 255; ++file) {
                const QByteArray hash = QByteArray::number(folder * 1000 + file, 16).rightJustified(32, '0');
                bytes += (file > 1 ? ",{\"slot\":" : "{\"slot\":") + QByteArray::number(file) + ",\"name\":\"" +
                         QByteArray::number(file).rightJustified(3, '0') + "_visual.mov\",\"hash\":\"" + hash + "\"}";
            }
            bytes += "]}";
        }
        bytes += "],\"hash\":\"" + QByteArray(32, 'a') + "\"}";
        return bytes;
    }();
    return listing;
}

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
    const QByteArray& bytes = FullListing();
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
    const QByteArray& bytes = FullListing();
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
