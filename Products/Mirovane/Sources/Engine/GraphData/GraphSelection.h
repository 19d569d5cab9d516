#pragma once

#include <vector>

#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"

// What the engine reads of the editor's selection; the selection controller
// implements it, so the engine needs none of the user interface's headers.
class GraphSelection {
public:
    virtual ~GraphSelection() = default;
    // The surfaces selected in the output view and in the sampling view.
    virtual std::vector<VGAItem> GetSelectedOutputSurfaces() const = 0;
    virtual std::vector<VGAItem> GetSelectedSamplingSurfaces() const = 0;
};
