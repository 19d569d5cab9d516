// Cost of the show model's work on each engine tick: one Project::Update with
// its 36 layers, and one full update of two DMX universes routed through the
// control room into 36 patched layers and the master.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Controllers/ControlRoom.h"
#include "Controllers/VariableStub.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/RenderLayerManagerService.h"
#include "Pointers/ZelSingleton.h"
#include "Services/Controllers/ControllerService.h"
#include "StringService/ZelStringService.h"
#include "System/Observer.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ShowServices.h"
#include "UI/XevUltorFrame.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TestDMXDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kLayers = Project::kMaxLayers;

// What the engine's layer views do with a notice: look at the layer.
class LayerWatcher : public Observer {
public:
    float sum = 0.0f;

protected:
    void Update(Observable* source, ObservableData*) override
    {
        sum += static_cast<Layer*>(dynamic_cast<Layer*>(source))->GetTransparency();
    }
};

void projectUpdate(benchmark::State& state, bool everyLayerChanged)
{
    const ShowServices services;
    Project* project = Project::Instance();
    if (!project->Initialize(kLayers, true, 0, 0)) {
        state.SkipWithError("the project did not start");
        return;
    }
    LayerWatcher watcher;
    for (int32_t i = 0; i < kLayers; ++i) {
        project->GetLayer(i)->AddObserver(&watcher);
    }
    double now = 0.0;
    float level = 0.0f;
    for (auto _ : state) {
        if (everyLayerChanged) {
            level = level > 0.5f ? 0.0f : 1.0f;
            for (int32_t i = 0; i < kLayers; ++i) {
                project->GetLayer(i)->SetTransparency(level);
            }
        }
        now += 1.0 / 60.0;
        project->Update(&now);
    }
    benchmark::DoNotOptimize(watcher.sum);
    for (int32_t i = 0; i < kLayers; ++i) {
        project->GetLayer(i)->RemoveObserver(&watcher);
    }
    project->Shutdown();
    delete Project::Instance();
    delete RenderLayerManagerService::Instance();
    QoxIntegrationService::Release();
    state.SetItemsProcessed(state.iterations() * kLayers);
}

// A tick after which no layer changed, and one in which every layer changed.
void BM_ProjectUpdate36LayersIdle(benchmark::State& state) { projectUpdate(state, false); }
void BM_ProjectUpdate36LayersAllChanged(benchmark::State& state) { projectUpdate(state, true); }

// The show as the layer edition runs it: the project's 36 layers and the
// master control wired by the main frame to their stubs, the routing built
// from the project's fixture lists and the preferences, the DMX input polled
// by the engine. The layer personality is the test one of 12 channels (8-bit,
// 16-bit, banded, fixed and scaled controls), so 18 layers fit a universe;
// the master takes the shipped personality behind them in the second.
void BM_DmxTwoUniversesInto36LayersAndMaster(benchmark::State& state)
{
    const ShowServices services;
    const fs::path data = fs::path(ZEL_BENCHMARK_DATA_DIR) / "ControlRoom";
    const fs::path shipped = fs::path(ZEL_BENCHMARK_RESOURCES_DIR) / "JyrFixtures";
    const fs::path user = services.Folder("userres") / "JyrFixtures";
    fs::create_directories(user / "Layer");
    fs::create_directories(user / "Master");
    fs::copy_file(data / "Layer" / "test-layer.xml", user / "Layer" / "test-layer.xml");
    fs::copy_file(shipped / "Master" / "MasterFull_1.0.xml", user / "Master" / "MasterFull_1.0.xml");

    // 18 layers of 12 channels in each universe, the master behind them in the second.
    Preferences::Record settings = Preferences::Instance()->GetSettings();
    settings.layersFixture = L"Test Layer";
    settings.masterFixture = L"Master Full 1.0";
    settings.layerAddresses.clear();
    for (int32_t i = 0; i < kLayers; ++i) {
        settings.layerAddresses.push_back(PreferencesSettingsRecord::LayerAddress{static_cast<int16_t>(i / 18), static_cast<int16_t>(1 + (i % 18) * 12)});
    }
    settings.masterActive = true;
    settings.masterUniverse = 1;
    settings.masterStartChannel = 400;
    Preferences::Instance()->SetSettings(settings);

    ZelTest::TestDMXDevice dmx;
    Project* project = Project::Instance();
    MasterControl* master = MasterControl::Instance();
    ControlRoom* room = ControlRoom::Instance();
    room->SetApplicationMode(0);
    const auto release = [&] {
        // The variables leave their stubs before the control room frees them.
        room->Reset();
        project->Shutdown();
        delete Project::Instance();
        delete master;
        delete room;
        delete RenderLayerManagerService::Instance();
        QoxIntegrationService::Release();
        delete FixtureEffectLibraryService::GetInstance();
    };
    if (!project->Initialize(kLayers, true, 0, 0)) {
        state.SkipWithError("the project did not start");
        release();
        return;
    }
    if (!room->BuildRouting()) {
        state.SkipWithError("the routing was not built");
        release();
        return;
    }
    for (int32_t i = 0; i < kLayers; ++i) {
        XevUltorFrame::WireLayerFixture(i, project->GetLayer(i));
    }
    XevUltorFrame::BindMasterControls();
    XevUltorFrame::ResetFixtureDefaults();

    const auto routed = [room](const wchar_t* name) {
        const VariableStub* stub = room->FindVariableStub(name);
        return stub != nullptr && stub->GetAdapter() != nullptr;
    };
    if (!routed(L"MS_TRANSPARENCY_0") || !routed(L"MS_TRANSPARENCY_35") || !routed(L"MF_MASTERVOLUME")) {
        state.SkipWithError("layers or master not routed");
    }

    // Every channel of both universes changes on every tick, as on a busy
    // console: one packet per universe arrives, then the engine's poll.
    std::array<std::array<uint8_t, DMXDevice::kChannelsPerUniverse>, 2> universes{};
    uint8_t level = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++level;
        for (auto& universe : universes) {
            for (std::size_t channel = 0; channel < universe.size(); ++channel) {
                universe[channel] = static_cast<uint8_t>(level + channel);
            }
        }
        state.ResumeTiming();
        for (int32_t universe = 0; universe < 2; ++universe) {
            dmx.SetUniverseData(universe, universes[static_cast<std::size_t>(universe)].data(),
                DMXDevice::kChannelsPerUniverse);
        }
        ControllerService::Instance()->Update(0.0);
    }
    // The last tick's level reached the last layer: channel 205 of the second universe.
    const float expected = static_cast<float>(universes[1][204]) / 255.0f;
    if (state.iterations() > 0 && project->GetLayer(kLayers - 1)->GetTransparency() != expected) {
        state.SkipWithError("the last layer did not follow its channel");
    }
    benchmark::DoNotOptimize(master->GetMasterVolume());
    release();
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ProjectUpdate36LayersIdle);
BENCHMARK(BM_ProjectUpdate36LayersAllChanged);
BENCHMARK(BM_DmxTwoUniversesInto36LayersAndMaster);
