/*
 * Holds the parts of a warp grid: points in rows, segments along the horizontal and vertical
 * lines, and the cells between. Segments and cells own their caches through unique_ptr and so
 * can't be copied, only moved; CopyFrom and SyncEssentialDataWith carry over chosen fields
 * instead.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Math/ZelVector.h"

enum ECONTROLPOINTTYPE : uint8_t {
    CONTROLPOINT_STRAIGHT = 0,
    CONTROLPOINT_CURVED = 1,
};

struct SWControlSegment;

struct SWControlPoint {
    Zel::Vector2D<float> uv;
    Zel::Vector2D<float> position;
    ECONTROLPOINTTYPE type = CONTROLPOINT_STRAIGHT;
    bool selected = false;
    // A request to delete; DeleteMarkedControlPoints clears it and turns it into flags on the
    // whole row or column, except at a grid corner.
    bool markedForDeletion = false;
    bool deleteFlag = false;
    // Links into the segment lines; valid until those lines change.
    SWControlSegment* nextRowSegment = nullptr;
    SWControlSegment* nextColumnSegment = nullptr;
    SWControlSegment* previousRowSegment = nullptr;
    SWControlSegment* previousColumnSegment = nullptr;
};

// One control row.
struct SWControlPoints {
    bool removeFlag = false;
    std::vector<SWControlPoint> points;

    void CopyFrom(const SWControlPoints& other);
    void SyncEssentialDataWith(const SWControlPoints& other);
};

// Catmull-Rom coefficients and step table of one horizontal span.
struct SWControlSegmentHelper {
    Zel::Vector2D<float> c0, c1, c2, c3;
    float stepTable[101] = {};
};

struct SWControlSegment {
    std::unique_ptr<SWControlSegmentHelper> helper;
    ECONTROLPOINTTYPE type = CONTROLPOINT_STRAIGHT;
    Zel::Vector2D<float> boxCentre{0.0f, 0.0f};
    Zel::Vector2D<float> boxHalfSize{1.0f, 1.0f};
    bool boxDirty = true;
    bool splineDirty = true;
    bool removeFlag = false;

    void DestroyHelper() { helper.reset(); }
};

// One segment line.
struct SWControlSegments {
    // Generation tag: lines added by one call share a number, and a devolve removes those with the
    // largest. A line tagged 0 is not removed that way.
    int addi = 0;
    std::vector<SWControlSegment> segments;
    bool removeFlag = false;

    void CopyFrom(const SWControlSegments& other);
    void SyncEssentialDataWith(const SWControlSegments& other);
    void DestroyHelpers();
};

// The position cache of a curved cell: 22 columns of 22 rows.
constexpr int kCellCacheSide = 22;
using SWControlCellCache = std::array<Zel::Vector2D<float>, kCellCacheSide * kCellCacheSide>;

struct SWControlCell {
    std::unique_ptr<SWControlCellCache> helper;
    Zel::Vector2D<float> uvOrigin;
    Zel::Vector2D<float> uvSize;
    Zel::Vector2D<float> boxMin;
    Zel::Vector2D<float> boxMax;
    // Set for every cell by AdaptControlSegements, since its points may have changed.
    bool dirty = false;

    void DestroyHelper() { helper.reset(); }
};

// One cell row.
struct SWControlCells {
    std::vector<SWControlCell> cells;

    void DestroyHelpers();
};
