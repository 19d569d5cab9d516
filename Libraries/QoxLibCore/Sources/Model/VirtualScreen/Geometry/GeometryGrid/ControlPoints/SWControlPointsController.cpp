/*
 * Inserts, doubles, thins out and deletes the control rows and columns of a warp grid while
 * keeping points, segment lines and cells in step. AddControlPoint and the evolve methods sample
 * the present surface for new positions, so they build in a copy and pass it to the grid through
 * HandOver; deleting and devolving edit the core data in place. Each change ends in
 * AdaptControlSegements, which fits list sizes and renews links. The counter iac numbers added
 * lines, and a later devolve goes by that number.
 */
#include "Model/VirtualScreen/Geometry/GeometryGrid/ControlPoints/SWControlPointsController.h"

#include <algorithm>
#include <cmath>

#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

int RowCount(const SWGridObjectCoreData& core)
{
    return static_cast<int>(core.rows.size());
}

// Takes row 0 as the measure, so all rows must have the same length.
int ColumnCount(const SWGridObjectCoreData& core)
{
    return core.rows.empty() ? 0 : static_cast<int>(core.rows[0].points.size());
}

ECONTROLPOINTTYPE TypeAt(const std::vector<SWControlSegments>& lines, int line, int index)
{
    if (line < 0 || line >= static_cast<int>(lines.size())) {
        return CONTROLPOINT_STRAIGHT;
    }
    const std::vector<SWControlSegment>& segments = lines[static_cast<size_t>(line)].segments;
    if (index < 0 || index >= static_cast<int>(segments.size())) {
        return CONTROLPOINT_STRAIGHT;
    }
    return segments[static_cast<size_t>(index)].type;
}

// A segment owns its helper through a unique_ptr and can't be copied, so splitting one makes a new
// segment from its type, without a helper and with its dirty flags set.
SWControlSegment MakeSegment(ECONTROLPOINTTYPE type)
{
    SWControlSegment segment;
    segment.type = type;
    return segment;
}

template <typename T>
void InsertAt(std::vector<T>& items, int index, T item)
{
    const auto at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(items.size())));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

// A point on the surface as it is now, at the given parameters.
Vec2 SurfaceAt(SWGridObject& grid, const Vec2& uv)
{
    GPU::VERTEX_3P2T vertex{0.0f, 0.0f, 0.0f, uv.x, uv.y};
    grid.UpdatePoint(vertex);
    return {vertex.x, vertex.y};
}

void UpdateDimension(SWGridObjectCoreData& core)
{
    core.dimension = {ColumnCount(core), RowCount(core)};
}

// The point an evolve inserts between a and b: on the surface where their
// segment is curved, else their mean.
SWControlPoint Between(SWGridObject& grid, const SWControlPoint& a, const SWControlPoint& b, ECONTROLPOINTTYPE type,
                       const Vec2& curvedUv)
{
    SWControlPoint point;
    if (type == CONTROLPOINT_CURVED) {
        point.uv = curvedUv;
        point.position = SurfaceAt(grid, point.uv);
    } else {
        point.uv = (a.uv + b.uv) * 0.5f;
        point.position = (a.position + b.position) * 0.5f;
    }
    point.type = type;
    return point;
}

int LargestTag(const std::vector<SWControlSegments>& lines)
{
    // Starts at 0, the default tag, so lines without a tag give 0 and nothing is removed.
    int largest = 0;
    for (const SWControlSegments& line : lines) {
        largest = std::max(largest, line.addi);
    }
    return largest;
}

// Removes every line carrying the largest tag (none when it is 0), the
// segment at its index in every crossing line, and the points there.
template <typename ErasePoints>
void RemoveNewestLines(std::vector<SWControlSegments>& lines, std::vector<SWControlSegments>& crossing,
                       ErasePoints erasePoints)
{
    // Looked up once, so a call strips a single generation. Column tags 0, 2, 1, 2, 0 lose index
    // 1, then index 2 of the shortened list, leaving 0, 1, 0. iac can be ahead of every tag, as
    // AddControlPoint raises it even where it adds no line.
    const int largest = LargestTag(lines);
    if (largest == 0) {
        return;
    }
    for (;;) {
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [largest](const SWControlSegments& line) { return line.addi == largest; });
        if (found == lines.end()) {
            return;
        }
        const auto index = found - lines.begin();
        lines.erase(found);
        for (SWControlSegments& line : crossing) {
            // Erasing the segment after the removed line lets the one before it span the gap:
            // without column 1, segment 0 reaches the old column 2. The last line has no segment
            // after it.
            if (index < static_cast<std::ptrdiff_t>(line.segments.size())) {
                line.segments.erase(line.segments.begin() + index);
            }
        }
        erasePoints(index);
    }
}

} // namespace

