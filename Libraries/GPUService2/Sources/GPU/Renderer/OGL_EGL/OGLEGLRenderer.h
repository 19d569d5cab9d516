#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "GPU/Renderer/OGL/OGLRenderer.h"

namespace GPU {

class OGLX11GPUAdapterOutput;
struct ProvidedDisplayMode;

struct EGLDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
};

// One EGL context of the renderer: on an output's window, or windowless on a
// pbuffer. Its lock keeps the engine's frame and the views' drawing apart.
class OGLEGLRendererContext final : public GPUObject {
public:
    OGLEGLRendererContext() : GPUObject(kApiOpenGL, 1) {}
    ~OGLEGLRendererContext() override;
    void Destroy() override;

    bool MakeCurrent() const;
    bool IsView() const;

    bool sizeSubstituted = false;
    void* display = nullptr;
    void* context = nullptr;
    void* surface = nullptr;
    bool main = false;
    std::shared_ptr<SwapChain> swapChain;
    DisplaySettingsOutputPtr output;
    const OGLX11GPUAdapterOutput* adapterOutput = nullptr;
    std::shared_ptr<RenderState> renderState;
    EGLDisplayMode previousMode;
    EGLDisplayMode requestedMode;
    bool resolutionSwitched = false;
    bool savedBlending = false;
    RenderTarget2D* viewRenderTarget = nullptr;
    std::recursive_mutex lock;
};

// Held around a run of renderer calls in which no other code makes a context
// current on this thread (the integration's frame begin, its frame end): the
// renderer then trusts the context it made current without asking EGL again.
class OGLEGLCurrentContextHold {
public:
    OGLEGLCurrentContextHold();
    ~OGLEGLCurrentContextHold();
    OGLEGLCurrentContextHold(const OGLEGLCurrentContextHold&) = delete;
    OGLEGLCurrentContextHold& operator=(const OGLEGLCurrentContextHold&) = delete;
};

// The renderer the service makes for OpenGL: one shared EGL context per
// enabled output, views drawn into targets of the main context and copied
// into their windows when presented.
class OGLEGLRenderer final : public OGLRenderer {
public:
    OGLEGLRenderer(SZELGPUAPI api, GPUService* service);
    ~OGLEGLRenderer() override;

    int32_t Create(const ZEL_GPU_DESC_RENDERER& desc, const GPULayoutPtr& layout,
                   const DisplaySettingsPtr& displaySettings) override;
    void Shutdown() override;
    void BeginFrame() override;
    void EndFrame() override;
    int32_t Present() override;
    std::shared_ptr<SwapChain> GetSwapChain(const DispSet_UniqueIdentifier& display) override;
    std::shared_ptr<SwapChain> GetFirstActiveSwapChain() override;
    int32_t IsSwapchainReadyForDrawing(const DisplaySettingsOutputPtr& output) override;
    int32_t ResizeSwapChain(const DisplaySettingsOutputPtr& output) override;
    int32_t SetRenderTarget(gsl::span<RenderTarget2D* const> targets,
                            const std::shared_ptr<DepthBuffer>& depthBuffer) override;
    int32_t SetRenderTarget(const std::shared_ptr<SwapChain>& swapChain) override;
    void UnBindRenderTargets() override;
    int32_t UnBindResources() override;
    int32_t UnBindAll() override;

    // EGLContext of the main context; null before Create.
    void* GetMainEGLContext() const { return main_ ? main_->context : nullptr; }
    const std::map<uint32_t, OGLEGLRendererContext*>& GetContexts() const { return contexts_; }
    const OGLEGLRendererContext* GetCurrentContext() const { return current_; }
    // Lets go of the renderer's context current on this thread, if one is,
    // so that another thread may make it current.
    void ReleaseFromThisThread();
    // Whether another X client destroyed one of the outputs' windows.
    bool HasLostWindow() const;

protected:
    const void* CurrentContextKey() const override;

private:
    void switchToContext(OGLEGLRendererContext* context);
    void createRenderContext(const DisplaySettingsOutputPtr& output, void* shareContext);
    OGLEGLRendererContext* NewContext(const DisplaySettingsOutputPtr& output, void* shareContext, bool window);
    void repositionFullscreenWindows();
    int32_t switchResolution(OGLEGLRendererContext& context, bool restore);
    void internal_memory_Swapchains();
    void RecreateGUIRenderTargets();
    void RecreateGUIRenderTargetsFinish();
    void DrawViewTarget(const OGLEGLRendererContext& context);
    // Whether the context's picture reached its window.
    bool swap(const OGLEGLRendererContext& context) const;
    void ReleaseContexts();

    std::map<uint32_t, OGLEGLRendererContext*> contexts_;
    OGLEGLRendererContext* main_ = nullptr;
    OGLEGLRendererContext* current_ = nullptr;
    void* shareContext_ = nullptr;
    void* eglDisplay_ = nullptr;
    void* config_ = nullptr;
    bool recreateViewTargets = false;
    bool viewTargetsPending = false;
};

} // namespace GPU
