#pragma once

#include <memory>

#include "Engine/Graph/XevSourceElement.h"
#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

// Hands on the layer's own picture (A) while its source element has a
// visual, else the picture from below (B).
class XevSwitcher : public GraphElement {
public:
    explicit XevSwitcher(int index)
        : GraphElement("XevSwitcher", index)
        , inputA_(std::make_shared<InputTexturePin>(this))
        , inputB_(std::make_shared<InputTexturePin>(this))
        , output_(std::make_shared<OutputTexturePin>(this))
    {
        AddInputPin(inputA_);
        AddInputPin(inputB_);
        AddOutputPin(output_);
    }

    void SetSourceElement(XevSourceElement* source) noexcept { source_ = source; }

    bool Init(const EngineContext& /*context*/) override { return true; }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override
    {
        output_->Forward(source_ != nullptr && source_->HasSource() ? *inputA_ : *inputB_);
    }
    void AfterFrame() override {}

    const std::shared_ptr<InputTexturePin>& GetInputPinA() const noexcept { return inputA_; }
    const std::shared_ptr<InputTexturePin>& GetInputPinB() const noexcept { return inputB_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    XevSourceElement* source_ = nullptr;
    std::shared_ptr<InputTexturePin> inputA_;
    std::shared_ptr<InputTexturePin> inputB_;
    std::shared_ptr<OutputTexturePin> output_;
};
