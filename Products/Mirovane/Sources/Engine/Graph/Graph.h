#pragma once

#include <map>

#include "Engine/Graph/Core/GraphCoreElement.h"
#include "Model/IDService.h"

class GraphData;
class GraphOutputElement;
class GraphOutputGroupElement;
class GraphSourceElement;

// The editor's render graph: the source element, one element per editor
// view, one per output group with outputs and one per used output, built
// and kept in line with the graph data.
class Graph : public GraphCore {
public:
    using GroupElements = std::map<Qoxuid, boost::intrusive_ptr<GraphOutputGroupElement>>;
    using OutputElements = std::map<Qoxuid, boost::intrusive_ptr<GraphOutputElement>>;

    explicit Graph(const GraphCoreInitParams& params);
    ~Graph() override;

    int32_t Init(GraphData& graphData);
    // Brings the group and output elements in line with the graph data and
    // connects everything again.
    int32_t ReconstructGraph(GraphData& graphData);
    void Destroy() override;
    // Whether an output drew itself moving with the clock in the last frame.
    bool IsAnimating() const;

    GraphSourceElement* GetSourceElement() const { return sourceElement_.get(); }
    const GroupElements& GetGroupElements() const { return groupElements_; }
    const OutputElements& GetOutputElements() const { return outputElements_; }

private:
    void reconstructGroups(GraphData& graphData);
    void reconstructOutputs(GraphData& graphData);
    void connect(GraphData& graphData);

    boost::intrusive_ptr<GraphData> graphData_;
    // The editor views' elements, each absent while the graph data has no
    // view data of its kind; all pull the source element.
    boost::intrusive_ptr<GraphCoreElement> samplingEditorElement_;
    boost::intrusive_ptr<GraphCoreElement> outputEditorElement_;
    boost::intrusive_ptr<GraphCoreElement> geomCorrectionEditorElement_;
    boost::intrusive_ptr<GraphSourceElement> sourceElement_;
    GroupElements groupElements_;
    OutputElements outputElements_;
};
