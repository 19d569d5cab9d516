#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Model/RenderLayers/RenderLayerObject.h"
#include "Model/RenderLayers/RenderZone.h"

class RenderLayer;
using RenderLayerRef = boost::intrusive_ptr<RenderLayer>;

// What the layers of the show are routed to: rendered as one texture that
// covers one or more zones. Holds one reference on each of its zones.
class RenderLayer : public RenderLayerObject {
public:
    // Reserved ids (layer and zone alike).
    static constexpr uint32_t kAllOutputsId = 7895;
    static constexpr uint32_t kFullscreenDisplayId = 7896;
    static constexpr uint32_t kQuorlNetId = 7897;
    static constexpr uint32_t kStrandelId = 7898;

    // A new layer with one reference, which the returned holder owns. The
    // reserved ids take their own names; any other id is a user layer named
    // "NoName".
    static RenderLayerRef Create(uint32_t id);

    uint32_t GetId() const noexcept { return id_; }
    // False for the reserved layers.
    bool IsUserLayer() const noexcept { return userLayer_; }
    // A user layer whose name was given to it: a group of zones that the
    // show keeps until a new mapping arrives.
    bool IsGroup() const noexcept { return userLayer_ && fixedName_; }

    const std::wstring& GetName() const noexcept { return name_; }
    // A name set here is kept by RecomputeBounds.
    void SetName(std::wstring name);
    bool HasFixedName() const noexcept { return fixedName_; }

    bool IsChanged() const noexcept { return changed_; }
    void SetChanged(bool changed) noexcept { changed_ = changed; }

    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }

    // Takes a reference on the zone; a zone it holds already is not added again.
    void AddZone(RenderZone* zone);
    // Drops (and releases) the zone of that id; true when the layer held it.
    bool RemoveZone(uint32_t zoneId);
    bool HasZone(uint32_t zoneId) const noexcept;
    void ClearZones() noexcept { zones_.clear(); }
    const std::vector<RenderZoneRef>& GetZones() const noexcept { return zones_; }

    // Width and height: the largest of its zones, at least 1 x 1; a layer
    // without a name of its own is named after its first zone.
    void RecomputeBounds();

protected:
    explicit RenderLayer(uint32_t id);
    ~RenderLayer() override = default;
    void ReleaseChildren() override { zones_.clear(); }

private:
    bool changed_ = true;
    std::vector<RenderZoneRef> zones_;
    int32_t width_ = 1;
    int32_t height_ = 1;
    bool fixedName_ = false;
    bool userLayer_ = true;
    uint32_t id_;
    std::wstring name_{L"NoName"};
};
