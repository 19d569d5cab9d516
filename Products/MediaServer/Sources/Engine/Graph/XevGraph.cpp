#include "Engine/Graph/XevGraph.h"

#include <algorithm>
#include <stdexcept>

#include "Effects/EffectLibrary.h"
#include "GPU/GPUResourceService.h"
#include "LED/LEDOutputDLLService.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevBlenderElement.h"
#include "Engine/Graph/XevGlobalFXElement.h"
#include "Engine/Graph/XevGlobalMaskingElement.h"
#include "Engine/Graph/XevGlobalSoftEdgeKeyStoneElement.h"
#include "Engine/Graph/XevLayerElement.h"
#include "Engine/Graph/XevLayersProcessedElement.h"
#include "Engine/Graph/XevMainOutElement.h"
#include "Engine/Graph/XevPreviewElement.h"
#include "Engine/Graph/XevSourceElement.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Model/RenderLayers/RenderZone.h"
#include "SourceController/SourceController.h"
#include "GPU/RenderTargetPool.h"
#include "Model/Project.h"
#include "Renderer/Renderer.h"
#include "Service/GPULevelService.h"
#include "Tracing/ZelTraceScope.h"
#include "Tracing/ZelTracingManager.h"
#include "Transitions/TransitionProcessor.h"

XevGraph::XevGraph()
{
    Project* project = Project::Instance();
    const int32_t count = project->GetLayerCount();
    if (count <= 0) {
        throw std::invalid_argument("XevGraph: the project has no layers");
    }
    if (static_cast<size_t>(count) > kMaxLayers) {
        throw std::length_error("XevGraph: more than 36 layers");
    }
    for (int32_t i = 0; i < count; ++i) {
        auto* layer = Add(std::make_unique<XevLayerElement>(this, project->GetLayer(i), i));
        if (i > 0) {
            ConnectPins(layer->GetInputPin(), layers_[static_cast<size_t>(i - 1)]->GetOutputPin());
        }
        const auto& previewOutput = layer->GetPreviewOutputPin();
        auto previewPin = std::make_shared<InputTexturePin>(layer);
        ConnectPins(previewPin, previewOutput);
        layerPreviewOutputs_[static_cast<size_t>(i)] = previewOutput;
        layerPreviewPins_[static_cast<size_t>(i)] = std::move(previewPin);
        layers_[static_cast<size_t>(i)] = layer;
        layerCount_ = static_cast<size_t>(i) + 1;
    }
    globalFX_ = Add(std::make_unique<XevGlobalFXElement>(this));
    globalFX_->SetEffect(EffectLibrary::GetInstance()->FindEffect(L"Contrast"));
    ConnectPins(globalFX_->GetInputPin(), layers_[layerCount_ - 1]->GetOutputPin());
    auto* masking = Add(std::make_unique<XevGlobalMaskingElement>(this));
    ConnectPins(masking->GetInputPin(), globalFX_->GetOutputPin());
    auto* processed = Add(std::make_unique<XevLayersProcessedElement>(this));
    ConnectPins(processed->GetInputPin(), masking->GetOutputPin());
    globalPreview_ = Add(std::make_unique<XevPreviewElement>(this));
    previewPin_ = std::make_shared<InputTexturePin>(globalPreview_);
    ConnectPins(previewPin_, globalPreview_->GetOutputPin());
    ConnectPins(globalPreview_->GetInputPin(), processed->GetOutputPin());
    auto* softEdge = Add(std::make_unique<XevGlobalSoftEdgeKeyStoneElement>(this));
    ConnectPins(softEdge->GetInputPin(), processed->GetOutputPin());
    mainOut_ = Add(std::make_unique<XevMainOutElement>());
    ConnectPins(mainOut_->GetInputPin(), softEdge->GetOutputPin());
    frameCounter_.Init();
}

XevGraph::~XevGraph() = default;

