/*
 * Mirrors a render-layer engine's zones and layers into entries and records that can be drawn from
 * without holding the engine's mutex. Sync renews the mirror when the engine or its revision
 * differs; entries own the textures, while records and the number table only point at entries and
 * records, so the three are rebuilt together. In a frame, Prepare fetches an entry's targets
 * according to activeLayers, and GetTargets then hands them out layer by layer. Prepare therefore
 * has to follow the setting of activeLayers and come before the first GetTargets.
 */
#include "Model/RenderLayers/GraphRenderLayers.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "GPU/RenderTargetPool.h"
#include "Log/ZelLog.h"
#include "Model/RenderLayers/RenderLayerEngine.h"
#include "System/WideText.h"

namespace {

bool SameSize(GPU_OLD::Int2 a, GPU_OLD::Int2 b) noexcept
{
    return a.x == b.x && a.y == b.y;
}

bool HasSize(const GPU_OLD::TextureRef& texture, GPU_OLD::Int2 size)
{
    const auto* target = static_cast<const GPU_OLD::Texture2D*>(texture.Get());
    return target != nullptr && target->GetWidth() == size.x && target->GetHeight() == size.y;
}

} // namespace

GraphRenderLayer::GraphRenderLayer(int32_t id, std::string_view name, int32_t kind, GPU_OLD::Int2 size)
    : viewportSize(size)
    , sampledSize(size)
    , id_(id)
    , kind_(kind)
    , size_(size)
{
    SetName(name);
}

std::string_view GraphRenderLayer::GetName() const noexcept
{
    // A name of exactly 64 bytes fills the array with no terminator, so the length search is
    // bounded.
    return {name_.data(), strnlen(name_.data(), name_.size())};
}

void GraphRenderLayer::SetName(std::string_view name) noexcept
{
    std::size_t length = std::min(name.size(), name_.size());
    // Never half a character: back off over continuation bytes.
    if (length < name.size()) {
        // name[length] is the first byte cut off. With a two-byte character at bytes 63 and 64,
        // length goes from 64 to 63 and the whole character is dropped.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0U) == 0x80U) {
            --length;
        }
    }
    name_.fill('\0');
    if (length > 0) {
        std::memcpy(name_.data(), name.data(), length);
    }
}

void GraphRenderLayer::TakeZone(const RenderZone& zone, GPU_OLD::Int2 size)
{
    SetName(WideToUtf8(zone.GetName()));
    if (!SameSize(size_, size)) {
        SetSize(size);
    }
    origin = {zone.GetOriginX(), zone.GetOriginY()};
    sampledSize = {zone.GetSampledWidth(), zone.GetSampledHeight()};
    destinationRect = zone.GetDestinationRect();
    sourceRect = zone.GetSourceRect();
    // Called with the unchanged flag to derive layerRect and the viewport again, so it has to come
    // after the new sampledSize and sourceRect.
    SetCropped(cropped_);
}

void GraphRenderLayer::SetCropped(bool cropped) noexcept
{
    cropped_ = cropped;
    layerRect = cropped_ ? sourceRect : TextureRect{};
    viewportOrigin = {0, 0};
    viewportSize = GetTargetSize();
}

GPU_OLD::Int2 GraphRenderLayer::GetTargetSize() const noexcept
{
    // The inner max keeps the upper bound at 1 or more, as std::clamp requires. Cropped, a
    // 1920x1080 frame with a sampled size of 2500x0 gives 1920x1.
    if (!cropped_) {
        return size_;
    }
    // A zone record from another program may claim more than the frame.
    return {std::clamp(sampledSize.x, 1, std::max(size_.x, 1)), std::clamp(sampledSize.y, 1, std::max(size_.y, 1))};
}

void GraphRenderLayer::ShareWith(const GraphRenderLayer* lead) noexcept
{
    // The lead is not owned and GetTexture follows the pointer, so it must be replaced or cleared
    // before the lead's entry is destroyed.
    lead_ = lead;
    if (lead_ != nullptr) {
        ReleaseTextures();
    }
}

void GraphRenderLayer::ReleaseTextures() noexcept
{
    main_.Reset();
    second_.Reset();
}

bool GraphRenderLayer::Prepare(RenderTargetPool& pool)
{
    const GPU_OLD::Int2 size = GetTargetSize();
    viewportOrigin = {0, 0};
    viewportSize = size;
    // The layers alternate between the two targets, which therefore share
    // the entry's size.
    if (activeLayers < 2) {
        second_.Reset();
    } else if (!HasSize(second_, size)) {
        second_.Reset();
        second_ = pool.Allocate(size);
        if (!second_) {
            // The output texture is left as it was on this path.
            return false;
        }
    }
    // With keepPicture set, an entry without layers still gets its output texture; its contents
    // are not cleared here.
    if (activeLayers == 0 && !keepPicture) {
        main_.Reset();
        return false;
    }
    if (!HasSize(main_, size)) {
        // Let the old target go first: the pool may hand it back.
        main_.Reset();
        main_ = pool.Allocate(size);
    }
    return static_cast<bool>(main_);
}

