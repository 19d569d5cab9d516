/*
 * Tells the engine what changed on the virtual screen: groups and surfaces in the general message,
 * grid points in the other. Both share a category and are told apart by type, and each then
 * narrows the change down through its kind field.
 */
#pragma once

#include <cstdint>

#include <boost/container/small_vector.hpp>

#include "Engine/ThreadMessage/ThreadMessage.h"
#include "Model/IDService.h"

enum ETHM_VIRTUALSCREEN : uint32_t {
    ETHM_VIRTUALSCREEN_GENERAL = 0,
    ETHM_VIRTUALSCREEN_GRID = 1,
};

// A surface named by its group.
struct VGAItem {
    Qoxuid groupId;
    Qoxuid surfaceId;
};

class ThreadMessage_VirtualScreen_General : public ThreadMessage {
public:
    enum Kind : uint32_t {
        kResync = 0,
        kMask = 1,
        kAdded = 2,
        kRemovedForUndo = 3,
        kDeleted = 4,
        kSelection = 5,
        kGeometryType = 6,
        kZOrder = 7,
        kZOrderRebuild = 8,
    };

    ThreadMessage_VirtualScreen_General() : ThreadMessage(ETHM_CATEGORY_VIRTUALSCREEN, ETHM_VIRTUALSCREEN_GENERAL, false) {}

    uint32_t kind = kResync;
    // None: every group.
    Qoxuid groupId;
    // Up to 16 items sit inside the message itself; the 17th moves the list to the heap.
    boost::container::small_vector<VGAItem, 16> outputSurfaces;
    boost::container::small_vector<VGAItem, 16> samplingSurfaces;
    Qoxuid correctionGroupId;
    Qoxuid correctionOutputId;
};

class ThreadMessage_VirtualScreen_Grid : public ThreadMessage {
public:
    enum Kind : uint32_t { kPointSelection = 0, kGhostPoint = 1 };

    ThreadMessage_VirtualScreen_Grid() : ThreadMessage(ETHM_CATEGORY_VIRTUALSCREEN, ETHM_VIRTUALSCREEN_GRID, false) {}

    // Neither kind coalesces, so each ghost point update in the ring is delivered, not just the
    // newest.
    uint32_t kind = kPointSelection;
    Qoxuid outputGroupId, outputSurfaceId;
    Qoxuid samplingGroupId, samplingSurfaceId;
    // The correction's group and output.
    Qoxuid correctionGroupId, correctionOutputId;
};
