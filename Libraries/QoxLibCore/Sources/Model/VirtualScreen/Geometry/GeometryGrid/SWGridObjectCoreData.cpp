/*
 * Holds a warp grid as rows of control points plus horizontal and vertical lines of segments, and
 * copies, rotates, saves and restores them. Lookups take (row, column), while dimension keeps the
 * column count in x and the row count in y. Points hold raw pointers to the segments beside them,
 * so CopyFrom and a resizing SyncEssentialDataWith finish with LinkPoints to refresh those
 * pointers. Restoring checks each stored size before allocating by it, then accepts the result
 * only if HasConsistentShape finds points and segments in agreement with dimension.
 */
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"

#include <cmath>
#include <tinyxml2.h>
#include <utility>

#include "Log/ZelLog.h"

namespace {

// Caps the segment count a file may announce for one line before it is used as a vector size.
constexpr int kMaximumSegmentCount = 64;

// Two is the least that gives a segment between neighbouring points in that direction.
bool IsGridDimension(int value)
{
    return value >= 2 && value <= SWGridObjectCoreData::kMaximumDimension;
}

} // namespace

SWGridObjectCoreData::SWGridObjectCoreData() : Persistent("GRIDCORE") {}

// Keeps the address of the pair, so the caller's object must outlive this one. Rotate reads the
// pair at call time and sees later changes to it.
SWGridObjectCoreData::SWGridObjectCoreData(const Zel::Vector2D<float>& aspectPair)
    : Persistent("GRIDCORE"), aspect(&aspectPair)
{
}

// An index outside the grid yields a default point, which the caller cannot tell from a real one;
// use GetControlPointPointer when that matters. Changes to the returned copy do not reach the
// grid.
SWControlPoint SWGridObjectCoreData::GetControlPoint(int row, int column) const
{
    const SWControlPoint* point = GetControlPointPointer(row, column);
    if (point == nullptr) {
        return SWControlPoint{};
    }
    SWControlPoint copy = *point;
    return copy;
}

// std::as_const selects the const overload, which keeps the range checks in one place and stops
// this method from calling itself. Casting const away is valid because this object is not const
// here. The pointer lasts only until the rows or their points are resized.
SWControlPoint* SWGridObjectCoreData::GetControlPointPointer(int row, int column)
{
    return const_cast<SWControlPoint*>(std::as_const(*this).GetControlPointPointer(row, column));
}

const SWControlPoint* SWGridObjectCoreData::GetControlPointPointer(int row, int column) const
{
    if (row < 0 || column < 0 || row >= static_cast<int>(rows.size())) {
        return nullptr;
    }
    const std::vector<SWControlPoint>& points = rows[static_cast<size_t>(row)].points;
    if (column >= static_cast<int>(points.size())) {
        return nullptr;
    }
    return &points[static_cast<size_t>(column)];
}

void SWGridObjectCoreData::GetControlPointArraySize(int& rowCount, int& columnCount) const
{
    rowCount = static_cast<int>(rows.size());
    if (!rows.empty()) {
        columnCount = static_cast<int>(rows[0].points.size());
    }
}

// Multiplies by the length of the first row, so it relies on all rows being equally long: 3 rows
// of 4 points give 12.
int SWGridObjectCoreData::GetControlPointCount() const
{
    return rows.empty() ? 0 : static_cast<int>(rows.size() * rows[0].points.size());
}

// Matches only the outer counts; the length of each row or line is left to the element's own copy
// or sync. Resizing may move the lines in memory, which is why callers relink the points
// afterwards.
void SWGridObjectCoreData::ResizeLike(const SWGridObjectCoreData& other)
{
    rows.resize(other.rows.size());
    horizontalSegments.resize(other.horizontalSegments.size());
    verticalSegments.resize(other.verticalSegments.size());
    cells.resize(other.cells.size());
}

// The aspect pointer is deliberately left out of the copy, so a grid keeps using its own pair.
// Cells are matched in number only; their contents are not copied.
void SWGridObjectCoreData::CopyFrom(const SWGridObjectCoreData& other)
{
    iac = other.iac;
    ivs = other.ivs;
    dimension = other.dimension;
    ResizeLike(other);
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].CopyFrom(other.rows[r]);
    }
    for (size_t i = 0; i < horizontalSegments.size(); ++i) {
        horizontalSegments[i].CopyFrom(other.horizontalSegments[i]);
    }
    for (size_t i = 0; i < verticalSegments.size(); ++i) {
        verticalSegments[i].CopyFrom(other.verticalSegments[i]);
    }
    // Must come last, once the segment vectors have their final size. Pointers taken earlier could
    // refer to moved segments or to those of the source.
    LinkPoints();
}

