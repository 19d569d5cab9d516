#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "GPU/DisplaySettings.h"
#include "GPU/FullscreenWindowManager.h"
#include "GPU/GPUService.h"
#include "GPU/Renderer/Renderer.h"
#include "GPU/Service/GPULayout.h"
#include "QoxIntegrationDLL/QoxIntegrationAPI.h"

namespace AweSome {
class AweSomeRenderer;
}
class Graph;
class GraphData;
class QoxMappingObject;

// The work behind the integration service: the full-screen windows of the
// mapping's displays, one renderer sharing objects with the host's context
// and one frame per BeginFrame and EndFrameAndPresent pair. It has no thread:
// the host's calling order is its schedule, under the service's mutex.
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
    // 0, -7 while the engine is not complete, -8 when the present failed.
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

private:
    bool IsComplete() const;
    void FillRendererInfo(QOXINTEGRATION_RENDERER_INFO& info) const;
    void ReleaseMapping();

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
};
