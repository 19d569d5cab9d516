#pragma once

#include <cstdint>
#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Layer;
class RenderTargetPool;
struct CellEffectSlot;
struct GraphOutputRecord;
namespace GPU_OLD {
class Renderer;
}

// Applies the effect of the simple-mode cell that plays on the layer. The
// processor lives in the cell's slot, not here, so it keeps its state when
// the cell moves to another layer; the element makes it when the cell's
// effect changes.
class XevEffectElement : public GraphElement {
public:
    XevEffectElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevEffectElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    // Clears the slot's effect name, so the first frame makes a fresh processor.
    bool Start(const double& startTime) override;
    void Stop() override;
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    void AfterFrame() override;
    // No processor, or a layer at transparency 0 that no full layer preview shows.
    virtual bool IsPassThrough() const;

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    void Apply(GPU_OLD::Texture2D* input, const GraphOutputRecord& record);
    void LogException(const char* what) const;

    Layer* layer_;
    GraphOutputRecord* const* outputRecord_;
    CellEffectSlot* slot_ = nullptr;
    std::shared_ptr<InputTexturePin> input_;
    std::shared_ptr<OutputTexturePin> output_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
    bool passThrough_ = true;
};
