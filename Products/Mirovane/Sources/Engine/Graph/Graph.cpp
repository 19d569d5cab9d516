/*
 * Builds the render graph from the graph data and rebuilds its variable part on request. Init
 * makes the source and editor elements once, then ReconstructGraph matches the group and output
 * elements to the data by id and connects them, so that textures run from the source through a
 * group to its outputs, and from the source straight to the editors. The maps and pointers here
 * hold references besides those in GraphCore's list, and Destroy has to release both.
 */
#include "Engine/Graph/Graph.h"

#include "Engine/Graph/GraphGeomCorrectionEditorElement.h"
#include "Engine/Graph/GraphOutputEditorElement.h"
#include "Engine/Graph/GraphOutputElement.h"
#include "Engine/Graph/GraphOutputGroupElement.h"
#include "Engine/Graph/GraphSamplingEditorElement.h"
#include "Engine/Graph/GraphSourceElement.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Log/ZelLog.h"

namespace {

// The first input pin of an element.
GraphCorePin* InputPin(GraphCoreElement& element)
{
    for (const auto& pin : element.GetPins())
        if (pin->GetDirection() == PIN_DIRECTION_INPUT)
            return pin.get();
    return nullptr;
}

template <typename Map>
void RemoveUnused(GraphCore& graph, Map& elements)
{
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->second->inUse) {
            ++it;
            continue;
        }
        // The local reference keeps the element alive through the calls below, after its map entry
        // is emptied and the graph has dropped its own reference.
        boost::intrusive_ptr<typename Map::mapped_type::element_type> element = std::move(it->second);
        graph.RemoveGraphElement(*element);
        // An element and its pins hold each other, so dropping the map's and the graph's
        // references would not free it. Destroy breaks that cycle.
        element->Destroy();
        it = elements.erase(it);
    }
}

// Marks every element unused and disconnects it, keeps (or makes and appends)
// one for each wanted piece of graph data in id order, then drops the
// elements still unused.
template <typename Map, typename Data, typename Wanted, typename Make>
void Reconcile(GraphCore& graph, Map& elements, const Data& data, Wanted wanted, Make make)
{
    for (auto& [id, element] : elements) {
        element->inUse = false;
        // The old edges may no longer match the data; connect makes the valid ones again once both
        // maps are settled.
        element->DisconnectPins();
    }
    for (const auto& [id, piece] : data) {
        if (!wanted(*piece))
            continue;
        // With elements 1, 2 and 3 present and ids 2 and 4 wanted, 2 keeps its place in the
        // graph's list, 4 is made and appended, and RemoveUnused drops 1 and 3.
        auto it = elements.find(id);
        if (it != elements.end()) {
            it->second->inUse = true;
            continue;
        }
        // A new element is not marked here, so it must come with inUse already set, or
        // RemoveUnused would drop it straight away.
        auto element = make(*piece);
        elements.emplace(id, element);
        graph.AddGraphElement(*element);
    }
    RemoveUnused(graph, elements);
}

template <typename Map>
void DestroyAll(Map& elements)
{
    for (auto& [id, element] : elements)
        element->Destroy();
    elements.clear();
}

void DestroyElement(boost::intrusive_ptr<GraphCoreElement>& element)
{
    if (element)
        element->Destroy();
    element.reset();
}

} // namespace

Graph::Graph(const GraphCoreInitParams& params) : GraphCore(params) {}

// In a destructor this runs Graph's own Destroy. After Release it is the second run, which finds
// the maps empty and the pointers null.
Graph::~Graph() { Destroy(); }

