#pragma once

#include <memory>

#include "Renderer/Renderer.h"
#include "Service/GPUService.h"
#include "ZelTest/GLDriver.h"

namespace ZelTest {

// The process's GPU service, with the OpenGL driver kept loaded; whether it
// started. The caller releases the service (GPU_OLD::Service::Release).
inline bool StartGPUService()
{
    KeepGLDriverLoaded();
    bool a = true;
    bool b = true;
    bool c = true;
    return CreateGPUService(a, b, c) == 0;
}

// The GPU service and an off-screen renderer of the size; null when either
// cannot be made. The caller releases the service after the renderer.
inline std::unique_ptr<GPU_OLD::Renderer> MakeOffscreenRenderer(GPU_OLD::Int2 size)
{
    if (!StartGPUService()) {
        return nullptr;
    }
    return GPU_OLD::Service::Get()->CreateRenderer(nullptr, size, GPU_OLD::RendererOptions{});
}

} // namespace ZelTest
