// One engine frame of a layer playing a movie: SourceController::UpdateTime
// plus Update at 60 Hz with a queue of three frames and frame blending on,
// the finest engine accuracy. The decoder is the frame-numbered test movie on
// its worker thread, at 30 frames per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchmarkRenderer.h"
#include "GPU/RenderTargetPool.h"
#include "Renderer/Renderer.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "SourceController/SourceController.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/TestMoviePlayer.h"

namespace {

void RunEngineFrames(benchmark::State& state, int width, int height)
{
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = CreateBenchmarkRenderer(service, state);
    if (!renderer) {
        return;
    }
    {
        RenderTargetPool pool(renderer.get(), {1920, 1080});
        ZelTest::TestMoviePlayer player(300, 1.0 / 30.0, 1, width, height);
        SourceController controller;
        controller.Init(renderer.get(), &pool);
        controller.SetPlayer(&player);
        controller.SetAccuracy(3);
        controller.SetAccuracyFlag(true);
        controller.SetTimeRange(0.0, 0.0, player.GetDuration());
        double now = 0.0;
        for (auto _ : state) {
            renderer->BeginFrame();
            controller.UpdateTime(now);
            controller.Update({width, height});
            benchmark::DoNotOptimize(controller.GetTexture());
            pool.Recycle();
            renderer->EndFrame();
            now += 1.0 / 60.0;
        }
        controller.End();
    }
    renderer.reset();
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

void BM_SourceControllerFrame1080p(benchmark::State& state)
{
    RunEngineFrames(state, 1920, 1080);
}
BENCHMARK(BM_SourceControllerFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SourceControllerFrameTiny(benchmark::State& state)
{
    RunEngineFrames(state, 16, 16);
}
BENCHMARK(BM_SourceControllerFrameTiny)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
