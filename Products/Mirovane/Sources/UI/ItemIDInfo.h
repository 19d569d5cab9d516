#pragma once

#include <cstdint>

#include <boost/container/small_vector.hpp>

#include "Model/IDService.h"

class Persistent;

// Kinds of selectable items; the tree rows and the drag record use the same
// numbers.
enum EITEMTYPE : int32_t {
    ITEM_OUTPUT_GROUP = 0,
    ITEM_OUTPUT = 1,
    ITEM_VS_OUTPUT = 2,
    ITEM_VS_SAMPLING = 3,
    ITEM_GEOMETRIC_CORRECTION = 4,
};

// One selectable item of the editor's views, copied by value; a fresh record
// is all zero.
struct ItemIDInfo {
    // The model object when the producer knows it; never owned.
    Persistent* object = nullptr;
    Qoxuid id{0};
    // The item's output group (not read for a group item).
    Qoxuid parentId{0};
    // The display of a geometric correction; zero for the other kinds.
    Qoxuid subId{0};
    EITEMTYPE type = ITEM_OUTPUT_GROUP;
    // Set by editors on the item whose shape handles are active.
    bool editTarget = false;
};

// Selections are rebuilt on every mouse move of a rubber band: 128 records
// stay inline before the list allocates.
using ItemIDInfoList = boost::container::small_vector<ItemIDInfo, 128>;
