// The simple-mode edition's window against the user interface's 30 ms
// heartbeat: one tick of the frame's heartbeat with the full show (64
// patches of 128 cells, 8,192 cells) while 128 cells fade, with the status
// strip and the cue player's sync (p50, p99 and max; goal: p99 under 10 ms,
// a third of the heartbeat), and "Clear Show" answered Yes against the same
// period. The engine's thread is left out: the frame gets a stand-in that
// always runs. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

#include "WindowServices.h"
#include "Application/EngineAdapter.h"
#include "Model/LayerDispatcher.h"
#include "Model/MediaLibrary.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModePatch.h"
#include "Model/SimpleModeShow.h"
#include "BenchmarkGoals.h"
#include "Percentile.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/ApplicationBase.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "UI/XevApplication.h"
#include "UI/XevBrisaFrame.h"
#include "UI/XevMessageBoxService.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WxGuiApp.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFadingCells = 128;

// An engine that runs from the start and whose starts and stops cost nothing.
class RunningEngine final : public XevEngineControl {
public:
    int32_t GetState() override { return EngineAdapter::kRunning; }
    void StartEngine() override {}
    void StopEngine() override {}
};

// Every question answered Yes.
class YesMessageBox final : public XevMessageBoxService {
public:
    int Show(const std::wstring&, const std::wstring&, long) override { return wxYES; }
    bool ConfirmDelete(const std::wstring&, bool&) override { return true; }
    std::wstring ChooseDirectory(const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring ChooseFile(const std::wstring&, const std::wstring&) override { return {}; }
    std::optional<std::wstring> AskText(const std::wstring&, const std::wstring&, const std::wstring&) override
    {
        return std::nullopt;
    }
};

// The services the window finds in the program, its layout resources and a
// library root with the show's folder.
struct ShowSurroundings : WindowServices {
    ShowSurroundings()
    {
        Path::SetAlias(L"prefs", dir.path().wstring());
        fs::create_directories(dir.path() / "library" / "SimpleModeShow");
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = (dir.path() / "library").wstring();
        Preferences::Instance()->SetSettings(record);
        wxInitAllImageHandlers();
        wxXmlResource::Get()->InitAllHandlers();
        wxXmlResource::Get()->Load(wxString(resources.string()));
        XevMessageBoxService::Install(std::make_shared<YesMessageBox>());
    }
    ~ShowSurroundings()
    {
        XevMessageBoxService::Release();
        wxXmlResource::Get()->Unload(wxString(resources.string()));
        Zel::Singleton<MediaLibrary>::instance_.reset();
    }
    ShowSurroundings(const ShowSurroundings&) = delete;
    ShowSurroundings& operator=(const ShowSurroundings&) = delete;

    ZelTest::TempDir dir;
    fs::path resources = fs::path(ZEL_BENCHMARK_RESOURCES_DIR) / "resources.xrc";
};

// Runs the body with the simple-mode frame of the program's layout on a
// project of 12 layers and the full show; the body ticks the heartbeat.
template <typename Body>
void WithSimpleModeFrame(benchmark::State& state, Body body)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    ShowSurroundings surroundings;
    CreateApplication();
    XevApplication::GetInstance()->SetApplicationMode(1);
    Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
    if (!Project::Instance()->Initialize(12, true, 0, 0) || !Zel::Singleton<MediaLibrary>::instance_->Load() ||
        !SimpleModeShow::Instance()->CreatePatches(SimpleModeShow::kPatchCount)) {
        state.SkipWithError("no project or show");
        return;
    }
    auto* frame = new XevBrisaFrame(std::make_unique<RunningEngine>()); // deleted below
    wchar_t program[] = L"Pravion";
    wchar_t* argv[] = {program};
    if (!frame->Init(1, argv)) {
        state.SkipWithError("the frame did not start");
        delete frame;
        return;
    }
    frame->Show();
    wxTimer& heartbeat = frame->GetHeartbeatTimer();
    const auto tick = [frame, &heartbeat] {
        wxTimerEvent event(heartbeat);
        frame->ProcessWindowEvent(event);
        heartbeat.Stop();
    };
    heartbeat.Stop();
    tick();
    body(*frame, tick);
    delete frame;
    ApplicationBase::Release();
}

void BM_SimpleModeHeartbeatTick(benchmark::State& state)
{
    WithSimpleModeFrame(state, [&state](XevBrisaFrame&, const auto& tick) {
        SimpleModeShow* show = SimpleModeShow::Instance();
        // Two cells of each patch fade in and out with a fade time of two
        // seconds: 128 cells on their way at every tick.
        std::vector<SimpleModeCell*> fading;
        for (int32_t patch = 0; patch < show->GetPatchCount(); ++patch) {
            for (int32_t cell = 0; cell < kFadingCells / SimpleModeShow::kPatchCount; ++cell) {
                SimpleModeCell& model = show->GetPatch(patch)->GetCells()[static_cast<size_t>(cell)];
                model.SetParameter(SimpleModeCell::kFadeTime, 0.5f);
                model.UpdateFadeTime();
                fading.push_back(&model);
            }
        }
        std::vector<double> ticks;
        int n = 0;
        for (auto _ : state) {
            // A new fade every second tick keeps them all moving.
            if (n++ % 2 == 0) {
                for (SimpleModeCell* cell : fading) {
                    cell->SetIntensity(true, cell->GetIntensityTarget() > 0.5f ? 0.0f : 1.0f);
                }
            }
            const auto start = std::chrono::steady_clock::now();
            tick();
            ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["p50_ms"] = Percentile(ticks, 0.5);
        BenchmarkGoals(state).Below("p99_ms", Percentile(ticks, 0.99), XevFrame::kHeartbeatMilliseconds / 3.0);
        state.counters["max_ms"] = Percentile(ticks, 1.0);
        state.counters["heartbeat_ms"] = XevFrame::kHeartbeatMilliseconds;
    });
}
BENCHMARK(BM_SimpleModeHeartbeatTick)->Unit(benchmark::kMillisecond)->Iterations(400);

// "Clear Show" clears and saves the 64 patches and the cue lists; reported
// in heartbeats.
void BM_SimpleModeClearShow(benchmark::State& state)
{
    WithSimpleModeFrame(state, [&state](XevBrisaFrame& frame, const auto&) {
        std::vector<double> runs;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            wxCommandEvent event(wxEVT_MENU, XRCID("ID_MENU_CLEAR_SHOW"));
            event.SetEventObject(&frame);
            frame.ProcessWindowEvent(event);
            runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["p50_ms"] = Percentile(runs, 0.5);
        state.counters["heartbeats"] = Percentile(runs, 0.5) / XevFrame::kHeartbeatMilliseconds;
    });
}
BENCHMARK(BM_SimpleModeClearShow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