// A lighter update than CopyFrom: iac stays as it is, and the outer vectors are resized only when
// the dimensions differ.
void SWGridObjectCoreData::SyncEssentialDataWith(const SWGridObjectCoreData& other)
{
    ivs = other.ivs;
    const bool resized = !(dimension == other.dimension);
    if (resized) {
        dimension = other.dimension;
        ResizeLike(other);
    }
    // Both sizes are checked because equal dimensions do not prove equal vector lengths; the loop
    // stops at the shorter one.
    for (size_t r = 0; r < rows.size() && r < other.rows.size(); ++r) {
        rows[r].SyncEssentialDataWith(other.rows[r]);
    }
    for (size_t i = 0; i < horizontalSegments.size() && i < other.horizontalSegments.size(); ++i) {
        horizontalSegments[i].SyncEssentialDataWith(other.horizontalSegments[i]);
    }
    for (size_t i = 0; i < verticalSegments.size() && i < other.verticalSegments.size(); ++i) {
        verticalSegments[i].SyncEssentialDataWith(other.verticalSegments[i]);
    }
    if (resized) {
        LinkPoints();
    }
}

std::unique_ptr<SWGridObjectCoreData> SWGridObjectCoreData::GetCopy() const
{
    auto copy = std::make_unique<SWGridObjectCoreData>();
    copy->CopyFrom(*this);
    return copy;
}

// Asks both sets of lines and the cells to drop their helpers. restoreContent calls it first,
// while the old lines still exist.
void SWGridObjectCoreData::DestroyHelpers()
{
    for (SWControlSegments& line : horizontalSegments) {
        line.DestroyHelpers();
    }
    for (SWControlSegments& line : verticalSegments) {
        line.DestroyHelpers();
    }
    for (SWControlCells& row : cells) {
        row.DestroyHelpers();
    }
}

// Gives each point the address of the segments on its four sides. Vertical lines are indexed by
// column and then row, horizontal ones by row and then column. In a grid of 3 rows and 4 columns,
// point (1, 2) gets verticalSegments[2][1] and [2][0] for the next and previous row, and
// horizontalSegments[1][2] and [1][1] for the next and previous column. Points on the border get
// null on the outer side.
void SWGridObjectCoreData::LinkPoints()
{
    const int rowCount = static_cast<int>(rows.size());
    for (int r = 0; r < rowCount; ++r) {
        std::vector<SWControlPoint>& points = rows[static_cast<size_t>(r)].points;
        const int columnCount = static_cast<int>(points.size());
        for (int c = 0; c < columnCount; ++c) {
            SWControlPoint& point = points[static_cast<size_t>(c)];
            // Returns null instead of indexing past the end, so linking also works while the lines
            // are shorter than the points require.
            auto segment = [](std::vector<SWControlSegments>& lines, int line, int index) -> SWControlSegment* {
                if (line < 0 || index < 0 || line >= static_cast<int>(lines.size())) {
                    return nullptr;
                }
                std::vector<SWControlSegment>& segments = lines[static_cast<size_t>(line)].segments;
                return index < static_cast<int>(segments.size()) ? &segments[static_cast<size_t>(index)] : nullptr;
            };
            point.nextRowSegment = r < rowCount - 1 ? segment(verticalSegments, c, r) : nullptr;
            point.nextColumnSegment = c < columnCount - 1 ? segment(horizontalSegments, r, c) : nullptr;
            point.previousRowSegment = r > 0 ? segment(verticalSegments, c, r - 1) : nullptr;
            point.previousColumnSegment = c > 0 ? segment(horizontalSegments, r, c - 1) : nullptr;
        }
    }
}

// A grid of 4 columns and 3 rows needs 3 rows of 4 points, 3 horizontal lines of 3 segments and 4
// vertical lines of 2 segments, as a line has one segment fewer than the points it joins. Cells
// are not part of the check.
bool SWGridObjectCoreData::HasConsistentShape() const
{
    const int rowCount = dimension.y;
    const int columnCount = dimension.x;
    if (rowCount < 2 || columnCount < 2 || static_cast<int>(rows.size()) != rowCount ||
        static_cast<int>(horizontalSegments.size()) != rowCount ||
        static_cast<int>(verticalSegments.size()) != columnCount) {
        return false;
    }
    for (const SWControlPoints& row : rows) {
        if (static_cast<int>(row.points.size()) != columnCount) {
            return false;
        }
    }
    for (const SWControlSegments& line : horizontalSegments) {
        if (static_cast<int>(line.segments.size()) != columnCount - 1) {
            return false;
        }
    }
    for (const SWControlSegments& line : verticalSegments) {
        if (static_cast<int>(line.segments.size()) != rowCount - 1) {
            return false;
        }
    }
    return true;
}

