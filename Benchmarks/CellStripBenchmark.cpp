// The simple-mode cell strip against the user interface's 30 ms heartbeat:
// ShowPatch over the 128 cell widgets (patch changes at the first and at a
// later scroll position, thumbnails answered from the files beside the
// visuals or made anew), and one heartbeat's refresh with all 128 cells
// fading, and a console's DMX value on the way to cell 1's slider. Goals:
// ShowPatch's median under one heartbeat with the thumbnails at hand, the
// tick's cell work under a tenth of it. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>

#include "BenchmarkGoals.h"
#include "Model/CellBindingSelections.h"
#include "Model/ControlMapping.h"
#include "Model/ControlMappingSelection.h"
#include "Model/LayerDispatcher.h"
#include "Model/MediaLibrary.h"
#include "Model/Preferences.h"
#include "Model/SimpleModeShow.h"
#include "Percentile.h"
#include "Pointers/ZelSingleton.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXService.h"
#include "Services/VisualSources/ImageLoaders/ImageLoaders.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/SysThreadExecuter.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "System/ZelResourcesService.h"
#include "UI/SimpleModeCellBindings.h"
#include "UI/XevFrame.h"
#include "UI/XevPatchWindow.h"
#include "UI/XevSimpleModeCell.h"
#include "UIBase/Widgets/XevSliders.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TestDMXDevice.h"
#include "ZelTest/WxGuiApp.h"

namespace {

namespace fs = std::filesystem;
constexpr int kStills = 16;

// The program's surroundings of the strip: a library whose folder 1 holds
// 16 stills, the show with every cell of patches 1 and 2 on one of them.
struct StripSurroundings {
    StripSurroundings()
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
        ZelResourcesService::Create();
        Path::SetAlias(L"res", fs::path(ZEL_BENCHMARK_RESOURCES_DIR).wstring());
        Path::SetAlias(L"bitmap", L"res:bitmaps");
        // The preferences are saved as they are set: into this run's folder.
        Path::SetAlias(L"prefs", dir.path().wstring());
        wxInitAllImageHandlers();
        const fs::path root = dir.path() / "library";
        folder = root / "001_Stills";
        fs::create_directories(folder);
        fs::create_directories(root / "SimpleModeShow");
        for (int i = 1; i <= kStills; ++i) {
            wxImage still(640, 360);
            still.SetRGB(wxRect(0, 0, 640, 360), static_cast<unsigned char>(i * 15), 80, 120);
            char name[32];
            std::snprintf(name, sizeof name, "%03d_still.png", i);
            still.SaveFile(wxString((folder / name).string()), wxBITMAP_TYPE_PNG);
        }
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = root.wstring();
        Preferences::Instance()->SetSettings(record);
        MemoryManagedSourceService::Install(std::make_shared<MemoryManagedSourceService>());
        auto visuals = std::make_shared<VisualSourceService>();
        visuals->AddHandler(std::make_unique<PNGLoader>());
        VisualSourceService::Install(visuals);
        Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
        Zel::Singleton<MediaLibrary>::instance_->Load();
        SimpleModeShow* show = SimpleModeShow::Instance();
        show->CreatePatches(SimpleModeShow::kPatchCount);
        show->SetSavingSuspended(true);
        for (int patch = 0; patch < 2; ++patch) {
            int i = 0;
            for (SimpleModeCell& cell : show->GetPatch(patch)->GetCells()) {
                cell.SetParameter(SimpleModeCell::kVisualLibrary, 1.0f / 255.0f);
                cell.SetParameter(SimpleModeCell::kVisualFile, static_cast<float>(i++ % kStills + 1) / 255.0f);
            }
        }
        XevSimpleModeCell::LoadSharedImages();
        frame = new wxFrame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(1000, 760));
        window = new XevPatchWindow(); // a child window
        window->wxPanel::Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(1000, 725), wxHSCROLL);
        window->Create(frame, wxSize(800, 725), wxSize(153, 665), wxSize(128, 96));
        window->SetSize(0, 0, 1000, 725);
        window->ShowPatch(show->GetPatch(0), true);
    }
    ~StripSurroundings()
    {
        window->Shutdown();
        delete frame;
        XevSimpleModeCell::ReleaseSharedImages();
        delete SimpleModeShow::Existing();
        delete LayerDispatcher::Existing();
        Zel::Singleton<MediaLibrary>::instance_.reset();
        MemoryManagedSourceService::Release();
        VisualSourceService::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        ZelResourcesService::Release();
        SysThreadExecuter::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }
    // The thumbnails the service keeps beside the stills.
    void ForgetThumbnails() const
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with(".")) {
                fs::remove(entry.path());
            }
        }
    }

    ZelTest::TempDir dir;
    fs::path folder;
    wxFrame* frame = nullptr;
    XevPatchWindow* window = nullptr;
};

