/*
 * Pulls data through the graph: Process first runs the owners of the connected sources, then the
 * element itself. The state carries the once-a-frame rule, so it has to be reset before each
 * frame, or the element would not run again.
 */
#include "Graph/Base/GraphElement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <gsl/narrow>

#include "Tracing/ZelTraceScope.h"
#include "Tracing/ZelTracingManager.h"

GraphElement::GraphElement(std::string_view name)
{
    std::memcpy(name_.data(), name.data(), std::min(name.size(), kNameSize));
    // A name of 64 characters fills the array and leaves no terminator, hence the bounded length
    // here and the explicit length in GetName.
    nameLength_ = strnlen(name_.data(), kNameSize);
}

GraphElement::GraphElement(std::string_view name, int number)
{
    const int length = gsl::narrow<int>(name.size());
    std::snprintf(name_.data(), kNameSize, "%.*s %d", length, name.data(), number);
    nameLength_ = strnlen(name_.data(), kNameSize);
}

GraphElement::~GraphElement()
{
    outputPins_.clear();
    inputPins_.clear();
}

std::string_view GraphElement::GetName() const noexcept
{
    return {name_.data(), nameLength_};
}

void GraphElement::DisconnectPins()
{
    for (const auto& pin : inputPins_) {
        pin->Disconnect();
    }
    for (const auto& pin : outputPins_) {
        pin->Disconnect();
    }
    state_ = kIdle;
}

void GraphElement::Process()
{
    // An element that feeds two others is pulled twice in a frame but does its work on the first
    // pull only.
    if (state_ == kProcessed) {
        return;
    }
    state_ = kProcessing;
    // The pins live as long as their elements, which a frame never ends: no
    // counted hold of each pin while upstream runs.
    for (const auto& pin : inputPins_) {
        if (OutputPin* source = pin->GetSource()) {
            source->GetOwner()->Process();
        }
    }
    {
        const std::string_view name = GetName();
        Zel::TraceScope scope("Process", 7, "GraphElement", 12, Zel::kTraceGraph, name.data(), name.size());
        ProcessElement();
    }
    state_ = kProcessed;
}
