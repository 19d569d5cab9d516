#pragma once

#include "Engine/Graph/XevPassThroughElement.h"

// The layer's mask; with its neutral settings the picture passes unchanged.
class XevMaskingElement : public XevPassThroughElement {
public:
    XevMaskingElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
        : XevPassThroughElement("XevMaskingElement", layer, index, outputRecord)
    {
    }
};
