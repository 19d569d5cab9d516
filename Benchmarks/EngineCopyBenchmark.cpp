// The editor's engine drains its message ring at the start of each 16 ms
// frame: a busy frame of 256 messages (200 of them surface updates) should
// take under a tenth of it. A full resynchronisation of a 200-surface
// mapping runs from the 35 ms application tick and should fit in one.
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Textures/TexturePool.h"
#include "BenchmarkGoals.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Engine/ThreadMessage/ThreadMessageInbox.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "GPU/FullscreenWindowManager.h"
#include "GPU/GPUService.h"
#include "UI/QoxSelectionController.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/ScopedEnvironment.h"

namespace {

// Labels are painted with the toolkit, which needs its application object:
// one off screen for the benchmark's run, unless there is one. It goes with
// the run, so that a later benchmark can make the application it needs (a
// second application object breaks the toolkit's windows).
class Toolkit {
public:
    Toolkit()
    {
        if (QCoreApplication::instance() == nullptr) {
            const ZelTest::ScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        }
    }

private:
    int argc_ = 1;
    char name_[19] = "MirovaneBenchmarks";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

// The engine's renderer on an X server of its own, with the drawing layer's
// texture pool, as the engine starts them.
struct EngineGPU {
    EngineGPU()
    {
        bool a = false, b = false, c = false;
        if (!display.IsRunning() || service.Init(a, b, c) != 0 || service.CreateGPULayout(layout) != 0)
            return;
        settings = new GPU::DisplaySettings();
        settings->ResyncWithGPULayout(*layout);
        auto& output = *settings->outputs_.at(0);
        output.enabled_ = true;
        output.usageType_ = GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode;
        output.width_ = 640;
        output.height_ = 360;
        windows.CreateFullScreenWindows(*layout, *settings, GPU::ZEL_OUTPUTWINDOW_PROPS{}, nullptr);
        GPU::ZEL_GPU_DESC_RENDERER desc;
        if (service.CreateRenderer(layout, settings, desc, renderer) != 0)
            return;
        drawing.texturePool = std::make_unique<AweSome::TexturePool>();
        drawing.texturePool->init(renderer);
    }
    ~EngineGPU()
    {
        drawing.Destroy();
        if (renderer)
            renderer->Shutdown();
        renderer.reset();
        windows.DestroyFullScreenWindows();
        service.Destroy();
    }
    bool Ready(benchmark::State& state) const
    {
        if (!renderer)
            state.SkipWithError("no renderer");
        return renderer != nullptr;
    }

    ZelTest::PrivateDisplay display{"1280x720x24"};
    GPU::GPUService service;
    GPU::GPULayoutPtr layout;
    GPU::DisplaySettingsPtr settings;
    GPU::FullscreenWindowManager windows;
    GPU::RendererPtr renderer;
    AweSome::AweSomeRenderer drawing;
};

// Two groups of 100 surfaces of every geometry, with the engine's copy.
struct Mapping {
    explicit Mapping(EngineGPU* gpu = nullptr) : gpu(gpu)
    {
        manager.Init(nullptr);
        static constexpr EVIRTSCREENTGEOMTYPE kTypes[] = {VSGEOM_TRIANGLE, VSGEOM_RECTANGLE, VSGEOM_ROTRECTANGLE,
                                                          VSGEOM_GRID};
        for (int g = 0; g < 2; ++g) {
            QoxOutputGroup* group = manager.CreateOutputGroup(false);
            GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
            settings->width_ = 1920;
            settings->height_ = 1080;
            group->CreateNewOutput("Out", settings, nullptr, 0, 0, nullptr);
            for (int s = 0; s < 100; ++s) {
                const Qoxuid id = group->CreateAndInitVirtualScreen(kTypes[s % 4], kTypes[s % 4], false);
                surfaces.push_back({group->GetId(), id});
            }
        }
        data = MakeGraphData<GraphData>(Params(), manager, selection, manager.GetDisplaySettings(),
                                        manager.GetGPULayout());
        data->Init(&pool);
        data->RegisterToMessageQueue(inbox.GetQueue());
    }
    ~Mapping()
    {
        data->UnregisterToMessageQueue(inbox.GetQueue());
        data->Destroy();
        pool.Destroy();
    }

