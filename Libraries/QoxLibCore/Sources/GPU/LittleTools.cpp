#include "GPU/LittleTools.h"

#include <algorithm>
#include <cmath>

namespace GPU::LittleTools {

bool IsPointInTriangle2D(const Zel::Vector2D<float>& p, const Zel::Vector2D<float>& a, const Zel::Vector2D<float>& b,
                         const Zel::Vector2D<float>& c)
{
    const float d1 = (p.x - b.x) * (a.y - b.y) - (a.x - b.x) * (p.y - b.y);
    const float d2 = (p.x - c.x) * (b.y - c.y) - (b.x - c.x) * (p.y - c.y);
    const float d3 = (p.x - a.x) * (c.y - a.y) - (p.y - a.y) * (c.x - a.x);
    // A point on an edge gives an edge value of zero that rounding can push to
    // either side; on the diagonal shared by two triangles it would then fall
    // outside both. Values within rounding of zero count as zero.
    const float extent = std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(b.x - c.x),
                                   std::fabs(b.y - c.y), std::fabs(c.x - a.x), std::fabs(c.y - a.y)});
    const float tolerance = 1e-6f * extent * extent;
    const bool anyNegative = d1 < -tolerance || d2 < -tolerance || d3 < -tolerance;
    const bool anyPositive = d1 > tolerance || d2 > tolerance || d3 > tolerance;
    return !(anyNegative && anyPositive);
}

bool IsPointInTriangle2D(const Zel::Vector3D<float>& p, const Zel::Vector3D<float>& a, const Zel::Vector3D<float>& b,
                         const Zel::Vector3D<float>& c)
{
    return IsPointInTriangle2D(Zel::Vector2D<float>(p.x, p.y), Zel::Vector2D<float>(a.x, a.y),
                               Zel::Vector2D<float>(b.x, b.y), Zel::Vector2D<float>(c.x, c.y));
}

float DistanceFromPointToLineSegment(float* t, const Zel::Vector2D<float>& p, const Zel::Vector2D<float>& s,
                                     const Zel::Vector2D<float>& e)
{
    const Zel::Vector2D<float> d = e - s;
    const float lengthSquared = d.x * d.x + d.y * d.y;
    if (lengthSquared == 0.0f) {
        return std::hypot(p.x - e.x, p.y - e.y);
    }
    const float along = std::clamp(((p.x - s.x) * d.x + (p.y - s.y) * d.y) / lengthSquared, 0.0f, 1.0f);
    if (t != nullptr) {
        *t = along;
    }
    const Zel::Vector2D<float> nearest = s + d * along;
    return std::hypot(p.x - nearest.x, p.y - nearest.y);
}

} // namespace GPU::LittleTools