void SWControlPointsController::HandOver(SWGridObjectCoreData& copy, SWGridObject& grid) const
{
    UpdateDimension(copy);
    AdaptControlSegements(copy);
    grid.SetCoreData(copy);
}

void SWControlPointsController::ResetControlPoints(SWGridObjectCoreData& core) const
{
    core.rows.clear();
    auto point = [](Vec2 uv, Vec2 position) {
        SWControlPoint p;
        p.uv = uv;
        p.position = position;
        return p;
    };
    SWControlPoints first;
    // Position is (2u - 1, 1 - 2v), so row 0 has v = 1 and y = -1. AddControlPoint relies on this
    // order: u rises with the column and v falls with the row.
    first.points = {point({0.0f, 1.0f}, {-1.0f, -1.0f}), point({1.0f, 1.0f}, {1.0f, -1.0f})};
    SWControlPoints second;
    second.points = {point({0.0f, 0.0f}, {-1.0f, 1.0f}), point({1.0f, 0.0f}, {1.0f, 1.0f})};
    core.rows.push_back(std::move(first));
    core.rows.push_back(std::move(second));
    for (std::vector<SWControlSegments>* family : {&core.horizontalSegments, &core.verticalSegments}) {
        family->resize(2);
        for (SWControlSegments& line : *family) {
            line.segments.resize(1);
            line.segments[0].type = CONTROLPOINT_STRAIGHT;
        }
    }
    core.dimension = {2, 2};
    AdaptControlSegements(core);
}

// Sizes all lists from the points: 3 rows of 4 points give 3 horizontal lines of 3 segments, 4
// vertical lines of 2, and 2 cell rows of 3. Resizing works at the end of a list, so callers must
// insert or erase at the right index beforehand if types are to stay with their spans.
void SWControlPointsController::AdaptControlSegements(SWGridObjectCoreData& core) const
{
    const int rows = RowCount(core);
    const int columns = ColumnCount(core);
    core.horizontalSegments.resize(static_cast<size_t>(rows));
    for (SWControlSegments& line : core.horizontalSegments) {
        // Without the clamp an empty grid would turn -1 into a huge size.
        line.segments.resize(static_cast<size_t>(std::max(columns - 1, 0)));
    }
    core.verticalSegments.resize(static_cast<size_t>(columns));
    for (SWControlSegments& line : core.verticalSegments) {
        line.segments.resize(static_cast<size_t>(std::max(rows - 1, 0)));
    }
    // Points hold raw pointers into the segment lists, so linking has to wait until both families
    // have their final size.
    core.LinkPoints();
    core.cells.resize(static_cast<size_t>(std::max(rows - 1, 0)));
    for (SWControlCells& cellRow : core.cells) {
        cellRow.cells.resize(static_cast<size_t>(std::max(columns - 1, 0)));
        for (SWControlCell& cell : cellRow.cells) {
            // Even a cell whose indices still exist may now lie between other points.
            cell.dirty = true;
        }
    }
}

void SWControlPointsController::SetCoreData(SWGridObjectCoreData& core, const SWGridObjectCoreData& source) const
{
    // SWControlSegments::CopyFrom leaves helpers alone, so a cache made from the old points could
    // outlive them if it weren't dropped first.
    core.DestroyHelpers();
    core.CopyFrom(source);
    AdaptControlSegements(core);
}

// Takes the majority of the four segments around a cell: three or more of one type decide. At two
// against two, horizontal follows the segment on line y1 and vertical the one on line x0, so
// curved horizontals with straight verticals give curved for the first and straight for the
// second.
ECONTROLPOINTTYPE SWControlPointsController::CalculateSegmentType(const SWGridObjectCoreData& core, int x0, int x1,
                                                                  int y0, int y1,
                                                                  SegmentOrientation orientation) const
{
    const ECONTROLPOINTTYPE types[4] = {
        TypeAt(core.horizontalSegments, y0, x0),
        TypeAt(core.horizontalSegments, y1, x0),
        TypeAt(core.verticalSegments, x0, y0),
        TypeAt(core.verticalSegments, x1, y0),
    };
    const auto curved = std::count(std::begin(types), std::end(types), CONTROLPOINT_CURVED);
    const auto other = 4 - curved;
    if (other > 2) {
        return CONTROLPOINT_STRAIGHT;
    }
    if (curved > 2) {
        return CONTROLPOINT_CURVED;
    }
    return orientation == SegmentOrientation::Horizontal ? types[1] : types[2];
}

