/*
 * Runs the frames of a pull graph and keeps its element and pin lists. GraphCore::ProcessFrame
 * resets the elements and starts the terminal ones; each Process call then walks up through the
 * connected input pins before it draws its own element. The shared processState_ ties these walks
 * together, from one reset to the next. Both ways of removing elements cut the connections before
 * the graph's reference is dropped.
 */
#include "Engine/Graph/Core/GraphCoreElement.h"

#include <algorithm>
#include <exception>

#include "Log/ZelLog.h"

GraphCoreElement::GraphCoreElement(const GraphCoreInitParams& params, std::string name)
    : GraphCoreObject(params), name_(std::move(name))
{
}

GraphCoreElement::~GraphCoreElement() = default;

void GraphCoreElement::Destroy()
{
    DisconnectPins();
    // The pins may hold the last references to this element: once they are
    // out of the member list, nothing of this object is touched again.
    PinList pins = std::move(pins_);
    pins_.clear();
}

void GraphCoreElement::AddPin(GraphCorePin& pin)
{
    if (std::find(pins_.begin(), pins_.end(), &pin) == pins_.end())
        pins_.emplace_back(&pin);
}

void GraphCoreElement::DisconnectPins()
{
    for (auto& pin : pins_)
        pin->DisconnectAll();
}

void GraphCoreElement::Process(const double& time)
{
    // An element with several consumers is drawn once: when one source feeds two others, the first
    // pull runs it and the second returns here.
    if (processState_ == kProcessed)
        return;
    processState_ = kProcessing;
    for (auto& pin : pins_) {
        // GetConnection is null on an unconnected pin, so this check guards the call below. Only
        // the first connection of an input is pulled.
        if (pin->GetDirection() != PIN_DIRECTION_INPUT || !pin->IsConnected())
            continue;
        // A failure upstream ends here, so the other inputs are still pulled and this element
        // still draws. The failed element does not reach kProcessed and runs again if another one
        // pulls it in the same frame.
        try {
            // The upstream element stays alive through the connection.
            pin->GetConnection()->GetElement()->Process(time);
        } catch (...) {
            ZEL_LOG_INFO("Exception in filter.Process");
        }
    }
    ProcessFrame(time);
    processState_ = kProcessed;
}

void GraphCoreElement::Print() const
{
    ZEL_LOG_INFO("Graph Element: %s", name_.c_str());
    for (const auto& pin : pins_) {
        if (pin->GetDirection() == PIN_DIRECTION_INPUT) {
            GraphCorePin* other = pin->GetConnection();
            ZEL_LOG_INFO("===> Pin: IN: %s", other ? other->GetElement()->GetName().c_str() : "Not Connected");
            continue;
        }
        std::string names;
        for (const auto& other : pin->GetConnections()) {
            if (!names.empty())
                names += ", ";
            names += other->GetElement()->GetName();
        }
        ZEL_LOG_INFO("===> Pin: OUT: %s", names.empty() ? "Not Connected" : names.c_str());
    }
    ZEL_LOG_INFO("%s", "");
}

GraphCore::~GraphCore() = default;

void GraphCore::ProcessFrame(const double& time)
{
    // A copy: an element may be removed while the frame runs.
    auto elements = elements_;
    // Every state is reset before the first Process call, because a pull reaches other elements:
    // one still marked kProcessed from the last frame would be skipped.
    for (auto& element : elements) {
        element->ClearState();
        element->BeforeFrame(time);
    }
    for (auto& element : elements) {
        try {
            if (element->IsTerminal())
                element->Process(time);
        } catch (...) {
            ZEL_LOG_INFO("Exception processing graph element");
        }
    }
    for (auto& element : elements)
        element->AfterFrame(time);
}

void GraphCore::AddGraphElement(GraphCoreElement& element)
{
    if (std::find(elements_.begin(), elements_.end(), &element) == elements_.end())
        elements_.emplace_back(&element);
}

void GraphCore::RemoveGraphElement(GraphCoreElement& element)
{
    auto it = std::find(elements_.begin(), elements_.end(), &element);
    if (it == elements_.end())
        return;
    // Neighbouring pins hold references to this element's pins, so without this they would go on
    // pulling it after it left the list.
    element.DisconnectPins();
    elements_.erase(it);
}

void GraphCore::RemoveGraphElements()
{
    for (auto& element : elements_)
        element->DisconnectPins();
    auto elements = std::move(elements_);
    elements_.clear();
}

void GraphCore::Print() const
{
    ZEL_LOG_INFO("-------------------");
    ZEL_LOG_INFO("Graph:");
    ZEL_LOG_INFO("%s", "");
    for (const auto& element : elements_)
        element->Print();
    ZEL_LOG_INFO("-------------------");
}