bool XevGraph::Init(const EngineContext& context)
{
    context_ = context;
    cropZones_ =
        context.displayOutputMode == 1 && static_cast<int8_t>(GPULevelService::Instance()->GetLevel()) >= 2;
    layerRenderLayers_.clear();
    renderLayerCopy_ = std::make_unique<GraphRenderLayers>();
    GPU_OLD::Int2 size{128, 96};
    if (context.renderTargetPool != nullptr) {
        const GPU_OLD::Int2 render = context.renderTargetPool->GetMaxSize();
        size = {std::min(render.x, 128), std::min(render.y, 96)};
    }
    fullscreenRecord_ = std::make_unique<GraphOutputRecord>();
    fullscreenRecord_->id = GraphRenderLayers::kFullscreenDisplayId;
    fullscreenRecord_->size = size;
    fullscreenLayer_ = std::make_unique<GraphRenderLayer>(GraphRenderLayers::kFullscreenDisplayId,
                                                          "Fullscreen Display", 1, size);
    fullscreenLayer_->keepPicture = true;
    fullscreenRecord_->Add(fullscreenLayer_.get());
    layerRenderLayers_[GraphRenderLayers::kFullscreenDisplayId] = fullscreenLayer_.get();
    frameCounter_.Init();
    return Graph::Init(context);
}

void XevGraph::ProcessFrame()
{
    Zel::TraceScope scope("ProcessFrame", 12, Zel::kTraceGraph);
    SyncRenderLayers();
    PrepareRenderLayers();
    frameCounter_.Begin();
    RunFrame();
    if (context_.sourceControllerService != nullptr) {
        context_.sourceControllerService->PurgeUnused();
    }
    frameCounter_.End();
}

void XevGraph::SkipFrame()
{
    frameCounter_.Begin();
    frameCounter_.End();
}

void XevGraph::PreProcess()
{
    // Every layer's own picture first, then the blends in layer order: the
    // layers' effect passes one after another keep one program and its
    // state, as the blends do, where a layer's effect pass between two
    // blends switched both. The pictures are the same.
    const auto at = [this](size_t i) { return layers_[i]; };
    RunPrefetched(layerCount_, at, [](XevLayerElement& layer) { layer.DrawOwnPicture(); });
    // The blends of layers that follow one another go in chains, whatever
    // way the step ends.
    struct Chains {
        explicit Chains(GPU_OLD::Renderer* renderer) { TransitionProcessor::BeginBlendChains(renderer); }
        ~Chains() { TransitionProcessor::EndBlendChains(); }
        Chains(const Chains&) = delete;
        Chains& operator=(const Chains&) = delete;
    } chains(context_.renderer);
    // Loaded ahead again: between a layer's two passes run all the others'.
    RunPrefetched(layerCount_, at, [](XevLayerElement& layer) { layer.Process(); });
}

void XevGraph::SyncRenderLayers()
{
    Project* project = Project::Instance();
    RenderLayerManager* manager = project->GetRenderLayerManager();
    const RenderLayerEngine* engine = manager != nullptr ? manager->GetCurrentEngine() : nullptr;
    if (engine == nullptr || !renderLayerCopy_ || context_.renderTargetPool == nullptr) {
        return;
    }
    for (auto& [id, entry] : pendingReleases_) {
        entry->ReleaseTextures();
    }
    pendingReleases_.clear();
    // Shared for one frame at a time: the copy may drop a lead.
    for (const auto& [id, entry] : renderLayerCopy_->GetLayers()) {
        entry->ShareWith(nullptr);
    }
    const bool changed = renderLayerCopy_->Sync(*engine, context_.renderTargetPool->GetMaxSize());
    if (changed) {
        ConfigureLedRenderLayers();
    }
    bool layersChanged = false;
    for (size_t i = 0; i < layerCount_; ++i) {
        layersChanged = layers_[i]->UpdateOutputRecord(*renderLayerCopy_) || layersChanged;
    }
    if (!changed && !layersChanged) {
        return;
    }
    layerRenderLayers_.clear();
    for (const auto& [id, entry] : renderLayerCopy_->GetLayers()) {
        entry->keepPicture = false;
    }
    for (size_t i = 0; i < layerCount_; ++i) {
        GraphOutputRecord* record = layers_[i]->GetOutputRecord();
        if (record == nullptr) {
            continue;
        }
        for (size_t k = 0; k < record->count; ++k) {
            GraphRenderLayer* entry = record->entries[k];
            if (entry != nullptr && layerRenderLayers_.emplace(entry->GetId(), entry).second) {
                entry->activeLayers = 0;
                // Routed to: a cleared picture while no layer draws here.
                entry->keepPicture = true;
            }
        }
    }
    for (auto& [id, entry] : pendingReleases_) {
        entry->ReleaseTextures();
    }
    pendingReleases_.clear();
    for (const auto& [id, entry] : renderLayerCopy_->GetLayers()) {
        if (entry->GetTexture() != nullptr && entry->activeLayers != 0) {
            pendingReleases_[id] = entry.get();
            entry->activeLayers = 0;
            ClearTexture(entry->GetTexture());
        }
    }
}

