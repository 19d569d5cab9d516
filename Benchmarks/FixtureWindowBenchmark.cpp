// The fixture edition's window against the user interface's 30 ms
// heartbeat: one tick of the frame's heartbeat with 36 layers wired to their
// control stubs while a console writes all 67 stubs of the selected layer
// and the 19 master stubs every 25 ms (p50, p99 and max; goal: p99 under
// 10 ms), the update passes of a tick with nothing changed (goal: none), the
// layer panel's update pass, and one masking drag step at strip widths 200
// and 1000. The engine's thread is left out: the frame gets a stand-in that
// always runs. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "WindowServices.h"
#include "Controllers/ControlRoom.h"
#include "Controllers/FixtureNamer.h"
#include "Controllers/VariableStub.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "BenchmarkGoals.h"
#include "Percentile.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "Application/EngineAdapter.h"
#include "System/ApplicationBase.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "UI/XevApplication.h"
#include "UI/XevEngineControl.h"
#include "UI/XevParameterPanel.h"
#include "UI/XevUltorFrame.h"
#include "UIBase/Widgets/XevMaskingControl.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WxGuiApp.h"

namespace {

constexpr int kLayers = 36;
constexpr const wchar_t* kLayerNames[] = {
    L"TRANSPARENCY", L"COPYMODE", L"EFFECTLIBRARY", L"EFFECT", L"FXPARAM1", L"FXPARAM2", L"FXPARAM3", L"FXPARAM4",
    L"POSITIONX", L"POSITIONY", L"POSITIONZ", L"ROTATIONXMODE", L"ROTATIONYMODE", L"ROTATIONZMODE", L"ROTATIONX",
    L"ROTATIONY", L"ROTATIONZ", L"SIZEX", L"SIZEY", L"OUTPUT", L"RED", L"GREEN", L"BLUE", L"HUE", L"SATURATION",
    L"VALUE", L"BRIGHTNESS", L"CONTRAST", L"ASPECTRATIO", L"SOUNDVOLUME", L"SOUNDPAN", L"CROPPINGPOINT1X",
    L"CROPPINGPOINT1Y", L"CROPPINGPOINT2X", L"CROPPINGPOINT2Y", L"CROPPINGPOINT3X", L"CROPPINGPOINT3Y",
    L"CROPPINGPOINT4X", L"CROPPINGPOINT4Y", L"CROPPINGSOFTNESS", L"MASKTYPE", L"MASKCENTER", L"MASKWIDTH",
    L"MASKSMOOTH", L"VISUALLIBRARY", L"VISUALFILE", L"SHAPE", L"TILING", L"MOVIESPEED", L"MOVIELOOPMODE",
    L"MOVIESTARTPOINT", L"MOVIELOOPBEGIN", L"MOVIELOOPEND", L"MOVIEPLAYPAUSE", L"KEYSTONEMODE", L"KEYSTONEX1",
    L"KEYSTONEX2", L"KEYSTONEX3", L"KEYSTONEX4", L"KEYSTONEY1", L"KEYSTONEY2", L"KEYSTONEY3", L"KEYSTONEY4",
    L"TEXT", L"LYRICSNEXT", L"LYRICSPREVIOUS", L"LYRICSRESET"};
constexpr const wchar_t* kMasterNames[] = {
    L"MASTERMASK", L"KEYSTONEX1", L"KEYSTONEY1", L"KEYSTONEX2", L"KEYSTONEY2", L"KEYSTONEX3", L"KEYSTONEY3",
    L"KEYSTONEX4", L"KEYSTONEY4", L"BRIGHTNESS", L"CONTRAST", L"SOFTEDGEWIDTH", L"SOFTEDGECURVE", L"SOFTEDGESETUP",
    L"MASTERVOLUME", L"MASTERBLACKOUT", L"LAYERSELECT", L"STRANDELMODE", L"STRANDELMERGERINTENSITY"};

// The services the window finds in the program, and its layout resources.
struct WindowSurroundings : WindowServices {
    WindowSurroundings()
    {
        Path::SetAlias(L"prefs", dir.path().wstring());
        Preferences::Instance()->SetSettings(Preferences::MakeDefaults());
        wxInitAllImageHandlers();
        wxXmlResource::Get()->InitAllHandlers();
        wxXmlResource::Get()->Load(wxString(resources.string()));
    }
    ~WindowSurroundings()
    {
        wxXmlResource::Get()->Unload(wxString(resources.string()));
    }
    ZelTest::TempDir dir;
    std::filesystem::path resources = std::filesystem::path(ZEL_BENCHMARK_RESOURCES_DIR) / "resources.xrc";
};

// The parameter panel of the program's layout in a frame of its own.
XevParameterPanel* MakePanel(wxFrame*& frame)
{
    frame = new wxFrame(nullptr, wxID_ANY, "parameters", wxDefaultPosition, wxSize(900, 720)); // deleted by the caller
    auto* panel = dynamic_cast<XevParameterPanel*>(wxXmlResource::Get()->LoadPanel(frame, "ID_PARAM_PANEL"));
    if (panel != nullptr) {
        auto* sizer = new wxBoxSizer(wxVERTICAL); // the frame owns it
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        panel->BindControls();
    }
    return panel;
}

// An engine that runs from the start and whose starts and stops cost nothing.
class RunningEngine final : public XevEngineControl {
public:
    int32_t GetState() override { return EngineAdapter::kRunning; }
    void StartEngine() override {}
    void StopEngine() override {}
};

// Runs the body with the fixture edition's frame of the program's layout on
// a project of 36 layers, layer 1 selected; the body ticks the heartbeat.
template <typename Body>
void WithFixtureFrame(benchmark::State& state, Body body)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    WindowSurroundings surroundings;
    CreateApplication();
    XevApplication::GetInstance()->SetApplicationMode(0);
    if (!Project::Instance()->Initialize(kLayers, true, 0, 0)) {
        state.SkipWithError("no project");
        return;
    }
    auto* frame = new XevUltorFrame(std::make_unique<RunningEngine>()); // deleted below
    wchar_t program[] = L"Pravion";
    wchar_t* argv[] = {program};
    if (!frame->Init(1, argv) || frame->GetParameterPanel() == nullptr) {
        state.SkipWithError("the frame did not start");
        delete frame;
        return;
    }
    wxTimer& heartbeat = frame->GetHeartbeatTimer();
    const auto tick = [frame, &heartbeat] {
        wxTimerEvent event(heartbeat);
        frame->ProcessWindowEvent(event);
        heartbeat.Stop();
    };
    heartbeat.Stop();
    MasterControl::Instance()->SelectLayer(1);
    tick();
    body(*frame, *frame->GetParameterPanel(), tick);
    delete frame;
    ApplicationBase::Release();
}

