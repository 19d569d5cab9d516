/*
 * Turns the control points of a warp grid into mesh vertices, texture coordinates and hit-test
 * boxes. UpdateGrid visits the dirty cells, samples each at evenly spaced fractions and then has
 * UpdateSegmentAABBs fit the segment boxes to the finished vertices. A curved cell is sampled
 * through a vertical spline that BuildColumn makes from points on four rows, with RowCurve
 * supplying those on curved rows from splines cached in the horizontal segments. The step table of
 * the vertical spline is one shared member, so a column must be evaluated before the next is
 * built. The texture coordinate methods leave positions alone.
 */
#include "Model/VirtualScreen/Geometry/GeometryGrid/GridModifiers/SWGridModifier_Curve.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

Vec2 Lerp(const Vec2& a, const Vec2& b, float t)
{
    return a + (b - a) * t;
}

// Maps positions in -1..1 with y pointing up to coordinates in 0..1 with y pointing down: (-1, 1)
// becomes (0, 0) and (1, -1) becomes (1, 1).
Vec2 Converted(const Vec2& position)
{
    return {position.x * 0.5f + 0.5f, 0.5f - position.y * 0.5f};
}

// Does no bounds check. The public methods that reach it test HasConsistentShape first, and
// neighbour indices are clamped before they get here.
const Vec2& PositionOf(const SWGridObjectCoreData& core, int r, int c)
{
    return core.rows[static_cast<size_t>(r)].points[static_cast<size_t>(c)].position;
}

const Vec2& UvOf(const SWGridObjectCoreData& core, int r, int c)
{
    return core.rows[static_cast<size_t>(r)].points[static_cast<size_t>(c)].uv;
}

SWControlSegment& Horizontal(SWGridObjectCoreData& core, int r, int c)
{
    return core.horizontalSegments[static_cast<size_t>(r)].segments[static_cast<size_t>(c)];
}

// Takes the column before the row, because vertical segments are stored per column; Horizontal
// takes the row first.
const SWControlSegment& Vertical(const SWGridObjectCoreData& core, int c, int r)
{
    return core.verticalSegments[static_cast<size_t>(c)].segments[static_cast<size_t>(r)];
}

// The array may be longer than the mesh but not shorter. Both sides are widened to size_t before
// multiplying, so the product is not formed in int.
bool MeshHolds(const std::vector<GPU::VERTEX_3P2T2T>& vertices, const Zel::Vector2D<int>& meshSize)
{
    return meshSize.x > 0 && meshSize.y > 0 &&
           vertices.size() >= static_cast<size_t>(meshSize.x) * static_cast<size_t>(meshSize.y);
}

} // namespace

// Lets the outermost point stand in for a neighbour that does not exist: with 4 points, index -1
// gives 0 and index 4 gives 3. The count must be at least 1, since 0 would yield -1.
int SWGridBaseModifier_CatmullRomSplineTools::getClampedIndex(int index, int count)
{
    if (index < 0) {
        return 0;
    }
    return index < count ? index : count - 1;
}

// The coefficients are kept at twice their value and Evaluate halves the sum. At q = 0 only c0
// remains, which gives p1; at q = 1 the four add up to 2 * p2, which gives p2. The outer points p0
// and p3 bend the curve but are not on this span.
void SWGridBaseModifier_CatmullRomSplineTools::CreateCatmullRomSplineVector(Coefficients& out, const Vec2& p0,
                                                                             const Vec2& p1, const Vec2& p2,
                                                                             const Vec2& p3)
{
    out.c0 = p1 * 2.0f;
    out.c1 = p2 - p0;
    out.c2 = p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3;
    out.c3 = p1 * 3.0f - p0 - p2 * 3.0f + p3;
}

Vec2 SWGridBaseModifier_CatmullRomSplineTools::Evaluate(const Coefficients& k, float q)
{
    return (k.c0 + k.c1 * q + k.c2 * (q * q) + k.c3 * (q * q * q)) * 0.5f;
}

