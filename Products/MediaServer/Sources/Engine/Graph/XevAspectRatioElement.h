#pragma once

#include "Engine/Graph/XevPassThroughElement.h"

// The aspect ratio of the layer's picture; with its neutral settings the picture passes unchanged.
class XevAspectRatioElement : public XevPassThroughElement {
public:
    XevAspectRatioElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
        : XevPassThroughElement("XevAspectRatioElement", layer, index, outputRecord)
    {
    }
};
