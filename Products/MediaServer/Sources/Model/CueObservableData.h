#pragma once

#include "Model/Cue.h"
#include "System/Observer.h"

// One cue by value, as the cue panels send it to one another: the viewer its
// selected cue, the properties panel its edited copy.
class CueObservableData : public ObservableData {
public:
    CueObservableData() = default;
    explicit CueObservableData(const Cue& shown)
        : cue(shown)
    {
    }

    Cue cue;
};
