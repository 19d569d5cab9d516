/*
 * Keeps the zone table, the layer table and the render-layer order in step. A zone is referenced
 * by the zone table and by the layers covering it, so removing one has to visit both. Edits finish
 * in Changed, which renews the zone list and moves the revision. The order is stored by layer id
 * alone, so it can name a layer that the table no longer holds.
 */
#include "Model/RenderLayers/RenderLayerEngine.h"

#include <set>
#include <utility>

void RenderLayerEngine::SyncZones(const std::vector<QOX_IPC_DATA::RenderZoneInfo>& records)
{
    std::lock_guard lock(mutex_);
    std::set<uint32_t> candidates;
    // Every mapping zone starts as a candidate for removal and each record crosses its own off.
    // With zones 1, 2, 3 and records 2, 3, 4, zone 1 is left over and zone 4 is created.
    for (const auto& [id, zone] : zones_) {
        if (zone->IsMappingZone() || zone->GetKind() == RenderZone::kMappingZone) {
            candidates.insert(id);
        }
    }
    for (const QOX_IPC_DATA::RenderZoneInfo& record : records) {
        if (const auto known = zones_.find(record.zoneId); known != zones_.end()) {
            known->second->Set(record);
            candidates.erase(record.zoneId);
            continue;
        }
        RenderZoneRef zone = RenderZone::Create(record.zoneId, std::wstring());
        zone->Set(record);
        // The lookup inserts a null holder for a new id, so it must be filled before other code
        // walks the table. A layer already stored under this id is kept and gains the zone.
        RenderLayerRef& layer = layers_[record.zoneId];
        if (!layer) {
            layer = RenderLayer::Create(record.zoneId);
        }
        layer->AddZone(zone.get());
        layer->RecomputeBounds();
        zones_.emplace(record.zoneId, std::move(zone));
    }
    // This drops only the table's reference; the layers still hold the zone until the loop below
    // takes it out of them.
    for (const uint32_t id : candidates) {
        zones_.erase(id);
    }
    for (auto& [id, layer] : layers_) {
        if (!layer->IsUserLayer()) {
            continue;
        }
        for (const uint32_t gone : candidates) {
            layer->RemoveZone(gone);
        }
        // The changed flag doubles as the mark for staying in the table. A layer without a fixed
        // name stays only while it has zones; a named group keeps its flag, so it can survive
        // empty.
        if (!layer->HasFixedName()) {
            layer->SetChanged(!layer->GetZones().empty());
        }
        if (!layer->GetZones().empty()) {
            layer->RecomputeBounds();
        }
    }
    std::erase_if(layers_, [](const auto& entry) { return entry.second->IsUserLayer() && !entry.second->IsChanged(); });
    // Refilled last, so that "All Outputs" loses the zones just removed and gains the new ones.
    if (layers_.contains(RenderLayer::kAllOutputsId)) {
        SetAllOutputs(true);
    }
    Changed();
}

void RenderLayerEngine::SetAllOutputs(bool on)
{
    std::lock_guard lock(mutex_);
    const auto found = layers_.find(RenderLayer::kAllOutputsId);
    if (!on) {
        if (found != layers_.end()) {
            layers_.erase(found);
            Changed();
        }
        return;
    }
    RenderLayerRef& all = layers_[RenderLayer::kAllOutputsId];
    if (!all) {
        all = RenderLayer::Create(RenderLayer::kAllOutputsId);
    }
    // The list is rebuilt on every call, so the revision moves even when the zones are the same.
    all->ClearZones();
    for (const auto& [id, zone] : zones_) {
        all->AddZone(zone.get());
    }
    all->RecomputeBounds();
    Changed();
}

void RenderLayerEngine::SetFullscreenDisplayZone(bool on, const RenderZoneSize* size)
{
    SetReservedZone(RenderLayer::kFullscreenDisplayId, on, size);
}

void RenderLayerEngine::SetStrandelZone(bool on, const RenderZoneSize* size)
{
    SetReservedZone(RenderLayer::kStrandelId, on, size);
}

void RenderLayerEngine::SetQuorlNetZone(bool on, const RenderZoneSize* size)
{
    SetReservedZone(RenderLayer::kQuorlNetId, on, size);
}

void RenderLayerEngine::SetReservedZone(uint32_t id, bool on, const RenderZoneSize* size)
{
    std::lock_guard lock(mutex_);
    if (!on) {
        // The zone goes first, which also takes it out of "All Outputs". That may already erase a
        // reserved layer without a fixed name, hence the second test; the Strandel layer has a
        // fixed name and needs RemoveLayer.
        if (zones_.contains(id)) {
            RemoveZone(id);
        }
        if (layers_.contains(id)) {
            RemoveLayer(id);
        }
        return;
    }
    // Tracks real differences, so that repeating a call with the same size leaves the revision
    // alone.
    bool changed = false;
    RenderZoneRef& zone = zones_[id];
    if (!zone) {
        zone = RenderZone::Create(id, std::wstring());
        changed = true;
    }
    RenderLayerRef& layer = layers_[id];
    if (!layer) {
        layer = RenderLayer::Create(id);
        changed = true;
    }
    if (!layer->HasZone(id)) {
        layer->AddZone(zone.get());
        changed = true;
    }
    // A null size keeps the zone's present one.
    if (size != nullptr && (zone->GetWidth() != size->width || zone->GetHeight() != size->height)) {
        zone->SetFullFrame(size->width, size->height);
        changed = true;
    }
    if (changed) {
        // Only this layer is measured again; "All Outputs" takes in the new zone or size at the
        // next SetAllOutputs(true).
        layer->RecomputeBounds();
        Changed();
    }
}

