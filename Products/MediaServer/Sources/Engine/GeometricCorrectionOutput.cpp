/*
 * Holds a warp grid's control points and hands the work of each grid kind to a modifier made for
 * that kind. Setting the kind makes the modifier first, then resets the points if due, then
 * rebuilds the base data, because the modifier computes that data from the points. The methods
 * that insert or remove rows and columns touch only the points, so the caller follows them with
 * UpdateBaseData and MarkChanged. Reading XML sets the kind through the same path, loads the
 * points, evens out the rows and then does both of these itself.
 */
#include "Engine/GeometricCorrectionOutput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <tinyxml.h>

#include "Engine/SWGridBaseData.h"
#include "Engine/SWGridModifier.h"
#include "Log/ZelLog.h"

namespace {

std::string FormatFloat(float value)
{
    // The longest finite float needs a sign, 39 digits, the point and 12 decimals, 53 characters
    // in all, so 64 bytes hold it with its terminator. 0.25 becomes 0.250000000000.
    char text[64];
    std::snprintf(text, sizeof(text), "%.12f", static_cast<double>(value));
    return text;
}

// Text that does not parse reads as 0.
float ParseFloat(const char* text)
{
    return text != nullptr ? std::strtof(text, nullptr) : 0.0f;
}

// Builds a square grid whose texture and drawn positions are equal, so it starts without
// distortion. The outer loop runs over v: with steps 0 and 1 the first row is (0, 0), (1, 0) and
// the second (0, 1), (1, 1).
std::vector<GeometricCorrectionOutput::Row> DefaultPoints(std::initializer_list<float> steps)
{
    std::vector<GeometricCorrectionOutput::Row> rows;
    for (float v : steps) {
        GeometricCorrectionOutput::Row row;
        for (float u : steps) {
            row.push_back({u, v, u, v});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

GeometricCorrectionOutput::ControlPoint Midpoint(const GeometricCorrectionOutput::ControlPoint& a,
    const GeometricCorrectionOutput::ControlPoint& b) noexcept
{
    return {(a.tex_u + b.tex_u) * 0.5f, (a.tex_v + b.tex_v) * 0.5f, (a.pos_x + b.pos_x) * 0.5f,
        (a.pos_y + b.pos_y) * 0.5f};
}

} // namespace

GeometricCorrectionOutput::GeometricCorrectionOutput(bool useBaseData) noexcept
    : useBaseData_(useBaseData)
{
}

// Defined here, where the modifier and base data classes are complete; the header only
// forward-declares them, and unique_ptr needs the full type to delete its object.
GeometricCorrectionOutput::~GeometricCorrectionOutput() = default;

void GeometricCorrectionOutput::SetType(int32_t type, bool resetPoints)
{
    const Type next = type >= kNone && type <= kBezier ? static_cast<Type>(type) : kNone;
    // Linear and curve share the 2 x 2 default layout, so switching between them keeps an edited
    // grid. Going from Bezier to curve does reset, when the caller asks for it.
    const bool keepsPoints = (type_ == kLinear || type_ == kCurve) && (next == kLinear || next == kCurve);
    // Must be worked out before type_ is overwritten, as it compares the old kind with the new
    // one. Setting the same kind again never resets the points.
    const bool resetDue = next != type_ && !keepsPoints;
    type_ = next;
    MakeModifier();
    if (resetPoints && resetDue) {
        ResetControlPoints();
    }
    // Comes after the modifier and the points are in place, since UpdateBaseData reads both.
    RebuildBaseData();
    MarkChanged();
}

void GeometricCorrectionOutput::MakeModifier()
{
    modifier_ = SWGridModifier::Create(type_);
}

void GeometricCorrectionOutput::RebuildBaseData()
{
    // Dropped first, so that turning base data off or choosing kind none leaves none behind.
    baseData_.reset();
    if (useBaseData_ && type_ != kNone) {
        baseData_ = SWGridBaseData::Create(type_);
        UpdateBaseData();
    }
}

void GeometricCorrectionOutput::ResetControlPoints()
{
    switch (type_) {
    case kLinear:
    case kCurve:
        rows_ = DefaultPoints({0.0f, 1.0f});
        break;
    case kBezier:
        rows_ = DefaultPoints({0.0f, 0.25f, 0.75f, 1.0f});
        break;
    default:
        rows_.clear();
        break;
    }
}

GeometricCorrectionOutput::ControlPoint* GeometricCorrectionOutput::GetControlPoint(int32_t column,
    int32_t row) noexcept
{
    // The signs are tested before the casts, which would turn a negative index into a huge one,
    // and the row is tested before it is used to look up its length. The column is checked against
    // that row's own length, so uneven rows are handled too. The pointer lasts only until the rows
    // are next rebuilt or replaced.
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || column < 0 ||
        static_cast<std::size_t>(column) >= rows_[static_cast<std::size_t>(row)].size()) {
        return nullptr;
    }
    return &rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

bool GeometricCorrectionOutput::IsRegular() const noexcept
{
    // With no rows the loop body never runs, so front() is not called on an empty vector and an
    // empty grid counts as regular.
    for (const Row& row : rows_) {
        if (row.size() != rows_.front().size()) {
            return false;
        }
    }
    return true;
}

void GeometricCorrectionOutput::SetUseBaseData(bool use)
{
    useBaseData_ = use;
    RebuildBaseData();
}

void GeometricCorrectionOutput::UpdateBaseData()
{
    if (useBaseData_ && modifier_ && baseData_) {
        // The base data is fitted to the grid before the modifier fills it, because the number of
        // points may have changed since the last computation.
        baseData_->Resize(*this);
        modifier_->ComputeBaseData(*baseData_, *this);
    }
}

bool GeometricCorrectionOutput::PollChange(int32_t& seen) const noexcept
{
    // Tests for a difference, not for a larger value, because CopyFrom can also set the counter
    // back.
    if (seen == changeCounter_) {
        return false;
    }
    seen = changeCounter_;
    return true;
}

void GeometricCorrectionOutput::CopyFrom(const GeometricCorrectionOutput& other)
{
    if (&other == this) {
        return;
    }
    if (type_ != other.type_) {
        type_ = other.type_;
        MakeModifier();
        RebuildBaseData();
    }
    rows_ = other.rows_;
    useBaseData_ = other.useBaseData_;
    if (useBaseData_) {
        // Base data of the same kind is reused; otherwise an object of the new kind is made first.
        // Either way the other grid's data is copied in, with no new computation from the points.
        if (baseData_ && other.baseData_ && baseData_->GetKind() == other.baseData_->GetKind()) {
            baseData_->CopyFrom(*other.baseData_);
        } else {
            baseData_ = SWGridBaseData::Create(type_);
            if (baseData_ && other.baseData_) {
                baseData_->CopyFrom(*other.baseData_);
            }
        }
    } else {
        baseData_.reset();
    }
    // With equal counters HasChangedSince reports no difference between the two grids until one of
    // them is marked again.
    changeCounter_ = other.changeCounter_;
}

void GeometricCorrectionOutput::InsertColumns()
{
    // Each row by its own length: a row of n points gets 2n - 1.
    for (Row& row : rows_) {
        // A row of one point has no neighbour to average with and stays as it is; this also keeps
        // 2n - 1 from wrapping around for an empty row.
        if (row.size() < 2) {
            continue;
        }
        Row rebuilt;
        rebuilt.reserve(2 * row.size() - 1);
        for (std::size_t c = 0; c < row.size(); ++c) {
            // The midpoint goes in ahead of its right neighbour, so the old points end up at the
            // even indexes: 0 and 1 become 0, 0.5 and 1. RemoveColumns relies on this to undo the
            // step.
            if (c > 0) {
                rebuilt.push_back(Midpoint(row[c - 1], row[c]));
            }
            rebuilt.push_back(row[c]);
        }
        row = std::move(rebuilt);
    }
}

void GeometricCorrectionOutput::RemoveColumns()
{
    // The first row decides for the whole grid: with fewer than three columns there is no inner
    // column to take out.
    if (GetColumnCount() < 3) {
        return;
    }
    for (Row& row : rows_) {
        if (row.size() < 2) {
            continue;
        }
        Row kept;
        // Keeps indexes 0, 2, 4 and so on; five points become three.
        for (std::size_t c = 0; c < row.size(); c += 2) {
            kept.push_back(row[c]);
        }
        row = std::move(kept);
    }
}

void GeometricCorrectionOutput::InsertRows()
{
    if (rows_.size() < 2) {
        return;
    }
    const std::size_t n = rows_.front().size();
    std::vector<Row> rebuilt;
    rebuilt.reserve(2 * rows_.size() - 1);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (r > 0) {
            const Row& above = rows_[r - 1];
            const Row& below = rows_[r];
            Row middle;
            // Bounded by both neighbours as well as the first row, so uneven rows are never read
            // past their end; the new row is as long as the shortest of the three.
            for (std::size_t c = 0; c < n && c < above.size() && c < below.size(); ++c) {
                middle.push_back(Midpoint(above[c], below[c]));
            }
            rebuilt.push_back(std::move(middle));
        }
        // Copied rather than moved, because the next pass still reads this row as the one above.
        rebuilt.push_back(rows_[r]);
    }
    rows_ = std::move(rebuilt);
}

void GeometricCorrectionOutput::RemoveRows()
{
    if (rows_.size() < 3) {
        return;
    }
    std::vector<Row> kept;
    for (std::size_t r = 0; r < rows_.size(); r += 2) {
        // Moving is fine here: each row is visited once, and rows_ is replaced right after the
        // loop.
        kept.push_back(std::move(rows_[r]));
    }
    rows_ = std::move(kept);
}

std::pair<int32_t, int32_t> GeometricCorrectionOutput::FindNearestControlPoint(float x, float y,
    SWVector2* tolerance) const noexcept
{
    if (tolerance != nullptr) {
        tolerance->x = std::fabs(tolerance->x);
        tolerance->y = std::fabs(tolerance->y);
    }
    // Distances are compared squared, so a point about 3162 units away or further is not found
    // even without a tolerance.
    double best = 9999999.0;
    std::pair<int32_t, int32_t> found{-1, -1};
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        for (std::size_t c = 0; c < rows_[r].size(); ++c) {
            const ControlPoint& point = rows_[r][c];
            const double dx = static_cast<double>(point.pos_x) - x;
            const double dy = static_cast<double>(point.pos_y) - y;
            // The tolerance is a box, not a circle: each axis is checked alone, and a point
            // exactly on the edge still counts.
            if (tolerance != nullptr &&
                (std::fabs(dx) - tolerance->x > 0.0 || std::fabs(dy) - tolerance->y > 0.0)) {
                continue;
            }
            const double distance = dx * dx + dy * dy;
            if (distance < best) {
                best = distance;
                found = {static_cast<int32_t>(c), static_cast<int32_t>(r)};
            }
        }
    }
    return found;
}

std::pair<int32_t, int32_t> GeometricCorrectionOutput::IndexToCell(int32_t index) const noexcept
{
    const int32_t n = GetColumnCount();
    // The row is checked by division: with 3 columns and 2 rows, index 5 gives column 2 of row 1,
    // while 6 / 3 = 2 is past the last row.
    if (index < 0 || n <= 0 || index / n >= GetRowCount()) {
        return {-1, -1};
    }
    return {index % n, index / n};
}

int32_t GeometricCorrectionOutput::CellToIndex(int32_t column, int32_t row) const noexcept
{
    const int32_t n = GetColumnCount();
    if (column < 0 || row < 0 || row >= GetRowCount() || column >= n) {
        return -1;
    }
    return row * n + column;
}

SWVector2 GeometricCorrectionOutput::MapPoint(SWVector2 point, const SWVector2* scale, const SWVector2* offset) const
{
    if (!useBaseData_ || !baseData_) {
        return point;
    }
    return baseData_->Evaluate(*this, point, scale, offset);
}

void GeometricCorrectionOutput::ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput* overall,
    const SWVector2* scale, const SWVector2* offset) const
{
    // For kind none the mesh is left untouched, so vertices written earlier stay in it.
    if (type_ != kNone && modifier_) {
        modifier_->ComputeMesh(mesh, *this, overall, scale, offset);
    }
}

