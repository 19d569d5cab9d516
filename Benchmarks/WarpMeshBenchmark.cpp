// Rebuilding the warp meshes of a projector wall after one change of the
// overall grid: every output's 480 x 270 mesh is computed again, each vertex
// mapped through the overall grid.

#include <benchmark/benchmark.h>

#include <vector>

#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/WarpMeshSet.h"

namespace {

// The settings and the mesh set are built and refreshed once before the loop, so the timed part
// holds only the edit of one overall control point and the Refresh after it.
void BM_WarpMeshRebuildAfterOverallChange(benchmark::State& state)
{
    const auto columns = static_cast<int32_t>(state.range(0));
    const auto rows = static_cast<int32_t>(state.range(1));
    const auto kind = static_cast<int32_t>(state.range(2));
    GeometricCorrectionSettings master;
    master.SetOutputCount(columns * rows);
    for (int32_t i = 0; i < columns * rows; ++i) {
        GeometricCorrectionOutput& grid = *master.GetOutput(i);
        grid.SetType(kind, true);
        // Bezier grids stay as SetType leaves them; the other kinds also get one InsertColumns and
        // one InsertRows call, as does the overall grid below.
        if (kind != GeometricCorrectionOutput::kBezier) {
            grid.InsertColumns();
            grid.InsertRows();
        }
    }
    GeometricCorrectionOutput& overall = master.GetOverall();
    overall.SetType(kind, true);
    if (kind != GeometricCorrectionOutput::kBezier) {
        overall.InsertColumns();
        overall.InsertRows();
    }
    overall.UpdateBaseData();

    WarpMeshSet meshes;
    std::vector<int32_t> changed;
    // Each output 1920 x 1080 pixels: meshes of 480 x 270 cells.
    meshes.Refresh(master, columns, rows, 1920 * columns, 1080 * rows, true, changed);
    float shift = 0.0f;
    for (auto _ : state) {
        {
            // Held for the edit alone: the inner block ends, and releases it, before Refresh is
            // given the same settings.
            const auto lock = master.Lock();
            // Toggles between 0.01 and 0, so pos_x runs 0.51, 0.5, 0.51: each pass differs from
            // the last, and the point never drifts.
            shift = shift == 0.0f ? 0.01f : 0.0f;
            overall.GetControlPoint(1, 1)->pos_x = 0.5f + shift;
            overall.UpdateBaseData();
            overall.MarkChanged();
        }
        meshes.Refresh(master, columns, rows, 1920 * columns, 1080 * rows, false, changed);
        benchmark::DoNotOptimize(meshes.GetMesh(0)->GetPositions().data());
    }
    // Holds the list as the last Refresh left it, and that size stands for every iteration in the
    // rate below.
    state.counters["meshes"] = static_cast<double>(changed.size());
    // 480 x 270 cells have 481 x 271 = 130,351 corners, so six meshes count 782,106 per iteration;
    // the flag multiplies by the iterations and divides by the time.
    state.counters["vertices"] = benchmark::Counter(
        static_cast<double>(changed.size()) * 481.0 * 271.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WarpMeshRebuildAfterOverallChange)
    ->ArgNames({"columns", "rows", "kind"})
    ->Args({1, 1, GeometricCorrectionOutput::kLinear})
    ->Args({2, 1, GeometricCorrectionOutput::kLinear})
    ->Args({3, 2, GeometricCorrectionOutput::kLinear})
    ->Args({3, 2, GeometricCorrectionOutput::kCurve})
    ->Args({3, 2, GeometricCorrectionOutput::kBezier})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
