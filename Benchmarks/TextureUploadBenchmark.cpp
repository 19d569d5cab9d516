// Per-frame upload of a decoded picture into its texture, as a visual source
// does for every new frame: 1920 x 1080 BGRA, and 4:2:2 (unpacked to BGRA
// on the way). Runs on the software renderer, off screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchmarkRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/PixelBuffer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void UploadPicture(benchmark::State& state, int32_t bitmapFormat)
{
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = CreateBenchmarkRenderer(service, state);
    if (!renderer) {
        return;
    }
    std::unique_ptr<PixelBuffer> bitmap = PixelBuffer::Create(kWidth, kHeight, bitmapFormat, true);
    for (int64_t i = 0; i < int64_t{bitmap->GetPitch()} * kHeight; ++i) {
        bitmap->GetData()[i] = static_cast<uint8_t>(i * 7);
    }
    auto texture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer.get(), bitmap.get(), 0);
    if (!texture) {
        state.SkipWithError("no texture");
        return;
    }
    // Uploads run inside the engine's frames, with the context current.
    renderer->BeginFrame();
    for (auto _ : state) {
        texture->Upload();
        // The upload is done once the texture can be sampled.
        glFinish();
    }
    renderer->EndFrame();
    state.SetBytesProcessed(state.iterations() * int64_t{bitmap->GetPitch()} * kHeight);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_UploadBGRA1080p(benchmark::State& state)
{
    UploadPicture(state, 3);
}
BENCHMARK(BM_UploadBGRA1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Upload422To1080p(benchmark::State& state)
{
    UploadPicture(state, 4);
}
BENCHMARK(BM_Upload422To1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 4:2:2 unpacking alone, the CPU share of the upload above.
void BM_Unpack422To1080pBGRA(benchmark::State& state)
{
    std::vector<uint8_t> source(static_cast<size_t>(kWidth) * 2 * kHeight, 128);
    std::vector<uint8_t> destination(static_cast<size_t>(kWidth) * 4 * kHeight);
    for (auto _ : state) {
        GPU_OLD::Convert422ToBGRA(source.data(), kWidth * 2, 4, kWidth, kHeight, destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_Unpack422To1080pBGRA)->Unit(benchmark::kMillisecond);

} // namespace
