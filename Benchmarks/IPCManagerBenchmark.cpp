// The media server's heartbeat poll of the video-mapping editor's shared
// memory, against its 30 ms heartbeat and the 16.7 ms frame: a poll with
// nothing posted (the editor check and the mailbox look) and a poll that
// takes a zone update of 200 zones. The editor's side runs in this process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Application/InterProcess/IPCManager.h"
#include "Application/InterProcess/IPCSegmentServer.h"
#include "SystemAdapters/Linux/LinuxSystem.h"

namespace {

std::vector<QOX_IPC_DATA::RenderZoneInfo> Zones(int count)
{
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        zones[static_cast<std::size_t>(i)] = {
            {1920, 1080, 0, 0, 0, 0, 1920, 1080}, static_cast<uint32_t>(i + 1), L"Zone"};
    }
    return zones;
}

void Measure(benchmark::State& state, bool withUpdate)
{
    System::Install(std::make_shared<LinuxSystem>());
    const std::string name = "ZelBenchmark_IPC_" + std::to_string(::getpid());
    {
        IPCSegmentServer editor(name);
        if (!editor.Init()) {
            state.SkipWithError("cannot create the segment");
            return;
        }
        editor.Publish(Zones(static_cast<int>(state.range(0))), 1920, 1080);
        IPCManager client(name);
        client.Enable(true);
        double now = 1.0;
        client.Poll(&now);
        for (auto _ : state) {
            if (withUpdate) {
                // What the editor's queued zone message leaves in the mailbox.
                editor.GetUpdate()->kind = QOX_IPC_DATA::kZonesChanged;
                editor.GetUpdate()->full = 1;
            }
            now += 0.05;
            client.Poll(&now);
            benchmark::DoNotOptimize(client.GetZones().data());
        }
        if (!client.IsConnected() || client.GetZones().size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("the client lost the editor");
        }
    }
    System::Release();
}

void BM_IPCPollWithoutUpdate(benchmark::State& state) { Measure(state, false); }
void BM_IPCPollWithZoneUpdate(benchmark::State& state) { Measure(state, true); }

BENCHMARK(BM_IPCPollWithoutUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IPCPollWithZoneUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
