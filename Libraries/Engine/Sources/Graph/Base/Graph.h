#pragma once

#include <memory>
#include <vector>

#include "Graph/Base/EngineContext.h"
#include "Graph/Base/GraphElement.h"

// A list of elements run in three traced phases each frame: every element
// sees the time, the output elements are pulled, every element finishes.
// Insertion order is the order of every phase.
class Graph {
public:
    Graph() = default;
    virtual ~Graph();

    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Every element is called even after one fails; true only when all succeed.
    virtual bool Init(const EngineContext& context);
    virtual void Uninit();
    virtual void Stop();
    // Start of the ProcessFrame phase.
    virtual void PreProcess() {}

    bool Start();
    void RunFrame();

    // Takes ownership; a null element throws.
    GraphElement* Append(std::unique_ptr<GraphElement> element);
    template <typename Element>
    Element* Add(std::unique_ptr<Element> element)
    {
        Element* raw = element.get();
        Append(std::move(element));
        return raw;
    }

    double GetStartTime() const noexcept { return startTime_; }
    const std::vector<std::unique_ptr<GraphElement>>& GetElements() const noexcept { return elements_; }

private:
    double startTime_ = 0.0;
    std::vector<std::unique_ptr<GraphElement>> elements_;
};

// Seconds of the installed TimeService clock.
double GraphNow();
