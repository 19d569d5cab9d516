#pragma once

#include <cstdint>
#include <vector>

#include "System/Observer.h"

class CueList;

// The command record the cue panels, the simple-mode cells and the cue
// player controller send one another as notification payloads.
class CueAction : public ObservableData {
public:
    enum Code : int32_t {
        kDeleteSelectedCues = 0,
        kAddCue = 1,
        kDuplicateCues = 2,
        kAddCueList = 3,
        kDuplicateCueList = 4,
        kSwitchToCueList = 5,
        kDeleteCueList = 6,
        kClearCueList = 7,
        kSelectionNotSingle = 8,
        kSingleCueSelected = 9,
        kPutCellOnSelectedCues = 10,
        kAddCueForCell = 11,
        kCueAppended = 12,
        kReferenceChoicesChanged = 13,
        kCueInserted = 14,
        kShowCueNames = 15,
        kMoveCuesToList = 16,
    };

    CueList* list = nullptr;       // codes 13 and 16; not owned
    int32_t code = 0;
    int32_t value = -1;            // a cue list position: codes 5, 6, 7, 16
    std::vector<int32_t> ids;      // codes 2 and 16
    int16_t cell_index = -1;       // codes 10 and 11
    int16_t patch_index = -1;      // codes 10 and 11
    bool flag = false;             // code 15
};
