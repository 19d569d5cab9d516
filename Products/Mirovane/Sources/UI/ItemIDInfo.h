#pragma once

#include <cstdint>

#include "Model/IDService.h"

class Persistent;

// One selected item of the editor's views.
struct ItemIDInfo {
    enum Kind : int32_t { kOutputGroup = 0, kOutput = 1, kSurface = 2, kSurfaceSampling = 3 };

    Persistent* object = nullptr;
    Qoxuid itemId;
    Qoxuid parentId;
    Kind kind = kSurface;
};
