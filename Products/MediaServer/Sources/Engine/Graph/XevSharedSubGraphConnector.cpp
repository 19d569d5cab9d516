/*
 * Carries a texture over a sub-graph's border in one direction. MakeOutput and MakeInput add a
 * connector to the parent and join its inner pin; the outer pin is left for the caller to connect.
 * ProcessElement then forwards between the two pins.
 */
#include "Engine/Graph/XevSharedSubGraphConnector.h"

XevSharedSubGraphConnector::XevSharedSubGraphConnector(SubGraphElement& parent, Direction direction)
    : GraphElement("XevSharedSubGraphConnector")
    , direction_(direction)
{
    if (direction == kOutput) {
        innerInput_ = std::make_shared<InputTexturePin>(this);
        // Owned by the parent, so a pull that goes through the pin's owner runs the sub-graph
        // rather than this connector alone.
        outerOutput_ = std::make_shared<OutputTexturePin>(&parent);
        AddOutputPin(outerOutput_);
        AddInputPin(innerInput_);
    } else {
        // Pulling the outer input reaches the element below the sub-graph.
        outerInput_ = std::make_shared<InputTexturePin>(&parent);
        innerOutput_ = std::make_shared<OutputTexturePin>(this);
        AddOutputPin(innerOutput_);
        AddInputPin(outerInput_);
    }
}

XevSharedSubGraphConnector* XevSharedSubGraphConnector::MakeOutput(SubGraphElement& parent,
                                                                   const std::shared_ptr<OutputPin>& inner)
{
    // The parent owns the connector; the returned pointer does not keep it alive.
    auto* connector = parent.AddChild(std::make_unique<XevSharedSubGraphConnector>(parent, kOutput));
    ConnectPins(connector->innerInput_, inner);
    return connector;
}

XevSharedSubGraphConnector* XevSharedSubGraphConnector::MakeInput(SubGraphElement& parent,
                                                                  const std::shared_ptr<InputPin>& inner)
{
    auto* connector = parent.AddChild(std::make_unique<XevSharedSubGraphConnector>(parent, kInput));
    ConnectPins(inner, connector->innerOutput_);
    return connector;
}

void XevSharedSubGraphConnector::ProcessElement()
{
    // Only the pair of pins for this direction was made; the other two are null.
    if (direction_ == kOutput) {
        outerOutput_->Forward(*innerInput_);
    } else {
        innerOutput_->Forward(*outerInput_);
    }
}
