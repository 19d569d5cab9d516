#pragma once

#include "Engine/Graph/XevPassThroughElement.h"

// The master mask over the mix; with its neutral settings the picture passes unchanged.
class XevGlobalMaskingElement : public XevPassThroughElement {
public:
    explicit XevGlobalMaskingElement(XevGraph* graph)
        : XevPassThroughElement("XevGlobalMaskingElement", graph)
    {
    }
};
