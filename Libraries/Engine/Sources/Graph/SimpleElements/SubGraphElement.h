#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Graph/Base/GraphElement.h"

// An element that owns a small graph of children and runs it when pulled.
// It has no pins of its own; its subclasses hand out pins of its children.
class SubGraphElement : public GraphElement {
public:
    using GraphElement::GraphElement;
    ~SubGraphElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    bool Start(const double& startTime) override;
    void Stop() override;
    // Children see one local copy of the time, which a child may move on.
    void BeforeFrame(double& elapsed) override;
    // Pulls the output children, each in its own exception guard.
    void ProcessElement() override;
    void AfterFrame() override;
    // The children's lines: their objects, pins and what the pins meet.
    void Prefetch() const noexcept override;

    template <typename Element>
    Element* AddChild(std::unique_ptr<Element> child)
    {
        Element* raw = child.get();
        children_.push_back(std::move(child));
        return raw;
    }
    const std::vector<std::unique_ptr<GraphElement>>& GetChildren() const noexcept { return children_; }

private:
    std::vector<std::unique_ptr<GraphElement>> children_;
    // Listed at Start, when the sub-graph is whole.
    std::vector<const void*> lines_;
};
