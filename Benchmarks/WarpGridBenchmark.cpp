// Dragging one interior control point of a 32 x 32 curved warp grid (the
// rebuild touches at most 4 x 4 cells) beside a full rebuild of the same grid
// (125 x 125 = 15,625 vertices). Goals: the drag costs at most a tenth of the
// full rebuild, and the full rebuild stays under one 16 ms editor frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchmarkGoals.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"

namespace {

struct CurvedGrid {
    CurvedGrid()
    {
        for (int i = 0; i < 4; ++i) {
            grid.EvolveHorizontalControlPoints();
            grid.EvolveVerticalControlPoints();
        }
        // 17 x 17: fifteen more points between the existing lines give 32 x 32.
        for (int k = 0; k < 15; ++k) {
            const float at = (static_cast<float>(k) + 0.5f) / 16.0f;
            grid.AddControlPoint({at, at});
        }
        grid.SetTypeToAllControlPoints(CONTROLPOINT_CURVED);
        grid.UpdateGrid();
    }

    std::vector<GPU::VERTEX_3P2T2T> vertices;
    Zel::Vector2D<float> aspect{1.0f, 1.0f};
    SWGridObject grid{GRIDTEXCOORD_EXTERNAL, GRIDTEXCOORD_FROM_GRID, vertices, aspect};
};

// The mean of full rebuilds of the grid, the drag's yardstick in its own run.
double FullRebuildMilliseconds(CurvedGrid& curved, int rebuilds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rebuilds; ++i) {
        curved.grid.InvalidateAll();
        curved.grid.UpdateGrid();
        benchmark::DoNotOptimize(curved.vertices.data());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rebuilds;
}

void BM_WarpGridDragOnePoint(benchmark::State& state)
{
    CurvedGrid curved;
    if (curved.vertices.size() != 15625) {
        state.SkipWithError("the grid is not 32 x 32");
        return;
    }
    SWControlPoint* point = curved.grid.GetCoreData().GetControlPointPointer(16, 16);
    float step = 0.001f;
    const LoopTimer timer;
    for (auto _ : state) {
        point->position.x += step;
        step = -step;
        curved.grid.InvalidateControlPoint({16, 16});
        curved.grid.UpdateGrid();
        benchmark::DoNotOptimize(curved.vertices.data());
    }
    const double dragMs = timer.MeanMilliseconds(state);
    const double fullMs = FullRebuildMilliseconds(curved, 20);
    state.counters["full_rebuild_ms"] = fullMs;
    BenchmarkGoals(state).AtMost("drag_over_full_rebuild", dragMs / fullMs, 0.1);
}
BENCHMARK(BM_WarpGridDragOnePoint)->Unit(benchmark::kMicrosecond);

void BM_WarpGridFullRebuild(benchmark::State& state)
{
    CurvedGrid curved;
    if (curved.vertices.size() != 15625) {
        state.SkipWithError("the grid is not 32 x 32");
        return;
    }
    const LoopTimer timer;
    for (auto _ : state) {
        curved.grid.InvalidateAll();
        curved.grid.UpdateGrid();
        benchmark::DoNotOptimize(curved.vertices.data());
    }
    BenchmarkGoals(state).Below("rebuild_ms", timer.MeanMilliseconds(state), 16.0);
}
BENCHMARK(BM_WarpGridFullRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