// Measures how far along the straight line from a to b the curve has come at each hundredth of its
// parameter, by projecting the offset from a onto the chord. The table must have room for 101
// floats. Since a and b are the ends of the span, entry 0 is 0 and entry 100 is about 1.
void SWGridBaseModifier_CatmullRomSplineTools::CreateCatmullRomeSplineConstantStepArray(const Coefficients& k,
                                                                                      float* table, const Vec2& a,
                                                                                      const Vec2& b)
{
    const Vec2 chord = b - a;
    const float length = std::sqrt(chord.x * chord.x + chord.y * chord.y);
    // A zero-length chord gives NaN entries, which no lookup range accepts.
    const Vec2 direction = chord * (1.0f / length);
    int entry = 0;
    // The limit lies slightly above 1 because q is a running sum of 0.01 and may overshoot 1 by
    // rounding; the entry count guards the array in any case.
    for (float q = 0.0f; q <= 1.0001f && entry < 101; q += 0.01f, ++entry) {
        const Vec2 offset = Evaluate(k, q) - a;
        table[entry] = std::fabs(offset.x * direction.x + offset.y * direction.y);
    }
    // Repeats the last value if rounding ended the sampling early, so that no entry is left unset.
    for (; entry < 101; ++entry) {
        table[entry] = table[entry - 1];
    }
    const float scale = 1.0f / length;
    for (int i = 0; i < 101; ++i) {
        table[i] *= scale;
    }
}

// Inverts the step table by finding the interval that holds x and interpolating inside it. With
// table[25] = 0.30, table[26] = 0.32 and x = 0.31 the result is 0.25 + 0.01 / (0.02 * 100) =
// 0.255. A negative x is returned as it is, so evaluation runs on before the start of the span.
float SWGridBaseModifier_CatmullRomSplineTools::GetCatmullRomConstantStepValue(const float* table, float x)
{
    if (x < 0.0f) {
        return x;
    }
    // Where the curve doubles back along its chord several intervals can hold x; the first one
    // wins.
    for (int i = 0; i < 100; ++i) {
        if (table[i] <= x && x < table[i + 1]) {
            float value = static_cast<float>(i) * 0.01f;
            const float width = table[i + 1] - table[i];
            if (width > 0.0f) {
                value += (x - table[i]) / (width * 100.0f);
            }
            return value;
        }
    }
    // Reached when x is at or beyond the last entry, as for x = 1 when table[100] is exactly 1,
    // because the upper bound above is exclusive. A table of NaN entries ends here with 0, which
    // evaluates to the start point.
    return x >= table[99] ? 1.0f : 0.0f;
}

bool SWGridModifier_Curve::IsCurved(const SWControlSegment* segment)
{
    return segment != nullptr && segment->type != CONTROLPOINT_STRAIGHT;
}

// One curved edge out of four is enough to send the whole cell through the spline path. Row i + 1
// and column j + 1 must exist.
bool SWGridModifier_Curve::CellIsCurved(const SWGridObjectCoreData& core, int i, int j) const
{
    return core.horizontalSegments[static_cast<size_t>(i)].segments[static_cast<size_t>(j)].type != 0 ||
           core.horizontalSegments[static_cast<size_t>(i + 1)].segments[static_cast<size_t>(j)].type != 0 ||
           Vertical(core, j, i).type != 0 || Vertical(core, j + 1, i).type != 0;
}

// Returns the point of row r that lies at chord fraction t between columns j and j + 1. The
// coefficients and step table stay in the segment's helper until splineDirty is set, so a moved
// control point shows up only after the segments near it were invalidated. BuildColumn also calls
// this for neighbouring rows, so a straight segment can receive a helper too.
Vec2 SWGridModifier_Curve::RowCurve(SWGridObjectCoreData& core, int r, int j, float t)
{
    const int columns = core.dimension.x;
    SWControlSegment& segment = Horizontal(core, r, j);
    // Made on first use: most segments of a grid stay straight.
    const bool refresh = segment.splineDirty || !segment.helper;
    if (!segment.helper) {
        segment.helper = std::make_unique<SWControlSegmentHelper>();
    }
    SWControlSegmentHelper* helper = segment.helper.get();
    if (refresh) {
        Tools::Coefficients k;
        // The curve through segment j depends on points j - 1 to j + 2, which is the range that
        // SWGridObject::InvalidateControlPoint mirrors.
        Tools::CreateCatmullRomSplineVector(k, PositionOf(core, r, Tools::getClampedIndex(j - 1, columns)),
                                            PositionOf(core, r, j), PositionOf(core, r, j + 1),
                                            PositionOf(core, r, Tools::getClampedIndex(j + 2, columns)));
        helper->c0 = k.c0;
        helper->c1 = k.c1;
        helper->c2 = k.c2;
        helper->c3 = k.c3;
        Tools::CreateCatmullRomeSplineConstantStepArray(k, helper->stepTable, PositionOf(core, r, j),
                                                        PositionOf(core, r, j + 1));
        segment.splineDirty = false;
    }
    const Tools::Coefficients k{helper->c0, helper->c1, helper->c2, helper->c3};
    return Tools::Evaluate(k, Tools::GetCatmullRomConstantStepValue(helper->stepTable, t));
}