void BM_FixtureHeartbeatTick(benchmark::State& state)
{
    WithFixtureFrame(state, [&state](XevUltorFrame&, XevParameterPanel& panel, const auto& tick) {
        ControlRoom* room = ControlRoom::Instance();
        std::vector<VariableStub*> console;
        for (const wchar_t* name : kLayerNames) {
            console.push_back(room->FindVariableStub(LayerFixtureNamer(1).GetChannelName(name)));
        }
        for (const wchar_t* name : kMasterNames) {
            if (std::wstring_view(name) != L"LAYERSELECT") {
                console.push_back(room->FindVariableStub(MasterFixtureNamer().GetChannelName(name)));
            }
        }
        std::vector<double> ticks;
        // The console sends every 25 ms of the heartbeat's 30 ms ticks.
        double sinceSend = 0.0;
        int sends = 0;
        const int64_t passesBefore = panel.GetUpdateCount();
        for (auto _ : state) {
            sinceSend += 30.0;
            while (sinceSend >= 25.0) {
                sinceSend -= 25.0;
                const float level = static_cast<float>((++sends * 37) % 256) / 255.0f;
                for (VariableStub* stub : console) {
                    if (stub != nullptr) {
                        stub->SetValue(true, level);
                    }
                }
            }
            const auto start = std::chrono::steady_clock::now();
            tick();
            ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["p50_ms"] = Percentile(ticks, 0.5);
        BenchmarkGoals(state).Below("p99_ms", Percentile(ticks, 0.99), 10.0);
        state.counters["max_ms"] = Percentile(ticks, 1.0);
        state.counters["passes_per_tick"] =
            static_cast<double>(panel.GetUpdateCount() - passesBefore) / static_cast<double>(ticks.size());
    });
}
BENCHMARK(BM_FixtureHeartbeatTick)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_IdleTickUpdatePasses(benchmark::State& state)
{
    WithFixtureFrame(state, [&state](XevUltorFrame&, XevParameterPanel& panel, const auto& tick) {
        const int64_t before = panel.GetUpdateCount();
        int64_t ticks = 0;
        for (auto _ : state) {
            tick();
            ++ticks;
        }
        // Nothing changed: a tick passes over no panel.
        BenchmarkGoals(state).AtMost("passes_per_tick",
                                     static_cast<double>(panel.GetUpdateCount() - before) /
                                         static_cast<double>(std::max<int64_t>(1, ticks)),
                                     0.0);
    });
}
BENCHMARK(BM_IdleTickUpdatePasses)->Unit(benchmark::kMicrosecond);

// Runs the body with the panel of the layout on a layer of its own.
template <typename Body>
void WithPanelOnLayer(benchmark::State& state, Body body)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    WindowSurroundings surroundings;
    Layer layer(true);
    wxFrame* frame = nullptr;
    XevParameterPanel* panel = MakePanel(frame);
    if (panel == nullptr) {
        state.SkipWithError("no parameter panel in the layout");
        return;
    }
    panel->SetLayer(&layer);
    body(*panel, layer);
    panel->Shutdown();
    delete frame;
}

