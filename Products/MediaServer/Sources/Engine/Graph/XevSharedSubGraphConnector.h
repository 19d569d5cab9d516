#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"
#include "Graph/SimpleElements/SubGraphElement.h"

// Joins a sub-graph's border to the outer graph. Its outer pin belongs to the
// sub-graph element, so the outer graph pulls the sub-graph through it.
class XevSharedSubGraphConnector : public GraphElement {
public:
    enum Direction { kInput, kOutput };

    // Output: the inner input is fed by the given output pin. Input: the
    // inner output feeds the given input pin. Appends itself to the parent.
    static XevSharedSubGraphConnector* MakeOutput(SubGraphElement& parent, const std::shared_ptr<OutputPin>& inner);
    static XevSharedSubGraphConnector* MakeInput(SubGraphElement& parent, const std::shared_ptr<InputPin>& inner);

    XevSharedSubGraphConnector(SubGraphElement& parent, Direction direction);

    bool Init(const EngineContext& /*context*/) override { return true; }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override;
    void AfterFrame() override {}
    // The output connector is what the sub-graph pulls.
    bool IsOutput() const override { return direction_ == kOutput; }

    const std::shared_ptr<InputTexturePin>& GetOuterInputPin() const noexcept { return outerInput_; }
    const std::shared_ptr<OutputTexturePin>& GetOuterOutputPin() const noexcept { return outerOutput_; }

private:
    Direction direction_;
    std::shared_ptr<InputTexturePin> innerInput_;
    std::shared_ptr<OutputTexturePin> innerOutput_;
    std::shared_ptr<InputTexturePin> outerInput_;
    std::shared_ptr<OutputTexturePin> outerOutput_;
};
