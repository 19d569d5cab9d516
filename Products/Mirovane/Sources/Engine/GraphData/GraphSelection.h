#pragma once

#include <vector>

#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Framework/Observable.h"
#include "Framework/ObservableData.h"

// A change of the selection as the engine names it: the selection's class
// (the controller's classification, 5 for nothing) and the output and
// sampling sides of the selected surfaces.
class GraphSelectionNotice : public ObservableData {
public:
    int32_t kind = 5;
    std::vector<VGAItem> outputSurfaces;
    std::vector<VGAItem> samplingSurfaces;
};

// What the engine reads of the editor's selection; the selection controller
// implements it, so the engine needs none of the user interface's headers.
class GraphSelection {
public:
    virtual ~GraphSelection() = default;
    // The surfaces selected in the output view and in the sampling view.
    virtual std::vector<VGAItem> GetSelectedOutputSurfaces() const = 0;
    virtual std::vector<VGAItem> GetSelectedSamplingSurfaces() const = 0;
    // Notifies a GraphSelectionNotice at every change.
    virtual Observable& GetSelectionChangeNotifier() = 0;
};
