#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"
#include "Model/RenderLayers/RenderLayer.h"
#include "Model/RenderLayers/RenderZone.h"

// The render layers and zones of one display output mode. Changed on the
// user-interface thread; the engine thread reads it only while it holds the
// recursive mutex (GraphRenderLayers::Sync). Every operation takes the mutex,
// and the operations call one another while holding it.
class RenderLayerEngine {
public:
    using LayerMap = std::map<uint32_t, RenderLayerRef>;
    using ZoneMap = std::map<uint32_t, RenderZoneRef>;

    // The zones in id order with their names, and the revision of that list.
    struct ZoneList {
        int32_t revision = -1;
        std::vector<uint32_t> ids;
        std::vector<std::wstring> names;
    };

    RenderLayerEngine() = default;
    RenderLayerEngine(const RenderLayerEngine&) = delete;
    RenderLayerEngine& operator=(const RenderLayerEngine&) = delete;

    // Takes the mapping's zones: new ones get a user layer of their id,
    // known ones are updated, the mapping zones that are not listed go, and
    // their layers with them when nothing else holds them.
    void SyncZones(const std::vector<QOX_IPC_DATA::RenderZoneInfo>& records);
    // "All Outputs" (7895) holds every zone while on; off removes it.
    void SetAllOutputs(bool on);
    // The reserved outputs, each a zone with a layer of its own; a size sets
    // the zone as a full frame of it.
    void SetFullscreenDisplayZone(bool on, const RenderZoneSize* size = nullptr);
    void SetStrandelZone(bool on, const RenderZoneSize* size = nullptr);
    void SetQuorlNetZone(bool on, const RenderZoneSize* size = nullptr);
    void RemoveZone(uint32_t zoneId);
    void RemoveLayer(uint32_t layerId);
    // A layer the show made of zones (a group), replacing one of its id.
    void AddLayer(RenderLayerRef layer);
    // The project's layers by render-layer number (null for a free number).
    void SetLayerOrder(const std::vector<RenderLayerRef>& layers);

    // The render-layer number of a layer, 0 when it has none.
    int32_t GetLayerIndex(uint32_t layerId) const;
    // The layer of a render-layer number, null when none.
    RenderLayerRef GetRenderLayer(int32_t index) const;
    RenderLayerRef FindLayer(uint32_t layerId) const;
    RenderZoneRef FindZone(uint32_t zoneId) const;
    LayerMap GetLayers() const;
    ZoneMap GetZones() const;
    ZoneList GetZoneList() const;

    // Moves after every change; any thread.
    uint64_t GetRevision() const noexcept { return revision_.load(std::memory_order_acquire); }

    // For the engine's copy, which reads the tables while it holds the mutex.
    std::recursive_mutex& GetMutex() const noexcept { return mutex_; }
    const LayerMap& LockedLayers() const noexcept { return layers_; }
    const ZoneMap& LockedZones() const noexcept { return zones_; }
    const std::map<int32_t, uint32_t>& LockedLayerOrder() const noexcept { return indexToLayer_; }

private:
    void SetReservedZone(uint32_t id, bool on, const RenderZoneSize* size);
    // Recomputes the zone names and moves the revision.
    void Changed();

    mutable std::recursive_mutex mutex_;
    LayerMap layers_;
    ZoneMap zones_;
    ZoneList zoneList_;
    std::map<int32_t, uint32_t> indexToLayer_;
    std::map<uint32_t, int32_t> layerToIndex_;
    std::atomic<uint64_t> revision_{1};
};
