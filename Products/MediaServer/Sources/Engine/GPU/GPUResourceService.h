#pragma once

#include "Pointers/T_Installable.h"

// The GPU resources shared by the whole engine (render targets, colour cubes,
// shared textures). Created and installed once the GPU level is known; its
// resources join it with the GPU layer.
class GPUResourceService : public T_Installable<GPUResourceService> {
public:
    GPUResourceService() = default;
    ~GPUResourceService() override = default;

    GPUResourceService(const GPUResourceService&) = delete;
    GPUResourceService& operator=(const GPUResourceService&) = delete;
};
