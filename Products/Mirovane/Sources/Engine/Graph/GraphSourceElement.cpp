/*
 * Clears the texture on its single output pin each frame, so elements connected to it receive no
 * picture from here.
 */
#include "Engine/Graph/GraphSourceElement.h"

#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphSourceData.h"

GraphSourceElement::GraphSourceElement(const GraphCoreInitParams& params, GraphData& graphData)
    : GraphCoreElement(params, "GraphSourceElement"), graphData_(&graphData), sourceData_(graphData.GetSource()),
      renderer_(params.renderer), outputPin_(MakeGraphObject<GraphTexturePin>(*this, PIN_DIRECTION_OUTPUT))
{
    // The source data was fetched once, above, so the graph data must already have made its source
    // by then.
    AddPin(*outputPin_);
}

GraphSourceElement::~GraphSourceElement() { Destroy(); }

void GraphSourceElement::Destroy()
{
    GraphCoreElement::Destroy();
    outputPin_.reset();
    renderer_.reset();
    graphData_.reset();
    sourceData_.reset();
}

void GraphSourceElement::ProcessFrame(const double&)
{
    if (outputPin_)
        outputPin_->SetTexture(nullptr);
}
