/*
 * Owns the control data of a warp grid and keeps its mesh, boxes and line count in step with it.
 * Structural edits go to the controller, after which the mesh is resized, the segment lines are
 * counted again and everything is marked dirty; the vertices themselves follow only in UpdateGrid.
 * Hit tests and snapping first cull by the stored boxes, then use control points for straight
 * parts and mesh vertices for curved ones, so they need an UpdateGrid after a change. Indices of
 * control points are (row, column) pairs here, with -1 for none.
 */
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"

#include <algorithm>
#include <cmath>
#include <tinyxml2.h>

#include "GPU/LittleTools.h"
#include "Log/ZelLog.h"

namespace {

using Vec2 = Zel::Vector2D<float>;
namespace Tools = GPU::LittleTools;

// Tests whether p lies in the box grown by the radius. The absolute value matters because Resize
// can mirror a box and leave its half size negative.
bool NearBox(const Vec2& p, const Vec2& centre, const Vec2& half, const Vec2& radius)
{
    return std::fabs(centre.x - p.x) <= std::fabs(half.x) + radius.x &&
           std::fabs(centre.y - p.y) <= std::fabs(half.y) + radius.y;
}

// The radius is applied to each axis separately, so the region is a rectangle with its border
// included, not a circle.
bool WithinRadius(const Vec2& a, const Vec2& p, const Vec2& radius)
{
    return std::fabs(a.x - p.x) <= radius.x && std::fabs(a.y - p.y) <= radius.y;
}

bool InCellBox(const SWControlCell& cell, const Vec2& p)
{
    return cell.boxMin.x <= p.x && p.x <= cell.boxMax.x && cell.boxMin.y <= p.y && p.y <= cell.boxMax.y;
}

// Stretches y so that one radius fits both axes. For a radius of (0.02, 0.04), k is 0.5 and a
// vertical offset of 0.04 becomes 0.02, the same as radius.x.
Vec2 Scaled(const Vec2& v, float k)
{
    return {v.x, v.y * k};
}

} // namespace

// The member aspect has to be initialised before coreData, which is built from it. The body then
// sizes the mesh before the first UpdateGrid fills it.
SWGridObject::SWGridObject(GRIDTEXCOORDPOLICY policy0, GRIDTEXCOORDPOLICY policy1, Vertices& vertexArray,
                           const Zel::Vector2D<float>& aspectPair)
    : Persistent("GEOMGRID"),
      aspect(aspectPair),
      coreData(aspect),
      vertices(vertexArray),
      texCoordPolicy0(policy0),
      texCoordPolicy1(policy1)
{
    ResetControlPoints();
    UpdateGrid();
}

// The order counts: ResizeGrid sets dimension and ivs, and the line count needs the new ivs. The
// vertices keep old contents until the next UpdateGrid.
void SWGridObject::ResetControlPoints()
{
    DeSelectAllControlPoints();
    coreData.DestroyHelpers();
    controller.ResetControlPoints(coreData);
    ResizeGrid();
    RecalcSegmentSeperateLineCount();
    InvalidateAll();
}

// Takes the corners from the even entries of an outline that runs round the shape, and ignores the
// odd ones. Entries 0, 2, 4 and 6 go to (0, 0), (0, 1), (1, 1) and (1, 0), so the walk round the
// outline is kept; z is dropped. The reset grid must have at least two rows and two columns.
void SWGridObject::ResetControlPoints(const Zel::Vector3D<float> (&outline)[8])
{
    DeSelectAllControlPoints();
    coreData.DestroyHelpers();
    controller.ResetControlPoints(coreData);
    auto place = [this](int r, int c, const Zel::Vector3D<float>& at) {
        coreData.rows[static_cast<size_t>(r)].points[static_cast<size_t>(c)].position = {at.x, at.y};
    };
    place(0, 0, outline[0]);
    place(0, 1, outline[2]);
    place(1, 1, outline[4]);
    place(1, 0, outline[6]);
    ResizeGrid();
    RecalcSegmentSeperateLineCount();
    InvalidateAll();
}

// Rebuilds what is marked dirty and drops the ghost points. The counter rises on each call, even
// when no cell was dirty.
void SWGridObject::UpdateGrid()
{
    ghostPoints.clear();
    modifier.UpdateGrid(vertices, meshSize, coreData, texCoordPolicy0);
    ++updateCount;
}

// Derives dimension, subdivision and mesh size from the rows of control points. The column count
// is read from the first row, so the rows must be equally long.
void SWGridObject::ResizeGrid()
{
    const int rows = static_cast<int>(coreData.rows.size());
    const int columns = rows > 0 ? static_cast<int>(coreData.rows[0].points.size()) : 0;
    coreData.dimension = {columns, rows};
    const int larger = std::max(columns, rows);
    // Small grids get more inserted vertices per gap than large ones, which limits the growth of
    // the mesh. For 5 by 3 points the larger side is 5, so ivs is 6 and the mesh has 5 + 4 * 6 =
    // 29 by 3 + 2 * 6 = 15 vertices.
    coreData.ivs = larger <= 4 ? 10 : larger <= 8 ? 6 : larger <= 16 ? 5 : larger <= 32 ? 3 : 2;
    const Zel::Vector2D<int> size{columns + std::max(columns - 1, 0) * coreData.ivs,
                                  rows + std::max(rows - 1, 0) * coreData.ivs};
    if (!(size == meshSize)) {
        meshSize = size;
        // Old vertices keep their array index but not their place in the new layout, so callers
        // mark the whole grid dirty.
        vertices.resize(static_cast<size_t>(size.x) * static_cast<size_t>(size.y), GPU::VERTEX_3P2T2T{});
    }
    // With these corners the rectangle mapping returns the interpolated uv of the control points
    // unchanged: u runs from a to b, and v is 1 on that side and 0 on the other.
    const Vec2 a{0.0f, 1.0f}, b{1.0f, 1.0f}, c{0.0f, 0.0f}, d{1.0f, 0.0f};
    if (texCoordPolicy0 == GRIDTEXCOORD_FROM_GRID) {
        modifier.UpdateTexcoordsBasedOnRectangle(0, vertices, meshSize, coreData, a, b, c, d);
    }
    if (texCoordPolicy1 == GRIDTEXCOORD_FROM_GRID) {
        modifier.UpdateTexcoordsBasedOnRectangle(1, vertices, meshSize, coreData, a, b, c, d);
    }
}

