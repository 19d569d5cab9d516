#pragma once

#include <cstdint>

// The editors' records that messages carry whole; the receivers hand them
// on unchanged.
struct SRubberBand {
    bool active = false;
    float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int32_t values[4] = {0, 0, 0, 0};
    int32_t handle = -1;
};
static_assert(sizeof(SRubberBand) == 40);

struct QoxEditorSpaceSettings {
    float zoom = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};
static_assert(sizeof(QoxEditorSpaceSettings) == 28);
