#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Layer;
class XevGraph;

// The picture a preview shows, on its output pin. A layer's preview (input A
// the raw source picture, input B the picture after effect and masking)
// follows LAYERPREVIEWSTYLE: "Full" (2) shows B while the layer is visible
// and has an effect or a visual, nothing otherwise; "Off" and "Media" show A.
// The graph's preview shows the picture of the render layer the graph names
// for it, black when there is none; its input A only makes the global chain
// run before it.
class XevPreviewElement : public GraphElement {
public:
    static constexpr int32_t kStyleFull = 2;

    XevPreviewElement(Layer* layer, int index);
    explicit XevPreviewElement(XevGraph* graph);

    bool Init(const EngineContext& /*context*/) override { return true; }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override;
    void AfterFrame() override {}
    bool IsOutput() const override { return true; }

    // The graph's preview has only input A.
    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return inputA_; }
    const std::shared_ptr<InputTexturePin>& GetInputPinA() const noexcept { return inputA_; }
    const std::shared_ptr<InputTexturePin>& GetInputPinB() const noexcept { return inputB_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    void ProcessLayer();
    void ProcessGraph();

    std::shared_ptr<InputTexturePin> inputA_;
    std::shared_ptr<InputTexturePin> inputB_;
    std::shared_ptr<OutputTexturePin> output_;
    int32_t graphLevel_ = 0;
    Layer* layer_ = nullptr;
    XevGraph* graph_ = nullptr;
};
