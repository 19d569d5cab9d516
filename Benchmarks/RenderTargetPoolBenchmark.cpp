// Taking a render target from the pool when a free one of the size exists,
// as the graph does for every intermediate result of every frame: no new
// OpenGL object and no memory allocation, only the clear of the target.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "GPU/RenderTargetPool.h"
#include "Renderer/Renderer.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"

namespace {
// Every allocation of the C++ heap in this program, to show the reuse path makes none.
std::atomic<int64_t> heapAllocations{0};
} // namespace

// The replacements pair malloc with free; GCC cannot see that they are the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

void BM_RenderTargetPoolReuse(benchmark::State& state)
{
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer =
        service.CreateRenderer(nullptr, {64, 64}, GPU_OLD::RendererOptions{});
    if (!renderer) {
        state.SkipWithError("no renderer");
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
            const int64_t before = heapAllocations.load(std::memory_order_relaxed);
            GPU_OLD::TextureRef target = pool.Allocate(size);
            allocations += heapAllocations.load(std::memory_order_relaxed) - before;
            benchmark::DoNotOptimize(target.Get());
        }
        state.counters["entries"] = static_cast<double>(pool.GetCount());
        state.counters["allocations_per_call"] =
            static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    }
    renderer->EndFrame();
}
BENCHMARK(BM_RenderTargetPoolReuse)->Args({256, 256})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace
