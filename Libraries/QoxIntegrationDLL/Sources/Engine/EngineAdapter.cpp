/*
 * Runs the engine between the host and the render graph: it makes the windows, the renderer and
 * the graph, and passes each frame to a presenter thread. The calls build on one another:
 * InitEngine takes the layout and display settings from the mapping, LaunchEngine makes the
 * renderer from them, and InitQoxGraph builds the drawing layer, graph data and graph on that
 * renderer. Zone pictures and blackout gather in handed_ and are copied out by EndFrameAndPresent;
 * DrawFrame applies them on the other thread. While the presenter runs, renderer and graph are its
 * own, so whatever changes them joins it first.
 */
#include "Engine/EngineAdapter.h"

#include <EGL/egl.h>

#include <limits>
#include <system_error>

#include "AweSome/AweSomeRenderer.h"
#include "Engine/Graph/Graph.h"
#include "Engine/GraphData/GraphData.h"
#include "GPU/Renderer/OGL/GLHeaders.h"
#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"
#include "Implementation/QoxMappingObject.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutputManager.h"

namespace {

// The frame on which the full-screen windows are put back on their displays,
// once after each InitEngine: a window manager may have moved them meanwhile.
constexpr int32_t kRepositionFrame = 25;
constexpr uint32_t kOpenGLRenderer = 3;
// Zone versions count up from 0, so this value differs from the first frame's version and makes a
// new presenter apply the zones once.
constexpr uint64_t kNoZonesApplied = std::numeric_limits<uint64_t>::max();
// How long the presenter waits for the host's commands before a frame: a
// driver that never signals costs a late frame, not a stuck presenter.
constexpr GLuint64 kFenceWaitNanoseconds = 1'000'000'000;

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
    // Counter and options are stored before the mapping is checked, so they change even when the
    // call returns for a missing mapping.
    frameCounter_ = 0;
    options_ = options;
    windowProperties_.showCursor = options.showCursor != 0;
    if (mapping == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    // The renderer ends before the windows are made anew and before the layout and settings it was
    // created with are replaced.
    StopEngine();
    // The same mapping handed in again keeps the one reference already held; a different one is
    // referenced before the old one is released.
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
    StopPresenting();
    // Sample counts 0 and 1 mean no multisampling, 2 and above turn it on; only this yes or no
    // reaches the graph data.
    multisampled_ = options_.sampleCount >= 2;
    rendererDesc_ = GPU::ZEL_GPU_DESC_RENDERER{};
    rendererDesc_.value0 = -1;
    rendererDesc_.value1 = 4;
    rendererDesc_.value2 = 0;
    rendererDesc_.value3 = 0;
    rendererDesc_.shareContext = reinterpret_cast<void*>(static_cast<uintptr_t>(renderer.sharedContext));
    rendererDesc_.value4 = options_.showCursor;
    // Created into a local pointer, so renderer_ is replaced only on success; a failure shuts down
    // the renderer held until then.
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
    // For another kind of renderer the host's structure stays as it was handed in.
    const auto* opengl = dynamic_cast<const GPU::OGLEGLRenderer*>(renderer_.get());
    if (opengl == nullptr) {
        return;
    }
    info.rendererKind = kOpenGLRenderer;
    // A host that handed in 0 receives the renderer's main context to share with; a handle of the
    // host's own is left as it is.
    if (info.sharedContext == 0) {
        info.sharedContext = reinterpret_cast<uintptr_t>(opengl->GetMainEGLContext());
    }
}

int32_t EngineAdapter::InitQoxGraph(std::wstring_view resourcePath)
{
    // Joins the presenter too, so handed_ and the graph can be rebuilt without a frame being drawn
    // meanwhile.
    DestroyQoxGraph();
    // A graph built anew has no host pictures and no blackout.
    handed_.zones.clear();
    ++handed_.zonesVersion;
    handed_.blackout = false;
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
    // From here on a failure leaves the parts made so far in place. As graph_ is still null,
    // IsComplete stays false and frames return -7 until the next DestroyQoxGraph clears them.
    graphData_ = new GraphData({renderer_, facade_.get()}, *manager, displaySettings_, layout_);
    graphData_->SetMultiSampled(multisampled_);
    if (graphData_->Init(options_.enableDebugTools != 0) < 0) {
        ZEL_LOG_INFO("EngineAdapter: FATAL ERROR: Failed to initialize graph data!");
        return -1;
    }
    // Made last: its Init reads the groups and outputs from the graph data.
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
    handed_.zones.clear();
    ++handed_.zonesVersion;
}

void EngineAdapter::SetRenderZoneTexture(uint32_t zoneId, QOXINTEGRATION_RENDERZONE_TEXTURE* texture)
{
    // Kept as handed: the graph takes them on the presenter's thread.
    const QOXINTEGRATION_RENDERZONE_TEXTURE picture = texture != nullptr ? *texture : QOXINTEGRATION_RENDERZONE_TEXTURE{};
    // One entry per zone, but a new version on each call: zone 7 set twice leaves one entry and
    // raises the version by two. A null texture keeps the entry with an empty picture, which the
    // graph is then given.
    ++handed_.zonesVersion;
    for (HandedZone& zone : handed_.zones) {
        if (zone.zoneId == zoneId) {
            zone.texture = picture;
            return;
        }
    }
    handed_.zones.push_back({zoneId, picture});
}

void EngineAdapter::SetBlackout(bool on)
{
    handed_.blackout = on;
}

int32_t EngineAdapter::BeginFrame()
{
    // Keys pressed in the windows (Escape asks to leave full screen).
    windows_->PumpEvents();
    // Frames are counted even while the engine is incomplete, and the equality holds once until
    // InitEngine sets the counter back to 0.
    if (++frameCounter_ == kRepositionFrame && layout_ && displaySettings_) {
        windows_->RepositionFullscreenWindows(*layout_, *displaySettings_);
    }
    return IsComplete() ? 0 : -7;
}

int32_t EngineAdapter::EndFrameAndPresent()
{
    if (!IsComplete()) {
        return -7;
    }
    if (!presenter_) {
        // The contexts move to the presenter's thread, where they stay current.
        if (auto* opengl = dynamic_cast<GPU::OGLEGLRenderer*>(renderer_.get())) {
            // An EGL context can be current on one thread at a time, so this thread must let go
            // before the presenter can take it.
            opengl->ReleaseFromThisThread();
        }
        // Written before the thread exists; afterwards DrawFrame reads and writes it there without
        // a lock.
        appliedZones_ = kNoZonesApplied;
        try {
            presenter_ = std::make_unique<FramePresenter>(
                [this](const HandedFrame& frame) { return DrawFrame(frame); },
                [this](HandedFrame& frame) { FinishPresenting(frame); });
        } catch (const std::system_error&) {
            ZEL_LOG_INFO("Qox Engine:: the presenting thread could not start");
            return -8;
        }
    }
    // The host's pictures of this frame are drawn by the commands before the
    // fence; without a context of the host's current here, it let go of its
    // own, which flushed them.
    void* fence = nullptr;
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // The presenter waits on the fence from another context without flushing this one.
        // Unflushed, the fence might not reach the driver and the wait could run to its full
        // second.
        glFlush();
    }
    // Copied, since handed_ must keep the pictures for later frames, while Submit swaps the zones
    // out of outgoing_ and leaves an older buffer there to be filled again.
    outgoing_.zones.assign(handed_.zones.begin(), handed_.zones.end());
    outgoing_.zonesVersion = handed_.zonesVersion;
    outgoing_.blackout = handed_.blackout;
    presenter_->Submit(outgoing_, fence);
    // Usually reports an earlier frame: the one just submitted may not be drawn yet.
    return presenter_->TakeResult() < 0 ? -8 : 0;
}