void XevGraph::PrepareRenderLayers()
{
    // The entries keep their targets from the last frame while their size
    // and use stay (Prepare): taking them from the pool again would clear
    // each of them every frame for nothing.
    for (auto& [id, entry] : layerRenderLayers_) {
        entry->activeLayers = 0;
        entry->activeLayerMask = 0;
    }
    for (size_t i = 0; i < layerCount_; ++i) {
        layers_[i]->MarkRenderLayers();
    }
    if (context_.renderTargetPool == nullptr) {
        return;
    }
    ShareAlikeZones();
    for (auto& [id, entry] : layerRenderLayers_) {
        if (entry->GetLead() != nullptr) {
            entry->previousActiveLayers = entry->activeLayers;
            continue;
        }
        // Odd counts start in the main target, even ones in the second, so
        // the last layer always ends in the main target.
        entry->alternation = entry->activeLayers % 2 == 1 ? 0 : 2;
        entry->Prepare(*context_.renderTargetPool);
        if (entry->previousActiveLayers != 0 && entry->activeLayers == 0 && entry->GetTexture() != nullptr) {
            ClearTexture(entry->GetTexture());
        }
        entry->previousActiveLayers = entry->activeLayers;
    }
}

void XevGraph::ShareAlikeZones()
{
    // Mapping zones that the same layers draw into at one frame size have
    // one picture: drawn once, into the zone of the lowest id, it serves all
    // of them, each surface taking its own part of it. Every draw into a
    // target of its own costs a pass, whatever its size. The entries come in
    // id order, so the first of each look leads it.
    looks_.clear();
    for (const auto& [id, entry] : layerRenderLayers_) {
        if (entry->GetKind() != RenderZone::kMappingZone || entry->activeLayers == 0) {
            continue;
        }
        const GPU_OLD::Int2 size = entry->GetSize();
        const auto look = std::find_if(looks_.begin(), looks_.end(), [&](const ZoneLook& l) {
            return l.mask == entry->activeLayerMask && l.size.x == size.x && l.size.y == size.y;
        });
        if (look == looks_.end()) {
            looks_.push_back({entry->activeLayerMask, size, entry, false});
        } else {
            entry->ShareWith(look->lead);
            look->shared = true;
        }
    }
    // A zone drawn for itself alone holds only the part that its surface
    // samples, which the integration library and the editor both take; the
    // fixed-function blends below GPU level 2 draw whole pictures only.
    for (const auto& [id, entry] : layerRenderLayers_) {
        if (entry->GetKind() != RenderZone::kMappingZone || entry->GetLead() != nullptr) {
            continue;
        }
        const bool leads = std::any_of(looks_.begin(), looks_.end(),
                                       [&](const ZoneLook& l) { return l.lead == entry && l.shared; });
        const bool cropped = cropZones_ && !leads;
        if (cropped != entry->IsCropped()) {
            entry->SetCropped(cropped);
        }
    }
}

void XevGraph::ConfigureLedRenderLayers()
{
    LEDOutputDLLService* led = LEDOutputDLLService::Get();
    if (!renderLayerCopy_ || led == nullptr || !led->IsAnyOutputEnabled()) {
        return;
    }
    ConfigureLedRenderLayer(led->GetPrimaryLoader().get(), GraphRenderLayers::kStrandelId);
    ConfigureLedRenderLayer(led->GetSecondaryLoader().get(), GraphRenderLayers::kQuorlNetId);
}

