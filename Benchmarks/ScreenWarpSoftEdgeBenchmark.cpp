// One overall-mode slider event of the soft-edge page on a 32 x 32 wall
// (1,024 outputs of four edge records each) while an engine thread copies the
// custom soft-edge settings once a 16.7 ms frame under their lock, as the
// engine's per-frame copy does: the event's cost, and the engine's wait for
// the lock against the frame (goal: the wait under 5 % of it), the events
// a millisecond apart as a fast mouse drags. The page is
// made from the program's layout in the screen-warp dialog. Needs an X
// display (xvfb-run).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/xrc/xmlres.h>

#include "BenchmarkGoals.h"
#include "Engine/CustomSoftEdgeSettings.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Percentile.h"
#include "UI/SWScreenWarpDialog.h"
#include "UI/SWScreenWarpSoftEdgePanel.h"
#include "UI/XevApplication.h"
#include "WindowServices.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WxGuiApp.h"

namespace {

constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr int32_t kSide = 32;
constexpr double kWaitGoalPercent = 5.0;

// The engine's side: a copy of the settings every frame, timing how long
// taking the lock waited.
class EngineCopier {
public:
    explicit EngineCopier(const CustomSoftEdgeSettings& master) : master_(master), thread_([this] { Run(); }) {}
    ~EngineCopier()
    {
        stop_ = true;
        thread_.join();
    }
    EngineCopier(const EngineCopier&) = delete;
    EngineCopier& operator=(const EngineCopier&) = delete;

    std::vector<double> TakeWaits()
    {
        const std::lock_guard guard(waitsMutex_);
        return waits_;
    }

private:
    void Run()
    {
        CustomSoftEdgeSettings copy;
        auto next = std::chrono::steady_clock::now();
        while (!stop_) {
            const auto start = std::chrono::steady_clock::now();
            {
                const auto lock = master_.Lock();
                const double waited =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                copy.TakeSnapshot(master_);
                const std::lock_guard guard(waitsMutex_);
                waits_.push_back(waited);
            }
            next += kFrame;
            std::this_thread::sleep_until(next);
        }
    }

    const CustomSoftEdgeSettings& master_;
    std::atomic<bool> stop_{false};
    std::mutex waitsMutex_;
    std::vector<double> waits_;
    std::thread thread_;
};

void BM_ScreenWarpOverallSoftEdgeSliderEvent(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    WindowServices services(true);
    ZelTest::TempDir dir;
    Path::SetAlias(L"prefs", dir.path().wstring());
    CreateApplication();
    Preferences::Record record = Preferences::MakeDefaults();
    record.softEdgeX = kSide;
    record.softEdgeY = kSide;
    record.width = 1920;
    record.height = 1080;
    Preferences::Instance()->SetSettings(record);
    wxInitAllImageHandlers();
    wxXmlResource::Get()->InitAllHandlers();
    const wxString resources((std::filesystem::path(ZEL_BENCHMARK_RESOURCES_DIR) / "resources.xrc").string());
    if (!wxXmlResource::Get()->Load(resources)) {
        state.SkipWithError("the layout did not load");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "screen warp"); // the toolkit owns it
    auto* dialog = new SWScreenWarpDialog(); // the frame's child from the layout on
    if (!wxXmlResource::Get()->LoadDialog(dialog, frame, "ID_GEOMETRICCORRECTIONDIALOG")) {
        delete dialog;
        delete frame;
        state.SkipWithError("the dialog did not load from the layout");
        return;
    }
    dialog->Init();
    dialog->SelectOutput(SWScreenWarpDialog::kOverall, true);
    CustomSoftEdgeSettings& softEdges = MasterControl::Instance()->GetCustomSoftEdgeSettings();
    auto* slider = dynamic_cast<wxSlider*>(dialog->FindWindow(XRCID("ID_GEOMCORR_GLOBAL_WIDTH")));
    auto* panel = dynamic_cast<SWScreenWarpSoftEdgePanel*>(dialog->FindWindow(XRCID("ID_GEOMCORR_SOFTEDGEPANEL")));
    if (slider == nullptr || panel == nullptr || !panel->IsOverallMode() || softEdges.GetOutputCount() != kSide * kSide) {
        state.SkipWithError("no overall width slider or not a 32 x 32 wall");
    } else {
        std::vector<double> events;
        int position = 0;
        {
            EngineCopier engine(softEdges);
            for (auto _ : state) {
                // Slider events come a millisecond apart at the fastest
                // (a 1 kHz mouse dragging the thumb).
                state.PauseTiming();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                state.ResumeTiming();
                position = position % 499 + 1;
                slider->SetValue(position);
                wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), position, wxHORIZONTAL);
                drag.SetEventObject(slider);
                const auto start = std::chrono::steady_clock::now();
                slider->GetEventHandler()->ProcessEvent(drag);
                events.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            }
            const std::vector<double> waits = engine.TakeWaits();
            const double frameMicros = std::chrono::duration<double, std::micro>(kFrame).count();
            state.counters["event_p50_us"] = Percentile(events, 0.5);
            state.counters["event_p99_us"] = Percentile(events, 0.99);
            state.counters["engine_frames"] = static_cast<double>(waits.size());
            state.counters["wait_p99_us"] = Percentile(waits, 0.99);
            state.counters["wait_max_us"] = Percentile(waits, 1.0);
            state.counters["wait_p99_share_of_frame_%"] = 100.0 * Percentile(waits, 0.99) / frameMicros;
            BenchmarkGoals(state).Below("wait_max_share_of_frame_%", 100.0 * Percentile(waits, 1.0) / frameMicros,
                                        kWaitGoalPercent);
        }
        // The last event reached the last output's edges.
        state.counters["last_width"] = softEdges.GetOutput(kSide * kSide - 1)->edges[3].width;
        state.counters["last_slider_width"] = position / 500.0;
    }
    dialog->Destroy();
    delete frame;
    wxTheApp->ProcessPendingEvents();
    wxXmlResource::Get()->Unload(resources);
}
BENCHMARK(BM_ScreenWarpOverallSoftEdgeSliderEvent)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace
