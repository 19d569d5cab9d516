/*
 * Copies chosen fields between control rows and segment lines, and frees cached helpers. Resizing
 * to the source's length first gives every element a partner; whatever isn't named, such as links,
 * flags and helpers, stays as the target had it.
 */
#include "Model/VirtualScreen/Geometry/GeometryGrid/ControlPoints/SWControlPoints.h"

void SWControlPoints::CopyFrom(const SWControlPoints& other)
{
    points.resize(other.points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].uv = other.points[i].uv;
        points[i].position = other.points[i].position;
        points[i].type = other.points[i].type;
        points[i].selected = other.points[i].selected;
    }
}

// Leaves type out, so surviving points keep theirs and points added by the resize are straight.
void SWControlPoints::SyncEssentialDataWith(const SWControlPoints& other)
{
    points.resize(other.points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].uv = other.points[i].uv;
        points[i].position = other.points[i].position;
        points[i].selected = other.points[i].selected;
    }
}

// Only the tag separates this from a sync; segment types come from the second call.
void SWControlSegments::CopyFrom(const SWControlSegments& other)
{
    addi = other.addi;
    SyncEssentialDataWith(other);
}

void SWControlSegments::SyncEssentialDataWith(const SWControlSegments& other)
{
    segments.resize(other.segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        segments[i].type = other.segments[i].type;
    }
}

void SWControlSegments::DestroyHelpers()
{
    for (SWControlSegment& segment : segments) {
        segment.DestroyHelper();
    }
}

void SWControlCells::DestroyHelpers()
{
    for (SWControlCell& cell : cells) {
        cell.DestroyHelper();
    }
}