// Picks one point at fraction t on each of the rows i - 1 to i + 2 and runs a vertical spline
// through them. The result is the pair of span and stepTable; the next call overwrites stepTable,
// so both must be used together and at once.
void SWGridModifier_Curve::BuildColumn(SWGridObjectCoreData& core, int i, int j, float t, Tools::Coefficients& span)
{
    const int rows = core.dimension.y;
    const int before = Tools::getClampedIndex(i - 1, rows);
    const int after = Tools::getClampedIndex(i + 2, rows);
    auto straight = [&core, j, t](int r) { return Lerp(PositionOf(core, r, j), PositionOf(core, r, j + 1), t); };
    Vec2 p0, p1, p2, p3;
    // The edge at row i decides for the row before it as well, so p0 and p1 come from the same
    // kind of curve; the edge at row i + 1 does so for p2 and p3.
    if (IsCurved(&Horizontal(core, i, j))) {
        p0 = RowCurve(core, before, j, t);
        p1 = RowCurve(core, i, j, t);
    } else {
        p0 = straight(before);
        p1 = straight(i);
    }
    if (IsCurved(&Horizontal(core, i + 1, j))) {
        p2 = RowCurve(core, i + 1, j, t);
        p3 = RowCurve(core, after, j, t);
    } else {
        p2 = straight(i + 1);
        p3 = straight(after);
    }
    // The weight says how straight the column should be. Two straight side edges give t + (1 - t)
    // = 1 and two curved ones give 0. With only the left edge curved it equals t, so the cell
    // bends fully at its left side and fades to a straight right side.
    const float w = (IsCurved(&Vertical(core, j + 1, i)) ? 0.0f : t) + (IsCurved(&Vertical(core, j, i)) ? 0.0f : 1.0f - t);
    // At weight 1 the outer points coincide with p1 and p2, which leaves the whole span on the
    // line between them.
    p0 = p0 + (p1 - p0) * w;
    p3 = p3 + (p2 - p3) * w;
    Tools::CreateCatmullRomSplineVector(span, p0, p1, p2, p3);
    Tools::CreateCatmullRomeSplineConstantStepArray(span, stepTable, p1, p2);
}

Vec2 SWGridModifier_Curve::StraightCell(const SWGridObjectCoreData& core, int i, int j, float t, float s) const
{
    const Vec2 nearPoint = Lerp(PositionOf(core, i, j), PositionOf(core, i, j + 1), t);
    const Vec2 farPoint = Lerp(PositionOf(core, i + 1, j), PositionOf(core, i + 1, j + 1), t);
    return Lerp(nearPoint, farPoint, s);
}

// Rebuilds the column for a single sample, which suits one lookup; UpdateGrid builds a column once
// and evaluates it for many rows.
Vec2 SWGridModifier_Curve::CellSurface(SWGridObjectCoreData& core, int i, int j, float t, float s)
{
    if (!CellIsCurved(core, i, j)) {
        return StraightCell(core, i, j, t, s);
    }
    Tools::Coefficients span;
    BuildColumn(core, i, j, t, span);
    return Tools::Evaluate(span, Tools::GetCatmullRomConstantStepValue(stepTable, s));
}

