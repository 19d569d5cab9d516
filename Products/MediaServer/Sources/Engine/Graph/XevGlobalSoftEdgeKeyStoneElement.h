#pragma once

#include "Engine/Graph/XevPassThroughElement.h"

// The soft edges, warp grids and keystone of the projector array; with its neutral settings the picture passes unchanged.
class XevGlobalSoftEdgeKeyStoneElement : public XevPassThroughElement {
public:
    explicit XevGlobalSoftEdgeKeyStoneElement(XevGraph* graph)
        : XevPassThroughElement("XevGlobalSoftEdgeKeyStoneElement", graph)
    {
    }
};
