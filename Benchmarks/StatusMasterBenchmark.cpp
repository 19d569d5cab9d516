// The status strip and the master panel against the user interface's 30 ms
// heartbeat: one tick's XevStatusPanel::Update plus
// XevMasterControlPanel::UpdateControls, with every value the master panel
// shows moving, with values trembling by at most 0.003 and with none moving
// (goal: p99 under 5 % of the heartbeat), the widget redraws a tick asks for
// (goal: none when no value moved by more than 0.003), and one widget paint
// on the plain and the OpenGL routes. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "WindowServices.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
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
#include "UI/XevMasterControlPanel.h"
#include "UI/XevStatusPanel.h"
#include "UIBase/Widgets/XevBackBufferWidget.h"
#include "UIBase/Widgets/XevValueWidgets.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WxGuiApp.h"

namespace {

constexpr double kHeartbeatMicroseconds = 30000.0;

// The values the master panel shows as knobs and its mask field.
constexpr MasterControl::Parameter kShown[] = {
    MasterControl::kMask,         MasterControl::kKeystoneX1,    MasterControl::kKeystoneY1,
    MasterControl::kKeystoneX2,   MasterControl::kKeystoneY2,    MasterControl::kKeystoneX3,
    MasterControl::kKeystoneY3,   MasterControl::kKeystoneX4,    MasterControl::kKeystoneY4,
    MasterControl::kContrast,     MasterControl::kBrightness,    MasterControl::kSoftEdgeWidth,
    MasterControl::kSoftEdgeCurve, MasterControl::kMasterVolume};

// The fixture-mode edition's status strip and master panel made from the
// program's layout in a frame on the screen, with what they find after boot.
class Panels : WindowServices {
public:
    explicit Panels(bool openGL) : WindowServices(true)
    {
        Path::SetAlias(L"prefs", dir_.path().wstring());
        CreateApplication();
        XevApplication::GetInstance()->SetApplicationMode(0);
        Preferences::Record record = Preferences::MakeDefaults();
        record.enableOpenGLUI = openGL;
        Preferences::Instance()->SetSettings(record);
        wxInitAllImageHandlers();
        wxXmlResource::Get()->InitAllHandlers();
        loaded_ = wxXmlResource::Get()->Load(Resources());
        frame_ = new wxFrame(nullptr, wxID_ANY, "panels", wxPoint(0, 0), wxSize(1280, 200)); // the toolkit owns it
        auto* sizer = new wxBoxSizer(wxVERTICAL); // the frame owns it
        master_ = dynamic_cast<XevMasterControlPanel*>(wxXmlResource::Get()->LoadPanel(frame_, "ID_MASTER_CONTROL_PANEL"));
        status_ = dynamic_cast<XevStatusPanel*>(wxXmlResource::Get()->LoadPanel(frame_, "ID_STATUS_PANEL"));
        if (master_ == nullptr || status_ == nullptr) {
            return;
        }
        sizer->Add(master_, 0, wxEXPAND);
        sizer->Add(status_, 0, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        ready_ = master_->Init() && status_->Init();
        CountPaints(frame_);
        Settle();
    }
    ~Panels()
    {
        delete frame_;
        if (loaded_) {
            wxXmlResource::Get()->Unload(Resources());
        }
    }
    Panels(const Panels&) = delete;
    Panels& operator=(const Panels&) = delete;

    bool IsReady() const noexcept { return ready_; }

    // The heartbeat's part of one tick.
    void Tick()
    {
        status_->Update();
        master_->UpdateControls(nullptr, nullptr);
    }

    // Paints the redraws asked for; how many widgets painted.
    int PaintPending()
    {
        const int before = paints_;
        frame_->Update();
        return paints_ - before;
    }

    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
        }
    }

    XevRotaryButton* Knob() const { return dynamic_cast<XevRotaryButton*>(master_->FindWindow(XRCID("ID_BRIGHTNESS"))); }

private:
    static wxString Resources()
    {
        return wxString((std::filesystem::path(ZEL_BENCHMARK_RESOURCES_DIR) / "resources.xrc").string());
    }