// Finds or creates the row and column through uv and returns {column, row}, or {-1, -1} if uv is
// refused or falls in no span. On a 2 x 2 grid, uv (0.25, 0.5) lies between both columns and both
// rows, so one of each is inserted at index 1, the result is {1, 1} and the grid becomes 3 x 3.
Zel::Vector2D<int> SWControlPointsController::AddControlPoint(SWGridObject& grid, SWGridObjectCoreData& core,
                                                              const Vec2& uv) const
{
    // NaN passes every range test below, so it is refused first.
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y) || uv.x < 0.0f || uv.x > 1.0f || uv.y < 0.0f || uv.y > 1.0f ||
        !core.HasConsistentShape()) {
        return {-1, -1};
    }
    const int k = core.iac;
    core.iac = k + 1;
    const int rows = RowCount(core);
    const int columns = ColumnCount(core);

    int column = -1;
    bool newColumn = false;
    // Only row 0 is searched, so every row must have the same u in a given column.
    for (int j = 0; j <= columns - 2; ++j) {
        const float a = core.rows[0].points[static_cast<size_t>(j)].uv.x;
        const float b = core.rows[0].points[static_cast<size_t>(j + 1)].uv.x;
        // Columns match on exact equality, unlike rows: u = 0.50005 beside a column at 0.5 adds
        // another column, whereas v = 0.50005 beside a row at 0.5 uses that row.
        if (uv.x == a) {
            column = j;
            break;
        }
        if (uv.x == b) {
            column = j + 1;
            break;
        }
        if (a <= uv.x && uv.x <= b) {
            column = j + 1;
            newColumn = true;
            break;
        }
    }
    int row = -1;
    bool newRow = false;
    for (int i = 0; i <= rows - 2; ++i) {
        const float a = core.rows[static_cast<size_t>(i)].points[0].uv.y;
        const float b = core.rows[static_cast<size_t>(i + 1)].points[0].uv.y;
        if (std::fabs(a - uv.y) < 0.0001f) {
            row = i;
            break;
        }
        if (std::fabs(b - uv.y) < 0.0001f) {
            row = i + 1;
            break;
        }
        // v falls from row to row, so the comparison runs opposite to the one for u.
        if (a >= uv.y && uv.y >= b) {
            row = i + 1;
            newRow = true;
            break;
        }
    }
    if (column < 0 || row < 0) {
        return {-1, -1};
    }
    if (!newRow && !newColumn) {
        return {column, row};
    }

    core.iac = k + 2;
    SWGridObjectCoreData copy;
    // The grid keeps its old lines while SurfaceAt samples it; the edits stay in the copy until
    // HandOver.
    copy.CopyFrom(core);
    if (newRow) {
        const int i = row - 1;
        SWControlPoints added;
        for (int c = 0; c < columns; ++c) {
            SWControlPoint point;
            point.uv = {copy.rows[static_cast<size_t>(i)].points[static_cast<size_t>(c)].uv.x, uv.y};
            point.position = SurfaceAt(grid, point.uv);
            point.type = TypeAt(copy.verticalSegments, c, i);
            added.points.push_back(point);
        }
        InsertAt(copy.rows, i + 1, std::move(added));
        SWControlSegments line;
        line.addi = k + 2;
        for (int c = 0; c < columns - 1; ++c) {
            line.segments.push_back(MakeSegment(CalculateSegmentType(copy, c, c + 1, i, i + 2, SegmentOrientation::Horizontal)));
        }
        InsertAt(copy.horizontalSegments, i + 1, std::move(line));
        for (SWControlSegments& vertical : copy.verticalSegments) {
            InsertAt(vertical.segments, i + 1, MakeSegment(vertical.segments[static_cast<size_t>(i)].type));
        }
    }
    if (newColumn) {
        const int j = column - 1;
        // Counted again because a row may just have been added; the new column needs a point in
        // that row too, and where both are new that is the requested point.
        const int copyRows = RowCount(copy);
        for (int r = 0; r < copyRows; ++r) {
            std::vector<SWControlPoint>& points = copy.rows[static_cast<size_t>(r)].points;
            SWControlPoint point;
            point.uv = {uv.x, points[static_cast<size_t>(j)].uv.y};
            point.position = SurfaceAt(grid, point.uv);
            point.type = TypeAt(copy.horizontalSegments, r, j);
            InsertAt(points, j + 1, point);
        }
        SWControlSegments line;
        line.addi = k + 2;
        for (int r = 0; r < copyRows - 1; ++r) {
            line.segments.push_back(MakeSegment(CalculateSegmentType(copy, j, j + 2, r, r + 1, SegmentOrientation::Vertical)));
        }
        InsertAt(copy.verticalSegments, j + 1, std::move(line));
        for (SWControlSegments& horizontal : copy.horizontalSegments) {
            InsertAt(horizontal.segments, j + 1, MakeSegment(horizontal.segments[static_cast<size_t>(j)].type));
        }
    }
    HandOver(copy, grid);
    return {column, row};
}