    GraphDataInitParams Params() const
    {
        return gpu ? GraphDataInitParams{gpu->renderer, &gpu->drawing} : GraphDataInitParams{};
    }

    // Made first, gone last.
    Toolkit toolkit;
    EngineGPU* gpu;
    QoxOutputManager manager;
    QoxSelectionController selection;
    QoxInputSourcePool pool;
    ThreadMessageInbox inbox;
    boost::intrusive_ptr<GraphData> data;
    std::vector<VGAItem> surfaces;
};

void Push(ThreadMessageInbox& inbox, ThreadMessage* message)
{
    if (!inbox.Push(message))
        std::abort();
}

void BM_EngineCopyDrain256(benchmark::State& state)
{
    EngineGPU gpu;
    if (!gpu.Ready(state))
        return;
    Mapping mapping(&gpu);
    const LoopTimer timer;
    for (auto _ : state) {
        // 200 surface updates, then options, mouse positions and selections.
        for (const VGAItem& surface : mapping.surfaces) {
            auto* update = new ThreadMessage_VirtualScreen_General();
            update->kind = ThreadMessage_VirtualScreen_General::kResync;
            update->groupId = surface.groupId;
            update->outputSurfaces.push_back(surface);
            Push(mapping.inbox, update);
        }
        for (int i = 0; i < 56; ++i) {
            if (i % 2 == 0) {
                auto* mouse = new ThreadMessage_General_OutputMouse();
                mouse->groupId = mapping.surfaces[0].groupId;
                mouse->x = float(i) / 56.0f;
                Push(mapping.inbox, mouse);
            } else {
                auto* option = new ThreadMessage_General_Options();
                option->option = ETHM_OPTION_WIREFRAME;
                option->enabled = i % 4 == 1;
                Push(mapping.inbox, option);
            }
        }
        mapping.inbox.Drain();
    }
    BenchmarkGoals(state).Below("frame_ms", timer.MeanMilliseconds(state), 16.0 / 10.0);
    state.counters["messages"] = 256;
}
BENCHMARK(BM_EngineCopyDrain256)->Unit(benchmark::kMillisecond);

void BM_EngineCopyFullResync200(benchmark::State& state)
{
    EngineGPU gpu;
    if (!gpu.Ready(state))
        return;
    Mapping mapping(&gpu);
    const LoopTimer timer;
    for (auto _ : state)
        mapping.data->SyncDataGraph();
    BenchmarkGoals(state).Below("resync_ms", timer.MeanMilliseconds(state), 35.0);
    state.counters["surfaces"] = static_cast<double>(mapping.data->GetSamplingById().size());
}
BENCHMARK(BM_EngineCopyFullResync200)->Unit(benchmark::kMillisecond);

// The first build of the copy at engine start: every surface copied anew.
void BM_EngineCopyFirstBuild200(benchmark::State& state)
{
    EngineGPU gpu;
    if (!gpu.Ready(state))
        return;
    Mapping mapping(&gpu);
    for (auto _ : state) {
        state.PauseTiming();
        mapping.data->UnregisterToMessageQueue(mapping.inbox.GetQueue());
        mapping.data->Destroy();
        mapping.data = MakeGraphData<GraphData>(mapping.Params(), mapping.manager, mapping.selection,
                                                mapping.manager.GetDisplaySettings(), mapping.manager.GetGPULayout());
        state.ResumeTiming();
        mapping.data->Init(&mapping.pool);
        state.PauseTiming();
        mapping.data->RegisterToMessageQueue(mapping.inbox.GetQueue());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineCopyFirstBuild200)->Unit(benchmark::kMillisecond);

} // namespace
