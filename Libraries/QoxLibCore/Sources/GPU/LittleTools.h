#pragma once

#include "Math/ZelVector.h"

// Small 2D tests shared by the warp grid and the surface geometries.
namespace GPU::LittleTools {

// A point on an edge counts as inside.
bool IsPointInTriangle2D(const Zel::Vector2D<float>& p, const Zel::Vector2D<float>& a, const Zel::Vector2D<float>& b,
                         const Zel::Vector2D<float>& c);
bool IsPointInTriangle2D(const Zel::Vector3D<float>& p, const Zel::Vector3D<float>& a, const Zel::Vector3D<float>& b,
                         const Zel::Vector3D<float>& c);

// Distance from p to the segment s..e; t (when given) receives the clamped
// parameter of the nearest point, except for a zero-length segment.
float DistanceFromPointToLineSegment(float* t, const Zel::Vector2D<float>& p, const Zel::Vector2D<float>& s,
                                     const Zel::Vector2D<float>& e);

} // namespace GPU::LittleTools
