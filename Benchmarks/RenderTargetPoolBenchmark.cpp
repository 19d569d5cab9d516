// Taking a render target from the pool when a free one of the size exists,
// as the graph does for every intermediate result of every frame: no new
// OpenGL object and no memory allocation, only the clear of the target.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchmarkGoals.h"
#include "BenchmarkRenderer.h"
#include "GPU/RenderTargetPool.h"
#include "HeapAllocations.h"
#include "Renderer/Renderer.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"


namespace {

void BM_RenderTargetPoolReuse(benchmark::State& state)
{
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = CreateBenchmarkRenderer(service, state);
    if (!renderer) {
        return;
    }
    const GPU_OLD::Int2 size{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
    renderer->BeginFrame();
    {
        RenderTargetPool pool(renderer.get(), {1920, 1080});
        // A pool of a busy frame: other sizes in front of the one asked for.
        std::vector<GPU_OLD::TextureRef> others;
        for (int i = 1; i <= 16; ++i) {
            others.push_back(pool.Allocate({size.x, size.y + i}));
        }
        pool.Allocate(size).Reset();
        int64_t allocations = 0;
        for (auto _ : state) {
            const int64_t before = BenchmarkHeap::Total();
            GPU_OLD::TextureRef target = pool.Allocate(size);
            allocations += BenchmarkHeap::Total() - before;
            benchmark::DoNotOptimize(target.Get());
        }
        state.counters["entries"] = static_cast<double>(pool.GetCount());
        BenchmarkGoals(state).AtMost(
            "allocations_per_call",
            static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations())), 0.0);
    }
    renderer->EndFrame();
}
BENCHMARK(BM_RenderTargetPoolReuse)->Args({256, 256})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace
