/*
 * Builds layers, keeps their list of distinct zones, and derives size and name from it. Editing
 * the list leaves size and name as they were, so callers run RecomputeBounds once the list is
 * complete.
 */
#include "Model/RenderLayers/RenderLayer.h"

#include <algorithm>
#include <utility>

RenderLayerRef RenderLayer::Create(uint32_t id)
{
    // Passing false adopts the reference the object is born with; adding another would keep the
    // count from reaching zero.
    return RenderLayerRef(new RenderLayer(id), false);
}

RenderLayer::RenderLayer(uint32_t id)
    : id_(id)
{
    switch (id) {
    case kAllOutputsId:
        name_ = L"All Outputs";
        fixedName_ = true;
        userLayer_ = false;
        break;
    // fixedName_ stays false here and for 7897, so RecomputeBounds replaces these names with the
    // first zone's.
    case kFullscreenDisplayId:
        name_ = L"Fullscreen Display";
        userLayer_ = false;
        break;
    case kQuorlNetId:
        name_ = L"Quorl-Net";
        userLayer_ = false;
        break;
    case kStrandelId:
        name_ = L"Strandel";
        fixedName_ = true;
        userLayer_ = false;
        break;
    default:
        break;
    }
}

void RenderLayer::SetName(std::wstring name)
{
    name_ = std::move(name);
    fixedName_ = true;
}

void RenderLayer::AddZone(RenderZone* zone)
{
    if (zone != nullptr && !HasZone(zone->GetId())) {
        zones_.emplace_back(zone);
    }
}

bool RenderLayer::RemoveZone(uint32_t zoneId)
{
    const auto found = std::find_if(zones_.begin(), zones_.end(),
                                    [zoneId](const RenderZoneRef& zone) { return zone->GetId() == zoneId; });
    if (found == zones_.end()) {
        return false;
    }
    zones_.erase(found);
    return true;
}

bool RenderLayer::HasZone(uint32_t zoneId) const noexcept
{
    return std::any_of(zones_.begin(), zones_.end(),
                       [zoneId](const RenderZoneRef& zone) { return zone->GetId() == zoneId; });
}

void RenderLayer::RecomputeBounds()
{
    // Starting again from 1 lets the layer shrink. Zones of 1920 x 1080 and 1280 x 1200 give 1920
    // x 1200.
    width_ = 1;
    height_ = 1;
    for (const RenderZoneRef& zone : zones_) {
        width_ = std::max(width_, zone->GetWidth());
        height_ = std::max(height_, zone->GetHeight());
    }
    if (!fixedName_ && !zones_.empty()) {
        name_ = zones_.front()->GetName();
    }
}