// Rebuilds the vertices, boxes and cached positions of dirty cells only. The early returns leave
// the dirty flags set, so the work is still pending for a later call with usable data.
void SWGridModifier_Curve::UpdateGrid(Vertices& vertices, const Zel::Vector2D<int>& meshSize,
                                      SWGridObjectCoreData& core, GRIDTEXCOORDPOLICY policy0)
{
    const int rows = core.dimension.y;
    const int columns = core.dimension.x;
    if (rows < 2 || columns < 2 || !core.HasConsistentShape() || !MeshHolds(vertices, meshSize)) {
        return;
    }
    // Counts the mesh steps per cell. With 3 columns and 10 inserted vertices per gap the mesh is
    // 23 wide, and (23 - 1) / (3 - 1) = 11.
    const int n = (meshSize.x - 1) / (columns - 1);
    const int m = (meshSize.y - 1) / (rows - 1);
    if (n < 1 || m < 1 || static_cast<int>(core.cells.size()) != rows - 1) {
        return;
    }
    for (int i = 0; i < rows - 1; ++i) {
        std::vector<SWControlCell>& cellRow = core.cells[static_cast<size_t>(i)].cells;
        if (static_cast<int>(cellRow.size()) != columns - 1) {
            continue;
        }
        for (int j = 0; j < columns - 1; ++j) {
            SWControlCell& cell = cellRow[static_cast<size_t>(j)];
            if (!cell.dirty) {
                continue;
            }
            cell.uvOrigin = UvOf(core, i, j);
            cell.uvSize = UvOf(core, i + 1, j + 1) - cell.uvOrigin;
            // Starts the box at a real corner, so that widening it never mixes in the previous
            // extent.
            cell.boxMin = cell.boxMax = PositionOf(core, i, j);
            const bool curved = CellIsCurved(core, i, j);
            // Only a curved cell keeps its positions; a straight one needs no cache.
            if (curved && !cell.helper) {
                cell.helper = std::make_unique<SWControlCellCache>();
            }
            auto widen = [&cell](const Vec2& p) {
                cell.boxMin = {std::min(cell.boxMin.x, p.x), std::min(cell.boxMin.y, p.y)};
                cell.boxMax = {std::max(cell.boxMax.x, p.x), std::max(cell.boxMax.y, p.y)};
            };
            // Both ends are included, so neighbouring cells write the vertices of their common
            // edge too.
            for (int k = n * j; k <= n * j + n; ++k) {
                const float t = static_cast<float>(k - n * j) / static_cast<float>(n);
                Tools::Coefficients span;
                if (curved) {
                    // Depends on t alone, so it is done once per mesh column, before the inner
                    // loop reads stepTable.
                    BuildColumn(core, i, j, t, span);
                }
                for (int l = m * i; l <= m * i + m; ++l) {
                    const float s = static_cast<float>(l - m * i) / static_cast<float>(m);
                    const Vec2 position = curved ? Tools::Evaluate(span, Tools::GetCatmullRomConstantStepValue(stepTable, s))
                                                 : StraightCell(core, i, j, t, s);
                    GPU::VERTEX_3P2T2T& vertex = vertices[static_cast<size_t>(l) * static_cast<size_t>(meshSize.x) +
                                                          static_cast<size_t>(k)];
                    vertex.x = position.x;
                    vertex.y = position.y;
                    // With the other policies the first coordinate set is left as it stands.
                    if (policy0 == GRIDTEXCOORD_FROM_POSITION) {
                        const Vec2 uv = Converted(position);
                        vertex.u = uv.x;
                        vertex.v = uv.y;
                    }
                    if (curved) {
                        widen(position);
                        const int ck = k - n * j;
                        const int cl = l - m * i;
                        // The cache has a fixed side length, so samples beyond it are left out
                        // while their vertices are still written.
                        if (cell.helper && ck < kCellCacheSide && cl < kCellCacheSide) {
                            (*cell.helper)[static_cast<size_t>(ck * kCellCacheSide + cl)] = position;
                        }
                    }
                }
            }
            // Positions in a straight cell are weighted means of its four corners, so the corners
            // alone bound it.
            if (!curved) {
                widen(PositionOf(core, i, j + 1));
                widen(PositionOf(core, i + 1, j));
                widen(PositionOf(core, i + 1, j + 1));
            }
            cell.dirty = false;
        }
    }
    // Must follow the cell loop, because the segment boxes are measured on the vertices just
    // written.
    UpdateSegmentAABBs(vertices, meshSize, core);
}

