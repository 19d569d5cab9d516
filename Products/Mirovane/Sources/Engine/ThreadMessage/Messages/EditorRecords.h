#pragma once

#include <cstdint>

#include "Model/QoxCoordinateConvertor.h"

// An editor's rubber band or selection box, carried whole by messages (the
// editor's view space settings are the model's QoxEditorSpaceSettings).
struct SRubberBand {
    bool active = false;
    float centre[2] = {0.0f, 0.0f};
    float halfSize[2] = {1.0f, 1.0f};
    // Radians, about the pivot.
    float angle = 0.0f;
    float pivot[2] = {0.0f, 0.0f};
    int32_t kind = 0;
    int32_t selectedHandle = -1;
};
static_assert(sizeof(SRubberBand) == 40);
