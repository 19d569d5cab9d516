#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "GPU/DisplaySettings.h"
#include "GPU/GPUObject.h"
#include "GPU/Renderer/Renderer.h"
#include "GPU/Service/DisplayProvider.h"
#include "GPU/Service/GPULayout.h"

// The entry object of the GPU library: chooses the API, finds the displays
// and makes the renderer.
namespace GPU {

class OGLAPIManager;
class GPULayoutManager;

class GPUService {
public:
    // Without a display provider the X server's RandR outputs are read.
    explicit GPUService(std::unique_ptr<DisplayProvider> displays = nullptr);
    virtual ~GPUService();
    GPUService(const GPUService&) = delete;
    GPUService& operator=(const GPUService&) = delete;

    // 0, or -2 when OpenGL cannot be loaded.
    int32_t Init(bool& switchableGraphicsUnused, bool& referenceDriver, bool& extendedRuntimeMissing);
    void Destroy();

    int32_t CreateGPULayout(GPULayoutPtr& out);
    int32_t GenerateAvailableDisplayModes(const GPULayoutPtr& layout);
    int32_t CreateRenderer(const GPULayoutPtr& layout, const DisplaySettingsPtr& displaySettings,
                           ZEL_GPU_DESC_RENDERER& desc, RendererPtr& out, std::string* errorText = nullptr);
    bool EngineNeedsToBeCreatedInMessagePumpThread() const;

    SZELGPUAPI GetAPI() const { return gpuApi_; }
    // EGLDisplay of the API manager; null before Init.
    void* GetEGLDisplay() const;
    DisplayProvider* GetDisplayProvider() const { return displayProvider_.get(); }

protected:
    // The concrete renderer of the API; none until the OpenGL renderer exists.
    virtual RendererPtr NewRenderer();

    // For tests of the API thread rule.
    void SetAPIForTesting(SZELGPUAPI api) { gpuApi_ = api; }

private:
    std::unique_ptr<OGLAPIManager> apiManager_;
    std::unique_ptr<GPULayoutManager> layoutManager_;
    SZELGPUAPI gpuApi_ = kApiNone;
    bool ownsDisplayProvider_ = false;
    std::unique_ptr<DisplayProvider> displayProvider_;
};

} // namespace GPU
