/*
 * Makes renderers in two steps: the derived service's CreateRendererObject builds the object, then
 * Init runs only if its status is valid. The overload with share hands an invalid renderer back
 * without Init.
 */
#include "Service/GPUService.h"

#include "Renderer/Renderer.h"

namespace GPU_OLD {

std::unique_ptr<Renderer> Service::CreateRenderer(DisplayProperties* display, Int2 size,
                                                  const RendererOptions& options)
{
    std::unique_ptr<Renderer> renderer = CreateRendererObject(display, size, options, nullptr);
    if (!renderer) {
        return nullptr;
    }
    // Returning here destroys the renderer, so the caller sees null and cannot ask for its status.
    if (!renderer->IsValid()) {
        return nullptr;
    }
    renderer->Init();
    return renderer;
}

std::unique_ptr<Renderer> Service::CreateRenderer(DisplayProperties* display, Int2 size,
                                                  const RendererOptions& options, Renderer* share)
{
    std::unique_ptr<Renderer> renderer = CreateRendererObject(display, size, options, share);
    // Only a built renderer can detect what it can do.
    if (renderer && renderer->IsValid()) {
        renderer->Init();
    }
    return renderer;
}

} // namespace GPU_OLD
