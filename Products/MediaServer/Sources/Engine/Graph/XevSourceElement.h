#pragma once

#include "Engine/Graph/XevSourceElementBase.h"

// The source element of the simple-mode edition.
class XevSourceElement : public XevSourceElementBase {
public:
    XevSourceElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
};
