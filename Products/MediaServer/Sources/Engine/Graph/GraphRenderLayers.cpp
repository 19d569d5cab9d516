/*
 * Mirrors the render layer manager's routing for the render graph and hands out the textures its
 * layers draw into. Sync rebuilds three linked tables when the routing revision moves: entries per
 * output, records per layer that point to those entries, and a lookup from step number to record.
 * An entry takes its textures from the pool in Prepare, and GetTargets then swaps them between
 * successive draws. The maps own the objects; records and lookup hold plain pointers, so they are
 * refreshed in the same call.
 */
#include "Engine/Graph/GraphRenderLayers.h"

#include <algorithm>

#include "Engine/RenderLayerManager.h"
#include "GPU/RenderTargetPool.h"
#include "Log/ZelLog.h"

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

// Allocates only what is absent, so repeated calls keep the textures. The second one is needed
// only when more than one layer draws, since a later layer then reads the earlier result.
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
    // The state tells where the next draw goes. From 0, the first draw fills main with nothing
    // before it, the second fills second and reads main, the third fills main and reads second,
    // and so on. State 2 starts the same way with second.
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

void GraphRenderLayer::Update(const GraphOutputRecord& record) noexcept
{
    if (record.size.x != size_.x || record.size.y != size_.y) {
        SetSize(record.size);
    }
}

void GraphOutputRecord::Add(GraphRenderLayer* entry)
{
    // The entry stays owned by the layer map; the record only points to it.
    entries.push_back(entry);
    count = entries.size();
}

// GetZoneTexture uses the byte as an index without a check, so all values from 0 to 255 must be
// numbers.
static_assert(RenderLayerRouting::kNumbers == 256, "a layer's output step is one byte");

bool GraphRenderLayers::Sync(const RenderLayerManager& manager, GPU_OLD::Int2 renderSize)
{
    // The cheap comparison comes first, so an unchanged routing costs no fetch. synced_ lets the
    // first call through whatever revision_ holds.
    if (synced_ && manager.GetRoutingRevision() == revision_) {
        return false;
    }
    const std::shared_ptr<const RenderLayerRouting> routing = manager.GetRouting();
    // Without a routing synced_ stays false, so the next call tries again.
    if (!routing || (synced_ && routing->revision == revision_)) {
        return false;
    }
    synced_ = true;
    // Taken from the fetched routing, so it names exactly the data used below even if the manager
    // has moved on since.
    revision_ = routing->revision;

    std::map<int32_t, std::unique_ptr<GraphRenderLayer>> layers;
    for (const RenderLayerRouting::Output& output : routing->outputs) {
        const auto id = static_cast<int32_t>(output.id);
        const GPU_OLD::Int2 size =
            id == kFullscreenDisplayId ? renderSize : GPU_OLD::Int2{output.width, output.height};
        std::unique_ptr<GraphRenderLayer> entry;
        if (const auto found = layers_.find(id); found != layers_.end()) {
            // Moving the entry keeps the object, and so its address, across the sync. The old slot
            // is left null, which relies on the ids within one routing being distinct.
            entry = std::move(found->second);
            entry->SetKind(output.kind);
            entry->SetName(output.name);
            if (entry->GetSize().x != size.x || entry->GetSize().y != size.y) {
                entry->SetSize(size);
            }
        } else {
            entry = std::make_unique<GraphRenderLayer>(id, output.name, output.kind, size);
        }
        layers.emplace(id, std::move(entry));
    }
    // Entries of outputs that went die here, with their textures.
    layers_.swap(layers);

    std::map<int32_t, std::unique_ptr<GraphOutputRecord>> records;
    for (const RenderLayerRouting::Layer& layer : routing->layers) {
        const auto id = static_cast<int32_t>(layer.id);
        std::unique_ptr<GraphOutputRecord> record;
        if (const auto found = records_.find(id); found != records_.end()) {
            record = std::move(found->second);
            record->Clear();
        } else {
            record = std::make_unique<GraphOutputRecord>();
        }
        record->id = id;
        // The layers draw at the size of the largest output they feed.
        GPU_OLD::Int2 size{1, 1};
        // Width and height are taken separately: outputs of 1920 x 1080 and 1280 x 1400 give 1920
        // x 1400. A layer that feeds no known output stays at 1 x 1.
        for (const uint32_t output : layer.outputs) {
            GraphRenderLayer* entry = FindLayer(static_cast<int32_t>(output));
            if (entry == nullptr) {
                ZEL_LOG_ERROR("Problem during sync of RenderLayer and RenderLayerEngine");
                continue;
            }
            record->Add(entry);
            size = {std::max(size.x, entry->GetSize().x), std::max(size.y, entry->GetSize().y)};
        }
        record->size = size;
        records.emplace(id, std::move(record));
    }
    records_.swap(records);

    // All numbers are looked up again, because records that were dropped are destroyed when this
    // call returns.
    for (size_t i = 0; i < numbers_.size(); ++i) {
        const uint32_t id = routing->numbers[i];
        numbers_[i] = id == RenderLayerRouting::kNoLayer ? nullptr : FindRecord(static_cast<int32_t>(id));
    }
    return true;
}

GraphOutputRecord* GraphRenderLayers::GetZoneTexture(uint8_t step) const noexcept
{
    // Null when the number has no layer. The record stays valid until a Sync drops its layer.
    return numbers_[step];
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
