// The cue player panel against the user interface's 30 ms heartbeat: one
// repaint of the tile strip with 255 cues and a running cue at 1920 pixels
// (goal: under 3 ms), and one cue edit with its save of a 255-cue list
// (goal: under 10 ms). Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Application/EngineAdapter.h"
#include "BenchmarkGoals.h"
#include "Model/CueListSet.h"
#include "Model/CueObservableData.h"
#include "Model/Preferences.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "UIBase/Widgets/CuePlayerWidgetManager.h"
#include "UIBase/Widgets/XevCuePlayerViewer.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WxGuiApp.h"

namespace {

constexpr int kCues = 255;

CueList ListOf(CueListSet& set, int cues)
{
    CueList list(L"Show");
    for (int i = 0; i < cues; ++i) {
        Cue cue(L"Cue " + std::to_wstring(i), set.AllocateCueId(), -1, -1, CueSyncMode::kFollow, false);
        cue.SetDuration(60000);
        list.AppendCue(cue);
    }
    return list;
}

// The services the panel finds in the program, on a fresh library root.
struct PanelSurroundings {
    PanelSurroundings()
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        Path::SetAlias(L"res", std::filesystem::path(ZEL_BENCHMARK_RESOURCES_DIR).wstring());
        Path::SetAlias(L"bitmap", L"res:bitmaps");
        std::filesystem::create_directories(dir.path() / "library");
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = (dir.path() / "library").wstring();
        Preferences::Instance()->SetSettings(record);
        wxInitAllImageHandlers();
    }
    ~PanelSurroundings()
    {
        SingletonRegistry::GetInstance()->RemoveAll(true);
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }
    ZelTest::TempDir dir;
};

// The mean of the timed loop's steps against the goal.
void ReportMean(benchmark::State& state, std::chrono::steady_clock::duration spent, double goalMs)
{
    if (state.iterations() > 0) {
        const double ms = std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
        BenchmarkGoals(state).Below("mean_ms", ms, goalMs);
    }
}

void BM_CueViewerRepaint(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    PanelSurroundings surroundings;
    CueListSet set;
    set.AddCueList(ListOf(set, kCues));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "viewer", wxDefaultPosition, wxSize(1940, 200));
    // The viewer's parent carries its scroll bar, as in the program.
    auto* strip = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1920, 160), wxHSCROLL);
    auto* viewer = new XevCuePlayerViewer(&set); // a child window once created
    viewer->Create(strip, wxID_ANY, wxPoint(0, 0), wxSize(1920, 140));
    viewer->SetSize(1920, 140);
    wxSizeEvent size(wxSize(1920, 140));
    viewer->GetEventHandler()->ProcessEvent(size);
    // A running cue: the first one plays for a while.
    CuePlayer& player = *EngineAdapter::Instance()->GetCuePlayer();
    viewer->GetController().LoadCueList(*set.GetActiveCueList());
    viewer->GetController().Play();
    for (int frameIndex = 0; frameIndex < 60; ++frameIndex) {
        player.Process(frameIndex / 60.0, CuePlayer::kNoTimecode);
    }
    wxBitmap bitmap(1920, 140);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        viewer->DrawContent(bitmap, false);
        benchmark::DoNotOptimize(viewer->GetDrawnTileCount());
    }
    ReportMean(state, std::chrono::steady_clock::now() - start, 3.0);
    state.counters["tiles"] = viewer->GetDrawnTileCount();
    delete frame;
}
BENCHMARK(BM_CueViewerRepaint)->Unit(benchmark::kMillisecond);

void BM_CueEditWithSave(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    PanelSurroundings surroundings;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "cues", wxDefaultPosition, wxSize(1200, 400));
    auto* left = new wxPanel(frame, wxID_ANY);
    {
        auto manager = std::make_unique<CuePlayerWidgetManager>(left, nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL); // owned by the panel
        left->SetSizer(sizer);
        sizer->Add(manager->GetSizer());
        CueListSet& set = manager->GetCueListSet();
        *set.GetActiveCueList() = ListOf(set, kCues);
        CueObservableData edited(set.GetActiveCueList()->GetCue(kCues / 2));
        int64_t duration = 1000;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            edited.cue.SetDuration(++duration);
            manager->Update(nullptr, &edited);
        }
        ReportMean(state, std::chrono::steady_clock::now() - start, 10.0);
    }
    delete frame;
}
BENCHMARK(BM_CueEditWithSave)->Unit(benchmark::kMillisecond);

} // namespace