void GraphRenderLayer::GetTargets(GPU_OLD::Texture2D*& destination, GPU_OLD::Texture2D*& previous) noexcept
{
    auto* main = static_cast<GPU_OLD::Texture2D*>(main_.Get());
    auto* second = static_cast<GPU_OLD::Texture2D*>(second_.Get());
    // The state says which target comes next and whether there is a previous result. Starting at 0
    // for an odd number of layers and at 2 for an even one makes the last layer end in the output
    // texture: three layers go main, second, main; two go second, main. Prepare does not reset the
    // state, so the start must be set each frame.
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
    // A record has the largest width and height among its zones: 1920x1080 and 1280x1440 give
    // 1920x1440, which both entries then take. The next renewed copy puts a zone's own size back
    // through TakeZone.
    if (!SameSize(record.size, size_)) {
        SetSize(record.size);
    }
}

void GraphOutputRecord::Add(GraphRenderLayer* entry)
{
    entries.push_back(entry);
    count = entries.size();
}

bool GraphRenderLayers::Sync(const RenderLayerEngine& engine, GPU_OLD::Int2 renderSize)
{
    // Lock-free while nothing changed: the steady frame neither waits for
    // the user-interface thread nor allocates.
    if (&engine == engine_ && engine.GetRevision() == revision_) {
        return false;
    }
    std::lock_guard lock(engine.GetMutex());
    engine_ = &engine;
    // Read again under the mutex, because the engine may have moved on since the check above.
    revision_ = engine.GetRevision();

    std::map<int32_t, std::unique_ptr<GraphRenderLayer>> layers;
    for (const auto& [zoneId, zone] : engine.LockedZones()) {
        const auto id = static_cast<int32_t>(zoneId);
        const GPU_OLD::Int2 size = id == kFullscreenDisplayId
                                       ? renderSize
                                       : GPU_OLD::Int2{std::max(zone->GetWidth(), 1), std::max(zone->GetHeight(), 1)};
        const int32_t kind = id == kFullscreenDisplayId ? 1 : zone->GetKind();
        std::unique_ptr<GraphRenderLayer> entry;
        if (const auto found = layers_.find(id); found != layers_.end()) {
            // Moving the pointer keeps the entry's address, textures, crop flag and lead; TakeZone
            // below refreshes only name, size and geometry.
            entry = std::move(found->second);
            entry->SetKind(kind);
        } else {
            entry = std::make_unique<GraphRenderLayer>(id, std::string_view(), kind, size);
        }
        entry->TakeZone(*zone, size);
        layers.emplace(id, std::move(entry));
    }
    // Entries of zones that went die here, with their textures.
    layers_.swap(layers);

    std::map<int32_t, std::unique_ptr<GraphOutputRecord>> records;
    for (const auto& [layerId, layer] : engine.LockedLayers()) {
        const auto id = static_cast<int32_t>(layerId);
        std::unique_ptr<GraphOutputRecord> record;
        if (const auto found = records_.find(id); found != records_.end()) {
            record = std::move(found->second);
            record->Clear();
        } else {
            record = std::make_unique<GraphOutputRecord>();
        }
        record->id = id;
        // The layers draw at the size of the largest zone they feed.
        GPU_OLD::Int2 size{1, 1};
        for (const RenderZoneRef& zone : layer->GetZones()) {
            // Looks in the map swapped in above, so the zones have to be copied before the layers.
            // A zone without an entry is skipped, and a layer left with none keeps the size 1x1.
            GraphRenderLayer* entry = FindLayer(static_cast<int32_t>(zone->GetId()));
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

    // The old pointers may name records that are about to be destroyed, so numbers no longer in
    // use must become null.
    numbers_.fill(nullptr);
    for (const auto& [index, layerId] : engine.LockedLayerOrder()) {
        // Indices outside 0 to 255 are ignored.
        if (index >= 0 && static_cast<std::size_t>(index) < numbers_.size()) {
            numbers_[static_cast<std::size_t>(index)] = FindRecord(static_cast<int32_t>(layerId));
        }
    }
    return true;
}

void GraphRenderLayers::Destroy() noexcept
{
    // Pointers go before what they point at: numbers, then records, then the entries with their
    // textures.
    numbers_.fill(nullptr);
    records_.clear();
    layers_.clear();
    // A null engine matches no argument of Sync, so the next call makes a full copy whatever the
    // revision.
    engine_ = nullptr;
    revision_ = 0;
}

GraphOutputRecord* GraphRenderLayers::GetZoneTexture(uint8_t step) const noexcept
{
    // Needs no range check: a uint8_t cannot exceed the table's 256 slots.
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
