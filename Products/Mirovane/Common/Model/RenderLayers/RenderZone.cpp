/*
 * Builds a zone in two steps. Create fixes its id, kind and mapping flag for life; Set or
 * SetFullFrame then fills in the geometry and can be called again to replace it. The pixel values
 * stay beside source_, which holds the sampled area as fractions of the zone.
 */
#include "Model/RenderLayers/RenderZone.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "Log/ZelLog.h"
#include "Model/RenderLayers/RenderLayer.h"

namespace {

// Part of a whole, 0 for an empty whole.
float Ratio(int32_t part, int32_t whole) noexcept
{
    return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0F;
}

} // namespace

RenderZoneRef RenderZone::Create(uint32_t id, std::wstring name)
{
    // The count already starts at 1, so false makes the holder take over that reference. Adding
    // another would leave the count at 1 after the last holder goes, and the zone would never be
    // deleted.
    return RenderZoneRef(new RenderZone(id, std::move(name)), false);
}

RenderZone::RenderZone(uint32_t id, std::wstring name)
    : zoneId_(id)
    , name_(std::move(name))
{
    switch (id) {
    case RenderLayer::kFullscreenDisplayId:
        name_ = L"Fullscreen Display";
        kind_ = kFullscreenDisplay;
        mappingZone_ = false;
        break;
    case RenderLayer::kQuorlNetId:
        name_ = L"Quorl-Net";
        kind_ = kLedOutput;
        mappingZone_ = false;
        break;
    case RenderLayer::kStrandelId:
        name_ = L"Strandel";
        kind_ = kLedOutput;
        mappingZone_ = false;
        break;
    default:
        ZEL_LOG_INFO("zone id not supported %d", static_cast<int>(id));
        break;
    }
}

void RenderZone::Set(const QOX_IPC_DATA::RenderZoneInfo& info)
{
    // A negative size becomes 0, for which Ratio gives 0 instead of dividing.
    const int32_t width = std::max(info.values[0], 0);
    const int32_t height = std::max(info.values[1], 0);
    zoneWidth_ = width;
    zoneHeight_ = height;
    originX_ = info.values[4];
    originY_ = info.values[5];
    sampledWidth_ = info.values[6];
    sampledHeight_ = info.values[7];
    destination_ = TextureRect{};
    // A 640x360 zone sampled from 64,36 at 320x180 gives 0.1, 0.1, 0.5, 0.5.
    source_ = TextureRect{Ratio(info.values[2], width), Ratio(info.values[3], height), Ratio(sampledWidth_, width),
                          Ratio(sampledHeight_, height)};
    // The record comes from another program: its name ends at its last
    // character at the latest.
    const std::size_t length = wcsnlen(info.name, QOX_IPC_DATA::RenderZoneInfo::kNameLength - 1);
    name_.assign(info.name, length);
}

// Keeps the name, which Set replaces. Default rectangles cover the whole texture, so no ratio is
// needed.
void RenderZone::SetFullFrame(int32_t width, int32_t height) noexcept
{
    originX_ = 0;
    originY_ = 0;
    sampledWidth_ = width;
    sampledHeight_ = height;
    zoneWidth_ = width;
    zoneHeight_ = height;
    destination_ = TextureRect{};
    source_ = TextureRect{};
}