    // Every custom-drawn widget counts its paints; its own handler still runs.
    void CountPaints(wxWindow* window)
    {
        if (dynamic_cast<XevBackBufferWidget*>(window) != nullptr) {
            window->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
                ++paints_;
                event.Skip();
            });
        }
        for (wxWindow* child : window->GetChildren()) {
            CountPaints(child);
        }
    }

    ZelTest::TempDir dir_;
    wxFrame* frame_ = nullptr;
    XevMasterControlPanel* master_ = nullptr;
    XevStatusPanel* status_ = nullptr;
    bool loaded_ = false;
    bool ready_ = false;
    int paints_ = 0;
};

// The master values at the tick: moving by 0.01, trembling by at most 0.003
// within one knob picture and meter band (0.424 is step 108 of frame 9), or
// still.
enum class Motion { kMoving, kTrembling, kStill };

void SetValues(Motion motion, int tick)
{
    MasterControl* master = MasterControl::Instance();
    for (size_t i = 0; i < std::size(kShown); ++i) {
        ControlVariable* variable = master->GetVariable(kShown[i]);
        if (variable == nullptr) {
            continue;
        }
        float value = 0.424f;
        if (motion == Motion::kMoving) {
            value = std::fmod(0.01f * static_cast<float>(tick) + 0.05f * static_cast<float>(i), 1.0f);
        } else if (motion == Motion::kTrembling) {
            value = 0.424f + ((tick % 2) == 0 ? 0.003f : -0.002f);
        }
        variable->SetValue(value);
    }
}

void BM_StatusAndMasterTick(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    const auto motion = static_cast<Motion>(state.range(0));
    Panels panels(false);
    if (!panels.IsReady()) {
        state.SkipWithError("the panels did not load from the layout");
        return;
    }
    // From the resting values; the first tick after them sets the widgets.
    SetValues(Motion::kStill, 0);
    panels.Tick();
    panels.PaintPending();
    std::vector<double> micros;
    int redraws = 0;
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetValues(motion, ++tick);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        panels.Tick();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        redraws += panels.PaintPending();
        state.ResumeTiming();
    }
    const double p99 = Percentile(micros, 0.99);
    state.counters["p50_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = p99;
    BenchmarkGoals goals(state);
    goals.Below("p99_share_of_heartbeat_%", 100.0 * p99 / kHeartbeatMicroseconds, 5.0);
    const double redrawsPerTick = tick > 0 ? static_cast<double>(redraws) / tick : 0.0;
    // No value moved by more than 0.003: no widget asks for a redraw.
    if (motion == Motion::kMoving) {
        state.counters["redraws_per_tick"] = redrawsPerTick;
    } else {
        goals.AtMost("redraws_per_tick", redrawsPerTick, 0.0);
    }
}
BENCHMARK(BM_StatusAndMasterTick)
    ->ArgName("moving0_trembling1_still2")
    ->Arg(static_cast<int>(Motion::kMoving))
    ->Arg(static_cast<int>(Motion::kTrembling))
    ->Arg(static_cast<int>(Motion::kStill))
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// One knob's paint after its picture changed: the back buffer drawn and copied
// to the screen, by the plain route (0) or the OpenGL route (1).
void BM_KnobPaint(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    const bool openGL = state.range(0) != 0;
    Panels panels(openGL);
    XevRotaryButton* knob = panels.IsReady() ? panels.Knob() : nullptr;
    if (knob == nullptr) {
        state.SkipWithError("no brightness knob");
        return;
    }
    if (openGL && !knob->UsesOpenGL()) {
        state.SkipWithError("the knob did not take the OpenGL route");
        return;
    }
    int step = 0;
    int paints = 0;
    for (auto _ : state) {
        // Frames 3 and 19 in turn: each value shows another picture.
        knob->SetValue(false, (step++ % 2) == 0 ? 0.1f : 0.9f);
        paints += panels.PaintPending();
    }
    state.counters["paints_per_iteration"] = static_cast<double>(paints) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KnobPaint)->ArgName("opengl")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
