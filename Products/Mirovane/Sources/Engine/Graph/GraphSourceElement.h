#pragma once

#include "Engine/Graph/Core/GraphCoreElement.h"

class GraphData;
class GraphSourceData;

// The head of the graph: every group and editor element pulls it first. It
// hands on no texture; the surfaces get their pictures through the graph
// data's source data.
class GraphSourceElement : public GraphCoreElement {
public:
    GraphSourceElement(const GraphCoreInitParams& params, GraphData& graphData);
    ~GraphSourceElement() override;

    void Destroy() override;
    bool Init() override { return true; }
    void BeforeFrame(const double&) override {}
    void ProcessFrame(const double& time) override;
    void AfterFrame(const double&) override {}

    GraphTexturePin* GetOutputPin() const { return outputPin_.get(); }

private:
    boost::intrusive_ptr<GraphData> graphData_;
    boost::intrusive_ptr<GraphSourceData> sourceData_;
    boost::intrusive_ptr<GPU::Renderer> renderer_;
    boost::intrusive_ptr<GraphTexturePin> outputPin_;
};