void SWGridObject::InvalidateAll()
{
    for (SWControlCells& row : coreData.cells) {
        for (SWControlCell& cell : row.cells) {
            cell.dirty = true;
        }
    }
    for (SWControlSegments& line : coreData.horizontalSegments) {
        for (SWControlSegment& segment : line.segments) {
            segment.boxDirty = true;
            segment.splineDirty = true;
        }
    }
    // Vertical segments get no splineDirty, because RowCurve caches splines for horizontal
    // segments only and vertical spans are built anew for each column.
    for (SWControlSegments& line : coreData.verticalSegments) {
        for (SWControlSegment& segment : line.segments) {
            segment.boxDirty = true;
        }
    }
}

// Marks just the parts whose shape can depend on one point; index.x is the row and index.y the
// column. A spline piece j uses points j - 1 to j + 2, so point c touches pieces c - 2 to c + 1:
// point 3 is the last one used by piece 1 and the first one used by piece 4. The same reach holds
// for rows. An index with -1 is accepted and does nothing.
void SWGridObject::InvalidateControlPoint(const Zel::Vector2D<int>& index)
{
    const int r = index.x;
    const int c = index.y;
    if (r == -1 || c == -1) {
        return;
    }
    for (int i = std::max(r - 2, 0); i <= r + 1 && i < static_cast<int>(coreData.cells.size()); ++i) {
        std::vector<SWControlCell>& row = coreData.cells[static_cast<size_t>(i)].cells;
        for (int j = std::max(c - 2, 0); j <= c + 1 && j < static_cast<int>(row.size()); ++j) {
            row[static_cast<size_t>(j)].dirty = true;
        }
    }
    // Along a row only the point's own row of segments changes, since a row spline uses no other
    // rows.
    if (r >= 0 && r < static_cast<int>(coreData.horizontalSegments.size())) {
        std::vector<SWControlSegment>& line = coreData.horizontalSegments[static_cast<size_t>(r)].segments;
        for (int j = std::max(c - 2, 0); j <= c + 1 && j < static_cast<int>(line.size()); ++j) {
            line[static_cast<size_t>(j)].boxDirty = true;
            line[static_cast<size_t>(j)].splineDirty = true;
        }
    }
    if (c >= 0 && c < static_cast<int>(coreData.verticalSegments.size())) {
        std::vector<SWControlSegment>& line = coreData.verticalSegments[static_cast<size_t>(c)].segments;
        for (int i = std::max(r - 2, 0); i <= r + 1 && i < static_cast<int>(line.size()); ++i) {
            line[static_cast<size_t>(i)].boxDirty = true;
        }
    }
}

// A curved segment counts as ivs + 1 straight pieces and a straight one as a single line. With ivs
// = 10, a 2 by 2 grid with one curved edge gives 11 + 3 = 14. Run it after each change of ivs or
// of a segment type.
void SWGridObject::RecalcSegmentSeperateLineCount()
{
    unsigned count = 0;
    for (const std::vector<SWControlSegments>* family : {&coreData.horizontalSegments, &coreData.verticalSegments}) {
        for (const SWControlSegments& line : *family) {
            for (const SWControlSegment& segment : line.segments) {
                count += segment.type != 0 ? static_cast<unsigned>(coreData.ivs + 1) : 1u;
            }
        }
    }
    segmentLineCount = count;
}

// ResizeGrid comes before the count, which reads the ivs it sets.
void SWGridObject::SetCoreData(const SWGridObjectCoreData& source)
{
    controller.SetCoreData(coreData, source);
    ResizeGrid();
    InvalidateAll();
    RecalcSegmentSeperateLineCount();
}

// The vertex's u and v choose the place on the surface, and its x and y receive the position. They
// keep their values when the modifier cannot evaluate the grid.
void SWGridObject::UpdatePoint(GPU::VERTEX_3P2T& vertex)
{
    Vec2 position{vertex.x, vertex.y};
    modifier.UpdatePoint(vertices, meshSize, coreData, position, Vec2(vertex.u, vertex.v));
    vertex.x = position.x;
    vertex.y = position.y;
}

// Shifts the stored boxes along with the points, so box tests already match the new place before
// the next UpdateGrid. Half sizes are unaffected by a shift. The mesh vertices are not moved here.
void SWGridObject::Move(const Zel::Vector2D<float>& delta)
{
    for (SWControlPoints& row : coreData.rows) {
        for (SWControlPoint& point : row.points) {
            point.position += delta;
        }
    }
    for (std::vector<SWControlSegments>* family : {&coreData.horizontalSegments, &coreData.verticalSegments}) {
        for (SWControlSegments& line : *family) {
            for (SWControlSegment& segment : line.segments) {
                segment.boxCentre += delta;
            }
        }
    }
    for (SWControlCells& row : coreData.cells) {
        for (SWControlCell& cell : row.cells) {
            cell.boxMin += delta;
            cell.boxMax += delta;
        }
    }
    InvalidateAll();
}

