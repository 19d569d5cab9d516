// The render layers of a large video mapping: what an update of its zones
// costs the user-interface thread (the engine's sync) and the engine thread
// (its copy), against the 30 ms heartbeat and the 16.7 ms frame period, and
// the engine's copy on a frame without change, which must not allocate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HeapAllocations.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Model/RenderLayers/RenderLayerEngine.h"

namespace {

constexpr int kZones = 200;
constexpr GPU_OLD::Int2 kRenderSize{1920, 1080};

// The mapping's zones; the suffix renames every zone, so each update changes
// them all.
std::vector<QOX_IPC_DATA::RenderZoneInfo> Zones(const wchar_t* suffix)
{
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones(kZones);
    for (int i = 0; i < kZones; ++i) {
        QOX_IPC_DATA::RenderZoneInfo& zone = zones[static_cast<size_t>(i)];
        zone = {};
        zone.values[0] = zone.values[6] = 256 + i;
        zone.values[1] = zone.values[7] = 144 + i;
        zone.zoneId = static_cast<uint32_t>(i + 1);
        const std::wstring name = L"Surface " + std::to_wstring(i) + suffix;
        name.copy(zone.name, QOX_IPC_DATA::RenderZoneInfo::kNameLength - 1);
    }
    return zones;
}

RenderLayerEngine& MappingEngine()
{
    static RenderLayerEngine engine;
    static const bool filled = [] {
        engine.SetAllOutputs(true);
        const RenderZoneSize display{1920, 1080};
        engine.SetFullscreenDisplayZone(true, &display);
        engine.SyncZones(Zones(L""));
        return true;
    }();
    (void)filled;
    return engine;
}

void BM_RenderLayerUpdateOf200Zones(benchmark::State& state)
{
    RenderLayerEngine& engine = MappingEngine();
    GraphRenderLayers copy;
    const std::vector<QOX_IPC_DATA::RenderZoneInfo> updates[2] = {Zones(L" a"), Zones(L" b")};
    int which = 0;
    for (auto _ : state) {
        engine.SyncZones(updates[which]);
        benchmark::DoNotOptimize(copy.Sync(engine, kRenderSize));
        which ^= 1;
    }
    state.counters["zones"] = static_cast<double>(engine.GetZones().size());
}
BENCHMARK(BM_RenderLayerUpdateOf200Zones)->Unit(benchmark::kMicrosecond);

void BM_RenderLayerCopyOnAFrameWithoutChange(benchmark::State& state)
{
    RenderLayerEngine& engine = MappingEngine();
    GraphRenderLayers copy;
    copy.Sync(engine, kRenderSize);
    const int64_t before = BenchmarkHeap::OnThisThread();
    for (auto _ : state) {
        benchmark::DoNotOptimize(copy.Sync(engine, kRenderSize));
    }
    const int64_t allocations = BenchmarkHeap::OnThisThread() - before;
    if (allocations != 0) {
        state.SkipWithError((std::to_string(allocations) + " heap allocations without a change (none allowed)").c_str());
    }
}
BENCHMARK(BM_RenderLayerCopyOnAFrameWithoutChange);

} // namespace
