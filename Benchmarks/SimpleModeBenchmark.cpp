// The simple mode's per-frame work: the walk over every cell's fader and the
// copy of the queued cells into the layers. With no fader moving, the walk
// allocates nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Application/EngineAdapter.h"
#include "BenchmarkGoals.h"
#include "HeapAllocations.h"
#include "Model/Layer.h"
#include "Model/LayerDispatcher.h"
#include "Model/SimpleModeShow.h"
#include "System/SingletonRegistry.h"

namespace {

void BM_SimpleModeShowUpdateIdle(benchmark::State& state)
{
    SimpleModeShow* show = SimpleModeShow::Instance();
    show->CreatePatches(SimpleModeShow::kPatchCount);
    show->Update(nullptr, nullptr); // the faders' first tick
    // Read after the warm-up Update, so whatever that first call allocates stays out of the count.
    const int64_t before = BenchmarkHeap::OnThisThread();
    for (auto _ : state) {
        show->Update(nullptr, nullptr);
    }
    const int64_t allocations = BenchmarkHeap::OnThisThread() - before;
    state.counters["cells"] = static_cast<double>(SimpleModeShow::kPatchCount * SimpleModeShow::kCellsPerPatch);
    // The loop's total is divided by its iterations, and with a limit of 0.0 a single allocation
    // is enough to exceed it: 1 in 1,000 frames gives 0.001. The max keeps the divisor at 1 or
    // more; its type is spelled out because iterations() and the literal 1 differ in type.
    BenchmarkGoals(state).AtMost("allocations_per_frame",
                                 static_cast<double>(allocations) /
                                     static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)),
                                 0.0);
    // The library may call this function several times while it settles the iteration count, so
    // each call deletes what it used.
    delete show;
    delete LayerDispatcher::Existing();
    delete EngineAdapter::Existing();
}
BENCHMARK(BM_SimpleModeShowUpdateIdle)->Unit(benchmark::kMicrosecond);

void BM_LayerDispatcherApplyToLayers(benchmark::State& state)
{
    const auto playing = static_cast<int>(state.range(0));
    // The unique_ptrs own the layers and the dispatcher gets raw pointers, which stay valid when
    // the vector grows because only the unique_ptrs move.
    std::vector<std::unique_ptr<Layer>> layers;
    std::vector<Layer*> pointers;
    for (int i = 0; i < 36; ++i) {
        layers.push_back(std::make_unique<Layer>(false));
        pointers.push_back(layers.back().get());
    }
    std::vector<std::unique_ptr<SimpleModeCell>> cells;
    LayerDispatcher* dispatcher = LayerDispatcher::Instance();
    dispatcher->UseLayers(pointers);
    // With 0 the loop below times the call with no cell added; with 36 there are as many cells as
    // layers.
    for (int i = 0; i < playing; ++i) {
        cells.push_back(std::make_unique<SimpleModeCell>(0, i));
        dispatcher->Add(cells.back().get());
    }
    for (auto _ : state) {
        dispatcher->ApplyToLayers();
    }
    state.counters["playing"] = playing;
    // Deleted before the locals go out of scope, while the cells and layers it holds pointers to
    // still exist.
    delete dispatcher;
}
BENCHMARK(BM_LayerDispatcherApplyToLayers)->Arg(0)->Arg(36)->Unit(benchmark::kMicrosecond);

} // namespace