// Maps the lower corner of one rectangle onto that of the other and scales each axis by the ratio
// of sizes. From centre 0 and half size 1 to centre 1 and half size 0.5, the value 0 becomes (0 +
// 1) * 0.5 + 0.5 = 1, so centre lands on centre.
void SWGridObject::Resize(const Zel::Rectangle& from, const Zel::Rectangle& to)
{
    // An axis with almost no extent keeps scale 1 instead of dividing by about zero.
    auto axisScale = [](float fromHalf, float toHalf) {
        return std::fabs(fromHalf * 2.0f) > 0.00001f ? (toHalf * 2.0f) / (fromHalf * 2.0f) : 1.0f;
    };
    const Vec2 scale{axisScale(from.half.x, to.half.x), axisScale(from.half.y, to.half.y)};
    const Vec2 fromLower = from.centre - from.half;
    const Vec2 toLower = to.centre - to.half;
    auto map = [&](const Vec2& p) {
        const Vec2 d = p - fromLower;
        return Vec2(d.x * scale.x, d.y * scale.y) + toLower;
    };
    for (SWControlPoints& row : coreData.rows) {
        for (SWControlPoint& point : row.points) {
            point.position = map(point.position);
        }
    }
    auto mapBox = [&map](Vec2& low, Vec2& high) {
        low = map(low);
        high = map(high);
    };
    for (std::vector<SWControlSegments>* family : {&coreData.horizontalSegments, &coreData.verticalSegments}) {
        for (SWControlSegments& line : *family) {
            for (SWControlSegment& segment : line.segments) {
                // Segment boxes are stored as centre and half size, so they are turned into
                // corners, mapped and turned back.
                Vec2 low = segment.boxCentre - segment.boxHalfSize;
                Vec2 high = segment.boxCentre + segment.boxHalfSize;
                mapBox(low, high);
                segment.boxCentre = (low + high) * 0.5f;
                segment.boxHalfSize = (high - low) * 0.5f;
            }
        }
    }
    for (SWControlCells& row : coreData.cells) {
        for (SWControlCell& cell : row.cells) {
            mapBox(cell.boxMin, cell.boxMax);
        }
    }
    InvalidateAll();
}