// The angle is in radians. The y distance is scaled by pair.y before the turn and by pair.x after
// it, so the two should be reciprocal for a zero angle to leave points in place. With the pair (2,
// 0.5) and the centre at the origin, a quarter turn takes (0, 1) to (-0.5, 0), and another takes
// that to (0, -1). Without an aspect pointer both factors are 1.
void SWGridObjectCoreData::Rotate(const Zel::Vector2D<float>& centre, float angle)
{
    const Zel::Vector2D<float> pair = aspect != nullptr ? *aspect : Zel::Vector2D<float>(1.0f, 1.0f);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (SWControlPoints& row : rows) {
        for (SWControlPoint& point : row.points) {
            const float dx = point.position.x - centre.x;
            const float dy = (point.position.y - centre.y) * pair.y;
            point.position.x = centre.x + c * dx - s * dy;
            point.position.y = centre.y + (s * dx + c * dy) * pair.x;
        }
    }
}

void SWGridObjectCoreData::saveContent(PersistentWriter& writer) const
{
    writer.Attribute("dimx", dimension.x);
    writer.Attribute("dimy", dimension.y);
    // Written as a constant zero; restoreContent does not read it back.
    writer.Attribute("defcvtype", 0);
    writer.Attribute("ivs", ivs);
    writer.Attribute("iac", iac);

    writer.OpenElement("CTRPOINTS");
    for (const SWControlPoints& row : rows) {
        writer.OpenElement("CTRPOINTSV");
        writer.Attribute("ch_count", static_cast<int>(row.points.size()));
        for (const SWControlPoint& point : row.points) {
            writer.OpenElement("CTRPT");
            writer.Attribute("uvx", point.uv.x);
            writer.Attribute("uvy", point.uv.y);
            writer.Attribute("px", point.position.x);
            writer.Attribute("py", point.position.y);
            writer.Attribute("type", static_cast<int>(point.type));
            writer.CloseElement();
        }
        writer.CloseElement();
    }
    writer.CloseElement();

    // A line and the segments inside it share the element name SEG and differ only in depth.
    // restoreLine can tell them apart because FirstChildElement looks at direct children only.
    auto saveLines = [&writer](const char* name, const std::vector<SWControlSegments>& lines) {
        writer.OpenElement(name);
        for (const SWControlSegments& line : lines) {
            writer.OpenElement("SEG");
            writer.Attribute("addi", line.addi);
            writer.Attribute("count", static_cast<int>(line.segments.size()));
            for (const SWControlSegment& segment : line.segments) {
                writer.OpenElement("SEG");
                writer.Attribute("type", static_cast<int>(segment.type));
                writer.CloseElement();
            }
            writer.CloseElement();
        }
        writer.CloseElement();
    };
    saveLines("SEGH", horizontalSegments);
    saveLines("SEGV", verticalSegments);
}

// Reads one row of points. When fewer points are present than ch_count announces, the rest are
// filled with defaults: a count of 4 with 3 CTRPT elements gives a default fourth point. A missing
// or unreadable attribute fails the whole row.
bool SWGridObjectCoreData::restoreRow(const tinyxml2::XMLElement* element, SWControlPoints& row) const
{
    const char* name = "CTRPOINTSV";
    int count = 0;
    if (!restoreAttribute(name, element, "ch_count", count)) {
        return false;
    }
    // Checked before the resize below, where a negative count would turn into a huge size and a
    // large one would allocate at the file's command.
    if (count < 0 || count > kMaximumDimension) {
        ZEL_LOG_INFO("Node name '%s' attribute '%s' out of range: %d", name, "ch_count", count);
        return false;
    }
    if (!HasChildElements(element)) {
        return false;
    }
    row.points.clear();
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("CTRPT"); child != nullptr;
         child = child->NextSiblingElement("CTRPT")) {
        // More points than announced would only be cut off again.
        if (static_cast<int>(row.points.size()) >= count) {
            break;
        }
        SWControlPoint point;
        int type = 0;
        if (!restoreAttribute("CTRPT", child, "uvx", point.uv.x) || !restoreAttribute("CTRPT", child, "uvy", point.uv.y) ||
            !restoreAttribute("CTRPT", child, "px", point.position.x) ||
            !restoreAttribute("CTRPT", child, "py", point.position.y) || !restoreAttribute("CTRPT", child, "type", type)) {
            return false;
        }
        // Any value other than zero is read as curved, so an unexpected number cannot end up in
        // the enum.
        point.type = type != 0 ? CONTROLPOINT_CURVED : CONTROLPOINT_STRAIGHT;
        row.points.push_back(point);
    }
    row.points.resize(static_cast<size_t>(count));
    return true;
}