void GeometricCorrectionOutput::ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot,
    const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset,
    const SWColour& colour) const
{
    if (type_ != kNone && modifier_) {
        modifier_->ComputeGridLines(slot, *this, overall, scale, offset, colour);
    }
}

bool GeometricCorrectionOutput::ReadXml(const TiXmlElement& element)
{
    const TiXmlElement* type = element.FirstChildElement("Type");
    if (type == nullptr) {
        return false;
    }
    // Stays -1 when the attribute is absent or has no leading number, and SetType turns that into
    // kind none. Trailing text is ignored, so "2x" reads as 2.
    int32_t value = -1;
    if (const char* text = type->Attribute("TYPE")) {
        char* end = nullptr;
        const long parsed = std::strtol(text, &end, 10);
        if (end != text) {
            value = static_cast<int32_t>(parsed);
        }
    }
    type_ = kNone;
    // No reset is asked for, because the points come from the element below.
    SetType(value, false);

    rows_.clear();
    bool trimmed = false;
    for (const TiXmlElement* rowElement = element.FirstChildElement("ControlPoints"); rowElement != nullptr;
         rowElement = rowElement->NextSiblingElement("ControlPoints")) {
        // Checked before a row is added, so a file with exactly 20 rows is not reported as
        // trimmed; the point limit below works the same way.
        if (rows_.size() == kMaxFileRows) {
            trimmed = true;
            break;
        }
        Row& row = rows_.emplace_back();
        // Cleared once per row: a point without an attribute keeps the
        // previous point's value for it.
        ControlPoint point;
        for (const TiXmlElement* pointElement = rowElement->FirstChildElement("ControlPoint");
             pointElement != nullptr; pointElement = pointElement->NextSiblingElement("ControlPoint")) {
            if (row.size() == kMaxFileColumns) {
                trimmed = true;
                break;
            }
            for (const TiXmlAttribute* attribute = pointElement->FirstAttribute(); attribute != nullptr;
                 attribute = attribute->Next()) {
                const char* name = attribute->Name();
                if (std::strcmp(name, "pos_x") == 0) {
                    point.pos_x = ParseFloat(attribute->Value());
                } else if (std::strcmp(name, "pos_y") == 0) {
                    point.pos_y = ParseFloat(attribute->Value());
                } else if (std::strcmp(name, "tex_u") == 0) {
                    point.tex_u = ParseFloat(attribute->Value());
                } else if (std::strcmp(name, "tex_v") == 0) {
                    point.tex_v = ParseFloat(attribute->Value());
                }
            }
            row.push_back(point);
        }
    }
    // Every row as long as the first, so no computation reads past a row: a
    // longer row is cut, a shorter one padded with its last point (an empty
    // one with the row above).
    bool reshaped = false;
    // Starts at the second row because the first sets the length. Lengths 3, 4, 0 and 2 all become
    // 3: the second row loses a point, the third copies the second, and the last repeats its final
    // point once.
    for (std::size_t r = 1; r < rows_.size(); ++r) {
        Row& row = rows_[r];
        const std::size_t n = rows_.front().size();
        if (row.size() == n) {
            continue;
        }
        reshaped = true;
        if (row.size() > n) {
            row.resize(n);
        } else if (row.empty()) {
            // The row above already has n points, since rows are handled from the top down.
            row = rows_[r - 1];
        } else {
            row.resize(n, row.back());
        }
    }
    if (trimmed) {
        ZEL_LOG_ERROR("A warp grid holds more than %zu x %zu control points; the rest is ignored", kMaxFileRows,
            kMaxFileColumns);
    }
    if (reshaped) {
        ZEL_LOG_ERROR("A warp grid's rows differ in length; they were made as long as the first");
    }
    // SetType ran before the points were read, so the base data has to be computed again from the
    // new ones.
    UpdateBaseData();
    MarkChanged();
    return true;
}

bool GeometricCorrectionOutput::WriteXml(TiXmlElement& element) const
{
    auto* type = new TiXmlElement("Type");
    // Linking hands the element to its parent, which deletes it; nothing here may delete it again.
    element.LinkEndChild(type);
    type->SetAttribute("TYPE", static_cast<int>(type_));
    for (const Row& row : rows_) {
        auto* rowElement = new TiXmlElement("ControlPoints");
        element.LinkEndChild(rowElement);
        for (const ControlPoint& point : row) {
            auto* pointElement = new TiXmlElement("ControlPoint");
            rowElement->LinkEndChild(pointElement);
            pointElement->SetAttribute("pos_x", FormatFloat(point.pos_x).c_str());
            pointElement->SetAttribute("pos_y", FormatFloat(point.pos_y).c_str());
            pointElement->SetAttribute("tex_u", FormatFloat(point.tex_u).c_str());
            pointElement->SetAttribute("tex_v", FormatFloat(point.tex_v).c_str());
        }
    }
    return true;
}
