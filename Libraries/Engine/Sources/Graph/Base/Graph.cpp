/*
 * Owns the graph's elements and drives them in insertion order. Start takes the clock reading that
 * RunFrame subtracts, so it has to come before the first frame. Each phase of RunFrame has its own
 * guard: an exception skips the elements left in that phase, and the next phase still runs.
 */
#include "Graph/Base/Graph.h"

#include <stdexcept>

#include "Graph/Base/GuardedCall.h"
#include "System/TimeService.h"
#include "Tracing/ZelTraceScope.h"
#include "Tracing/ZelTracingManager.h"

double GraphNow()
{
    return TimeService::Instance()->GetElapsedSeconds();
}

Graph::~Graph()
{
    // First to last.
    for (auto& element : elements_) {
        // The vector's own destructor promises no order, so the elements are released one by one
        // here.
        element.reset();
    }
}

GraphElement* Graph::Append(std::unique_ptr<GraphElement> element)
{
    if (!element) {
        throw std::invalid_argument("Graph: null element");
    }
    elements_.push_back(std::move(element));
    return elements_.back().get();
}

bool Graph::Init(const EngineContext& context)
{
    bool ok = true;
    for (auto& element : elements_) {
        const EngineContext copy = context;
        // The call stands left of the && so that an earlier failure cannot short-circuit it away.
        ok = element->Init(copy) && ok;
    }
    return ok;
}

void Graph::Uninit()
{
    for (auto& element : elements_) {
        element->Uninit();
    }
}

void Graph::Stop()
{
    for (auto& element : elements_) {
        element->Stop();
    }
}

bool Graph::Start()
{
    startTime_ = GraphNow();
    bool ok = true;
    for (auto& element : elements_) {
        ok = element->Start(startTime_) && ok;
    }
    return ok;
}

void Graph::RunFrame()
{
    double elapsed = GraphNow() - startTime_;
    {
        Zel::TraceScope scope("BeforeFrame", 11, Zel::kTraceGraph);
        GuardedCall("Graph", [&] {
            RunPrefetched(elements_.size(), [this](size_t i) { return elements_[i].get(); },
                          [&](GraphElement& element) {
                              element.ResetState();
                              // elapsed goes by reference: an element that changes it changes the
                              // time for the elements after it in this frame.
                              element.BeforeFrame(elapsed);
                          });
        });
    }
    {
        Zel::TraceScope scope("ProcessFrame", 12, Zel::kTraceGraph);
        GuardedCall("Graph", [&] {
            PreProcess();
            for (auto& element : elements_) {
                // Other elements run only when an output reaches them through its input pins.
                if (element->IsOutput()) {
                    element->Process();
                }
            }
        });
    }
    {
        Zel::TraceScope scope("AfterFrame", 10, Zel::kTraceGraph);
        GuardedCall("Graph", [&] {
            RunPrefetched(elements_.size(), [this](size_t i) { return elements_[i].get(); },
                          [](GraphElement& element) { element.AfterFrame(); });
        });
    }
}