// Refits the boxes marked dirty by walking the mesh vertices along each segment. The mesh must
// already match the control points and core.ivs, or the boxes describe the old shape.
void SWGridModifier_Curve::UpdateSegmentAABBs(const Vertices& vertices, const Zel::Vector2D<int>& meshSize,
                                              SWGridObjectCoreData& core)
{
    if (!MeshHolds(vertices, meshSize) || core.ivs < 0) {
        return;
    }
    // One control point gap spans ivs inserted vertices and so ivs + 1 steps; a segment has one
    // vertex more than steps, hence step + 1 below.
    const int step = core.ivs + 1;
    // Starts at mesh vertex (x0, y0) and advances by (dx, dy), which lets one routine serve both
    // directions.
    auto fit = [&vertices, &meshSize](SWControlSegment& segment, int x0, int y0, int dx, int dy, int count) {
        Vec2 low{1e30f, 1e30f};
        Vec2 high{-1e30f, -1e30f};
        for (int i = 0; i < count; ++i) {
            const int x = x0 + dx * i;
            const int y = y0 + dy * i;
            if (x >= meshSize.x || y >= meshSize.y) {
                break;
            }
            const GPU::VERTEX_3P2T2T& v =
                vertices[static_cast<size_t>(y) * static_cast<size_t>(meshSize.x) + static_cast<size_t>(x)];
            low = {std::min(low.x, v.x), std::min(low.y, v.y)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y)};
        }
        segment.boxCentre = (low + high) * 0.5f;
        segment.boxHalfSize = (high - low) * 0.5f;
        segment.boxDirty = false;
    };
    for (size_t r = 0; r < core.horizontalSegments.size(); ++r) {
        std::vector<SWControlSegment>& line = core.horizontalSegments[r].segments;
        for (size_t c = 0; c < line.size(); ++c) {
            if (line[c].boxDirty) {
                fit(line[c], static_cast<int>(c) * step, static_cast<int>(r) * step, 1, 0, step + 1);
            }
        }
    }
    for (size_t c = 0; c < core.verticalSegments.size(); ++c) {
        std::vector<SWControlSegment>& line = core.verticalSegments[c].segments;
        for (size_t r = 0; r < line.size(); ++r) {
            if (line[r].boxDirty) {
                fit(line[r], static_cast<int>(c) * step, static_cast<int>(r) * step, 0, 1, step + 1);
            }
        }
    }
}

// Finds the cell whose uv range holds the given uv and evaluates its surface there. It works from
// the control points and takes no notice of the mesh, so it does not need UpdateGrid first.
// Unusable data leaves the position unchanged.
void SWGridModifier_Curve::UpdatePoint(const Vertices&, const Zel::Vector2D<int>&, SWGridObjectCoreData& core,
                                       Vec2& position, const Vec2& uv)
{
    const int rows = core.dimension.y;
    const int columns = core.dimension.x;
    if (rows < 2 || columns < 2 || !core.HasConsistentShape()) {
        return;
    }
    // The last row is the fallback for a v outside the grid; s then falls outside 0..1 and the
    // surface is extended. Only column 0 is searched, so the uvs of a row are taken to share one
    // v.
    int i = rows - 2;
    for (int r = 0; r <= rows - 2; ++r) {
        // v falls as the row index rises. A v on a common border goes to the lower row index.
        if (UvOf(core, r, 0).y >= uv.y && uv.y >= UvOf(core, r + 1, 0).y) {
            i = r;
            break;
        }
    }
    int j = columns - 2;
    for (int c = 0; c <= columns - 2; ++c) {
        if (UvOf(core, 0, c).x <= uv.x && uv.x <= UvOf(core, 0, c + 1).x) {
            j = c;
            break;
        }
    }
    const Vec2 origin = UvOf(core, i, j);
    const Vec2 opposite = UvOf(core, i + 1, j + 1);
    const float t = (uv.x - origin.x) / (opposite.x - origin.x);
    // Both differences are negative inside the cell: from v = 1 to v = 0.5, a v of 0.75 gives
    // -0.25 / -0.5 = 0.5.
    const float s = (uv.y - origin.y) / (opposite.y - origin.y);
    const Vec2 result = CellSurface(core, i, j, t, s);
    position.x = result.x;
    position.y = result.y;
}

