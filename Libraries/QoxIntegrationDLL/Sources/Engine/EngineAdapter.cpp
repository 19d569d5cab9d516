#include "Engine/EngineAdapter.h"

#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"
#include "Log/ZelLog.h"

namespace {

// The frame on which the full-screen windows are put back on their displays,
// once after each InitEngine: a window manager may have moved them meanwhile.
constexpr int32_t kRepositionFrame = 25;
constexpr uint32_t kOpenGLRenderer = 3;

} // namespace

EngineAdapter::EngineAdapter(GPU::GPUService& gpu)
    : gpu_(&gpu)
    , windows_(std::make_unique<GPU::FullscreenWindowManager>())
{
}

EngineAdapter::~EngineAdapter()
{
    Destroy();
    renderer_.reset();
    windows_.reset();
    layout_.reset();
    displaySettings_.reset();
}

int32_t EngineAdapter::InitEngine(const QOXINTEGRATION_INTEGRATION_OPTIONS& options, IQoxMappingObject* mapping)
{
    frameCounter_ = 0;
    options_ = options;
    windowProperties_.showCursor = options.showCursor != 0;
    if (mapping == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    StopEngine();
    if (mapping != mapping_) {
        mapping->AddRef();
        ReleaseMapping();
        mapping_ = mapping;
    }
    // The mapping's displays come with the mapping model: until it gives a
    // layout there is nothing to open windows on.
    if (!layout_ || !displaySettings_ ||
        windows_->CreateFullScreenWindows(*layout_, *displaySettings_, windowProperties_, nullptr) < 0) {
        ZEL_LOG_INFO("Engine:: FAILED to create fullscreen windows! Something wrong with your configuration?!");
        StopEngine();
        return -6;
    }
    return 0;
}

int32_t EngineAdapter::LaunchEngine(QOXINTEGRATION_RENDERER_INFO& renderer)
{
    multisampled_ = options_.sampleCount >= 2;
    rendererDesc_ = GPU::ZEL_GPU_DESC_RENDERER{};
    rendererDesc_.value0 = -1;
    rendererDesc_.value1 = 4;
    rendererDesc_.value2 = 0;
    rendererDesc_.value3 = 0;
    rendererDesc_.shareContext = reinterpret_cast<void*>(static_cast<uintptr_t>(renderer.sharedContext));
    rendererDesc_.value4 = options_.showCursor;
    GPU::RendererPtr created;
    if (gpu_ == nullptr || !layout_ || !displaySettings_ ||
        gpu_->CreateRenderer(layout_, displaySettings_, rendererDesc_, created) < 0) {
        ZEL_LOG_INFO("Qox Engine:: Failed to create renderer! Something wrong with your configuration or "
                     "directx/opengl?");
        StopEngine();
        return -6;
    }
    renderer_ = created;
    FillRendererInfo(renderer);
    return 0;
}

void EngineAdapter::FillRendererInfo(QOXINTEGRATION_RENDERER_INFO& info) const
{
    const auto* opengl = dynamic_cast<const GPU::OGLEGLRenderer*>(renderer_.get());
    if (opengl == nullptr) {
        return;
    }
    info.rendererKind = kOpenGLRenderer;
    if (info.sharedContext == 0) {
        info.sharedContext = reinterpret_cast<uintptr_t>(opengl->GetMainEGLContext());
    }
}

int32_t EngineAdapter::InitQoxGraph(std::wstring_view /*resourcePath*/)
{
    DestroyQoxGraph();
    // The drawing layer joins the library with its pools; without it no
    // graph can be built.
    ZEL_LOG_INFO("Fatal error!");
    return -1;
}

bool EngineAdapter::IsComplete() const
{
    // The drawing layer, the graph data and the graph complete it once they
    // join; until then no frame runs.
    return false;
}

int32_t EngineAdapter::BeginFrame()
{
    if (++frameCounter_ == kRepositionFrame && layout_ && displaySettings_) {
        windows_->RepositionFullscreenWindows(*layout_, *displaySettings_);
    }
    if (!IsComplete()) {
        return -7;
    }
    renderer_->BeginFrame();
    return 0;
}

int32_t EngineAdapter::EndFrameAndPresent()
{
    if (!IsComplete()) {
        return -7;
    }
    renderer_->UnBindAll();
    renderer_->EndFrame();
    if (renderer_->Present() < 0) {
        return -8;
    }
    renderer_->UnBindAll();
    return 0;
}

bool EngineAdapter::DoesUserWantsToExitFullscreen()
{
    return windows_ && windows_->TakeLeaveFullScreenRequest();
}

void EngineAdapter::DestroyQoxGraph()
{
    if (renderer_) {
        renderer_->UnBindAll();
    }
}

void EngineAdapter::StopEngine()
{
    if (renderer_) {
        renderer_->Shutdown();
    }
    renderer_.reset();
}

void EngineAdapter::UninitEngine()
{
    if (windows_) {
        windows_->DestroyFullScreenWindows();
    }
    displaySettings_.reset();
    layout_.reset();
    ReleaseMapping();
}

void EngineAdapter::ReleaseMapping()
{
    if (mapping_ != nullptr) {
        mapping_->Release();
        mapping_ = nullptr;
    }
}

void EngineAdapter::Destroy()
{
    StopEngine();
    ReleaseMapping();
    gpu_ = nullptr;
}
