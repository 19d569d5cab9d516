#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class XevGraph;

// Turns the whole output's render layer into the picture of the global
// chain, black when it has none. Its input only orders the evaluation.
class XevLayersProcessedElement : public GraphElement {
public:
    explicit XevLayersProcessedElement(XevGraph* graph)
        : GraphElement("XevLayersProcessedElement")
        , output_(std::make_shared<OutputTexturePin>(this))
        , input_(std::make_shared<InputTexturePin>(this))
        , graph_(graph)
    {
        AddInputPin(input_);
        AddOutputPin(output_);
    }

    bool Init(const EngineContext& /*context*/) override { return true; }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override;
    void AfterFrame() override {}

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    std::shared_ptr<OutputTexturePin> output_;
    std::shared_ptr<InputTexturePin> input_;
    XevGraph* graph_;
};
