#pragma once

#include <cstdint>
#include <memory>

#include "Pointers/T_Installable.h"
#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

class DisplayProperties;

namespace GPU_OLD {

class Renderer;

// The process-wide maker of renderers: the displays' renderers and the one
// of the GPU level test.
class Service : public Object, public T_Installable<Service> {
public:
    Service()
        : Object("Service")
    {
    }
    ~Service() override = default;

    int32_t GetApiKind() const noexcept { return apiKind_; }

    // Null when the renderer cannot be made; an initialised renderer otherwise.
    std::unique_ptr<Renderer> CreateRenderer(DisplayProperties* display, Int2 size, const RendererOptions& options);
    // Sharing objects with share; returned whatever its status (callers test it).
    std::unique_ptr<Renderer> CreateRenderer(DisplayProperties* display, Int2 size, const RendererOptions& options,
                                             Renderer* share);

protected:
    virtual void Hook() {}
    virtual std::unique_ptr<Renderer> CreateRendererObject(DisplayProperties* display, Int2 size,
                                                           const RendererOptions& options, Renderer* share) = 0;

    int32_t apiKind_ = 0;
};

} // namespace GPU_OLD

// Makes the OpenGL GPU service and installs it process-wide; the three flags
// are cleared. 0, or -100 when the service cannot be made.
int16_t CreateGPUService(bool& firstFlag, bool& secondFlag, bool& thirdFlag);
