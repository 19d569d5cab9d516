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
    for (const auto& pin : inputPins_) {
        if (pin != nullptr && pin->holder_ == this) {
            pin->holder_ = nullptr;
        }
    }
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

void GraphElement::AddInputPin(std::shared_ptr<InputPin> pin)
{
    if (pin == nullptr) {
        followsPins_ = true;
    } else if (pin->holder_ == nullptr) {
        pin->holder_ = this;
    } else if (pin->holder_ != this) {
        followsPins_ = true;
    }
    inputPins_.push_back(std::move(pin));
    FindUpstream();
}

void GraphElement::FindUpstream()
{
    upstream_.clear();
    for (const auto& pin : inputPins_) {
        if (OutputPin* source = pin != nullptr ? pin->GetSource() : nullptr) {
            upstream_.push_back(source->GetOwner());
        }
    }
}

void GraphElement::Process()
{
    if (state_ == kProcessed) {
        return;
    }
    state_ = kProcessing;
    if (followsPins_) {
        for (const auto& pin : inputPins_) {
            if (OutputPin* source = pin->GetSource()) {
                source->GetOwner()->Process();
            }
        }
    } else {
        for (GraphElement* element : upstream_) {
            element->Process();
        }
    }
    {
        const std::string_view name = GetName();
        Zel::TraceScope scope("Process", 7, "GraphElement", 12, Zel::kTraceGraph, name.data(), name.size());
        ProcessElement();
    }
    state_ = kProcessed;
}
