/*
 * Computes the brightness ramp of a fade zone and the texture corners of a projector wall's cells.
 * Compute yields packed words, which ToBitmap turns into bytes. ComputeGlobal and ComputeCustom
 * both walk the wall column by column, place each cell where its left and upper neighbours end,
 * and let Corners widen the sides that face a neighbour. Both divide by a scale that makes up for
 * the overlaps, so that the cells' plain extents can still add up to the whole picture.
 */
#include "Engine/SoftEdgeRamp.h"

#include <algorithm>
#include <cmath>

#include "Engine/CustomSoftEdgeSettings.h"

namespace SoftEdgeRamp {

namespace {

// NaN fails the comparison and so takes the minimum, which keeps the exponent 1 / gamma in Channel
// at about 1000 or less.
float SafeGamma(float gamma) noexcept { return gamma > kMinimumGamma ? gamma : kMinimumGamma; }

// b^(1/gamma) within 0 to 1, as a byte truncated toward zero; a value that
// is no number is 0.
uint32_t Channel(float b, float gamma) noexcept
{
    float value = std::pow(b, 1.0f / gamma);
    // The negated test also catches NaN, which std::min would pass on and whose conversion to an
    // integer is undefined.
    if (!(value > 0.0f)) {
        value = 0.0f;
    }
    value = std::min(value, 1.0f);
    return static_cast<uint32_t>(value * 255.0f) & 0xFFu;
}

} // namespace

Words Compute(float fadeCurve, float centreLum, float gammaRed, float gammaGreen, float gammaBlue)
{
    const float exponent = 3.2f * fadeCurve;
    const float red = SafeGamma(gammaRed);
    const float green = SafeGamma(gammaGreen);
    const float blue = SafeGamma(gammaBlue);
    Words words{};
    for (int i = 0; i < kLength; ++i) {
        const float h = static_cast<float>(i) / static_cast<float>(kLength);
        // The lower half rises from 0 to centreLum and the upper half from there towards 1. Both
        // meet at i = 256, where h is 0.5 and the power is 1, giving exactly centreLum. The last
        // step has h = 511/512, so it stops just short of the end. With fadeCurve 0 every power is
        // 1 and the whole ramp is flat at centreLum.
        const float b = h <= 0.5f ? std::pow(2.0f * h, exponent) * centreLum
                                  : 1.0f - std::pow(2.0f * (1.0f - h), exponent) * (1.0f - centreLum);
        // Alpha is always full. Each channel is at most 255, so the sums never carry into the next
        // byte.
        words[static_cast<std::size_t>(i)] =
            0xFF000000u + (Channel(b, red) << 16) + (Channel(b, green) << 8) + Channel(b, blue);
    }
    return words;
}

std::vector<uint8_t> ToBitmap(const Words& words)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(kLength) * kBitmapRows * 4);
    for (int row = 0; row < kBitmapRows; ++row) {
        for (const uint32_t word : words) {
            // Shifting out the low byte first fixes the order whatever the host's endianness:
            // 0xFF102030 becomes 30 20 10 FF.
            bytes.push_back(static_cast<uint8_t>(word));
            bytes.push_back(static_cast<uint8_t>(word >> 8));
            bytes.push_back(static_cast<uint8_t>(word >> 16));
            bytes.push_back(static_cast<uint8_t>(word >> 24));
        }
    }
    return bytes;
}

} // namespace SoftEdgeRamp

