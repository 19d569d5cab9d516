#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Graph/Base/FrameRateCounter.h"
#include "Graph/Base/Graph.h"
#include "Graph/Base/TexturePins.h"
#include "Renderer/GPUTypes.h"

class GraphRenderLayer;
class LEDOutputDLLLoader;
class GraphRenderLayers;
class Project;
class TimeCode;
class XevGlobalFXElement;
class XevLayerElement;
class XevMainOutElement;
class XevPreviewElement;
struct GraphOutputRecord;

// The media server's render graph: one layer element per project layer,
// chained in layer order, then the global chain (graph-wide effect, master
// mask, the whole output's render layer, master preview, soft edge and
// keystone, main out).
class XevGraph : public Graph {
public:
    static constexpr size_t kMaxLayers = 36;

    // Builds and connects every element for the project's layers; a project
    // without layers is refused (std::invalid_argument).
    XevGraph();
    ~XevGraph() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    void Stop() override;
    void PreProcess() override;
    virtual void ProcessFrame();
    // A frame that draws nothing, because it would draw what the last one
    // drew: only the frame counter sees it.
    void SkipFrame();

    GPU_OLD::Texture2D* GetMainOutTexture() const noexcept;
    GPU_OLD::Texture2D* GetPreviewTexture() const noexcept { return previewPin_->GetTexture(); }
    double GetFrameRate() const noexcept;
    GraphRenderLayers* GetRenderLayerCopy() const noexcept { return renderLayerCopy_.get(); }
    // The render layers the layers draw into, by id.
    const std::map<int32_t, GraphRenderLayer*>& GetLayerRenderLayers() const noexcept { return layerRenderLayers_; }
    GraphRenderLayer* FindLayerRenderLayer(int32_t id) const noexcept;
    // The render layer the master preview shows: the zone selected for it
    // when the copy holds that zone, else the whole output.
    int32_t GetPreviewRenderLayerId() const;
    size_t GetLayerCount() const noexcept { return layerCount_; }
    XevLayerElement* GetLayerElement(size_t index) const noexcept { return layers_[index]; }
    const std::shared_ptr<InputTexturePin>& GetLayerPreviewPin(size_t index) const noexcept
    {
        return layerPreviewPins_[index];
    }
    // Whether the graph's layers are the project's layers.
    bool IsBuiltFor(Project& project) const noexcept;
    // Hands the application's time-code reader to every layer.
    void SetTimeCode(TimeCode* timeCode) noexcept;

private:
    void SyncRenderLayers();
    void PrepareRenderLayers();
    void ShareAlikeZones();
    // The LED layers take the sizes of the started LED output plug-ins.
    void ConfigureLedRenderLayers();
    void ConfigureLedRenderLayer(const LEDOutputDLLLoader* loader, int32_t id);
    void ClearTexture(GPU_OLD::Texture2D* texture);

    XevMainOutElement* mainOut_ = nullptr;
    XevGlobalFXElement* globalFX_ = nullptr;
    XevPreviewElement* globalPreview_ = nullptr;
    FrameRateCounter frameCounter_;
    std::array<XevLayerElement*, kMaxLayers> layers_{};
    size_t layerCount_ = 0;
    std::map<int32_t, GraphRenderLayer*> layerRenderLayers_;
    // This frame's mapping zones by the layers they draw and their size,
    // each with its lead; kept to spare an allocation a frame.
    struct ZoneLook {
        uint64_t mask = 0;
        GPU_OLD::Int2 size{};
        GraphRenderLayer* lead = nullptr;
        bool shared = false;
    };
    std::vector<ZoneLook> looks_;
    std::map<int32_t, GraphRenderLayer*> pendingReleases_;
    // Mapping zones drawn alone hold only their sampled part.
    bool cropZones_ = false;
    std::unique_ptr<GraphOutputRecord> fullscreenRecord_;
    std::unique_ptr<GraphRenderLayer> fullscreenLayer_;
    std::unique_ptr<GraphRenderLayers> renderLayerCopy_;
    EngineContext context_;
    std::shared_ptr<InputTexturePin> previewPin_;
    std::array<std::shared_ptr<OutputTexturePin>, kMaxLayers> layerPreviewOutputs_{};
    std::array<std::shared_ptr<InputTexturePin>, kMaxLayers> layerPreviewPins_{};
};
