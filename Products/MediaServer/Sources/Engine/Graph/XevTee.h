/*
 * Passes one input texture pin on to two output pins. The constructor creates the pins and
 * registers them with the graph element, and each ProcessElement call then forwards the same input
 * to output A first and to output B second. The other per-frame hooks do nothing, so the pins are
 * the element's only own state.
 */
#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

// Hands its input to two outputs.
class XevTee : public GraphElement {
public:
    explicit XevTee(int index)
        : GraphElement("XevTee", index)
        , input_(std::make_shared<InputTexturePin>(this))
        , outputA_(std::make_shared<OutputTexturePin>(this))
        , outputB_(std::make_shared<OutputTexturePin>(this))
    {
        // The base class and this class share ownership of each pin, so the getters stay valid
        // after registration.
        AddInputPin(input_);
        AddOutputPin(outputA_);
        AddOutputPin(outputB_);
    }

    bool Init(const EngineContext& /*context*/) override { return true; }
    // Init connects nothing, so dropping the pin connections is all there is to undo.
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override
    {
        outputA_->Forward(*input_);
        outputB_->Forward(*input_);
    }
    void AfterFrame() override {}

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPinA() const noexcept { return outputA_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPinB() const noexcept { return outputB_; }

private:
    std::shared_ptr<InputTexturePin> input_;
    std::shared_ptr<OutputTexturePin> outputA_;
    std::shared_ptr<OutputTexturePin> outputB_;
};