// Follows the same scheme as restoreRow: bound the count, read up to that many segments, then pad
// with defaults.
bool SWGridObjectCoreData::restoreLine(const tinyxml2::XMLElement* element, SWControlSegments& line) const
{
    const char* name = "SEG";
    int count = 0;
    if (!restoreAttribute(name, element, "addi", line.addi) || !restoreAttribute(name, element, "count", count)) {
        return false;
    }
    if (count < 0 || count > kMaximumSegmentCount) {
        ZEL_LOG_INFO("Node name '%s' attribute '%s' out of range: %d", name, "count", count);
        return false;
    }
    if (!HasChildElements(element)) {
        return false;
    }
    line.segments.clear();
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("SEG"); child != nullptr;
         child = child->NextSiblingElement("SEG")) {
        if (static_cast<int>(line.segments.size()) >= count) {
            break;
        }
        int type = 0;
        if (!restoreAttribute(name, child, "type", type)) {
            return false;
        }
        SWControlSegment segment;
        segment.type = type != 0 ? CONTROLPOINT_CURVED : CONTROLPOINT_STRAIGHT;
        line.segments.push_back(std::move(segment));
    }
    line.segments.resize(static_cast<size_t>(count));
    return true;
}

// Replaces the content in place rather than through a temporary, so a false return can leave
// dimension, rows or lines already changed. The order matters: dimension is read and range-checked
// first because it sets how many rows and lines are allocated.
bool SWGridObjectCoreData::restoreContent(const tinyxml2::XMLElement* element)
{
    DestroyHelpers();
    const char* name = GetNodeName().c_str();
    if (!restoreAttribute(element, "dimx", dimension.x) || !restoreAttribute(element, "dimy", dimension.y)) {
        return false;
    }
    for (const char* attribute : {"dimx", "dimy"}) {
        // The fourth character is the only difference between "dimx" and "dimy", so it picks the
        // value to test and to report.
        const int value = attribute[3] == 'x' ? dimension.x : dimension.y;
        if (!IsGridDimension(value)) {
            ZEL_LOG_INFO("Node name '%s' attribute '%s' out of range: %d", name, attribute, value);
            return false;
        }
    }
    if (!restoreAttribute(element, "ivs", ivs) || !restoreAttribute(element, "iac", iac)) {
        return false;
    }
    if (!HasChildElements(element)) {
        return false;
    }
    const auto rowCount = static_cast<size_t>(dimension.y);
    const auto columnCount = static_cast<size_t>(dimension.x);
    // Sections may come in any order and unknown names are skipped. Each known section clears its
    // target first, so a repeated one replaces the earlier.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string childName = child->Name();
        if (childName == "CTRPOINTS") {
            rows.clear();
            rows.resize(rowCount);
            size_t index = 0;
            // Surplus rows are ignored. Missing ones stay empty and are caught by the shape check
            // at the end, since an empty row cannot match the column count.
            for (const tinyxml2::XMLElement* row = child->FirstChildElement("CTRPOINTSV");
                 row != nullptr && index < rowCount; row = row->NextSiblingElement("CTRPOINTSV"), ++index) {
                if (!restoreRow(row, rows[index])) {
                    return false;
                }
            }
        } else if (childName == "SEGH" || childName == "SEGV") {
            std::vector<SWControlSegments>& lines = childName == "SEGH" ? horizontalSegments : verticalSegments;
            // Horizontal lines run along the rows, so there is one per row; vertical lines run
            // along the columns, one per column.
            const size_t lineCount = childName == "SEGH" ? rowCount : columnCount;
            lines.clear();
            lines.resize(lineCount);
            size_t index = 0;
            for (const tinyxml2::XMLElement* line = child->FirstChildElement("SEG"); line != nullptr && index < lineCount;
                 line = line->NextSiblingElement("SEG"), ++index) {
                if (!restoreLine(line, lines[index])) {
                    return false;
                }
            }
        }
    }
    // The mesh rebuild walks rows, lines and cells by the dimension.
    if (!HasConsistentShape()) {
        ZEL_LOG_INFO("Node name '%s' holds a grid that does not match 'dimx' %d and 'dimy' %d", name, dimension.x,
                     dimension.y);
        return false;
    }
    return true;
}
