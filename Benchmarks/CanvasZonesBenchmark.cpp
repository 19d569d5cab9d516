// The canvas rebuilds every zone of the mapping on each surface or display
// change, from the application's 35 ms tick: 10 groups of 100 surfaces
// should take under a tenth of it.
#include <benchmark/benchmark.h>

#include "BenchmarkGoals.h"
#include "GPU/DisplaySettings.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"

namespace {

void BM_RegenerateCanvasZones(benchmark::State& state)
{
    QoxOutputManager manager;
    manager.Init(nullptr);
    QoxOutputGroup* first = nullptr;
    for (int g = 0; g < 10; ++g) {
        QoxOutputGroup* group = manager.CreateOutputGroup(false);
        first = first != nullptr ? first : group;
        GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
        settings->width_ = 1920;
        settings->height_ = 1080;
        group->CreateNewOutput("Out", settings, nullptr, 0, 0, nullptr);
        for (int s = 0; s < 100; ++s) {
            const EVIRTSCREENTGEOMTYPE type = s % 2 == 0 ? VSGEOM_ROTRECTANGLE : VSGEOM_GRID;
            group->CreateAndInitVirtualScreen(type, type, false);
        }
    }
    QoxCanvas& canvas = *manager.GetCanvas();
    const LoopTimer timer;
    for (auto _ : state) {
        canvas.RegenerateCanvasZones(first, true);
        benchmark::DoNotOptimize(canvas.GetZones().data());
    }
    BenchmarkGoals(state).Below("rebuild_ms", timer.MeanMilliseconds(state), 35.0 / 10.0);
    state.counters["zones"] = static_cast<double>(canvas.GetZones().size());
}
BENCHMARK(BM_RegenerateCanvasZones)->Unit(benchmark::kMillisecond);

} // namespace