// Spreads a quad of texture coordinates over the mesh according to the control points' uvs. a to b
// is the side where v is 1 and c to d the side where v is 0, with u running from the first corner
// to the second.
void SWGridModifier_Curve::UpdateTexcoordsBasedOnRectangle(int set, Vertices& vertices,
                                                           const Zel::Vector2D<int>& meshSize,
                                                           const SWGridObjectCoreData& core, const Vec2& a,
                                                           const Vec2& b, const Vec2& c, const Vec2& d)
{
    if (!core.HasConsistentShape() || core.ivs < 0 || meshSize.x <= 0) {
        return;
    }
    const int side = core.ivs + 1;
    const float step = 1.0f / static_cast<float>(side);
    for (int i = 0; i + 1 < core.dimension.y; ++i) {
        for (int j = 0; j + 1 < core.dimension.x; ++j) {
            const Vec2 p = UvOf(core, i, j);
            const Vec2 o = UvOf(core, i + 1, j + 1);
            float ks = 0.0f;
            for (int k = 0; k <= side; ++k, ks += step) {
                float ns = 0.0f;
                for (int n = 0; n <= side; ++n, ns += step) {
                    const float u = p.x + (o.x - p.x) * ns;
                    // Turns v into a distance from the a-b side: v = 1 gives 0 and v = 0 gives 1.
                    const float e = (1.0f - p.y) + ((1.0f - o.y) - (1.0f - p.y)) * ks;
                    const Vec2 first = a + (b - a) * u;
                    const Vec2 second = c + (d - c) * u;
                    const Vec2 coordinate = first + (second - first) * e;
                    const size_t index = static_cast<size_t>(side * i + k) * static_cast<size_t>(meshSize.x) +
                                         static_cast<size_t>(side * j + n);
                    if (index >= vertices.size()) {
                        continue;
                    }
                    // Set 1 goes to u2 and v2; every other value goes to u and v.
                    if (set == 1) {
                        vertices[index].u2 = coordinate.x;
                        vertices[index].v2 = coordinate.y;
                    } else {
                        vertices[index].u = coordinate.x;
                        vertices[index].v = coordinate.y;
                    }
                }
            }
        }
    }
}

// Takes the other grid's control points as texture coordinates and blends them linearly across
// each cell, so curves of the other grid are not followed. Both grids need the same number of rows
// and columns, but their meshes may differ in density.
void SWGridModifier_Curve::UpdateTexcoordsBasedOnGrid(Vertices& vertices, const Zel::Vector2D<int>& meshSize,
                                                      const SWGridObjectCoreData& core,
                                                      const SWGridObjectCoreData& other)
{
    if (!core.HasConsistentShape() || !other.HasConsistentShape() || !(core.dimension == other.dimension) ||
        core.ivs < 0 || meshSize.x <= 0) {
        return;
    }
    const int side = core.ivs + 1;
    const float step = 1.0f / static_cast<float>(side);
    for (int i = 0; i + 1 < core.dimension.y; ++i) {
        for (int j = 0; j + 1 < core.dimension.x; ++j) {
            float ks = 0.0f;
            for (int k = 0; k <= side; ++k, ks += step) {
                float ns = 0.0f;
                for (int n = 0; n <= side; ++n, ns += step) {
                    const Vec2 nearPoint =
                        Lerp(Converted(PositionOf(other, i, j)), Converted(PositionOf(other, i, j + 1)), ns);
                    const Vec2 farPoint =
                        Lerp(Converted(PositionOf(other, i + 1, j)), Converted(PositionOf(other, i + 1, j + 1)), ns);
                    const Vec2 coordinate = Lerp(nearPoint, farPoint, ks);
                    const size_t index = static_cast<size_t>(side * i + k) * static_cast<size_t>(meshSize.x) +
                                         static_cast<size_t>(side * j + n);
                    if (index < vertices.size()) {
                        vertices[index].u = coordinate.x;
                        vertices[index].v = coordinate.y;
                    }
                }
            }
        }
    }
}

// Copies vertex for vertex by array index, so it suits meshes of equal width; surplus vertices on
// either side are ignored.
void SWGridModifier_Curve::UpdateTexcoordsBasedOnGrid(Vertices& vertices, const Zel::Vector2D<int>&,
                                                      const Vertices& other)
{
    const size_t count = std::min(vertices.size(), other.size());
    for (size_t i = 0; i < count; ++i) {
        const Vec2 coordinate = Converted(Vec2(other[i].x, other[i].y));
        vertices[i].u = coordinate.x;
        vertices[i].v = coordinate.y;
    }
}
