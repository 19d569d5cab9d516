#pragma once

#include <cstdint>
#include <memory>

#include "GPU/Service/GPULayout.h"

namespace GPU {

class GPUService;

// Enumerates the adapters, displays and display modes of the active API.
class GPULayoutManager {
public:
    virtual ~GPULayoutManager() = default;
    virtual int32_t CreateGPULayout(GPULayoutPtr& out) = 0;
    virtual int32_t GenerateAvailableDisplayModes(const GPULayoutPtr& layout) = 0;

    // Null for an API without a layout manager.
    static std::unique_ptr<GPULayoutManager> Create(GPUService& service);
};

class OGLGPULayoutManager final : public GPULayoutManager {
public:
    explicit OGLGPULayoutManager(GPUService& service) : service_(service) {}
    int32_t CreateGPULayout(GPULayoutPtr& out) override;
    int32_t GenerateAvailableDisplayModes(const GPULayoutPtr& layout) override;

    static constexpr uint32_t kMaxDisplays = 64;

private:
    GPUService& service_;
};

} // namespace GPU