// Deletes whole lines rather than single points. A mark inside the grid removes its row and its
// column, one on the first or last row just its column, one on the first or last column just its
// row, and a corner mark is dropped.
void SWControlPointsController::DeleteMarkedControlPoints(SWGridObjectCoreData& core) const
{
    const int rows = RowCount(core);
    const int columns = ColumnCount(core);
    bool restart = true;
    // Nothing is erased until the loop ends, so r and c stay valid while flags are collected. A
    // pass stops at the first mark and starts over; clearing the mark before the restart is what
    // makes the loop end.
    while (restart) {
        restart = false;
        for (int r = 0; r < rows && !restart; ++r) {
            std::vector<SWControlPoint>& points = core.rows[static_cast<size_t>(r)].points;
            for (int c = 0; c < static_cast<int>(points.size()) && !restart; ++c) {
                SWControlPoint& point = points[static_cast<size_t>(c)];
                if (!point.markedForDeletion) {
                    continue;
                }
                point.markedForDeletion = false;
                restart = true;
                const bool rowEdge = r == 0 || r == rows - 1;
                const bool columnEdge = c == 0 || c == columns - 1;
                if (rowEdge && columnEdge) {
                    point.deleteFlag = false;
                    continue;
                }
                point.deleteFlag = true;
                if (r > 0 && r < rows - 1) {
                    core.rows[static_cast<size_t>(r)].removeFlag = true;
                    core.horizontalSegments[static_cast<size_t>(r)].removeFlag = true;
                    for (SWControlSegments& vertical : core.verticalSegments) {
                        if (r < static_cast<int>(vertical.segments.size())) {
                            // Segment r runs from row r to r + 1; segment r - 1 stays and takes
                            // over the gap.
                            vertical.segments[static_cast<size_t>(r)].removeFlag = true;
                        }
                    }
                }
                if (c > 0 && c < columns - 1) {
                    for (SWControlPoints& each : core.rows) {
                        if (c < static_cast<int>(each.points.size())) {
                            each.points[static_cast<size_t>(c)].deleteFlag = true;
                        }
                    }
                    core.verticalSegments[static_cast<size_t>(c)].removeFlag = true;
                    for (SWControlSegments& horizontal : core.horizontalSegments) {
                        if (c < static_cast<int>(horizontal.segments.size())) {
                            horizontal.segments[static_cast<size_t>(c)].removeFlag = true;
                        }
                    }
                }
            }
        }
    }
    std::erase_if(core.rows, [](const SWControlPoints& row) { return row.removeFlag; });
    for (SWControlPoints& row : core.rows) {
        std::erase_if(row.points, [](const SWControlPoint& point) { return point.deleteFlag; });
    }
    for (std::vector<SWControlSegments>* family : {&core.horizontalSegments, &core.verticalSegments}) {
        std::erase_if(*family, [](const SWControlSegments& line) { return line.removeFlag; });
        for (SWControlSegments& line : *family) {
            std::erase_if(line.segments, [](const SWControlSegment& segment) { return segment.removeFlag; });
        }
    }
    UpdateDimension(core);
    AdaptControlSegements(core);
}