void BM_ParameterPanelUpdatePass(benchmark::State& state)
{
    WithPanelOnLayer(state, [&state](XevParameterPanel& panel, Layer& layer) {
        int step = 0;
        for (auto _ : state) {
            const float level = static_cast<float>((++step * 37) % 256) / 255.0f;
            for (int32_t row = 0; row < layer.GetVariableCount(); ++row) {
                layer.GetVariable(static_cast<Layer::Parameter>(row)).SetValue(level);
            }
            panel.UpdateControls();
        }
    });
}
BENCHMARK(BM_ParameterPanelUpdatePass)->Unit(benchmark::kMicrosecond);

void BM_MaskingDragStep(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    WindowSurroundings surroundings;
    const int strip = static_cast<int>(state.range(0));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "mask", wxDefaultPosition, wxSize(strip + 60, 100));
    auto* control = new XevMaskingControl(); // a child window: owned by the frame
    control->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(strip + 18, 36));
    control->Init(L"top_left_cursor.png", L"top_right_cursor.png", L"bottom_left_cursor.png",
                  L"bottom_right_cursor.png", L"chroma_ramp.jpg", L"luma_ramp.jpg");
    frame->Show();
    control->SetKeyCentre(0.5f);
    control->RedrawIfDirty();
    // A press on the strip, then steps of one pixel back and forth.
    const int y = 18;
    int x = 9 + strip / 2;
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(x, y));
    control->GetEventHandler()->ProcessEvent(down);
    int direction = 1;
    for (auto _ : state) {
        x += direction;
        direction = -direction;
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(wxPoint(x, y));
        motion.SetLeftDown(true);
        control->GetEventHandler()->ProcessEvent(motion);
        control->RedrawIfDirty();
    }
    wxMouseEvent up(wxEVT_LEFT_UP);
    control->GetEventHandler()->ProcessEvent(up);
    delete frame;
}
BENCHMARK(BM_MaskingDragStep)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
