#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Layer;
class RenderTargetPool;
class XevBlenderElement;
struct PictureFold;
struct GraphOutputRecord;
namespace GPU_OLD {
class Renderer;
class Texture2D;
}

// What the effect elements of both editions share: a layer's picture in,
// the effect's picture out at the size of the layer's output, or the input
// passed on when the effect is skipped or fails.
class XevLayerEffectElement : public GraphElement {
public:
    XevLayerEffectElement(const char* name, Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevLayerEffectElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    void ProcessElement() override;
    // No processor, or a layer at transparency 0 that no full layer preview shows.
    virtual bool IsPassThrough() const = 0;
    // As decided before this frame.
    bool PassesThisFrame() const noexcept { return passThrough_; }
    // This frame's blend of the layer, when it reads this element's output
    // unchanged and nothing else shows it: an effect that is a per-pixel
    // function is then folded into it (null: the effect draws its pass).
    void OfferFold(XevBlenderElement* blender) noexcept { foldInto_ = blender; }

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

protected:
    // Draws the effect of the input for the record's output; may throw.
    virtual void Apply(GPU_OLD::Texture2D* input, const GraphOutputRecord& record) = 0;
    // Logs a failed step with the effect's name; what is null for an unknown exception.
    virtual void LogException(const char* what) const = 0;
    // True when the blend took the fold: the input goes on undrawn.
    bool Fold(GPU_OLD::Texture2D* input, const PictureFold& fold);

    Layer* layer_;
    GraphOutputRecord* const* outputRecord_;
    std::shared_ptr<InputTexturePin> input_;
    std::shared_ptr<OutputTexturePin> output_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
    // Decided before the frame.
    bool passThrough_ = true;
    XevBlenderElement* foldInto_ = nullptr;
};
