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
#include "Engine/QoxIntegrationService.h"
#include "Model/ControlVariable.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureList.h"
#include "Model/FourCharCode.h"
#include "Model/Layer.h"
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
#include "ZelTest/TempDir.h"
#include "ZelTest/TestDMXDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kLayers = Project::kMaxLayers;

// The services the show model finds after boot, over fresh folders.
class ShowServices {
public:
    ShowServices()
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        ZelResourcesService::Create();
        for (const char* name : {"prefs", "res", "userres", "Library"}) {
            fs::create_directories(dir_.path() / name);
        }
        Path::SetAlias(L"prefs", (dir_.path() / "prefs").wstring());
        Path::SetAlias(L"res", (dir_.path() / "res").wstring());
        Path::SetAlias(L"userres", (dir_.path() / "userres").wstring());
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = (dir_.path() / "Library").wstring();
        Preferences::Instance()->SetSettings(record);
    }

    ~ShowServices()
    {
        delete Preferences::Instance();
        ZelResourcesService::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    ShowServices(const ShowServices&) = delete;
    ShowServices& operator=(const ShowServices&) = delete;

private:
    ZelTest::TempDir dir_;
};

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

// As the main frames do: every parameter of layer n to its stub.
void AttachLayer(ControlRoom& room, Layer& layer, int32_t index)
{
    for (int32_t row = 0; row < layer.GetVariableCount(); ++row) {
        ControlVariable& variable = layer.GetVariable(static_cast<Layer::Parameter>(row));
        variable.AttachStub(room.GetVariableStub(std::wstring(L"MS_") + variable.GetName() + L"_" + std::to_wstring(index)));
    }
}

void BM_DmxTwoUniversesInto36LayersAndMaster(benchmark::State& state)
{
    const ShowServices services;
    const fs::path data = fs::path(ZEL_BENCHMARK_DATA_DIR) / "ControlRoom";
    FixtureList layerFixtures;
    FixtureList masterFixtures;
    if (!layerFixtures.LoadFolder(Path((data / "Layer").wstring()), L"*.xml") ||
        !masterFixtures.LoadFolder(Path((data / "Master").wstring()), L"*.xml")) {
        state.SkipWithError("the fixture personalities did not load");
        return;
    }
    FixtureEffectLibraryService::GetInstance()->Clear();

    // 18 layers of 12 channels in each universe, the master behind them in the second.
    PreferencesSettingsRecord settings = Preferences::MakeDefaults();
    settings.layersFixture = L"Test Layer";
    settings.masterFixture = L"Test Master";
    settings.layerAddresses.clear();
    for (int32_t i = 0; i < kLayers; ++i) {
        settings.layerAddresses.push_back(PreferencesSettingsRecord::LayerAddress{static_cast<int16_t>(i / 18), static_cast<int16_t>(1 + (i % 18) * 12)});
    }
    settings.masterActive = true;
    settings.masterUniverse = 1;
    settings.masterStartChannel = 400;

    ZelTest::TestDMXDevice dmx;
    ControlRoom* room = ControlRoom::Instance();
    std::vector<std::unique_ptr<Layer>> layers;
    for (int32_t i = 0; i < kLayers; ++i) {
        layers.push_back(std::make_unique<Layer>(true));
        AttachLayer(*room, *layers.back(), i);
    }
    auto volume = std::make_unique<ControlVariable>(L"MASTERVOLUME", MakeFourCharCode("MVOL"));
    volume->AttachStub(room->GetVariableStub(L"MF_MASTERVOLUME"));
    auto blackout = std::make_unique<ControlVariable>(L"MASTERBLACKOUT", MakeFourCharCode("MBLK"));
    blackout->AttachStub(room->GetVariableStub(L"MF_MASTERBLACKOUT"));
    if (!room->BuildRouting(ControlRoom::RoutingSources{&layerFixtures, &masterFixtures,
            std::make_shared<const PreferencesSettingsRecord>(settings), 0})) {
        state.SkipWithError("the routing was not built");
        layers.clear();
        volume.reset();
        blackout.reset();
        delete room;
        return;
    }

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
    benchmark::DoNotOptimize(layers.front()->GetTransparency());
    benchmark::DoNotOptimize(volume->GetValue());

    // The variables leave their stubs before the control room frees them.
    room->Reset();
    layers.clear();
    volume.reset();
    blackout.reset();
    delete room;
    delete FixtureEffectLibraryService::GetInstance();
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ProjectUpdate36LayersIdle);
BENCHMARK(BM_ProjectUpdate36LayersAllChanged);
BENCHMARK(BM_DmxTwoUniversesInto36LayersAndMaster);
