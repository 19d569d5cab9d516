/*
 * Pulls a frame through a graph of elements joined by pins. GraphCore starts the terminal
 * elements, each first processes the elements behind its connected inputs, and textures travel the
 * other way when an output pin writes into its peers. Elements and pins hold counted references to
 * each other, as do connected pins, so these cycles end only through Destroy or the disconnecting
 * calls.
 */
#include "Engine/Graph/Core/GraphCore.h"

#include <algorithm>

#include "Log/ZelLog.h"

GraphCorePin::GraphCorePin(GraphCoreElement& element, PIN_DIRECTION direction)
    : GraphCoreObject({}), element_(&element), direction_(direction)
{
}

void GraphCorePin::Destroy()
{
    DisconnectAll();
    element_.reset();
}

bool GraphCorePin::Connect(GraphCorePin& input, GraphCorePin& output)
{
    if (input.direction_ != PIN_INPUT || output.direction_ != PIN_OUTPUT) {
        return false;
    }
    // Both sides record the link, each with a reference; connecting the same pair again adds
    // nothing.
    output.addConnection(input);
    input.addConnection(output);
    return true;
}

void GraphCorePin::addConnection(GraphCorePin& pin)
{
    if (std::find(connections_.begin(), connections_.end(), &pin) == connections_.end()) {
        connections_.emplace_back(&pin);
    }
}

void GraphCorePin::RemoveConnection(GraphCorePin& pin)
{
    auto found = std::find(connections_.begin(), connections_.end(), &pin);
    if (found != connections_.end()) {
        connections_.erase(found);
    }
}

void GraphCorePin::DisconnectAll()
{
    // The list is taken first: each peer lets go of this pin in turn.
    std::vector<boost::intrusive_ptr<GraphCorePin>> connected = std::move(connections_);
    connections_.clear();
    for (const auto& pin : connected) {
        pin->RemoveConnection(*this);
    }
}

void GraphTexturePin::Destroy()
{
    texture_.reset();
    GraphCorePin::Destroy();
}

void GraphTexturePin::SetTexture(GPU::Texture2D* texture)
{
    // The texture goes to the peers and is not kept here, so an output without connections drops
    // it.
    for (const auto& pin : GetConnections()) {
        if (auto* peer = dynamic_cast<GraphTexturePin*>(pin.get())) {
            peer->texture_ = texture;
        }
    }
}

GraphCoreElement::GraphCoreElement(GraphCoreInitParams params, std::string name)
    : GraphCoreObject(std::move(params)), name_(std::move(name))
{
}

void GraphCoreElement::Destroy()
{
    DisconnectPins();
    // The pins hold this element: they let go of it in their own Destroy.
    std::vector<boost::intrusive_ptr<GraphCorePin>> pins = std::move(pins_);
    pins_.clear();
    for (const auto& pin : pins) {
        pin->Destroy();
    }
}

void GraphCoreElement::AddPin(GraphCorePin& pin)
{
    if (std::find(pins_.begin(), pins_.end(), &pin) == pins_.end()) {
        pins_.emplace_back(&pin);
    }
}

void GraphCoreElement::DisconnectPins()
{
    for (const auto& pin : pins_) {
        pin->DisconnectAll();
    }
}

void GraphCoreElement::Process(const double& time)
{
    // An element that feeds several others is drawn for the first that pulls it; the later ones
    // find it processed.
    if (state_ == kProcessed) {
        return;
    }
    state_ = kProcessing;
    for (const auto& pin : pins_) {
        if (pin->GetDirection() != PIN_INPUT || !pin->IsConnected()) {
            continue;
        }
        try {
            // An input pulls its first connection only. If that throws, it is logged and this
            // element still runs, with whatever its pin holds.
            pin->GetConnection()->GetElement()->Process(time);
        } catch (...) {
            ZEL_LOG_INFO("Exception in filter.Process");
        }
    }
    ProcessFrame(time);
    state_ = kProcessed;
}

void GraphCore::ProcessFrame(const double& time)
{
    // The whole graph is reset and prepared before anything is processed, since a terminal may
    // pull elements from anywhere in the list.
    for (const auto& element : elements_) {
        element->ClearState();
        element->BeforeFrame(time);
    }
    for (const auto& element : elements_) {
        if (!element->IsTerminal()) {
            continue;
        }
        try {
            element->Process(time);
        } catch (...) {
            ZEL_LOG_INFO("Exception processing graph element");
        }
    }
    for (const auto& element : elements_) {
        element->AfterFrame(time);
    }
}

void GraphCore::AddGraphElement(GraphCoreElement& element)
{
    if (std::find(elements_.begin(), elements_.end(), &element) == elements_.end()) {
        elements_.emplace_back(&element);
    }
}

void GraphCore::RemoveGraphElement(GraphCoreElement& element)
{
    auto found = std::find(elements_.begin(), elements_.end(), &element);
    if (found != elements_.end()) {
        // Disconnected while the list's reference still holds the element, as erasing it may drop
        // the last one.
        element.DisconnectPins();
        elements_.erase(found);
    }
}

void GraphCore::RemoveGraphElements()
{
    for (const auto& element : elements_) {
        element->DisconnectPins();
    }
    elements_.clear();
}
