#pragma once

#include "Engine/Graph/XevPassThroughElement.h"

// The layer's effect; with its neutral settings the picture passes unchanged.
class XevEffectElement : public XevPassThroughElement {
public:
    XevEffectElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
        : XevPassThroughElement("XevEffectElement", layer, index, outputRecord)
    {
    }
};