void XevGraph::ConfigureLedRenderLayer(const LEDOutputDLLLoader* loader, int32_t id)
{
    if (loader == nullptr || !loader->IsStarted()) {
        return;
    }
    // The LED layer renders at the plug-in's own size.
    GraphOutputRecord* record = renderLayerCopy_->FindRecord(id);
    if (record == nullptr) {
        return;
    }
    record->size = {std::max(loader->GetOutputWidth(), 1), std::max(loader->GetOutputHeight(), 1)};
    if (GraphRenderLayer* layer = renderLayerCopy_->FindLayer(id)) {
        layer->Update(*record);
    }
}

void XevGraph::ClearTexture(GPU_OLD::Texture2D* texture)
{
    if (texture == nullptr || context_.renderer == nullptr) {
        return;
    }
    if (context_.renderer->BeginRenderToTexture(texture) == 0) {
        context_.renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        context_.renderer->EndRender();
    }
}

double XevGraph::GetFrameRate() const noexcept
{
    const double rate = frameCounter_.GetRate();
    return (rate == 0.0 || rate > 10000.0) ? 10000.0 : rate;
}

GPU_OLD::Texture2D* XevGraph::GetMainOutTexture() const noexcept
{
    return mainOut_->GetTexture();
}

GraphRenderLayer* XevGraph::FindLayerRenderLayer(int32_t id) const noexcept
{
    const auto found = layerRenderLayers_.find(id);
    return found != layerRenderLayers_.end() ? found->second : nullptr;
}

int32_t XevGraph::GetPreviewRenderLayerId() const
{
    RenderLayerManager* manager = Project::Instance()->GetRenderLayerManager();
    if (manager != nullptr && renderLayerCopy_) {
        const auto selected = static_cast<int32_t>(manager->GetSelectedZoneId());
        if (renderLayerCopy_->FindLayer(selected) != nullptr) {
            return selected;
        }
    }
    return GraphRenderLayers::kFullscreenDisplayId;
}

bool XevGraph::IsBuiltFor(Project& project) const noexcept
{
    if (static_cast<size_t>(project.GetLayerCount()) != layerCount_) {
        return false;
    }
    for (size_t i = 0; i < layerCount_; ++i) {
        if (layers_[i]->GetLayer() != project.GetLayer(static_cast<int32_t>(i))) {
            return false;
        }
    }
    return true;
}

void XevGraph::SetTimeCode(TimeCode* timeCode) noexcept
{
    for (size_t i = 0; i < layerCount_; ++i) {
        layers_[i]->GetSourceElement()->SetTimeCode(timeCode);
    }
}

void XevGraph::Stop()
{
    // The controllers let go here stay until Uninit: the pins still hold
    // their frame textures until they are disconnected.
    Graph::Stop();
    layerRenderLayers_.clear();
    pendingReleases_.clear();
    for (size_t i = 0; i < layerCount_; ++i) {
        // The records die with the copy below.
        layers_[i]->UpdateOutputRecord(GraphRenderLayers());
    }
    renderLayerCopy_.reset();
    fullscreenRecord_.reset();
    fullscreenLayer_.reset();
}

void XevGraph::Uninit()
{
    Graph::Uninit();
    previewPin_->Disconnect();
    for (size_t i = 0; i < layerCount_; ++i) {
        layerPreviewPins_[i]->Disconnect();
    }
    // No pin holds a frame texture of the controllers any more.
    if (context_.sourceControllerService != nullptr) {
        context_.sourceControllerService->PurgeUnused();
    }
    context_ = EngineContext{};
}

void XevLayersProcessedElement::ProcessElement()
{
    GraphRenderLayer* entry = graph_->FindLayerRenderLayer(GraphRenderLayers::kFullscreenDisplayId);
    if (entry != nullptr && entry->GetTexture() != nullptr) {
        output_->SetTexture(entry->GetTexture());
        return;
    }
    GPUResourceService* resources = GPUResourceService::Get();
    output_->SetTexture(resources != nullptr ? resources->GetBlackTexture() : nullptr);
}