namespace SoftEdgeCells {

namespace {

// Keeps the divisions by the scale finite and their sign unchanged when wide edges use up the
// whole picture.
float SafeScale(float scale) noexcept { return scale > kMinimumScale ? scale : kMinimumScale; }

// The four overlaps of one cell's enabled edges (left, top, right, bottom).
struct CellOverlaps {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    // Set only for cells whose settings hold an output record; ComputeCustom skips the others.
    bool present = false;
};

// Corners from the origin and extent, then the sides that face a neighbour
// reaching into it.
Coordinates Corners(SWVector2 origin, float du, float dv, float left, float right, float top, float bottom)
{
    Coordinates cell{{origin.x, origin.y}, {origin.x, origin.y + dv}, {origin.x + du, origin.y + dv},
        {origin.x + du, origin.y}};
    // Only the corners move outwards; the callers advance by the plain du and dv, so widening one
    // cell does not shift the next.
    cell.topLeft.x -= left;
    cell.bottomLeft.x -= left;
    cell.topRight.x += right;
    cell.bottomRight.x += right;
    cell.topLeft.y -= top;
    cell.topRight.y -= top;
    cell.bottomLeft.y += bottom;
    cell.bottomRight.y += bottom;
    return cell;
}

} // namespace

std::vector<Coordinates> ComputeGlobal(int32_t columns, int32_t rows, float width)
{
    if (columns <= 0 || rows <= 0) {
        return {};
    }
    const float o = Overlap(width);
    // Each of the columns - 1 inner seams costs one overlap on both of its sides. For two columns
    // and width 1, o is 0.1125 and sx 0.775, so du is (0.5 - 0.1125) / 0.775 = 0.5. The first cell
    // then shows u from 0 to about 0.645 and the second from about 0.355 to 1.
    const float sx = SafeScale(1.0f - static_cast<float>(2 * columns - 2) * o);
    const float sy = SafeScale(1.0f - static_cast<float>(2 * rows - 2) * o);
    std::vector<Coordinates> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    float u = 0.0f;
    float v = 0.0f;
    for (int32_t c = 0; c < columns; ++c) {
        const float l = c > 0 ? 1.0f : 0.0f;
        const float rr = c < columns - 1 ? 1.0f : 0.0f;
        const float du = (1.0f / static_cast<float>(columns) - (l + rr) * o) / sx;
        for (int32_t r = 0; r < rows; ++r) {
            const float t = r > 0 ? 1.0f : 0.0f;
            const float b = r < rows - 1 ? 1.0f : 0.0f;
            const float dv = (1.0f / static_cast<float>(rows) - (t + b) * o) / sy;
            cells[static_cast<std::size_t>(c + r * columns)] =
                Corners({u, v}, du, dv, l * o / sx, rr * o / sx, t * o / sy, b * o / sy);
            v += dv;
        }
        // The next column starts at the top again, moved right by this column's width.
        v = 0.0f;
        u += du;
    }
    return cells;
}

std::vector<Coordinates> ComputeCustom(int32_t columns, int32_t rows, const CustomSoftEdgeSettings& settings)
{
    if (columns <= 0 || rows <= 0) {
        return {};
    }
    // Held until the function returns, so all records are read under one lock.
    const auto lock = settings.Lock();
    const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    std::vector<CellOverlaps> overlaps(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (const SoftEdgeScreenOutput* output = settings.GetOutput(static_cast<int32_t>(i))) {
            const auto& edges = output->edges;
            const auto of = [&edges](SoftEdgeScreenOutput::Edge edge) {
                return edges[edge].enabled ? Overlap(edges[edge].width) : 0.0f;
            };
            overlaps[i] = {of(SoftEdgeScreenOutput::kLeft), of(SoftEdgeScreenOutput::kTop),
                of(SoftEdgeScreenOutput::kRight), of(SoftEdgeScreenOutput::kBottom), true};
        }
    }
    const auto at = [&](int32_t c, int32_t r) -> const CellOverlaps& {
        return overlaps[static_cast<std::size_t>(c + r * columns)];
    };
    // What each row (across) and each column (down) loses to its inner seams.
    std::vector<float> scaleOfRow(static_cast<std::size_t>(rows), 1.0f);
    std::vector<float> scaleOfColumn(static_cast<std::size_t>(columns), 1.0f);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // Left and right overlaps shorten their row and top and bottom overlaps their column,
            // so each row and column gets its own scale. Edges on the wall's outside have no
            // neighbour and cost nothing.
            scaleOfRow[static_cast<std::size_t>(r)] -=
                (c > 0 ? at(c, r).left : 0.0f) + (c < columns - 1 ? at(c, r).right : 0.0f);
            scaleOfColumn[static_cast<std::size_t>(c)] -=
                (r > 0 ? at(c, r).top : 0.0f) + (r < rows - 1 ? at(c, r).bottom : 0.0f);
        }
    }
    std::vector<Coordinates> cells(count);
    // The far corner (u of the right side, v of the bottom side) each cell
    // leaves for its right and lower neighbours.
    std::vector<SWVector2> farCorners(count);
    // Going down each column in turn means that index - 1 (left) and index - columns (above) have
    // been handled before a cell reads their far corners.
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            const auto index = static_cast<std::size_t>(c + r * columns);
            const CellOverlaps& cell = overlaps[index];
            if (!cell.present) {
                continue;
            }
            // The floor is applied here, once all cells of the row or column have been subtracted.
            const float cx = SafeScale(scaleOfRow[static_cast<std::size_t>(r)]);
            const float cy = SafeScale(scaleOfColumn[static_cast<std::size_t>(c)]);
            const bool hasLeft = c > 0;
            const bool hasRight = c < columns - 1;
            const bool hasTop = r > 0;
            const bool hasBottom = r < rows - 1;
            // Uneven edges give uneven cells. With two columns, a right overlap of 0.1 on the
            // first and none on the second, cx is 0.9 and the widths are 0.4 / 0.9 and 0.5 / 0.9,
            // which still add up to 1.
            const float du = (1.0f / static_cast<float>(columns) - (hasLeft ? cell.left : 0.0f) -
                                 (hasRight ? cell.right : 0.0f)) / cx;
            const float dv = (1.0f / static_cast<float>(rows) - (hasTop ? cell.top : 0.0f) -
                                 (hasBottom ? cell.bottom : 0.0f)) / cy;
            const SWVector2 origin{hasLeft ? farCorners[index - 1].x : 0.0f,
                hasTop ? farCorners[index - static_cast<std::size_t>(columns)].y : 0.0f};
            // Stores the corner before widening; the widened one would push the neighbours along
            // by the overlap.
            farCorners[index] = {origin.x + du, origin.y + dv};
            // A disabled edge has overlap 0, so it does not reach out.
            cells[index] = Corners(origin, du, dv, hasLeft ? cell.left / cx : 0.0f, hasRight ? cell.right / cx : 0.0f,
                hasTop ? cell.top / cy : 0.0f, hasBottom ? cell.bottom / cy : 0.0f);
        }
    }
    return cells;
}

} // namespace SoftEdgeCells
