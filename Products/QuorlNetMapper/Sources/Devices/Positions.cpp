/*
 * Converts canvas positions between an object's centre and its first cell, by turning the offset
 * between the two with the object's rotation.
 */
#include "Devices/Positions.h"

#include <cmath>

#include "Quorl/QuorlSampler.h"

namespace {

// R(rotation) applied to (x, y).
void Turn(float rotation, float& x, float& y)
{
    const float angle = rotation * Quorl::kRadiansPerDegree;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float tx = x * c - y * s;
    // The old x is still needed here, hence the detour through tx.
    y = x * s + y * c;
    x = tx;
}

} // namespace

FirstCellCenterPosition CenterPosition::ToFirstCellCenterPosition(float width, float height, float rotation) const
{
    // An unrotated 4 by 2 object centred at (10, 10) has the offset (1.5, 0.5), so its first cell
    // is centred at (8.5, 9.5).
    float dx = (width - 1.0F) / 2.0F;
    float dy = (height - 1.0F) / 2.0F;
    Turn(rotation, dx, dy);
    return {x - dx, y - dy};
}

FirstCellPosition FirstCellCenterPosition::ToFirstCellPosition() const
{
    // Floor keeps negative positions right: -0.5 belongs to pixel -1, where a plain cast would
    // give 0.
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

CenterPosition FirstCellPosition::ToCenterPosition(float width, float height, float rotation) const
{
    float dx = (width - 1.0F) / 2.0F;
    float dy = (height - 1.0F) / 2.0F;
    Turn(rotation, dx, dy);
    // The added half leads from the pixel's corner to its centre: 8 + 0.5 + 1.5 gives 10 again. A
    // fraction lost to the floor does not come back.
    return {static_cast<float>(x) + 0.5F + dx, static_cast<float>(y) + 0.5F + dy};
}
