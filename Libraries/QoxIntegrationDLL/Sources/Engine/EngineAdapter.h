#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "GPU/DisplaySettings.h"
#include "GPU/FullscreenWindowManager.h"
#include "GPU/GPUService.h"
#include "GPU/Renderer/Renderer.h"
#include "GPU/Service/GPULayout.h"
#include "Engine/FramePresenter.h"
#include "QoxIntegrationDLL/QoxIntegrationAPI.h"

namespace AweSome {
class AweSomeRenderer;
}
class Graph;
class GraphData;
class QoxMappingObject;

// The work behind the integration service: the full-screen windows of the
// mapping's displays, one renderer sharing objects with the host's context
// and one frame per BeginFrame and EndFrameAndPresent pair. The host's
// calling order is its schedule, under the service's mutex; the frames are
// drawn and presented by a presenter thread, which runs from the first
// frame to the next call that changes the engine (each of them joins it).
class EngineAdapter {
public:
    explicit EngineAdapter(GPU::GPUService& gpu);
    ~EngineAdapter();
    EngineAdapter(const EngineAdapter&) = delete;
    EngineAdapter& operator=(const EngineAdapter&) = delete;

    // 0, -3 without a mapping, -6 when the full-screen windows cannot be made.
    int32_t InitEngine(const QOXINTEGRATION_INTEGRATION_OPTIONS& options, IQoxMappingObject* mapping);
    // 0, or -6 when the renderer cannot be made.
    int32_t LaunchEngine(QOXINTEGRATION_RENDERER_INFO& renderer);
    // 0, or -1 when the drawing layer or the graph cannot be set up.
    int32_t InitQoxGraph(std::wstring_view resourcePath);
    // 0, or -7 while the engine is not complete.
    int32_t BeginFrame();
    // Hands the frame to the presenter with a fence in the context current
    // on this thread, if there is one. 0, -7 while the engine is not
    // complete, -8 when a present since the last call failed.
    int32_t EndFrameAndPresent();
    void ResetRenderZoneTextures();
    void SetRenderZoneTexture(uint32_t zoneId, QOXINTEGRATION_RENDERZONE_TEXTURE* texture);
    // Asking clears the request.
    bool DoesUserWantsToExitFullscreen();
    void DestroyQoxGraph();
    void StopEngine();
    void UninitEngine();
    // Not remembered: a graph built later starts with it off.
    void SetBlackout(bool on);
    void Destroy();
    // Frames the presenter drew since it started.
    uint64_t DrawnFrames();
    // What the presenter showed since it started; all nought while it does not run.
    void PresenterStats(QOXINTEGRATION_PRESENTER_STATS& stats);

private:
    bool IsComplete() const;
    void FillRendererInfo(QOXINTEGRATION_RENDERER_INFO& info) const;
    void ReleaseMapping();
    // On the presenter's thread.
    int32_t DrawFrame(const HandedFrame& frame);
    void FinishPresenting(HandedFrame& frame);
    // Joins the presenter: the renderer and the graph are this thread's again.
    void StopPresenting();

    GPU::GPUService* gpu_;
    GPU::DisplaySettingsPtr displaySettings_;
    GPU::GPULayoutPtr layout_;
    QoxMappingObject* mapping_ = nullptr;
    std::unique_ptr<GPU::FullscreenWindowManager> windows_;
    GPU::ZEL_GPU_DESC_RENDERER rendererDesc_;
    GPU::ZEL_OUTPUTWINDOW_PROPS windowProperties_;
    QOXINTEGRATION_INTEGRATION_OPTIONS options_{};
    std::unique_ptr<AweSome::AweSomeRenderer> facade_;
    GPU::RendererPtr renderer_;
    GraphData* graphData_ = nullptr;
    Graph* graph_ = nullptr;
    bool multisampled_ = false;
    int32_t frameCounter_ = 0;
    // The host's pictures and blackout as handed, and the frame being handed over.
    HandedFrame handed_;
    HandedFrame outgoing_;
    // The zones' version the graph holds; the presenter's thread's alone while it runs.
    uint64_t appliedZones_ = 0;
    std::unique_ptr<FramePresenter> presenter_;
};
