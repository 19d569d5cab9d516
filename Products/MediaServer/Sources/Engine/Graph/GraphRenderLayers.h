#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Transitions/TransitionProcessor.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"

class RenderLayerManager;
class RenderTargetPool;
struct GraphOutputRecord;

// One region of the output that layers draw into, with the two render
// targets that alternate between the layers drawing into it in a frame.
class GraphRenderLayer {
public:
    // Kinds: 1 the whole output, 2 an LED output, 3 a render zone.
    GraphRenderLayer(int32_t id, std::string name, int32_t kind, GPU_OLD::Int2 size);

    int32_t GetId() const noexcept { return id_; }
    const std::string& GetName() const noexcept { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int32_t GetKind() const noexcept { return kind_; }
    void SetKind(int32_t kind) noexcept { kind_ = kind; }
    GPU_OLD::Int2 GetSize() const noexcept { return size_; }
    // A new size also makes the whole target the viewport.
    void SetSize(GPU_OLD::Int2 size) noexcept
    {
        size_ = size;
        viewportOrigin = {0, 0};
        viewportSize = size;
    }

    // The frame's picture: the main target, which the last layer ends in.
    GPU_OLD::Texture2D* GetTexture() const noexcept { return static_cast<GPU_OLD::Texture2D*>(main_.Get()); }
    // Replaces the frame's picture (holds a use of the new one, lets the old go).
    void SetTexture(GPU_OLD::Texture2D* texture) noexcept { main_ = GPU_OLD::TextureRef(texture); }
    void ReleaseTextures() noexcept;
    // Takes the targets of the size from the pool (cleared).
    void Prepare(RenderTargetPool& pool);
    // The destination of the next layer and the previous result (null for
    // the frame's first layer); advances the alternation.
    void GetTargets(GPU_OLD::Texture2D*& destination, GPU_OLD::Texture2D*& previous) noexcept;
    // Takes the record's size (a new size only).
    void Update(const GraphOutputRecord& record) noexcept;

    int32_t activeLayers = 0;
    int32_t previousActiveLayers = 0;
    int32_t alternation = 0;
    // Where in the targets the layers draw, in pixels.
    GPU_OLD::Int2 viewportOrigin{0, 0};
    GPU_OLD::Int2 viewportSize;
    // The parts of the result so far (mix) and of a layer's picture (layer)
    // that are drawn there.
    TextureRect mixRect;
    TextureRect layerRect;

private:
    int32_t id_;
    std::string name_;
    int32_t kind_;
    GPU_OLD::Int2 size_;
    GPU_OLD::TextureRef main_;
    GPU_OLD::TextureRef second_;
};

// Where one layer's picture goes: its size and the render layers it is
// drawn into. Changed only when the copy is renewed.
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

// The graph's copy of the render-layer manager's routing: one entry per
// output (by output id) and one output record per render layer (by render
// layer id) listing the entries it draws into, and the record of each
// render layer number that a layer's OUTPUT chooses.
class GraphRenderLayers {
public:
    static constexpr int32_t kFullscreenDisplayId = 7896;
    static constexpr int32_t kQuorlNetId = 7897;
    static constexpr int32_t kStrandelId = 7898;

    GraphRenderLayers() = default;
    GraphRenderLayers(const GraphRenderLayers&) = delete;
    GraphRenderLayers& operator=(const GraphRenderLayers&) = delete;

    // Renews the copy when the manager published a new routing since the
    // last one copied; true then. Entries and records of ids that stay keep
    // their addresses and textures. The whole output takes the render size.
    bool Sync(const RenderLayerManager& manager, GPU_OLD::Int2 renderSize);

    // The record of a layer's output step (a render layer number); null
    // when no render layer has that number.
    GraphOutputRecord* GetZoneTexture(uint8_t step) const noexcept;
    GraphRenderLayer* FindLayer(int32_t id) const noexcept;
    GraphOutputRecord* FindRecord(int32_t id) const noexcept;
    const std::map<int32_t, std::unique_ptr<GraphRenderLayer>>& GetLayers() const noexcept { return layers_; }

private:
    std::map<int32_t, std::unique_ptr<GraphRenderLayer>> layers_;
    std::map<int32_t, std::unique_ptr<GraphOutputRecord>> records_;
    std::array<GraphOutputRecord*, 256> numbers_{};
    uint64_t revision_ = 0;
    bool synced_ = false;
};