int32_t EngineAdapter::DrawFrame(const HandedFrame& frame)
{
    const GPU::OGLEGLCurrentContextHold hold;
    // A window another client destroyed shows nothing: the frame fails at
    // once rather than drawing into it until the host restarts the engine.
    const auto* opengl = dynamic_cast<const GPU::OGLEGLRenderer*>(renderer_.get());
    const bool lost = opengl != nullptr && opengl->HasLostWindow();
    renderer_->BeginFrame();
    // Includes the fences of frames that were replaced before being drawn. The wait's result is
    // not looked at, so after a timeout the frame is drawn all the same.
    for (void* fence : frame.fences) {
        const auto sync = static_cast<GLsync>(fence);
        if (!lost) {
            glClientWaitSync(sync, 0, kFenceWaitNanoseconds);
        }
        glDeleteSync(sync);
    }
    if (lost) {
        renderer_->EndFrame();
        return -8;
    }
    // An unchanged version skips the work: with version 5 applied, further frames of version 5
    // draw at once, and version 6 resets the zones and sets the whole list again.
    if (frame.zonesVersion != appliedZones_) {
        graphData_->ResetRenderZoneTextures();
        for (const HandedZone& zone : frame.zones) {
            graphData_->SetRenderZoneTexture(Qoxuid(zone.zoneId), &zone.texture);
        }
        appliedZones_ = frame.zonesVersion;
    }
    graphData_->SetBlackout(frame.blackout);
    facade_->BeginAweSomeFrame();
    renderer_->UnBindAll();
    graph_->ProcessFrame(0.0);
    facade_->EndAweSomeFrame();
    renderer_->EndFrame();
    const int32_t presented = renderer_->Present();
    renderer_->UnBindAll();
    return presented < 0 ? -8 : 0;
}

// Runs as the presenter's thread ends, with the fences of a frame handed over but not drawn.
// Releasing the contexts here lets the joining thread make them current again.
void EngineAdapter::FinishPresenting(HandedFrame& frame)
{
    if (!frame.fences.empty()) {
        // Fences are shared by the contexts: any of the renderer's lets go of them.
        renderer_->UnBindAll();
        for (void* fence : frame.fences) {
            glDeleteSync(static_cast<GLsync>(fence));
        }
        frame.fences.clear();
    }
    if (auto* opengl = dynamic_cast<GPU::OGLEGLRenderer*>(renderer_.get())) {
        opengl->ReleaseFromThisThread();
    }
    eglReleaseThread();
}

void EngineAdapter::StopPresenting()
{
    // The presenter's destructor joins its thread; a frame still pending is dropped. Without a
    // presenter this does nothing.
    presenter_.reset();
}

uint64_t EngineAdapter::DrawnFrames()
{
    return presenter_ ? presenter_->DrawnFrames() : 0;
}

void EngineAdapter::PresenterStats(QOXINTEGRATION_PRESENTER_STATS& stats)
{
    if (presenter_) {
        presenter_->Stats(stats);
    } else {
        stats = {};
    }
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
    // The order follows who uses whom: the thread draws with all of them, the graph's elements
    // refer to the graph data, and both were given the facade as a plain pointer, so it goes last.
    StopPresenting();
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
    StopPresenting();
    if (renderer_) {
        // Shut down explicitly, because the graph may still hold references and resetting this
        // pointer alone would not end the renderer.
        renderer_->Shutdown();
    }
    renderer_.reset();
}

void EngineAdapter::UninitEngine()
{
    StopPresenting();
    if (windows_) {
        // Only the windows go; their manager stays for a later InitEngine.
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
    // Without the service a later LaunchEngine returns -6.
    gpu_ = nullptr;
}
