#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Layer;
class XevGraph;
struct GraphOutputRecord;
namespace GPU_OLD {
class GPUSurface;
class Renderer;
}

// Draws the layer's picture (B) into every render layer of its output record
// over what the layers below drew there. Input A only orders the layers.
// With its neutral blend mode the picture is laid over with its alpha.
class XevBlenderElement : public GraphElement {
public:
    XevBlenderElement(XevGraph* graph, Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevBlenderElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override;
    void AfterFrame() override {}

    // Before the frame: the layer's transparency and whether it is inactive
    // (nothing to draw); answers the inactive flag.
    bool UpdateVisibility();
    float GetTransparency() const noexcept { return transparency_; }

    const std::shared_ptr<InputTexturePin>& GetInputPinA() const noexcept { return inputA_; }
    const std::shared_ptr<InputTexturePin>& GetInputPinB() const noexcept { return inputB_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    void Draw(GPU_OLD::Texture2D* destination, GPU_OLD::Texture2D* previous, GPU_OLD::Texture2D* picture);

    XevGraph* graph_;
    Layer* layer_;
    GraphOutputRecord* const* outputRecord_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
    float transparency_ = 0.0F;
    bool inactive_ = true;
    std::shared_ptr<InputTexturePin> inputA_;
    std::shared_ptr<InputTexturePin> inputB_;
    std::shared_ptr<OutputTexturePin> output_;
};
