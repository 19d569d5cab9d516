// One frame of a composition rendered by its helper process, as a layer
// effect costs it: the layer's picture drawn into the input surface, the
// RNDR round trip, and the answered surface uploaded into the slot texture
// the renderer draws. Against the frame period of 16.7 ms at 60 Hz; the goal
// at 1280 x 720 is under half of it. Needs the test tree's protocol helper.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchmarkGoals.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Service/GPUService.h"
#include "Services/VisualSources/QuartzComposerPlayer/ZelQuartzClient.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/QuartzProtocolHelper.h"

namespace {

// Sixty frames a second give 16.67 ms a frame; half of that, 8.33 ms, is the limit the 1280-wide
// run is held to.
constexpr double kFramePeriodMilliseconds = 1000.0 / 60.0;
constexpr int kGoalWidth = 1280;

// Runs one size, taken from the benchmark's two arguments. The inner block ends the helper and the
// renderer before the singletons are removed, while the measured duration lives outside it so that
// the counters can still be worked out afterwards.
void RenderRoundTrip(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::chrono::steady_clock::duration rendering{};
    {
        ZelTest::InstalledQuartzHelper helper;
        std::unique_ptr<GPU_OLD::Renderer> renderer = ZelTest::MakeOffscreenRenderer({64, 64});
        if (!renderer) {
            state.SkipWithError("no renderer");
            return;
        }
        GPU_OLD::GLContext* context = static_cast<GPU_OLD::RendererOGL&>(*renderer).GetMainContext();
        uint32_t input = 0;
        {
            GPU_OLD::ScopedCurrentContext current(context);
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            // The product wraps at 256, so byte 37 becomes 259 - 256 = 3; the picture varies from
            // byte to byte instead of being one flat colour.
            for (size_t i = 0; i < pixels.size(); ++i) {
                pixels[i] = static_cast<uint8_t>(i * 7);
            }
            glGenTextures(1, &input);
            glBindTexture(GL_TEXTURE_2D, input);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        const auto composition = helper.WriteComposition("effect.qtz", "output invert\n");
        // Made before the clock starts and destroyed after it stops, so neither step counts
        // towards frame_ms.
        ZelQuartzClient* client = QuartzClientCreate(composition.wstring(), width, height, 1);
        if (client == nullptr) {
            state.SkipWithError("no helper");
        } else {
            QuartzClientHasInput(client);
            double time = 0.0;
            const auto start = std::chrono::steady_clock::now();
            for (auto _ : state) {
                // Each frame keeps this order: hand over the input, render at the given time, then
                // fetch the texture that holds the answer.
                QuartzClientSetInputTexture(client, context, input, width, height, false);
                QuartzClientRender(client, time);
                const uint32_t texture = QuartzClientGetSurfaceTexture(client, context);
                benchmark::DoNotOptimize(texture);
                // The frame is done once the renderer can draw it.
                GPU_OLD::ScopedCurrentContext current(context);
                // OpenGL may only have queued the work by now; without this wait the loop would
                // time the submission and not the finished frame.
                glFinish();
                // Composition time advances by a fixed step however long the frame really took:
                // the third frame is rendered at 2/60 s.
                time += 1.0 / 60.0;
            }
            rendering = std::chrono::steady_clock::now() - start;
            QuartzClientDestroy(client);
        }
        {
            // Runs even when no client could be made, and comes before the renderer goes, because
            // deleting the texture needs its context.
            GPU_OLD::ScopedCurrentContext current(context);
            glDeleteTextures(1, &input);
        }
        renderer.reset();
        GPU_OLD::Service::Release();
    }
    SingletonRegistry::GetInstance()->RemoveAll(true);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["periodMs"] = kFramePeriodMilliseconds;
    // Without a client the duration stays zero, so no mean is worked out and no goal is judged.
    // Otherwise 120 frames in 600 ms give 5 ms.
    if (state.iterations() > 0 && rendering.count() > 0) {
        const double frameMs =
            std::chrono::duration<double, std::milli>(rendering).count() / static_cast<double>(state.iterations());
        if (width == kGoalWidth) {
            BenchmarkGoals(state).Below("frame_ms", frameMs, kFramePeriodMilliseconds / 2.0);
        } else {
            state.counters["frame_ms"] = frameMs;
        }
    }
}
// Wall time is needed because the helper renders in a process of its own, whose work this
// process's CPU time would leave out.
BENCHMARK(RenderRoundTrip)
    ->Name("BM_QuartzRenderRoundTrip")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
