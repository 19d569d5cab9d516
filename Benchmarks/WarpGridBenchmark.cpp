// Dragging one interior control point of a 32 x 32 curved warp grid (the
// rebuild touches at most 4 x 4 cells) beside a full rebuild of the same grid
// (125 x 125 = 15,625 vertices). Goals: the drag costs at most a tenth of the
// full rebuild, and the full rebuild stays under one 16 ms editor frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

void BM_WarpGridDragOnePoint(benchmark::State& state)
{
    CurvedGrid curved;
    if (curved.vertices.size() != 15625) {
        state.SkipWithError("the grid is not 32 x 32");
        return;
    }
    SWControlPoint* point = curved.grid.GetCoreData().GetControlPointPointer(16, 16);
    float step = 0.001f;
    for (auto _ : state) {
        point->position.x += step;
        step = -step;
        curved.grid.InvalidateControlPoint({16, 16});
        curved.grid.UpdateGrid();
        benchmark::DoNotOptimize(curved.vertices.data());
    }
}
BENCHMARK(BM_WarpGridDragOnePoint)->Unit(benchmark::kMicrosecond);

void BM_WarpGridFullRebuild(benchmark::State& state)
{
    CurvedGrid curved;
    if (curved.vertices.size() != 15625) {
        state.SkipWithError("the grid is not 32 x 32");
        return;
    }
    for (auto _ : state) {
        curved.grid.InvalidateAll();
        curved.grid.UpdateGrid();
        benchmark::DoNotOptimize(curved.vertices.data());
    }
}
BENCHMARK(BM_WarpGridFullRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
