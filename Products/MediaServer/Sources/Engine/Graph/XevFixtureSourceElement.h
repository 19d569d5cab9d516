#pragma once

#include "Engine/Graph/XevSourceElementBase.h"

// The source element of the fixture edition: every binding starts the
// visual afresh, and live visuals play by the loop mode too.
class XevFixtureSourceElement : public XevSourceElementBase {
public:
    XevFixtureSourceElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
};
