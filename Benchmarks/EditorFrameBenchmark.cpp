// The editor's engine as the editor runs it: a 200-surface mapping in the
// preview mode with its three editing views, one frame per tick of the
// engine's 16 ms timer on the software renderer under an X server of the
// benchmark's own. The time is the processor time of the user-interface
// thread per frame (the engine's own work beside the timer's waits); with
// GALLIUM_NOOP=1 the driver draws nothing. Goal: under a quarter of the 16 ms
// frame with drawing switched off.
//
// Also one exchange of the shared-memory server (a zones message of 200
// zones written into the segment). Goal: under a hundredth of its 35 ms tick.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <QApplication>
#include <boost/interprocess/managed_shared_memory.hpp>

#include "Application/InterProcess/QoxIPCData.h"
#include "BenchmarkGoals.h"
#include "Engine/EngineAdapter.h"
#include "GPU/GPUService.h"
#include "InterProcess/IPCManager.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "AweSome/QtRendererWidget.h"
#include "ZelTest/PrivateDisplay.h"

namespace {

constexpr int kSurfaces = 200;

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A mapping of one group with that many surfaces.
void BuildMapping(QoxOutputManager& manager, int surfaces = kSurfaces)
{
    QoxOutputGroup* group = manager.CreateOutputGroup(false);
    for (int i = 0; i < surfaces; ++i)
        group->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true);
    manager.GetCanvas()->RegenerateCanvasZones(group, false);
}

void BM_EditorPreviewFrameOf200Surfaces(benchmark::State& state)
{
    ZelTest::PrivateDisplay display("1280x800x24");
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "MirovaneBenchmarks";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    GPU::GPUService service;
    bool a = true, b = true, c = true;
    QoxOutputManager manager;
    if (!display.IsRunning() || service.Init(a, b, c) != 0 || !manager.Init(&service)) {
        state.SkipWithError("no X server or GPU service");
        return;
    }
    manager.DisplayHasReconfigured();
    BuildMapping(manager, int(state.range(0)));
    std::vector<std::unique_ptr<AweSome::QtRendererWidget>> views;
    QoxEditor* editors[] = {manager.GetSamplingEditor(), manager.GetOutputEditor(),
                            manager.GetGeometricCorrectionEditor()};
    for (QoxEditor* editor : editors) {
        auto view = std::make_unique<AweSome::QtRendererWidget>();
        view->resize(400, 300);
        view->show();
        QApplication::processEvents();
        if (auto output = AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(*view))
            editor->RegisterView(*output);
        views.push_back(std::move(view));
    }
    QoxInputSourcePool pool;
    EngineAdapter adapter(service, manager, pool,
                          std::filesystem::path(MIROVANE_SHADER_ARCHIVE_DIR).wstring());
    if (adapter.Start(manager.GetGPULayout(), manager.GetDisplaySettings(), EENGINEADAPTERMODE_PREVIEW) != 0 ||
        adapter.GetState() != EngineAdapter::kRunning) {
        state.SkipWithError("the engine did not start");
        return;
    }
    const auto frame = [&] {
        const uint64_t target = adapter.GetFrameCount() + 1;
        // The one-argument form sleeps until the timer fires; with a time
        // limit the loop would poll, and its polling be counted as the engine's.
        while (adapter.GetFrameCount() < target)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    for (int i = 0; i < 5; ++i)
        frame();
    double busy = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        frame();
        busy += ThreadSeconds() - start;
        state.SetIterationTime(ThreadSeconds() - start);
    }
    state.counters["frames"] = double(adapter.GetFrameCount());
    const double frameMs = busy * 1000.0 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // The goal is the engine's own work: it holds with the drawing switched off.
    if (state.range(0) == kSurfaces)
        BenchmarkGoals(state).WithoutDrawing().Below("frame_ms", frameMs, 16.0 / 4.0);
    else
        state.counters["frame_ms"] = frameMs;
    adapter.Destroy();
    pool.Destroy();
}
// Without surfaces too, for the share of the views alone.
BENCHMARK(BM_EditorPreviewFrameOf200Surfaces)
    ->Arg(kSurfaces)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(200);

void BM_SharedMemoryExchangeOf200Zones(benchmark::State& state)
{
    QoxOutputManager manager;
    manager.Init(nullptr);
    BuildMapping(manager);
    IPCManager server;
    server.Init(nullptr);
    server.RegisterOutputManager(&manager);
    server.SyncSharedMemWithCanvasVariables();
    if (!server.IsSharedMemoryReady()) {
        state.SkipWithError("no shared memory");
        return;
    }
    boost::interprocess::managed_shared_memory segment(boost::interprocess::open_only,
                                                       QOX_IPC_DATA::kSegmentName);
    auto* slot = segment.find<QOX_IPC_DATA::Update>(QOX_IPC_DATA::kUpdateName).first;
    std::chrono::duration<double, std::milli> exchanges{0.0};
    for (auto _ : state) {
        state.PauseTiming();
        // The media server took the last message; the zones changed again.
        slot->full = 0;
        manager.GetCanvas()->RegenerateCanvasZones(nullptr, true);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        server.Trigger();
        exchanges += std::chrono::steady_clock::now() - start;
    }
    server.UnregisterOutputManager();
    BenchmarkGoals(state).Below("exchange_ms",
                                exchanges.count() / double(std::max<benchmark::IterationCount>(state.iterations(), 1)),
                                35.0 / 100.0);
}
BENCHMARK(BM_SharedMemoryExchangeOf200Zones)->Unit(benchmark::kMicrosecond);

} // namespace
