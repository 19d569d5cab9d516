// The soft-edge element's intake after one change of the overall grid of a
// 3 x 2 wall of 1920 x 1080 projectors with curve grids: every projector's
// 480 x 270 mesh is computed again from the copied settings and put into its
// GPU quad, as the engine does in the frame after the edit.

#include <benchmark/benchmark.h>

#include <memory>

#include "BenchmarkRenderer.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/Graph/XevGlobalSoftEdgeKeyStoneElement.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "GPU/RenderTargetPool.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "System/SingletonRegistry.h"

namespace {

void BM_SoftEdgeElementMeshesAfterOverallChange(benchmark::State& state)
{
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = CreateBenchmarkRenderer(service, state);
    if (!renderer) {
        return;
    }
    Preferences::Record record = Preferences::MakeDefaults();
    // Three by two projectors make the six outputs set on the geometry below, and a total of 5760
    // x 2160 pixels.
    record.softEdgeX = 3;
    record.softEdgeY = 2;
    Preferences::Instance()->SetSettings(record);
    GPUEnginePreferencesService::Instance()->SetSettings(3 * 1920, 2 * 1080);
    MasterControl* master = MasterControl::Instance();
    GeometricCorrectionSettings& geometry = master->GetGeometricCorrectionSettings();
    {
        // Held for the whole setup and released at the end of this block, before the element first
        // reads the settings.
        const auto lock = geometry.Lock();
        geometry.SetOutputCount(6);
        for (int32_t i = 0; i < 6; ++i) {
            GeometricCorrectionOutput& grid = *geometry.GetOutput(i);
            grid.SetType(GeometricCorrectionOutput::kCurve, true);
            grid.InsertColumns();
            grid.InsertRows();
        }
        GeometricCorrectionOutput& overall = geometry.GetOverall();
        overall.SetType(GeometricCorrectionOutput::kCurve, true);
        overall.InsertColumns();
        overall.InsertRows();
        overall.UpdateBaseData();
    }
    // One renderer frame stays open from here until after the loop, so its start and end are not
    // part of the measured time.
    renderer->BeginFrame();
    RenderTargetPool pool(renderer.get(), {64, 64});
    XevGlobalSoftEdgeKeyStoneElement element(nullptr);
    element.Init({renderer.get(), &pool, nullptr, 0});
    double elapsed = 0.0;
    // Takes in the setup above before timing starts, so the loop measures only the intake after an
    // edit.
    element.BeforeFrame(elapsed);
    float shift = 0.0F;
    for (auto _ : state) {
        {
            // The edit itself is timed too, but the lock ends with this block and is not held here
            // while BeforeFrame runs.
            const auto lock = geometry.Lock();
            GeometricCorrectionOutput& overall = geometry.GetOverall();
            // Alternates between two literals, so the exact comparison with zero is reliable and
            // every iteration moves the point: x is 0.51, then 0.50, then 0.51 again. Writing the
            // same position each time would leave no real change to measure.
            shift = shift == 0.0F ? 0.01F : 0.0F;
            overall.GetControlPoint(1, 1)->pos_x = 0.5F + shift;
            overall.UpdateBaseData();
            overall.MarkChanged();
        }
        element.BeforeFrame(elapsed);
        // Keeps the compiler from treating the mesh as an unused result.
        benchmark::DoNotOptimize(element.GetWarpMeshes().GetMesh(0));
    }
    state.counters["meshes"] = element.GetWarpMeshes().GetMeshCount();
    state.counters["mesh_columns"] = element.GetWarpMeshes().GetMesh(0)->GetColumns();
    // Done while the renderer still exists and its frame is open, since the element was
    // initialised with a pointer to it.
    element.Uninit();
    renderer->EndFrame();
    renderer.reset();
    SingletonRegistry::GetInstance()->RemoveAll(true);
}
// Wall-clock time, not the main thread's CPU time, decides the iteration count, so work done on
// other threads while the loop waits is counted.
BENCHMARK(BM_SoftEdgeElementMeshesAfterOverallChange)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
