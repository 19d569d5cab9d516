#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Layer;
class XevGraph;

// The picture of a preview: a layer's (its raw source A and its masked
// picture B) or the master's (one input). With its neutral style it hands on
// the masked picture, else the raw one.
class XevPreviewElement : public GraphElement {
public:
    XevPreviewElement(Layer* layer, int index)
        : GraphElement("XevPreviewElement", index)
        , layer_(layer)
        , inputA_(std::make_shared<InputTexturePin>(this))
        , inputB_(std::make_shared<InputTexturePin>(this))
        , output_(std::make_shared<OutputTexturePin>(this))
    {
        AddInputPin(inputA_);
        AddInputPin(inputB_);
        AddOutputPin(output_);
    }
    explicit XevPreviewElement(XevGraph* graph)
        : GraphElement("XevPreviewElement")
        , graph_(graph)
        , inputA_(std::make_shared<InputTexturePin>(this))
        , output_(std::make_shared<OutputTexturePin>(this))
    {
        AddInputPin(inputA_);
        AddOutputPin(output_);
    }

    bool Init(const EngineContext& /*context*/) override { return true; }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override
    {
        output_->Forward(inputB_ && !inputB_->IsEmpty() ? *inputB_ : *inputA_);
    }
    void AfterFrame() override {}
    bool IsOutput() const override { return true; }

    // The master preview's only input is A.
    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return inputA_; }
    const std::shared_ptr<InputTexturePin>& GetInputPinA() const noexcept { return inputA_; }
    const std::shared_ptr<InputTexturePin>& GetInputPinB() const noexcept { return inputB_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    Layer* layer_ = nullptr;
    XevGraph* graph_ = nullptr;
    std::shared_ptr<InputTexturePin> inputA_;
    std::shared_ptr<InputTexturePin> inputB_;
    std::shared_ptr<OutputTexturePin> output_;
};