void RenderLayerEngine::RemoveZone(uint32_t zoneId)
{
    std::lock_guard lock(mutex_);
    for (auto& [id, layer] : layers_) {
        if (layer->RemoveZone(zoneId)) {
            if (!layer->HasFixedName()) {
                layer->SetChanged(!layer->GetZones().empty());
            }
            layer->RecomputeBounds();
        }
    }
    // Unlike in SyncZones, reserved layers can go here too, once they are empty and their flag is
    // cleared.
    std::erase_if(layers_,
                  [](const auto& entry) { return entry.second->GetZones().empty() && !entry.second->IsChanged(); });
    zones_.erase(zoneId);
    Changed();
}

void RenderLayerEngine::RemoveLayer(uint32_t layerId)
{
    std::lock_guard lock(mutex_);
    // The layer's zones stay in the zone table and its number stays in the order, where
    // GetRenderLayer then yields null.
    layers_.erase(layerId);
    Changed();
}

void RenderLayerEngine::AddLayer(RenderLayerRef layer)
{
    if (!layer) {
        return;
    }
    std::lock_guard lock(mutex_);
    // Read before the move, which leaves the holder null.
    const uint32_t id = layer->GetId();
    layers_[id] = std::move(layer);
    Changed();
}

void RenderLayerEngine::SetLayerOrder(const std::vector<RenderLayerRef>& layers)
{
    std::lock_guard lock(mutex_);
    std::map<int32_t, uint32_t> indexToLayer;
    std::map<uint32_t, int32_t> layerToIndex;
    // Null entries leave gaps in the numbering. For a layer listed twice emplace keeps the first:
    // A, null, A maps 0 and 2 to A, but A to 0 only.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i]) {
            indexToLayer.emplace(static_cast<int32_t>(i), layers[i]->GetId());
            layerToIndex.emplace(layers[i]->GetId(), static_cast<int32_t>(i));
        }
    }
    if (indexToLayer == indexToLayer_ && layerToIndex == layerToIndex_) {
        return;
    }
    indexToLayer_ = std::move(indexToLayer);
    layerToIndex_ = std::move(layerToIndex);
    Changed();
}

int32_t RenderLayerEngine::GetLayerIndex(uint32_t layerId) const
{
    std::lock_guard lock(mutex_);
    const auto found = layerToIndex_.find(layerId);
    // 0 is also the number of the first entry, so the result alone does not show whether the layer
    // is in the order.
    return found != layerToIndex_.end() ? found->second : 0;
}

RenderLayerRef RenderLayerEngine::GetRenderLayer(int32_t index) const
{
    std::lock_guard lock(mutex_);
    const auto found = indexToLayer_.find(index);
    return found != indexToLayer_.end() ? FindLayer(found->second) : nullptr;
}

RenderLayerRef RenderLayerEngine::FindLayer(uint32_t layerId) const
{
    std::lock_guard lock(mutex_);
    const auto found = layers_.find(layerId);
    return found != layers_.end() ? found->second : nullptr;
}

RenderZoneRef RenderLayerEngine::FindZone(uint32_t zoneId) const
{
    std::lock_guard lock(mutex_);
    const auto found = zones_.find(zoneId);
    return found != zones_.end() ? found->second : nullptr;
}

RenderLayerEngine::LayerMap RenderLayerEngine::GetLayers() const
{
    std::lock_guard lock(mutex_);
    // The copy holds its own references, so a caller can walk it while removing layers; the layer
    // objects themselves are shared.
    return layers_;
}

RenderLayerEngine::ZoneMap RenderLayerEngine::GetZones() const
{
    std::lock_guard lock(mutex_);
    return zones_;
}

RenderLayerEngine::ZoneList RenderLayerEngine::GetZoneList() const
{
    std::lock_guard lock(mutex_);
    return zoneList_;
}

// The caller must hold the mutex. The list revision moves only when ids or names differ, whereas
// revision_ moves on every call, so one operation can advance it more than once.
void RenderLayerEngine::Changed()
{
    std::vector<uint32_t> ids;
    std::vector<std::wstring> names;
    ids.reserve(zones_.size());
    names.reserve(zones_.size());
    for (const auto& [id, zone] : zones_) {
        ids.push_back(id);
        names.push_back(zone->GetName());
    }
    // The ids go with the names: a list of the same names for other zones
    // is another list.
    if (names != zoneList_.names || ids != zoneList_.ids) {
        zoneList_.ids = std::move(ids);
        zoneList_.names = std::move(names);
        ++zoneList_.revision;
    }
    revision_.fetch_add(1, std::memory_order_acq_rel);
}
