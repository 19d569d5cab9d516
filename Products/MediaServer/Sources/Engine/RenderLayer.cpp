/*
 * Implements a reference-counted render zone that is either a surface with its own size or a group
 * sized from its members. The constructor gives the fixed output ids their own kind and name, and
 * RecomputeBounds derives a group's extent, and its name if none was fixed, from the current
 * members.
 */
#include "Engine/RenderLayer.h"

#include <algorithm>
#include <utility>

RenderLayerRef RenderLayer::Create(uint32_t id, Kind kind)
{
    // The false adopts the reference the new object already has; adding another would keep the
    // zone from ever being freed.
    return RenderLayerRef(new RenderLayer(id, kind), false);
}

RenderLayer::RenderLayer(uint32_t id, Kind kind)
    : id_(id)
    , kind_(kind)
{
    // For a fixed id the kind passed in is overridden.
    switch (id) {
    case kAllOutputsId:
        kind_ = Kind::kGroup;
        name_ = L"All Outputs";
        fixedName_ = true;
        userLayer_ = false;
        break;
    case kFullscreenDisplayId:
        kind_ = Kind::kSurface;
        name_ = L"Fullscreen Display";
        userLayer_ = false;
        break;
    case kQuorlNetId:
        kind_ = Kind::kSurface;
        name_ = L"Quorl-Net";
        userLayer_ = false;
        break;
    case kStrandelId:
        kind_ = Kind::kGroup;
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

void RenderLayer::SetSize(int32_t width, int32_t height) noexcept
{
    width_ = width;
    height_ = height;
}

void RenderLayer::AddMember(RenderLayer* member)
{
    if (member != nullptr) {
        members_.emplace_back(member);
    }
}

void RenderLayer::RecomputeBounds()
{
    if (!IsGroup()) {
        return;
    }
    width_ = 1;
    height_ = 1;
    // Width and height are maximised separately: members of 1920 x 1080 and 1080 x 1920 give 1920
    // x 1920.
    for (const RenderLayerRef& member : members_) {
        width_ = std::max(width_, member->GetWidth());
        height_ = std::max(height_, member->GetHeight());
    }
    if (!fixedName_ && !members_.empty()) {
        name_ = members_.front()->GetName();
    }
}
