// The engine's "output" read-back, per frame: the 1920 x 1080 master preview
// drawn down to the 320 x 240 a console's stream asks for and read back on
// the software renderer, at latency 0 and 2, with the stream's reader taking
// each picture as the show-control server does. Beside it a memcpy of the
// picture's bytes, for scale. "allocs" counts the heap allocations of a
// steady frame, which should stay 0: the pictures are recycled once the
// reader lets go of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchmarkGoals.h"
#include "BenchmarkRenderer.h"
#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"
#include "HeapAllocations.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/PixelBuffer.h"

namespace {

constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;
constexpr int kStreamWidth = 320;
constexpr int kStreamHeight = 240;

void BM_OutputReadBack1080pFor320x240(benchmark::State& state)
{
    const auto latency = static_cast<int32_t>(state.range(0));
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = CreateBenchmarkRenderer(service, state);
    if (!renderer) {
        return;
    }
    renderer->BeginFrame();
    std::unique_ptr<GPU_OLD::RenderTarget2D> output =
        GPU_OLD::RenderTarget2D::Create(renderer.get(), {kOutputWidth, kOutputHeight}, GPU_OLD::TEXTURE_BGRA8, "output");
    if (output && output->IsValid() && renderer->BeginRenderToTexture(output.get()) == GPU_OLD::Result::kOK) {
        renderer->Clear({0.2F, 0.4F, 0.6F, 1.0F});
        renderer->EndRender();
    }
    renderer->EndFrame();
    if (!output || !output->IsValid()) {
        state.SkipWithError("no output target");
        return;
    }
    TextureToBitmapManager manager(renderer.get());
    manager.AddRequest({kStreamWidth, kStreamHeight});
    const auto frame = [&] {
        renderer->BeginFrame();
        const GPU_OLD::GPUResultCode result = manager.ReadBack(output.get(), latency, {1.0F, 1.0F}, {0.0F, 0.0F});
        renderer->EndFrame();
        // The server takes the latest picture and lets it go before the next frame.
        const std::shared_ptr<const PixelBuffer> picture = manager.GetBitmap();
        benchmark::DoNotOptimize(picture.get());
        return result;
    };
    // The converters and both pictures exist after the first frames.
    for (int i = 0; i < 4; ++i) {
        frame();
    }
    const int64_t allocationsBefore = BenchmarkHeap::OnThisThread();
    for (auto _ : state) {
        if (frame() != GPU_OLD::Result::kOK) {
            state.SkipWithError("read-back failed");
            break;
        }
    }
    const int64_t allocations = BenchmarkHeap::OnThisThread() - allocationsBefore;
    BenchmarkGoals(state).AtMost(
        "allocs", static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1)), 0.0);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    renderer->BeginFrame();
    manager.Shutdown();
    output.reset();
    renderer->EndFrame();
}
BENCHMARK(BM_OutputReadBack1080pFor320x240)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same picture's bytes moved once.
void BM_MemcpyOf320x240Picture(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kStreamWidth) * kStreamHeight * 4;
    std::vector<uint8_t> source(bytes, 0x5A);
    std::vector<uint8_t> destination(bytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyOf320x240Picture)->Unit(benchmark::kMicrosecond);

} // namespace