constexpr double kHeartbeatMs = XevFrame::kHeartbeatMilliseconds;

// Arguments: the first shown cell, thumbnails kept (1) or made anew (0).
void BM_ShowPatch(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    StripSurroundings strip;
    strip.window->ScrollTo(static_cast<int>(state.range(0)), true);
    const bool kept = state.range(1) != 0;
    SimpleModeShow* show = SimpleModeShow::Instance();
    int patch = 1;
    std::vector<double> shows;
    for (auto _ : state) {
        if (!kept) {
            state.PauseTiming();
            strip.ForgetThumbnails();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        strip.window->ShowPatch(show->GetPatch(patch), false);
        shows.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        patch = 1 - patch;
    }
    state.counters["shown"] = strip.window->GetShownEnd() - strip.window->GetShownFirst();
    // The goal holds with the thumbnails at hand; made anew they are only reported.
    if (kept) {
        BenchmarkGoals(state).Below("p50_ms", Percentile(shows, 0.5), kHeartbeatMs);
    } else {
        state.counters["p50_ms"] = Percentile(shows, 0.5);
    }
}
BENCHMARK(BM_ShowPatch)->Args({0, 1})->Args({60, 1})->Args({0, 0})->Args({60, 0})->Unit(benchmark::kMillisecond);

// One heartbeat with every cell of the patch fading: the model's changes
// reach the 128 widgets.
void BM_HeartbeatWithAllCellsFading(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    StripSurroundings strip;
    SimpleModeShow* show = SimpleModeShow::Instance();
    std::vector<SimpleModeCell>& cells = show->GetPatch(0)->GetCells();
    float level = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        level = level > 0.9f ? 0.0f : level + 0.01f;
        for (SimpleModeCell& cell : cells) {
            cell.SetTransparency(level);
        }
        show->UpdateFadeTimes();
    }
    if (state.iterations() > 0) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(state.iterations());
        BenchmarkGoals(state).Below("tick_ms", ms, kHeartbeatMs / 10.0);
    }
}
BENCHMARK(BM_HeartbeatWithAllCellsFading)->Unit(benchmark::kMillisecond);

// A console's level on cell 1's INTENSITY channel (fade time 0), from the
// DMX input's poll through the binding, the engine frame that moves the
// fader and the heartbeat that tells the widget, to the cell's slider: the
// time of one change's whole path, and the frames it takes.
void BM_DmxValueToCellWidget(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    StripSurroundings strip;
    auto owned = std::make_unique<ZelTest::TestDMXDevice>(L"Console");
    ZelTest::TestDMXDevice* console = owned.get();
    DMXService::Instance()->AddDevice(std::move(owned));
    SimpleModeShow* show = SimpleModeShow::Instance();
    constexpr const char* kIntensity = "INTENSITY";
    ControlMappingEntry entry = ControlMappingEntry::ControlMappingEntryForTarget(kIntensity, std::strlen(kIntensity));
    entry.dmx.SetChannel(12);
    WriteTargetSelection(show->GetControlMappings(), 0, 0, entry.target, ControlMappingSelection::FromEntry(entry));
    SimpleModeCell& cell = show->GetPatch(0)->GetCells().front();
    cell.SetParameter(SimpleModeCell::kFadeTime, 0.0f);
    XevSimpleModeCell* widget = strip.window->GetCells().front();
    widget->UpdateControlBindings(SimpleModeCellBindings::kAll);
    XevSimpleSlider* slider = widget->GetIntensitySlider();

    bool on = false;
    int64_t changes = 0;
    int64_t frames = 0;
    int64_t missed = 0;
    for (auto _ : state) {
        on = !on;
        console->SetLevel(0, 12, on ? 255 : 0);
        ControllerService::Instance()->Update(1.0);
        int beats = 0;
        do {
            show->Update(nullptr, nullptr); // the engine's frame moves the faders
            show->UpdateFadeTimes();        // the heartbeat tells the widgets
            ++beats;
        } while ((slider->GetValue() > 0.5f) != on && beats < 100);
        missed += beats >= 100 ? 1 : 0;
        frames += beats;
        ++changes;
    }
    state.counters["frames_per_change"] = changes > 0 ? static_cast<double>(frames) / changes : 0.0;
    state.counters["missed"] = static_cast<double>(missed);
    widget->UnbindControls(SimpleModeCellBindings::kAll);
    delete DMXService::Existing();
    delete ControllerService::Existing();
}
BENCHMARK(BM_DmxValueToCellWidget)->Unit(benchmark::kMicrosecond);

} // namespace
