#pragma once

#include <cstdint>

// The master soft-edge values, as the master control hands them out: the
// projector array from the preferences, the master width and curve, and the
// set-up display level (at most one flag set).
struct SoftEdgeSettingsRecord {
    int32_t columns = 0;
    int32_t rows = 0;
    float width = 0.0f;
    float curve = 0.0f;
    bool setupLevel1 = false;
    bool setupLevel2 = false;
    bool setupLevel3 = false;
};