// Scales along axes turned by angle: each point is taken relative to the pivot, turned back by the
// angle, scaled, turned forward again and placed relative to newCentre. Passing the pivot as
// newCentre keeps it fixed. Only points change here; the boxes are refitted by the next
// UpdateGrid.
void SWGridObject::Resize(float angle, const Zel::Vector2D<float>& pivot, const Zel::Vector2D<float>& newCentre,
                          Zel::Vector2D<float> scale)
{
    // A scale near zero counts as 1, which keeps the grid from collapsing onto a line that later
    // resizing could not undo.
    if (std::fabs(scale.x) <= 0.00001f) {
        scale.x = 1.0f;
    }
    if (std::fabs(scale.y) <= 0.00001f) {
        scale.y = 1.0f;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (SWControlPoints& row : coreData.rows) {
        for (SWControlPoint& point : row.points) {
            const float dx = point.position.x - pivot.x;
            // y is multiplied by aspect.y ahead of each rotation and by aspect.x behind it, so
            // that the turn happens in units adjusted for the aspect.
            const float dy = (point.position.y - pivot.y) * aspect.y;
            const float x1 = c * dx + s * dy;
            const float y1 = (c * dy - s * dx) * aspect.x;
            const float x2 = x1 * scale.x;
            const float y2 = y1 * scale.y * aspect.y;
            point.position.x = c * x2 - s * y2 + newCentre.x;
            point.position.y = (s * x2 + c * y2) * aspect.x + newCentre.y;
        }
    }
    InvalidateAll();
}

void SWGridObject::Rotate(const Zel::Vector2D<float>& centre, float angle)
{
    coreData.Rotate(centre, angle);
    InvalidateAll();
}

// Segments carry their own type, which decides how cells are built, so points and segments are set
// together. The new types alter the line count and the surface, hence the recount and the full
// invalidation.
void SWGridObject::SetTypeToAllControlPoints(ECONTROLPOINTTYPE type)
{
    for (SWControlPoints& row : coreData.rows) {
        for (SWControlPoint& point : row.points) {
            point.type = type;
        }
    }
    for (std::vector<SWControlSegments>* family : {&coreData.horizontalSegments, &coreData.verticalSegments}) {
        for (SWControlSegments& line : *family) {
            for (SWControlSegment& segment : line.segments) {
                segment.type = type;
            }
        }
    }
    RecalcSegmentSeperateLineCount();
    InvalidateAll();
}

// Passes the grid itself along with its data, so that the controller can give a reworked copy back
// to it; nothing is resized or invalidated in this wrapper.
void SWGridObject::EvolveHorizontalControlPoints()
{
    controller.EvolveHorizontalControlPoints(*this, coreData);
}

void SWGridObject::EvolveVerticalControlPoints()
{
    controller.EvolveVerticalControlPoints(*this, coreData);
}

// The helpers are dropped before the controller changes the layout they were computed for.
// RowCurve and UpdateGrid create them again when a curved part needs one.
void SWGridObject::DevolveHorizontalControlPoints()
{
    coreData.DestroyHelpers();
    controller.DevolveHorizontalControlPoints(coreData);
    ResizeGrid();
    RecalcSegmentSeperateLineCount();
    InvalidateAll();
}

void SWGridObject::DevolveVerticalControlPoints()
{
    coreData.DestroyHelpers();
    controller.DevolveVerticalControlPoints(coreData);
    ResizeGrid();
    RecalcSegmentSeperateLineCount();
    InvalidateAll();
}

// Follows the same sequence as devolving: helpers, structure, mesh size, line count, dirty flags.
void SWGridObject::DeleteMarkedControlPoints()
{
    coreData.DestroyHelpers();
    controller.DeleteMarkedControlPoints(coreData);
    ResizeGrid();
    RecalcSegmentSeperateLineCount();
    InvalidateAll();
}

// The returned pair is (column, row), the reverse of the (row, column) order that
// InvalidateControlPoint and the selection methods use, so swap it before passing it on.
Zel::Vector2D<int> SWGridObject::AddControlPoint(const Zel::Vector2D<float>& uv)
{
    return controller.AddControlPoint(*this, coreData, uv);
}

// Returns the first point in row order that is within reach, which need not be the nearest.
// Without a hit the index becomes (-1, -1), which InvalidateControlPoint ignores, and found keeps
// its old value.
void SWGridObject::IsControlPointInRadius(const Zel::Vector2D<float>& point, const Zel::Vector2D<float>& radius,
                                          Zel::Vector2D<int>& index, Zel::Vector2D<float>& found) const
{
    for (size_t r = 0; r < coreData.rows.size(); ++r) {
        const std::vector<SWControlPoint>& points = coreData.rows[r].points;
        for (size_t c = 0; c < points.size(); ++c) {
            if (WithinRadius(points[c].position, point, radius)) {
                index = {static_cast<int>(r), static_cast<int>(c)};
                found = points[c].position;
                return;
            }
        }
    }
    index = {-1, -1};
}

void SWGridObject::SelectAllControlPoints()
{
    for (SWControlPoints& row : coreData.rows) {
        for (SWControlPoint& point : row.points) {
            point.selected = true;
        }
    }
}

void SWGridObject::DeSelectAllControlPoints()
{
    for (SWControlPoints& row : coreData.rows) {
        for (SWControlPoint& point : row.points) {
            point.selected = false;
        }
    }
}

bool SWGridObject::AreThereAnyControlPointsSelected() const
{
    for (const SWControlPoints& row : coreData.rows) {
        for (const SWControlPoint& point : row.points) {
            if (point.selected) {
                return true;
            }
        }
    }
    return false;
}

// With several points selected, the lowest row and then the lowest column wins. Without a
// selection found is not written.
void SWGridObject::GetFirstSelectedControlPoint(Zel::Vector2D<int>& index, Zel::Vector2D<float>& found) const
{
    for (size_t r = 0; r < coreData.rows.size(); ++r) {
        const std::vector<SWControlPoint>& points = coreData.rows[r].points;
        for (size_t c = 0; c < points.size(); ++c) {
            if (points[c].selected) {
                index = {static_cast<int>(r), static_cast<int>(c)};
                found = points[c].position;
                return;
            }
        }
    }
    index = {-1, -1};
}

// Reduces the selection to one point, a step away from the first selected one, and wraps at the
// borders. In a 3 by 3 grid, (1, 2) with a column step of 1 goes to (2, 0) if wrapRows is set and
// to (1, 0) otherwise; from (2, 2) the wrapping step ends at (0, 0). Stepping below column 0 stays
// in the row.
void SWGridObject::MoveSelection(int rowStep, int columnStep, bool wrapRows)
{
    const int rows = static_cast<int>(coreData.rows.size());
    const int columns = rows > 0 ? static_cast<int>(coreData.rows[0].points.size()) : 0;
    Zel::Vector2D<int> index;
    Zel::Vector2D<float> unused;
    GetFirstSelectedControlPoint(index, unused);
    // Must come after the lookup above, which would otherwise find no selected point.
    DeSelectAllControlPoints();
    // Starting point when nothing was selected: the last row, column 0.
    int r = rows - 1;
    int c = 0;
    if (index.x != -1) {
        r = index.x + rowStep;
        c = index.y + columnStep;
        if (c >= columns) {
            c = 0;
            if (wrapRows) {
                r += 1;
            }
        } else if (c < 0) {
            c = columns - 1;
        }
        if (r >= rows) {
            r = 0;
        } else if (r < 0) {
            r = rows - 1;
        }
    }
    // The pointer is checked because an empty grid arrives here with r = -1.
    if (SWControlPoint* point = coreData.GetControlPointPointer(r, c)) {
        point->selected = true;
    }
}

void SWGridObject::SelectNextControlPoint()
{
    MoveSelection(0, 1, true);
}

void SWGridObject::SelectNextControlPointLeft()
{
    MoveSelection(0, -1, false);
}

void SWGridObject::SelectNextControlPointRight()
{
    MoveSelection(0, 1, false);
}

// Up means a higher row index, wrapping from the last row to row 0.
void SWGridObject::SelectNextControlPointUp()
{
    MoveSelection(1, 0, false);
}

void SWGridObject::SelectNextControlPointDown()
{
    MoveSelection(-1, 0, false);
}

// Affects the first coordinate set only, whatever the policies say. a and b belong to the side
// where the control points' v is 1, c and d to the side where it is 0.
void SWGridObject::UpdateTexcoordsBasedOnQuad(const Zel::Vector2D<float>& a, const Zel::Vector2D<float>& b,
                                              const Zel::Vector2D<float>& c, const Zel::Vector2D<float>& d)
{
    modifier.UpdateTexcoordsBasedOnRectangle(0, vertices, meshSize, coreData, a, b, c, d);
}

// Uses the other grid's shape as texture coordinates, choosing the closest match its size allows.
// Equal meshes are copied vertex by vertex, so curves are followed; equal control dimensions are
// blended linearly between control points; otherwise four points of the other grid serve as a
// quad.
void SWGridObject::UpdateTexcoordsBasedOnGrid(const SWGridObject& other)
{
    if (meshSize == other.meshSize) {
        modifier.UpdateTexcoordsBasedOnGrid(vertices, meshSize, other.vertices);
        return;
    }
    if (coreData.dimension == other.coreData.dimension) {
        modifier.UpdateTexcoordsBasedOnGrid(vertices, meshSize, coreData, other.coreData);
        return;
    }
    // Same mapping as the modifier's: position (-1, 1) becomes (0, 0) and (1, -1) becomes (1, 1).
    auto converted = [&other](int r, int c) {
        const Vec2 p = other.coreData.GetControlPoint(r, c).position;
        return Vec2(p.x * 0.5f + 0.5f, 0.5f - p.y * 0.5f);
    };
    modifier.UpdateTexcoordsBasedOnRectangle(0, vertices, meshSize, coreData, converted(0, 0), converted(0, 1),
                                             converted(1, 0), converted(1, 1));
}

// Vertices are stored row by row. The indices are not checked, so callers keep x and y inside
// meshSize.
const GPU::VERTEX_3P2T2T& SWGridObject::MeshVertex(int x, int y) const
{
    return vertices[static_cast<size_t>(y) * static_cast<size_t>(meshSize.x) + static_cast<size_t>(x)];
}

// Rejects by the extent of the four corners first, then tests the two triangles on either side of
// the diagonal from a to c.
bool SWGridObject::QuadHolds(int x, int y, const Zel::Vector2D<float>& p) const
{
    const GPU::VERTEX_3P2T2T& a = MeshVertex(x, y);
    const GPU::VERTEX_3P2T2T& b = MeshVertex(x, y + 1);
    const GPU::VERTEX_3P2T2T& c = MeshVertex(x + 1, y + 1);
    const GPU::VERTEX_3P2T2T& d = MeshVertex(x + 1, y);
    if (p.x < std::min({a.x, b.x, c.x, d.x}) || p.x > std::max({a.x, b.x, c.x, d.x}) ||
        p.y < std::min({a.y, b.y, c.y, d.y}) || p.y > std::max({a.y, b.y, c.y, d.y})) {
        return false;
    }
    return Tools::IsPointInTriangle2D(p, Vec2(a.x, a.y), Vec2(b.x, b.y), Vec2(c.x, c.y)) ||
           Tools::IsPointInTriangle2D(p, Vec2(a.x, a.y), Vec2(c.x, c.y), Vec2(d.x, d.y));
}

// Tests the mesh quads of the cell at row i and column j. Both dimensions must be at least 2, as
// the divisions below rely on it; IsInPolygon calls it only from within its cell loops, where that
// holds.
bool SWGridObject::QuadsContain(int i, int j, const Zel::Vector2D<float>& p) const
{
    const int n = (meshSize.x - 1) / (coreData.dimension.x - 1);
    const int m = (meshSize.y - 1) / (coreData.dimension.y - 1);
    // The upper bounds are exclusive because quads are counted, not vertices: the last quad
    // reaches vertex n * j + n by itself.
    for (int x = n * j; x < n * j + n; ++x) {
        for (int y = m * i; y < m * i + m; ++y) {
            if (QuadHolds(x, y, p)) {
                return true;
            }
        }
    }
    return false;
}

// Depends on boxes, and for curved cells on vertices, from the last UpdateGrid. Points on a cell
// box's border are still tested.
bool SWGridObject::IsInPolygon(const Zel::Vector2D<float>& p) const
{
    if (coreData.cells.empty() || !coreData.HasConsistentShape()) {
        return false;
    }
    for (int i = 0; i + 1 < coreData.dimension.y; ++i) {
        for (int j = 0; j + 1 < coreData.dimension.x; ++j) {
            const SWControlCell& cell = coreData.cells[static_cast<size_t>(i)].cells[static_cast<size_t>(j)];
            if (!InCellBox(cell, p)) {
                continue;
            }
            const bool curved = coreData.horizontalSegments[static_cast<size_t>(i)].segments[static_cast<size_t>(j)].type != 0 ||
                                coreData.verticalSegments[static_cast<size_t>(j)].segments[static_cast<size_t>(i)].type != 0 ||
                                coreData.horizontalSegments[static_cast<size_t>(i + 1)].segments[static_cast<size_t>(j)].type != 0 ||
                                coreData.verticalSegments[static_cast<size_t>(j + 1)].segments[static_cast<size_t>(i)].type != 0;
            if (curved) {
                if (QuadsContain(i, j, p)) {
                    return true;
                }
                continue;
            }
            // A straight cell is tested on its control points alone, as two triangles that share
            // the diagonal from b to c.
            const Vec2 a = coreData.GetControlPoint(i, j).position;
            const Vec2 b = coreData.GetControlPoint(i, j + 1).position;
            const Vec2 c = coreData.GetControlPoint(i + 1, j).position;
            const Vec2 d = coreData.GetControlPoint(i + 1, j + 1).position;
            if (Tools::IsPointInTriangle2D(p, a, b, c) || Tools::IsPointInTriangle2D(p, b, d, c)) {
                return true;
            }
        }
    }
    return false;
}

// Finds the texture coordinate under p and appends it to results, which is not cleared. With
// snapping, a cell tries its corners, then its edges, then its interior. An edge or interior hit
// ends the search. Cells are culled by their own box without the radius, so a point outside all of
// them gets no result even if an edge is near.
void SWGridObject::ResolveVertexPosToTexcoordPos(const Zel::Vector2D<float>& p,
                                                 std::vector<SSWGRIDTEXCORESOLVE>& results, bool snap,
                                                 const Zel::Vector2D<float>* radius) const
{
    if (coreData.cells.empty() || !coreData.HasConsistentShape() || (snap && radius == nullptr)) {
        return;
    }
    // Converts vertical distances so that radius->x can serve as the limit in both directions;
    // radius->y must not be zero.
    const float k = radius != nullptr ? radius->x / radius->y : 1.0f;
    const int n = (meshSize.x - 1) / (coreData.dimension.x - 1);
    const int m = (meshSize.y - 1) / (coreData.dimension.y - 1);
    for (int i = 0; i + 1 < coreData.dimension.y; ++i) {
        for (int j = 0; j + 1 < coreData.dimension.x; ++j) {
            const SWControlCell& cell = coreData.cells[static_cast<size_t>(i)].cells[static_cast<size_t>(j)];
            if (!InCellBox(cell, p)) {
                continue;
            }
            if (snap) {
                bool snappedToPoint = false;
                for (const Zel::Vector2D<int>& at : {Zel::Vector2D<int>(i, j), Zel::Vector2D<int>(i + 1, j),
                                                     Zel::Vector2D<int>(i, j + 1), Zel::Vector2D<int>(i + 1, j + 1)}) {
                    const SWControlPoint point = coreData.GetControlPoint(at.x, at.y);
                    if (WithinRadius(point.position, p, *radius)) {
                        // A corner lies on a horizontal and on a vertical segment, so both flags
                        // are set.
                        results.push_back({point.uv, true, true});
                        snappedToPoint = true;
                        break;
                    }
                }
                if (snappedToPoint) {
                    // Goes on to the next cell instead of returning, so a corner shared by several
                    // cells whose boxes hold p is appended once for each of them.
                    continue;
                }
                struct Edge {
                    const SWControlSegment* segment;
                    int orientation;
                    int column;
                    int row;
                    Zel::Vector2D<int> from;
                    Zel::Vector2D<int> to;
                };
                // Edges are tried in this order and the first hit is taken, even if a later one is
                // nearer. column and row name the control point where the segment starts, which
                // snapToCurvedSegment turns into a mesh vertex.
                const Edge edges[4] = {
                    {&coreData.horizontalSegments[static_cast<size_t>(i)].segments[static_cast<size_t>(j)], 0, j, i,
                     {i, j}, {i, j + 1}},
                    {&coreData.verticalSegments[static_cast<size_t>(j)].segments[static_cast<size_t>(i)], 1, j, i,
                     {i, j}, {i + 1, j}},
                    {&coreData.horizontalSegments[static_cast<size_t>(i + 1)].segments[static_cast<size_t>(j)], 0, j,
                     i + 1, {i + 1, j}, {i + 1, j + 1}},
                    {&coreData.verticalSegments[static_cast<size_t>(j + 1)].segments[static_cast<size_t>(i)], 1, j + 1,
                     i, {i, j + 1}, {i + 1, j + 1}},
                };
                for (const Edge& edge : edges) {
                    if (!NearBox(p, edge.segment->boxCentre, edge.segment->boxHalfSize, *radius)) {
                        continue;
                    }
                    SSWGRIDTEXCORESOLVE result;
                    bool snapped = false;
                    if (edge.segment->type == CONTROLPOINT_CURVED) {
                        // Curved edges deliver the second coordinate set of the mesh, while
                        // straight ones interpolate the control points' uv. The two agree when
                        // that set was filled from the grid by ResizeGrid.
                        snapped = snapToCurvedSegment(p, edge.orientation, edge.column, edge.row, k, *radius,
                                                      &result.uvResult, nullptr, nullptr);
                    } else {
                        const SWControlPoint a = coreData.GetControlPoint(edge.from.x, edge.from.y);
                        const SWControlPoint b = coreData.GetControlPoint(edge.to.x, edge.to.y);
                        float t = 0.0f;
                        const float d = Tools::DistanceFromPointToLineSegment(&t, Scaled(p, k), Scaled(a.position, k),
                                                                              Scaled(b.position, k));
                        if (d <= radius->x) {
                            // t is the fraction along the edge, so u values of 0 and 0.5 with t =
                            // 0.5 give 0.25.
                            result.uvResult = a.uv + (b.uv - a.uv) * t;
                            snapped = true;
                        }
                    }
                    if (snapped) {
                        result.onHorizontalSegment = edge.orientation == 0;
                        result.onVerticalSegment = edge.orientation == 1;
                        results.push_back(result);
                        return;
                    }
                }
            }
            for (int x = n * j; x < n * j + n; ++x) {
                for (int y = m * i; y < m * i + m; ++y) {
                    if (!QuadHolds(x, y, p)) {
                        continue;
                    }
                    const GPU::VERTEX_3P2T2T& v00 = MeshVertex(x, y);
                    const GPU::VERTEX_3P2T2T& v01 = MeshVertex(x, y + 1);
                    const GPU::VERTEX_3P2T2T& v11 = MeshVertex(x + 1, y + 1);
                    const GPU::VERTEX_3P2T2T& v10 = MeshVertex(x + 1, y);
                    SSWGRIDTEXCORESOLVE result;
                    // The corners are passed so that the first parameter pair runs along the mesh
                    // row and column. If the inversion refuses this quad, the scan moves on to the
                    // next one.
                    if (inverserBiLinearInterpolation(result.uvResult, p, v01, v00, v10, v11)) {
                        results.push_back(result);
                        return;
                    }
                }
            }
        }
    }
}

// Snaps to the nearest of the ivs + 1 straight mesh pieces that make up a curved segment. uv,
// position and distance may each be null, and none is written when the result is false. The mesh
// must be current, since nothing here looks at the control points.
bool SWGridObject::snapToCurvedSegment(const Zel::Vector2D<float>& p, int orientation, int column, int row, float k,
                                       const Zel::Vector2D<float>& radius, Zel::Vector2D<float>* uv,
                                       Zel::Vector3D<float>* position, float* distance) const
{
    if (coreData.ivs < 0) {
        return false;
    }
    const int steps = coreData.ivs + 1;
    // Control indices become mesh indices by the steps per gap: with ivs = 10, column 2 starts at
    // vertex 22.
    const int x0 = column * steps;
    const int y0 = row * steps;
    float best = 9999.0f;
    for (int i = 0; i < steps; ++i) {
        const int px = orientation == 0 ? x0 + i : x0;
        const int py = orientation == 0 ? y0 : y0 + i;
        const int qx = orientation == 0 ? px + 1 : px;
        const int qy = orientation == 0 ? py : py + 1;
        if (qx >= meshSize.x || qy >= meshSize.y) {
            break;
        }
        const GPU::VERTEX_3P2T2T& P = MeshVertex(px, py);
        const GPU::VERTEX_3P2T2T& Q = MeshVertex(qx, qy);
        const float loX = std::min(P.x, Q.x), hiX = std::max(P.x, Q.x);
        const float loY = std::min(P.y, Q.y), hiY = std::max(P.y, Q.y);
        // Skips pieces whose box, grown by the radius, misses p, which saves the exact distance.
        if (std::fabs((loX + hiX) / 2.0f - p.x) > (hiX - loX) / 2.0f + radius.x ||
            std::fabs((loY + hiY) / 2.0f - p.y) > (hiY - loY) / 2.0f + radius.y) {
            continue;
        }
        float t = 0.0f;
        const float d = Tools::DistanceFromPointToLineSegment(&t, Scaled(p, k), Scaled(Vec2(P.x, P.y), k),
                                                              Scaled(Vec2(Q.x, Q.y), k));
        // Both lengths are in units of x after scaling, so radius.x is the limit for every
        // direction.
        if (d < best && d <= radius.x) {
            best = d;
            if (uv != nullptr) {
                *uv = Vec2(P.u2, P.v2) + (Vec2(Q.u2, Q.v2) - Vec2(P.u2, P.v2)) * t;
            }
            if (position != nullptr) {
                *position = {P.x + (Q.x - P.x) * t, P.y + (Q.y - P.y) * t, P.z + (Q.z - P.z) * t};
            }
        }
    }
    // The start value doubles as the sign that no piece was within reach.
    if (best == 9999.0f) {
        return false;
    }
    if (distance != nullptr) {
        *distance = best;
    }
    return true;
}

// Finds s and w with p = A + (B - A) * w + (D - A) * s + e * s * w, then blends the second
// coordinate set with them. For A (0, 0), B (0, 1), C (1, 1), D (1, 0) and p (0.25, 0.5), r is 0,
// c0 is -0.5 and c1 is 1, so w = 0.5 and s = 0.25. out is written only on success.
bool SWGridObject::inverserBiLinearInterpolation(Zel::Vector2D<float>& out, const Zel::Vector2D<float>& p,
                                                 const GPU::VERTEX_3P2T2T& A, const GPU::VERTEX_3P2T2T& B,
                                                 const GPU::VERTEX_3P2T2T& C, const GPU::VERTEX_3P2T2T& D)
{
    // The amount by which the quad departs from a parallelogram; it is zero for one, and the
    // equation for w becomes linear.
    const Vec2 e{A.x - D.x + C.x - B.x, A.y - D.y + C.y - B.y};
    const float r = (B.y - A.y) * e.x - (B.x - A.x) * e.y;
    const float px = p.x - A.x;
    const float py = p.y - A.y;
    const float c0 = (D.y - A.y) * px - py * (D.x - A.x);
    const float c1 = e.y * px - py * e.x + (B.y - A.y) * (D.x - A.x) - (B.x - A.x) * (D.y - A.y);
    float w = 0.0f;
    auto inUnit = [](float value) { return value >= 0.0f && value <= 1.0f; };
    // Dividing by a tiny r would blow up rounding errors, so the nearly linear case is solved
    // directly.
    if (std::fabs(r) < 0.00001f) {
        w = -c0 / c1;
    } else {
        // A negative value under the root gives NaN, which fails inUnit for both roots and ends in
        // a refusal.
        const float q = std::sqrt(c1 * c1 - 4.0f * r * c0);
        w = (q - c1) / (2.0f * r);
        // The second root is tried only if the first lies outside the quad.
        if (!inUnit(w)) {
            w = (-c1 - q) / (2.0f * r);
            if (!inUnit(w)) {
                return false;
            }
        }
    }
    // NaN passes every range test, so a degenerate quad is refused here.
    if (!std::isfinite(w) || w > 1.000001f || w < -0.000001f) {
        return false;
    }
    // With w known, the x part of the equation gives s. The small margins below accept points on
    // an edge that rounding has pushed just outside.
    const float s = (px - (B.x - A.x) * w) / ((D.x - A.x) + e.x * w);
    if (!std::isfinite(s) || s < -0.000001f || s > 1.000001f) {
        return false;
    }
    // u depends on s alone and v on w alone, taken from the opposite corners A and C. This fits
    // quads whose second coordinates form an upright rectangle, as those filled from the grid's
    // uvs do.
    const Vec2 result{A.u2 + (C.u2 - A.u2) * s, A.v2 + (C.v2 - A.v2) * w};
    if (!std::isfinite(result.x) || !std::isfinite(result.y)) {
        return false;
    }
    out = result;
    return true;
}

// Snaps to the rim of the grid: first to a control point on it, otherwise to the nearest edge
// segment. distance and snapped are written only when something was found.
bool SWGridObject::SnapToOuterEdge(const Zel::Vector3D<float>& p3, const Zel::Vector2D<float>& radius, float k,
                                   float& distance, Zel::Vector3D<float>& snapped) const
{
    if (coreData.cells.empty() || !coreData.HasConsistentShape()) {
        return false;
    }
    const Vec2 p{p3.x, p3.y};
    const int rows = coreData.dimension.y;
    const int columns = coreData.dimension.x;
    // The reach is a rectangle but the reported distance is a true length with y scaled by k, so
    // it can exceed radius.x: offsets of 0.1 on both axes with k = 1 give about 0.141. The z of
    // snapped is left alone.
    auto tryPoint = [&](int r, int c) {
        const Vec2 at = coreData.GetControlPoint(r, c).position;
        if (!WithinRadius(at, p, radius)) {
            return false;
        }
        const float dx = at.x - p.x;
        const float dy = at.y - p.y;
        distance = std::sqrt(dx * dx + (k * dy) * (k * dy));
        snapped.x = at.x;
        snapped.y = at.y;
        return true;
    };
    // The first rim point within reach wins, even if another is closer. Points take precedence
    // over edges, which makes corners easy to hit.
    for (int c = 0; c < columns; ++c) {
        if (tryPoint(0, c) || tryPoint(rows - 1, c)) {
            return true;
        }
    }
    for (int r = 1; r < rows; ++r) {
        if (tryPoint(r, 0) || tryPoint(r, columns - 1)) {
            return true;
        }
    }
    bool found = false;
    float bestDistance = 0.0f;
    Zel::Vector3D<float> bestPosition;
    // Keeps the best candidate in the captured variables, so the calls below may come in any order
    // except for ties, where the earlier one stays.
    auto consider = [&](const SWControlSegment& segment, int orientation, int column, int row, Zel::Vector2D<int> from,
                        Zel::Vector2D<int> to) {
        if (!NearBox(p, segment.boxCentre, segment.boxHalfSize, radius)) {
            return;
        }
        float d = 0.0f;
        Zel::Vector3D<float> position;
        if (segment.type == CONTROLPOINT_CURVED) {
            if (!snapToCurvedSegment(p, orientation, column, row, k, radius, nullptr, &position, &d)) {
                return;
            }
        } else {
            const Vec2 a = coreData.GetControlPoint(from.x, from.y).position;
            const Vec2 b = coreData.GetControlPoint(to.x, to.y).position;
            float t = 0.0f;
            d = Tools::DistanceFromPointToLineSegment(&t, Scaled(p, k), Scaled(a, k), Scaled(b, k));
            if (d > radius.x) {
                return;
            }
            const Vec2 at = a + (b - a) * t;
            position = {at.x, at.y, 0.0f};
        }
        // The flag, not a large start value, marks the first candidate, so bestDistance needs no
        // sentinel.
        if (!found || d < bestDistance) {
            found = true;
            bestDistance = d;
            bestPosition = position;
        }
    };
    // Rows 0 and rows - 1 form two sides of the rim; the loop after this adds the first and last
    // column. Inner segments are not offered.
    for (int c = 0; c + 1 < columns; ++c) {
        consider(coreData.horizontalSegments[0].segments[static_cast<size_t>(c)], 0, c, 0, {0, c}, {0, c + 1});
        consider(coreData.horizontalSegments[static_cast<size_t>(rows - 1)].segments[static_cast<size_t>(c)], 0, c,
                 rows - 1, {rows - 1, c}, {rows - 1, c + 1});
    }
    for (int r = 0; r + 1 < rows; ++r) {
        consider(coreData.verticalSegments[0].segments[static_cast<size_t>(r)], 1, 0, r, {r, 0}, {r + 1, 0});
        consider(coreData.verticalSegments[static_cast<size_t>(columns - 1)].segments[static_cast<size_t>(r)], 1,
                 columns - 1, r, {r, columns - 1}, {r + 1, columns - 1});
    }
    if (!found) {
        return false;
    }
    distance = bestDistance;
    snapped = bestPosition;
    return true;
}

// Writes the policies as numbers under the names that restoreContent reads, so enum values and
// names must stay the same for saved grids to load.
void SWGridObject::saveContent(PersistentWriter& writer) const
{
    writer.Attribute("tepol0", static_cast<int>(texCoordPolicy0));
    writer.Attribute("tepol1", static_cast<int>(texCoordPolicy1));
    coreData.Save(writer);
}

// Missing attributes or child elements are refused before anything changes. A failure in a
// GRIDCORE child comes later, when the policies have already been taken over. After success the
// caller still needs UpdateGrid to fill the vertices.
bool SWGridObject::restoreContent(const tinyxml2::XMLElement* element)
{
    int policy0 = 0;
    int policy1 = 0;
    if (!restoreAttribute(element, "tepol0", policy0) || !restoreAttribute(element, "tepol1", policy1)) {
        return false;
    }
    if (!HasChildElements(element)) {
        return false;
    }
    // Only the low eight bits are kept, so a stored 258 would become 2; the value is not checked
    // against the enum.
    texCoordPolicy0 = static_cast<GRIDTEXCOORDPOLICY>(static_cast<uint8_t>(policy0));
    texCoordPolicy1 = static_cast<GRIDTEXCOORDPOLICY>(static_cast<uint8_t>(policy1));
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("GRIDCORE"); child != nullptr;
         child = child->NextSiblingElement("GRIDCORE")) {
        if (!coreData.restoreContent(child)) {
            return false;
        }
    }
    // Sizes segments and cells to the restored points first, because the calls after it walk those
    // arrays. The policies must be set by now too, as ResizeGrid uses them to decide which
    // coordinate sets to fill.
    controller.AdaptControlSegements(coreData);
    ResizeGrid();
    InvalidateAll();
    RecalcSegmentSeperateLineCount();
    ghostPoints.clear();
    return true;
}