// Puts one column into every span, turning C columns into 2C - 1: 3 become 5. All the new lines
// carry the same tag, so a single DevolveHorizontalControlPoints removes them together.
void SWControlPointsController::EvolveHorizontalControlPoints(SWGridObject& grid, SWGridObjectCoreData& core) const
{
    if (core.rows.empty() || !core.HasConsistentShape()) {
        return;
    }
    core.iac += 1;
    SWGridObjectCoreData copy;
    copy.CopyFrom(core);
    const int rows = RowCount(core);
    const int columns = ColumnCount(core);
    for (int c = 0; c <= columns - 2; ++c) {
        // Each earlier pass has put one column in front of this span: span 2 starts at index 4.
        const int first = 2 * c;
        for (int r = 0; r < rows; ++r) {
            std::vector<SWControlPoint>& points = copy.rows[static_cast<size_t>(r)].points;
            const SWControlPoint& a = points[static_cast<size_t>(first)];
            const SWControlPoint& b = points[static_cast<size_t>(first + 1)];
            // Built before the insertion, which may move the elements a and b refer to.
            const SWControlPoint point = Between(grid, a, b, TypeAt(copy.horizontalSegments, r, first),
                                                 {(a.uv.x + b.uv.x) * 0.5f, a.uv.y});
            InsertAt(points, first + 1, point);
        }
        SWControlSegments line;
        line.addi = core.iac;
        for (int r = 0; r < rows - 1; ++r) {
            // The points already have the new column but the segment lists don't, so first and
            // first + 1 still name the lines either side of the undivided span. Inserting the line
            // earlier would shift first + 1 onto the new one.
            line.segments.push_back(
                MakeSegment(CalculateSegmentType(copy, first, first + 1, r, r + 1, SegmentOrientation::Vertical)));
        }
        InsertAt(copy.verticalSegments, first + 1, std::move(line));
        for (SWControlSegments& horizontal : copy.horizontalSegments) {
            InsertAt(horizontal.segments, first + 1, MakeSegment(horizontal.segments[static_cast<size_t>(first)].type));
        }
    }
    HandOver(copy, grid);
}

// The counterpart for rows: R rows become 2R - 1, and the tags go on horizontal lines, which
// DevolveVerticalControlPoints searches.
void SWControlPointsController::EvolveVerticalControlPoints(SWGridObject& grid, SWGridObjectCoreData& core) const
{
    if (core.rows.empty() || !core.HasConsistentShape()) {
        return;
    }
    core.iac += 1;
    SWGridObjectCoreData copy;
    copy.CopyFrom(core);
    const int rows = RowCount(core);
    const int columns = ColumnCount(core);
    for (int b = 0; b <= rows - 2; ++b) {
        const int first = 2 * b;
        SWControlPoints added;
        for (int c = 0; c < columns; ++c) {
            const SWControlPoint& p = copy.rows[static_cast<size_t>(first)].points[static_cast<size_t>(c)];
            const SWControlPoint& q = copy.rows[static_cast<size_t>(first + 1)].points[static_cast<size_t>(c)];
            added.points.push_back(
                Between(grid, p, q, TypeAt(copy.verticalSegments, c, first), {p.uv.x, (p.uv.y + q.uv.y) * 0.5f}));
        }
        InsertAt(copy.rows, first + 1, std::move(added));
        SWControlSegments line;
        line.addi = core.iac;
        for (int c = 0; c < columns - 1; ++c) {
            line.segments.push_back(
                MakeSegment(CalculateSegmentType(copy, c, c + 1, first, first + 1, SegmentOrientation::Horizontal)));
        }
        InsertAt(copy.horizontalSegments, first + 1, std::move(line));
        for (SWControlSegments& vertical : copy.verticalSegments) {
            InsertAt(vertical.segments, first + 1, MakeSegment(vertical.segments[static_cast<size_t>(first)].type));
        }
    }
    HandOver(copy, grid);
}

// Removes the newest generation of columns, whether from an evolve or from AddControlPoint. No
// surface is sampled, so the remaining points keep their positions. iac isn't lowered, so lines
// added later still get larger tags.
void SWControlPointsController::DevolveHorizontalControlPoints(SWGridObjectCoreData& core) const
{
    if (RowCount(core) < 2 || ColumnCount(core) < 3) {
        return;
    }
    RemoveNewestLines(core.verticalSegments, core.horizontalSegments, [&core](std::ptrdiff_t index) {
        for (SWControlPoints& row : core.rows) {
            if (index < static_cast<std::ptrdiff_t>(row.points.size())) {
                row.points.erase(row.points.begin() + index);
            }
        }
    });
    UpdateDimension(core);
    AdaptControlSegements(core);
}

// Works on rows alone: if one AddControlPoint call added a row and a column under the same tag,
// the column stays until DevolveHorizontalControlPoints.
void SWControlPointsController::DevolveVerticalControlPoints(SWGridObjectCoreData& core) const
{
    if (RowCount(core) < 3 || ColumnCount(core) < 2) {
        return;
    }
    RemoveNewestLines(core.horizontalSegments, core.verticalSegments, [&core](std::ptrdiff_t index) {
        if (index < static_cast<std::ptrdiff_t>(core.rows.size())) {
            core.rows.erase(core.rows.begin() + index);
        }
    });
    UpdateDimension(core);
    AdaptControlSegements(core);
}
