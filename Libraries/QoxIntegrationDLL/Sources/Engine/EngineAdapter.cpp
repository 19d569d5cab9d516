#include "Engine/EngineAdapter.h"

#include "AweSome/AweSomeRenderer.h"
#include "Engine/Graph/Graph.h"
#include "Engine/GraphData/GraphData.h"
#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"
#include "Implementation/QoxMappingObject.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutputManager.h"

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
    // The host destroys the graph first; one left over goes before the renderer.
    DestroyQoxGraph();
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
        // The service hands over only mappings of its own making.
        mapping_ = static_cast<QoxMappingObject*>(mapping);
    }
    QoxOutputManager* manager = mapping_->GetOutputManager();
    displaySettings_ = manager != nullptr && manager->GetDisplaySettings() ? manager->GetDisplaySettings()->clone()
                                                                            : GPU::DisplaySettingsPtr();
    layout_ = manager != nullptr ? manager->GetGPULayout() : GPU::GPULayoutPtr();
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

int32_t EngineAdapter::InitQoxGraph(std::wstring_view resourcePath)
{
    DestroyQoxGraph();
    facade_ = std::make_unique<AweSome::AweSomeRenderer>();
    if (!renderer_ || facade_->Init(renderer_, std::wstring(resourcePath)) < 0) {
        ZEL_LOG_INFO("Fatal error!");
        return -1;
    }
    facade_->EnableDebugTools(options_.enableDebugTools != 0);
    QoxOutputManager* manager = mapping_ != nullptr ? mapping_->GetOutputManager() : nullptr;
    if (manager == nullptr) {
        ZEL_LOG_INFO("EngineAdapter: FATAL ERROR: Failed to initialize graph data!");
        return -1;
    }
    graphData_ = new GraphData({renderer_, facade_.get()}, *manager, displaySettings_, layout_);
    graphData_->SetMultiSampled(multisampled_);
    if (graphData_->Init(options_.enableDebugTools != 0) < 0) {
        ZEL_LOG_INFO("EngineAdapter: FATAL ERROR: Failed to initialize graph data!");
        return -1;
    }
    graph_ = new Graph({renderer_, facade_.get()});
    if (graph_->Init(*graphData_) < 0) {
        ZEL_LOG_INFO("EngineAdapter: FATAL ERROR: Failed to initialize graph!");
        return -1;
    }
    return 0;
}

bool EngineAdapter::IsComplete() const
{
    return renderer_ && facade_ && mapping_ != nullptr && graphData_ != nullptr && graph_ != nullptr;
}

void EngineAdapter::ResetRenderZoneTextures()
{
    if (graphData_ != nullptr) {
        graphData_->ResetRenderZoneTextures();
    }
}

void EngineAdapter::SetRenderZoneTexture(uint32_t zoneId, QOXINTEGRATION_RENDERZONE_TEXTURE* texture)
{
    if (graphData_ != nullptr) {
        graphData_->SetRenderZoneTexture(Qoxuid(zoneId), texture);
    }
}

void EngineAdapter::SetBlackout(bool on)
{
    if (graphData_ != nullptr) {
        graphData_->SetBlackout(on);
    }
}

int32_t EngineAdapter::BeginFrame()
{
    // Keys pressed in the windows (Escape asks to leave full screen).
    windows_->PumpEvents();
    if (++frameCounter_ == kRepositionFrame && layout_ && displaySettings_) {
        windows_->RepositionFullscreenWindows(*layout_, *displaySettings_);
    }
    if (!IsComplete()) {
        return -7;
    }
    const GPU::OGLEGLCurrentContextHold hold;
    renderer_->BeginFrame();
    facade_->BeginAweSomeFrame();
    return 0;
}

int32_t EngineAdapter::EndFrameAndPresent()
{
    if (!IsComplete()) {
        return -7;
    }
    // The host's code runs between the frame's begin and its end, not within them.
    const GPU::OGLEGLCurrentContextHold hold;
    renderer_->UnBindAll();
    graph_->ProcessFrame(0.0);
    facade_->EndAweSomeFrame();
    renderer_->EndFrame();
    if (renderer_->Present() < 0) {
        return -8;
    }
    renderer_->UnBindAll();
    return 0;
}

bool EngineAdapter::DoesUserWantsToExitFullscreen()
{
    if (!windows_) {
        return false;
    }
    windows_->PumpEvents();
    return windows_->TakeLeaveFullScreenRequest();
}

void EngineAdapter::DestroyQoxGraph()
{
    if (renderer_) {
        renderer_->UnBindAll();
    }
    if (graph_ != nullptr) {
        graph_->Destroy();
        std::exchange(graph_, nullptr)->Release();
    }
    if (graphData_ != nullptr) {
        graphData_->Destroy();
        std::exchange(graphData_, nullptr)->Release();
    }
    if (facade_) {
        facade_->Destroy();
        facade_.reset();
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
