#pragma once

#include "Math/ZelVector.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/ControlPoints/SWControlPoints.h"

class SWGridObject;
class SWGridObjectCoreData;

// Changes the structure of a warp grid's control data. Stateless.
class SWControlPointsController {
public:
    enum class SegmentOrientation { Vertical = 0, Horizontal = 1 };

    void ResetControlPoints(SWGridObjectCoreData& core) const;
    // Sizes lines and cells to the points, links them, marks every cell dirty.
    void AdaptControlSegements(SWGridObjectCoreData& core) const;
    void SetCoreData(SWGridObjectCoreData& core, const SWGridObjectCoreData& source) const;
    ECONTROLPOINTTYPE CalculateSegmentType(const SWGridObjectCoreData& core, int x0, int x1, int y0, int y1,
                                           SegmentOrientation orientation) const;
    // (column, row) of the point at the parameters; (-1, -1) outside 0..1.
    Zel::Vector2D<int> AddControlPoint(SWGridObject& grid, SWGridObjectCoreData& core,
                                       const Zel::Vector2D<float>& uv) const;
    void DeleteMarkedControlPoints(SWGridObjectCoreData& core) const;
    void EvolveHorizontalControlPoints(SWGridObject& grid, SWGridObjectCoreData& core) const;
    void EvolveVerticalControlPoints(SWGridObject& grid, SWGridObjectCoreData& core) const;
    void DevolveHorizontalControlPoints(SWGridObjectCoreData& core) const;
    void DevolveVerticalControlPoints(SWGridObjectCoreData& core) const;

private:
    // Re-links a reworked copy and gives it to the grid.
    void HandOver(SWGridObjectCoreData& copy, SWGridObject& grid) const;
};
