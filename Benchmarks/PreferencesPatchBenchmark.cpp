// The preferences dialog's DMX page against the user interface's 30 ms
// heartbeat: one revalidation of the patch, as every edit of the page ends,
// with 36 patched layers of the shipped layer fixture and the master active
// (goal: under 3 % of the heartbeat, 0.9 ms). Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <wx/xrc/xmlres.h>

#include "WindowServices.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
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
#include "UI/PreferencesDialog.h"
#include "UI/XevApplication.h"
#include "UI/XevFrame.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WxGuiApp.h"

namespace {

namespace fs = std::filesystem;
// One count drives the stored addresses, the project's layer count and the final patch check, so
// all three change together.
constexpr int kLayers = 36;

// Set-up runs in dependency order: toolkit, path aliases, dialog resources, application,
// preferences, project, dialog. A step that is checked and fails skips the benchmark with an
// error, so no figure is reported for a half-built page.
void BM_RevalidateDmx36Layers(benchmark::State& state)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        state.SkipWithError("no X display");
        return;
    }
    const ZelTest::TempDir dir;
    const WindowServices services(true);
    Path::SetAlias(L"prefs", dir.path().wstring());
    Path::SetAlias(L"userres", dir.path().wstring());
    const fs::path resources = fs::path(ZEL_BENCHMARK_RESOURCES_DIR) / "resources.xrc";
    wxInitAllImageHandlers();
    // XRC builds windows only through registered handlers, so this comes before the dialog is
    // loaded.
    wxXmlResource::Get()->InitAllHandlers();
    wxXmlResource::Get()->Load(wxString(resources.string()));
    CreateApplication();
    XevApplication::GetInstance()->SetApplicationMode(0);
    {
        // 36 layers of the 68-channel fixture, 7 to a universe, and the master
        // at the end of universe 0.
        Preferences::Record record = Preferences::MakeDefaults();
        record.dmxInterface = L"ArtNet";
        record.universe = 0;
        record.universeCount = 16;
        record.masterActive = true;
        record.masterUniverse = 0;
        record.masterStartChannel = 498;
        record.layerAddresses.clear();
        for (int i = 0; i < kLayers; ++i) {
            // Layer 6 gets universe 0, channels 409 to 476; layer 7 starts again at channel 1 of
            // universe 1, and layer 35 lands in universe 5. An eighth fixture would end at channel
            // 544, past the 512 of a universe. The master's 498 lies clear of the seven in
            // universe 0.
            record.layerAddresses.push_back({static_cast<int16_t>(i / 7), static_cast<int16_t>(1 + 68 * (i % 7))});
        }
        record.numberOfLayers = kLayers;
        Preferences::Instance()->SetSettings(record);
    }
    if (Project::Instance()->Initialize(kLayers, true, 0, 0)) {
        auto* dialog = new PreferencesDialog(); // a toolkit window: destroyed below
        if (wxXmlResource::Get()->LoadDialog(dialog, nullptr, "ID_PREFERENCES") && dialog->BuildPages()) {
            std::vector<double> runs;
            bool valid = true;
            for (auto _ : state) {
                const auto start = std::chrono::steady_clock::now();
                // The call stands left of && so that it still runs after an earlier failure; the
                // other way round, later iterations would time nothing.
                valid = dialog->RevalidateDmx() && valid;
                // The clock is read before push_back runs, so growth of the vector stays out of
                // the sample.
                runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            if (!valid || dialog->GetLayerPatch().size() != kLayers) {
                state.SkipWithError("the patch is not the valid one of 36 layers");
            }
            // With 500 samples the median is sorted index 250 and the 99th percentile index 495.
            state.counters["p50_ms"] = Percentile(runs, 0.5);
            state.counters["p99_ms"] = Percentile(runs, 0.99);
            // A median of 0.6 ms, for example, is 2 % of a 30 ms heartbeat.
            BenchmarkGoals(state).Below("heartbeat_share_pct",
                                        100.0 * Percentile(runs, 0.5) / XevFrame::kHeartbeatMilliseconds, 3.0);
        } else {
            state.SkipWithError("the dialog did not build");
        }
        // Runs whether or not the pages were built, and before the resources are unloaded.
        delete dialog;
    } else {
        state.SkipWithError("no project");
    }
    wxXmlResource::Get()->Unload(wxString(resources.string()));
}
BENCHMARK(BM_RevalidateDmx36Layers)->Unit(benchmark::kMillisecond)->Iterations(500);

} // namespace
