// The LED output path of one engine frame at the plug-in's own size: the
// read-back of the LED layer's texture and the packing into the RGB frame,
// the rescale of a picture of another size, and a memcpy of the same pixels
// in the same run. The LED frame period is 1000/44 ms (22.7 ms); a steady
// frame allocates nothing.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "BenchmarkGoals.h"
#include "BenchmarkRenderer.h"
#include "GPU/RenderTargetPool.h"
#include "HeapAllocations.h"
#include "LED/LEDOutputDLLLoader.h"
#include "ZelTest/LEDTestPluginProbe.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "UI/XevMapperDLLLoader.h"
#include "ZelTest/TempDir.h"

namespace {

constexpr double kLedPeriodMilliseconds = 1000.0 / 44.0;

// The test tree's LED plug-in, copied where a plug-in may be loaded from,
// answering the size the benchmark asks for.
class BenchmarkPlugin {
public:
    BenchmarkPlugin(int width, int height)
    {
#ifdef ZEL_LED_TEST_PLUGIN
        file_ = dir_.path() / "StrandelOutput.so";
        std::filesystem::copy_file(ZEL_LED_TEST_PLUGIN, file_);
        std::filesystem::permissions(file_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_read |
                                                std::filesystem::perms::others_exec);
        handle_ = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto probeOf = handle_ != nullptr ? reinterpret_cast<LEDTestPluginProbeOfFunction>(
                                                ::dlsym(handle_, "LEDTestPluginProbeOf"))
                                          : nullptr;
        if (probeOf != nullptr) {
            probeOf()->width = width;
            probeOf()->height = height;
        }
#else
        (void)width;
        (void)height;
#endif
    }
    ~BenchmarkPlugin()
    {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    BenchmarkPlugin(const BenchmarkPlugin&) = delete;
    BenchmarkPlugin& operator=(const BenchmarkPlugin&) = delete;

    bool Load(LEDOutputDLLLoader& loader) const
    {
        return handle_ != nullptr && loader.Load(Path(file_.wstring()), L"Benchmark") &&
               loader.LoadMapping(Path((dir_.path() / "mapping").wstring()));
    }

private:
    ZelTest::TempDir dir_;
    std::filesystem::path file_;
    void* handle_ = nullptr;
};

// A loader whose read-back gives a bitmap of the benchmark's.
class BitmapLoader final : public LEDOutputDLLLoader {
public:
    ~BitmapLoader() override { Stop(); }
    const PixelBuffer* GetFrameBitmap(GPU_OLD::Texture2D*) override { return bitmap.get(); }
    std::unique_ptr<PixelBuffer> bitmap;
};

void Report(benchmark::State& state, int64_t pixels)
{
    state.counters["led_period_ms"] = kLedPeriodMilliseconds;
    state.SetBytesProcessed(state.iterations() * pixels * 4);
}

// A steady frame of the loader allocates nothing.
void ReportFrame(benchmark::State& state, int64_t allocations, int64_t pixels)
{
    Report(state, pixels);
    BenchmarkGoals(state).AtMost("allocations_per_frame",
                                 static_cast<double>(allocations) /
                                     static_cast<double>(std::max<int64_t>(1, state.iterations())),
                                 0.0);
}

GPU_OLD::Int2 SizeOf(const benchmark::State& state)
{
    return {static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
}

// One frame of the media server's loader: the LED layer's texture read back
// at the plug-in's size, packed and handed to the plug-in.
void BM_LedOutputFrame(benchmark::State& state)
{
    const GPU_OLD::Int2 size = SizeOf(state);
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = CreateBenchmarkRenderer(service, state);
    if (!renderer) {
        return;
    }
    BlitterService::Install(std::make_shared<LinuxBlitterService>());
    BenchmarkPlugin plugin(size.x, size.y);
    {
        RenderTargetPool pool(renderer.get(), size);
        GPU_OLD::TextureRef layer = pool.Allocate(size);
        auto* texture = static_cast<GPU_OLD::Texture2D*>(layer.Get());
        renderer->BeginFrame();
        if (texture != nullptr && renderer->BeginRenderToTexture(texture) == 0) {
            renderer->Clear({1.0F, 0.5F, 0.25F, 1.0F});
            renderer->EndRender();
        }
        renderer->EndFrame();
        XevMapperDLLLoader loader;
        if (texture == nullptr || !plugin.Load(loader) || !loader.Start(renderer.get())) {
            state.SkipWithError("no LED plug-in or target");
        } else {
            // The first frames make the read-back's converter and its two
            // pictures (the one handed out and the one written next), and
            // the plug-in's copy of the frame it is sent.
            for (int frame = 0; frame < 3; ++frame) {
                loader.ReadBackFrame(texture);
                loader.SendFrame();
            }
            int64_t allocations = 0;
            for (auto _ : state) {
                const int64_t before = BenchmarkHeap::OnThisThread();
                const bool read = loader.ReadBackFrame(texture);
                loader.SendFrame();
                allocations += BenchmarkHeap::OnThisThread() - before;
                benchmark::DoNotOptimize(read);
            }
            ReportFrame(state, allocations, int64_t{size.x} * size.y);
            state.counters["red"] = loader.GetRGBFrame().empty() ? -1 : loader.GetRGBFrame()[0];
            renderer->BeginFrame();
            loader.Stop();
            renderer->EndFrame();
        }
    }
    BlitterService::Release();
}
BENCHMARK(BM_LedOutputFrame)->Args({512, 512})->Args({1024, 64})->Unit(benchmark::kMicrosecond);

// A picture of half the plug-in's size scaled to it and packed.
void BM_LedRescaleAndPack(benchmark::State& state)
{
    const GPU_OLD::Int2 size = SizeOf(state);
    BlitterService::Install(std::make_shared<LinuxBlitterService>());
    BenchmarkPlugin plugin(size.x, size.y);
    BitmapLoader loader;
    if (!plugin.Load(loader) || !loader.Start(nullptr)) {
        state.SkipWithError("no LED plug-in");
    } else {
        loader.bitmap = PixelBuffer::Create(size.x / 2, size.y / 2, 3, true);
        std::memset(loader.bitmap->GetData(), 0x40, static_cast<size_t>(size.x / 2) * (size.y / 2) * 4);
        loader.ReadBackFrame(nullptr);
        int64_t allocations = 0;
        for (auto _ : state) {
            const int64_t before = BenchmarkHeap::OnThisThread();
            benchmark::DoNotOptimize(loader.ReadBackFrame(nullptr));
            allocations += BenchmarkHeap::OnThisThread() - before;
        }
        ReportFrame(state, allocations, int64_t{size.x} * size.y);
        state.counters["rescale_buffers"] = loader.GetRescaleBufferCount();
    }
    BlitterService::Release();
}
BENCHMARK(BM_LedRescaleAndPack)->Args({512, 512})->Args({1024, 64})->Unit(benchmark::kMicrosecond);

// The packing alone, blue-green-red-alpha into red-green-blue.
void BM_LedPack(benchmark::State& state)
{
    const GPU_OLD::Int2 size = SizeOf(state);
    const auto pixels = static_cast<size_t>(size.x) * static_cast<size_t>(size.y);
    std::vector<uint8_t> source(pixels * 4, 0x55);
    std::vector<uint8_t> rgb(pixels * 3);
    for (auto _ : state) {
        LEDOutputDLLLoader::PackRGB(source.data(), size.x * 4, size.x, size.y, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    Report(state, static_cast<int64_t>(pixels));
}
BENCHMARK(BM_LedPack)->Args({512, 512})->Args({1024, 64})->Unit(benchmark::kMicrosecond);

// What the packing is measured against: a copy of the same source pixels.
void BM_LedMemcpy(benchmark::State& state)
{
    const GPU_OLD::Int2 size = SizeOf(state);
    const auto bytes = static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4;
    std::vector<uint8_t> source(bytes, 0x55);
    std::vector<uint8_t> destination(bytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    Report(state, static_cast<int64_t>(bytes / 4));
}
BENCHMARK(BM_LedMemcpy)->Args({512, 512})->Args({1024, 64})->Unit(benchmark::kMicrosecond);

} // namespace
