#pragma once

#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

// Makes a surface side's 2 x 2 grid one of side x side control points: each
// added point adds one row and one column.
inline void MakeWarpGrid(QoxVirtualScreen* surfaceSide, int side)
{
    auto& grid = static_cast<QoxGeometryGrid*>(surfaceSide->GetGeometry())->GetGrid();
    for (int k = 0; k < side - 2; ++k) {
        const float at = (static_cast<float>(k) + 0.5f) / static_cast<float>(side - 2);
        grid.AddControlPoint({at, at});
    }
    surfaceSide->Reconstruct(false);
}
