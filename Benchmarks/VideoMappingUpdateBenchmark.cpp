// A live video mapping of 200 zones as the media server follows its editor,
// against the 30 ms heartbeat and the 16.7 ms frame period: the heartbeat
// with nothing posted; the heartbeat that takes an update of every zone (the
// integration client's copy out of the shared memory, its notices through the
// render-layer manager's sync) followed by the engine's graph copy; and the
// graph copy of a frame without change, which must not allocate. The editor's
// side runs in this process; its writing is not timed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/InterProcess/IPCSegmentServer.h"
#include "BenchmarkGoals.h"
#include "HeapAllocations.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/RenderLayerManagerService.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "ShowServices.h"
#include "SystemAdapters/Linux/LinuxSystem.h"

namespace {

constexpr int kZones = 200;
constexpr int32_t kCanvasWidth = 1920;
constexpr int32_t kCanvasHeight = 1080;
constexpr GPU_OLD::Int2 kRenderSize{kCanvasWidth, kCanvasHeight};
// Clear of the client's 30 ms between polls, so that none is skipped.
constexpr double kHeartbeatSeconds = 0.05;

// The editor's zones; the suffix renames every zone, so each update changes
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

// The program's project in video-mapping mode, linked to an editor of this
// process that published the zones, after the first heartbeat took them, and
// the engine's copy of its render layers.
class LinkedMapping {
public:
    LinkedMapping()
        : editor_(segment_)
    {
        System::Install(std::make_shared<LinuxSystem>());
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.displayOutputMode = 1;
        record.mirovaneSharedMemoryName = std::wstring(segment_.begin(), segment_.end());
        Preferences::Instance()->SetSettings(record);
        if (!editor_.Init()) {
            return;
        }
        editor_.Publish(Zones(L""), kCanvasWidth, kCanvasHeight);
        project_ = Project::Instance();
        if (!project_->Initialize(2, true, 0, 0)) {
            return;
        }
        Heartbeat();
        copy_.Sync(Engine(), kRenderSize);
    }

    ~LinkedMapping()
    {
        if (project_ != nullptr) {
            project_->Shutdown();
        }
        delete Project::Instance();
        delete RenderLayerManagerService::Instance();
        QoxIntegrationService::Release();
        editor_.Leave();
        System::Release();
    }

    LinkedMapping(const LinkedMapping&) = delete;
    LinkedMapping& operator=(const LinkedMapping&) = delete;

    // Why the measurement would not be of the whole chain, or null.
    const char* Fault()
    {
        if (project_ == nullptr || project_->GetIntegrationLink() == nullptr) {
            return "the project did not start";
        }
        if (project_->GetIntegrationLink()->GetLinkState() != QoxIntegrationService::kLinkEditor) {
            return "the client did not find the editor";
        }
        if (Engine().GetZones().size() != static_cast<size_t>(kZones) ||
            copy_.GetLayers().size() < static_cast<size_t>(kZones)) {
            return "the zones did not reach the render layers and the graph";
        }
        return nullptr;
    }

    // As the program's frame timer calls it.
    void Heartbeat()
    {
        now_ += kHeartbeatSeconds;
        project_->Update(&now_);
    }

    IPCSegmentServer& Editor() noexcept { return editor_; }
    GraphRenderLayers& Copy() noexcept { return copy_; }
    const RenderLayerEngine& Engine() const { return *project_->GetRenderLayerManager()->GetCurrentEngine(); }

private:
    const ShowServices services_;
    const std::string segment_ = "ZelBenchmark_Mapping_" + std::to_string(::getpid());
    IPCSegmentServer editor_;
    Project* project_ = nullptr;
    GraphRenderLayers copy_;
    double now_ = 1.0;
};

void BM_MappingHeartbeatWithoutUpdate(benchmark::State& state)
{
    LinkedMapping mapping;
    if (const char* fault = mapping.Fault()) {
        state.SkipWithError(fault);
        return;
    }
    for (auto _ : state) {
        mapping.Heartbeat();
    }
    if (const char* fault = mapping.Fault()) {
        state.SkipWithError(fault);
    }
}
BENCHMARK(BM_MappingHeartbeatWithoutUpdate)->Unit(benchmark::kMicrosecond);

void BM_MappingUpdateOf200Zones(benchmark::State& state)
{
    LinkedMapping mapping;
    if (const char* fault = mapping.Fault()) {
        state.SkipWithError(fault);
        return;
    }
    const std::vector<QOX_IPC_DATA::RenderZoneInfo> updates[2] = {Zones(L" a"), Zones(L" b")};
    const QOX_IPC_DATA::CanvasInfo canvas{};
    int which = 0;
    int64_t refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        refused += mapping.Editor().WriteMessage(QOX_IPC_DATA::kZonesChanged, 0, updates[which], canvas, L"") ? 0 : 1;
        state.ResumeTiming();
        mapping.Heartbeat();
        benchmark::DoNotOptimize(mapping.Copy().Sync(mapping.Engine(), kRenderSize));
        which ^= 1;
    }
    if (refused != 0) {
        state.SkipWithError((std::to_string(refused) + " updates the client had not taken").c_str());
    } else if (const char* fault = mapping.Fault()) {
        state.SkipWithError(fault);
    }
    state.counters["zones"] = static_cast<double>(mapping.Engine().GetZones().size());
}
BENCHMARK(BM_MappingUpdateOf200Zones)->Unit(benchmark::kMicrosecond);

void BM_MappingCopyOnAFrameWithoutChange(benchmark::State& state)
{
    LinkedMapping mapping;
    if (const char* fault = mapping.Fault()) {
        state.SkipWithError(fault);
        return;
    }
    const int64_t before = BenchmarkHeap::OnThisThread();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mapping.Copy().Sync(mapping.Engine(), kRenderSize));
    }
    const int64_t allocations = BenchmarkHeap::OnThisThread() - before;
    BenchmarkGoals(state).AtMost("allocations_per_frame",
                                 static_cast<double>(allocations) /
                                     static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)),
                                 0.0);
    if (allocations != 0) {
        state.SkipWithError((std::to_string(allocations) + " heap allocations without a change (none allowed)").c_str());
    }
}
BENCHMARK(BM_MappingCopyOnAFrameWithoutChange);

} // namespace
