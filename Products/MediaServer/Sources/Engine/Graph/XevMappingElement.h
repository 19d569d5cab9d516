#pragma once

#include "Engine/Graph/XevPassThroughElement.h"

namespace GPU_OLD {
class Renderer;
}

// Places the layer in space (position, rotation, size, shapes, tiling,
// keystone); with its neutral settings the picture passes unchanged.
class XevMappingElement : public XevPassThroughElement {
public:
    XevMappingElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
        : XevPassThroughElement("XevMappingElement", layer, index, outputRecord)
    {
    }

    // The GPU objects every mapping element shares, per engine run.
    static bool InitSharedResources(GPU_OLD::Renderer* /*renderer*/) { return true; }
    static void ReleaseSharedResources() {}
};
