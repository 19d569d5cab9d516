#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "GPU/TextureRect.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"

class RenderLayerEngine;
class RenderTargetPool;
class RenderZone;
struct GraphOutputRecord;

// The engine's copy of one render zone, with the two render targets that
// alternate between the layers drawing into it in a frame: the output
// texture, which the last layer ends in, and an intermediate texture.
class GraphRenderLayer {
public:
    static constexpr std::size_t kNameBytes = 64;

    // Kinds: 1 the full-screen display, 2 an LED output, 3 a render zone.
    GraphRenderLayer(int32_t id, std::string_view name, int32_t kind, GPU_OLD::Int2 size);

    int32_t GetId() const noexcept { return id_; }
    // UTF-8, at most 64 bytes (cut at a character's start).
    std::string_view GetName() const noexcept;
    void SetName(std::string_view name) noexcept;
    int32_t GetKind() const noexcept { return kind_; }
    void SetKind(int32_t kind) noexcept { kind_ = kind; }
    // The size the layers render at for this entry: the whole frame the
    // zone is cut from.
    GPU_OLD::Int2 GetSize() const noexcept { return size_; }
    // A new size also makes the whole target the viewport.
    void SetSize(GPU_OLD::Int2 size) noexcept
    {
        size_ = size;
        viewportOrigin = {0, 0};
        viewportSize = GetTargetSize();
    }
    // The zone's geometry and name.
    void TakeZone(const RenderZone& zone, GPU_OLD::Int2 size);
    // Cropped, the entry's targets hold only the sampled part of the frame
    // (the layers draw the source rectangle of their pictures into them),
    // which is all the mapping reads of a zone.
    void SetCropped(bool cropped) noexcept;
    bool IsCropped() const noexcept { return cropped_; }
    // The size of the entry's targets: the sampled size when cropped, else
    // the frame's.
    GPU_OLD::Int2 GetTargetSize() const noexcept;

    // The frame's picture: the output texture, or the lead's when shared.
    GPU_OLD::Texture2D* GetTexture() const noexcept
    {
        return lead_ != nullptr ? lead_->GetTexture() : static_cast<GPU_OLD::Texture2D*>(main_.Get());
    }
    // Shares the picture of another entry that the same layers draw into
    // alike (null: none): the layers draw the lead alone, and this entry lets
    // go of its own targets and shows the lead's picture.
    void ShareWith(const GraphRenderLayer* lead) noexcept;
    const GraphRenderLayer* GetLead() const noexcept { return lead_; }
    GPU_OLD::Texture2D* GetIntermediateTexture() const noexcept
    {
        return static_cast<GPU_OLD::Texture2D*>(second_.Get());
    }
    // Replaces the frame's picture (holds a use of the new one, lets the old go).
    void SetTexture(GPU_OLD::Texture2D* texture) noexcept { main_ = GPU_OLD::TextureRef(texture); }
    void ReleaseTextures() noexcept;
    // Takes the frame's targets from the pool: an intermediate texture only
    // for two layers or more, the output texture when a layer draws here or
    // keepPicture is set. Targets of the right size stay from the last
    // frame, since the layers draw over the whole of them; those no longer
    // needed go back to the pool. False when nothing is rendered into the
    // entry.
    bool Prepare(RenderTargetPool& pool);
    // The destination of the next layer and the previous result (null for
    // the frame's first layer); advances the alternation.
    void GetTargets(GPU_OLD::Texture2D*& destination, GPU_OLD::Texture2D*& previous) noexcept;
    // Takes the record's size (a new size only).
    void Update(const GraphOutputRecord& record) noexcept;

    // The layers that draw here this frame (the source count) and last frame.
    int32_t activeLayers = 0;
    int32_t previousActiveLayers = 0;
    // Which layers those are, a bit per layer index.
    uint64_t activeLayerMask = 0;
    // Set by the graph for an entry that some layer is routed to: it keeps a
    // (cleared) picture while no layer draws into it.
    bool keepPicture = false;
    int32_t alternation = 0;
    // Where in the targets the layers draw, in pixels.
    GPU_OLD::Int2 viewportOrigin{0, 0};
    GPU_OLD::Int2 viewportSize;
    // The parts of the result so far (mix) and of a layer's picture (layer)
    // that are drawn there.
    TextureRect mixRect;
    TextureRect layerRect;

    // The zone's geometry: its origin and sampled size in pixels, and where
    // its texture goes (destination) and what of it is sampled (source).
    GPU_OLD::Int2 origin{0, 0};
    GPU_OLD::Int2 sampledSize{0, 0};
    TextureRect destinationRect;
    TextureRect sourceRect;

private:
    int32_t id_;
    std::array<char, kNameBytes> name_{};
    int32_t kind_;
    GPU_OLD::Int2 size_;
    bool cropped_ = false;
    const GraphRenderLayer* lead_ = nullptr;
    GPU_OLD::TextureRef main_;
    GPU_OLD::TextureRef second_;
};

// A render layer of the copy: its size and the zone entries it is drawn
// into, in the layer's zone order.
struct GraphOutputRecord {
    int32_t id = -1;
    GPU_OLD::Int2 size;
    std::vector<GraphRenderLayer*> entries;
    size_t count = 0;

    void Add(GraphRenderLayer* entry);
    void Clear() noexcept
    {
        entries.clear();
        count = 0;
    }
};

// The engine thread's copy of a render-layer engine: one entry per zone (by
// zone id), one record per render layer (by layer id) listing the entries
// it draws into, and the record of each render-layer number that a layer's
// OUTPUT chooses.
class GraphRenderLayers {
public:
    static constexpr int32_t kAllOutputsId = 7895;
    static constexpr int32_t kFullscreenDisplayId = 7896;
    static constexpr int32_t kQuorlNetId = 7897;
    static constexpr int32_t kStrandelId = 7898;

    GraphRenderLayers() = default;
    GraphRenderLayers(const GraphRenderLayers&) = delete;
    GraphRenderLayers& operator=(const GraphRenderLayers&) = delete;

    // Renews the copy, under the engine's mutex, when the engine or its
    // revision changed since the last copy; true then. Entries and records
    // of ids that stay keep their addresses and textures. The full-screen
    // display takes the render size.
    bool Sync(const RenderLayerEngine& engine, GPU_OLD::Int2 renderSize);
    // Lets go of every entry and record.
    void Destroy() noexcept;

    // The record of a layer's output step (a render-layer number); null
    // when no render layer has that number.
    GraphOutputRecord* GetZoneTexture(uint8_t step) const noexcept;
    // The zone entry of an id (7896, 7897 and 7898 for the reserved outputs).
    GraphRenderLayer* FindLayer(int32_t id) const noexcept;
    GraphOutputRecord* FindRecord(int32_t id) const noexcept;
    const std::map<int32_t, std::unique_ptr<GraphRenderLayer>>& GetLayers() const noexcept { return layers_; }

private:
    std::map<int32_t, std::unique_ptr<GraphRenderLayer>> layers_;
    std::map<int32_t, std::unique_ptr<GraphOutputRecord>> records_;
    std::array<GraphOutputRecord*, 256> numbers_{};
    const RenderLayerEngine* engine_ = nullptr;
    uint64_t revision_ = 0;
};
