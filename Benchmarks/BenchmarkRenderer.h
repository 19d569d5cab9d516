#pragma once

#include <memory>

#include <benchmark/benchmark.h>

#include "Renderer/Renderer.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"

// A small off-screen renderer of the service for the GPU benchmarks; the
// benchmark is marked skipped when none can be made. The service must
// outlive the renderer.
inline std::unique_ptr<GPU_OLD::Renderer> CreateBenchmarkRenderer(GPU_OLD::ServiceOGL& service,
                                                                  benchmark::State& state)
{
    std::unique_ptr<GPU_OLD::Renderer> renderer =
        service.CreateRenderer(nullptr, {64, 64}, GPU_OLD::RendererOptions{});
    if (!renderer) {
        state.SkipWithError("no renderer");
    }
    return renderer;
}
