#include "Engine/Graph/GraphRenderLayers.h"

#include <stdexcept>

#include "GPU/RenderTargetPool.h"

GraphRenderLayer::GraphRenderLayer(int32_t id, std::string name, int32_t kind, GPU_OLD::Int2 size)
    : viewportSize(size)
    , id_(id)
    , name_(std::move(name))
    , kind_(kind)
    , size_(size)
{
}

void GraphRenderLayer::ReleaseTextures() noexcept
{
    main_.Reset();
    second_.Reset();
}

void GraphRenderLayer::Prepare(RenderTargetPool& pool)
{
    if (!main_) {
        main_ = pool.Allocate(size_);
    }
    if (!second_ && activeLayers > 1) {
        second_ = pool.Allocate(size_);
    }
}

void GraphRenderLayer::GetTargets(GPU_OLD::Texture2D*& destination, GPU_OLD::Texture2D*& previous) noexcept
{
    auto* main = static_cast<GPU_OLD::Texture2D*>(main_.Get());
    auto* second = static_cast<GPU_OLD::Texture2D*>(second_.Get());
    switch (alternation) {
    case 0:
        destination = main;
        previous = nullptr;
        alternation = 3;
        break;
    case 1:
        destination = main;
        previous = second;
        alternation = 3;
        break;
    case 2:
        destination = second;
        previous = nullptr;
        alternation = 1;
        break;
    default:
        destination = second;
        previous = main;
        alternation = 1;
        break;
    }
}

void GraphOutputRecord::Add(GraphRenderLayer* entry)
{
    if (count >= kCapacity) {
        throw std::length_error("GraphOutputRecord: more than 36 render layers");
    }
    entries[count++] = entry;
}

bool GraphRenderLayers::Sync(RenderLayerManager& /*manager*/, GPU_OLD::Int2 renderSize)
{
    if (synced_) {
        return false;
    }
    synced_ = true;
    auto layer = std::make_unique<GraphRenderLayer>(kFullscreenDisplayId, "Fullscreen Display", 1, renderSize);
    auto record = std::make_unique<GraphOutputRecord>();
    record->id = kFullscreenDisplayId;
    record->size = renderSize;
    record->Add(layer.get());
    layers_[kFullscreenDisplayId] = std::move(layer);
    records_[kFullscreenDisplayId] = std::move(record);
    return true;
}

GraphRenderLayer* GraphRenderLayers::GetZoneTexture(uint8_t /*step*/) const noexcept
{
    return FindLayer(kFullscreenDisplayId);
}

GraphRenderLayer* GraphRenderLayers::FindLayer(int32_t id) const noexcept
{
    const auto found = layers_.find(id);
    return found != layers_.end() ? found->second.get() : nullptr;
}

GraphOutputRecord* GraphRenderLayers::FindRecord(int32_t id) const noexcept
{
    const auto found = records_.find(id);
    return found != records_.end() ? found->second.get() : nullptr;
}