int32_t Graph::Init(GraphData& graphData)
{
    graphData_.reset(&graphData);
    sourceElement_ = MakeGraphObject<GraphSourceElement>(initParams_, graphData);
    AddGraphElement(*sourceElement_);
    if (GraphSamplingEditorData* sampling = graphData.GetSamplingEditor())
        samplingEditorElement_ = MakeGraphObject<GraphSamplingEditorElement>(initParams_, graphData, *sampling);
    if (GraphOutputEditorData* output = graphData.GetOutputEditor())
        outputEditorElement_ = MakeGraphObject<GraphOutputEditorElement>(initParams_, graphData, *output);
    if (GraphGeomCorrectionEditorData* correction = graphData.GetGeomCorrectionEditor())
        geomCorrectionEditorElement_ =
            MakeGraphObject<GraphGeometricCorrectionEditorElement>(initParams_, graphData, *correction);
    // List order is also the order in which terminal elements are started, so the editors come
    // before the groups and outputs that ReconstructGraph appends.
    for (auto* editor : {samplingEditorElement_.get(), outputEditorElement_.get(), geomCorrectionEditorElement_.get()})
        if (editor)
            AddGraphElement(*editor);
    return ReconstructGraph(graphData);
}

void Graph::reconstructGroups(GraphData& graphData)
{
    Reconcile(*this, groupElements_, graphData.GetGroups(),
              [](const GraphOutputGroupData& group) { return !group.GetOutputs().empty(); },
              [&](GraphOutputGroupData& group) {
                  return MakeGraphObject<GraphOutputGroupElement>(initParams_, graphData, group);
              });
}

void Graph::reconstructOutputs(GraphData& graphData)
{
    Reconcile(*this, outputElements_, graphData.GetOutputs(), [](const GraphOutputData& output) { return output.IsUsed(); },
              [&](GraphOutputData& output) {
                  return MakeGraphObject<GraphOutputElement>(initParams_, graphData, output);
              });
}

void Graph::connect(GraphData& graphData)
{
    GraphTexturePin& source = *sourceElement_->GetOutputPin();
    for (const auto& [id, group] : graphData.GetGroups()) {
        auto groupElement = groupElements_.find(id);
        if (groupElement == groupElements_.end()) {
            // A group without outputs has no element by design, see reconstructGroups; only a
            // missing element for a group with outputs is worth a log line.
            if (!group->GetOutputs().empty())
                ZEL_LOG_INFO("Graph: Reconstruct: Syncing problem with output group!");
            continue;
        }
        Connect(*groupElement->second->GetInputPin(), source);
        for (const auto& [outputId, output] : group->GetOutputs()) {
            if (!output->IsUsed())
                continue;
            auto outputElement = outputElements_.find(outputId);
            if (outputElement == outputElements_.end()) {
                ZEL_LOG_INFO("Graph: Reconstruct: Syncing problem with output!");
                continue;
            }
            Connect(*outputElement->second->GetInputPin(), *groupElement->second->GetOutputPin());
        }
    }
    // Reconcile does not disconnect the editors, so on a later pass these edges usually still
    // exist and Connect leaves them as they are.
    for (auto* editor : {samplingEditorElement_.get(), outputEditorElement_.get(), geomCorrectionEditorElement_.get()})
        if (GraphCorePin* input = editor ? InputPin(*editor) : nullptr)
            Connect(*input, source);
}

int32_t Graph::ReconstructGraph(GraphData& graphData)
{
    // Both maps must be up to date before connect, which looks up the elements of either kind by
    // id and skips those it does not find.
    reconstructGroups(graphData);
    reconstructOutputs(graphData);
    connect(graphData);
    Print();
    return 0;
}

bool Graph::IsAnimating() const
{
    for (const auto& [id, element] : outputElements_)
        if (element && element->IsAnimating())
            return true;
    return false;
}

void Graph::Destroy()
{
    // This only disconnects the elements and empties the graph's list. The members below still
    // hold them, and each needs its own Destroy to let go of its pins.
    RemoveGraphElements();
    DestroyAll(groupElements_);
    DestroyAll(outputElements_);
    DestroyElement(samplingEditorElement_);
    DestroyElement(outputEditorElement_);
    DestroyElement(geomCorrectionEditorElement_);
    if (sourceElement_)
        sourceElement_->Destroy();
    sourceElement_.reset();
    graphData_.reset();
}
