/*
 * Maps single points through a warp grid, with one interpolation per grid kind. For linear and
 * curve grids the point is taken into the grid's texture space, its cell is found, and its
 * fractions within that cell drive the interpolation, whose result is converted back. Those two
 * kinds read prepared records, so after a grid change Resize and then a refill must come before
 * the next evaluation. The Bezier kind keeps no records and works straight from the control
 * points.
 */
#include "Engine/SWGridBaseData.h"

#include <algorithm>
#include <cmath>

namespace {

using Point = GeometricCorrectionOutput::ControlPoint;

SWVector2 Tex(const Point& point) noexcept { return {point.tex_u, point.tex_v}; }
SWVector2 Pos(const Point& point) noexcept { return {point.pos_x, point.pos_y}; }

// Makes rows x columns zeroed records unless the count is already right.
template <typename Cell>
void ResizeCells(std::vector<Cell>& cells, const GeometricCorrectionOutput& grid)
{
    const int32_t rows = grid.GetRowCount();
    const int32_t columns = grid.GetColumnCount();
    // Widening before the product keeps it from overflowing int32_t. A 3 x 4 grid gets 12 records,
    // and its 6 cells use indices 0 to 5.
    const std::size_t count =
        rows >= 2 && columns >= 2 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) : 0;
    // Kept records still hold the old values. Going from 3 x 4 to 4 x 3 leaves the count at 12 but
    // moves cells to other indices, so a refill must follow.
    if (cells.size() != count) {
        cells.assign(count, Cell{});
    }
}

template <typename Cells>
auto CellAt(Cells& cells, int32_t index) noexcept -> decltype(&cells[0])
{
    return index >= 0 && static_cast<std::size_t>(index) < cells.size() ? &cells[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

// t for s in the table interval [low, high) starting at entry i.
float InInterval(float low, float high, int i, float s) noexcept
{
    // Entries are 0.05 apart in t, so the result is i / 20 plus the fraction of the interval / 20:
    // low 0.2, high 0.3, i 4 and s 0.25 give 0.2 + 0.025 = 0.225.
    const float step = high - low;
    const float start = static_cast<float>(i) / 20.0f;
    return step <= 0.0f ? start : start + (s - low) / (step * 20.0f);
}

} // namespace

std::unique_ptr<SWGridBaseData> SWGridBaseData::Create(int32_t kind)
{
    switch (kind) {
    case GeometricCorrectionOutput::kLinear:
        return std::make_unique<SWGridBaseData_Linear>();
    case GeometricCorrectionOutput::kCurve:
        return std::make_unique<SWGridBaseData_Curve>();
    case GeometricCorrectionOutput::kBezier:
        return std::make_unique<SWGridBaseData_Nurb>();
    default:
        return nullptr;
    }
}

SWVector2 SWGridBaseData::ToGrid(SWVector2 point, const SWVector2* scale, const SWVector2* offset) noexcept
{
    // Scale and offset count only as a pair; with either one null the point passes through
    // unchanged, here and in FromGrid.
    if (scale == nullptr || offset == nullptr) {
        return point;
    }
    return {point.x * scale->x + offset->x, point.y * scale->y + offset->y};
}

SWVector2 SWGridBaseData::FromGrid(SWVector2 point, const SWVector2* scale, const SWVector2* offset) noexcept
{
    if (scale == nullptr || offset == nullptr) {
        return point;
    }
    // Exact reverse order of ToGrid, which needs both scale components to be non-zero: 0.5 with
    // scale 2 and offset 0.1 goes to 1.1 and comes back as 0.5.
    return {(point.x - offset->x) / scale->x, (point.y - offset->y) / scale->y};
}

// Rows are told apart by tex_v of the first column and columns by tex_u of the first row, so cells
// are treated as upright rectangles in texture space. With row values 0, 0.5 and 1, y = 0.5 lies
// on a shared border and takes the earlier row 0, while 1.2 takes row 1. A NaN fails every
// comparison and leaves the index at -1.
bool SWGridBaseData::FindCell(const GeometricCorrectionOutput& grid, SWVector2 point, int32_t& column,
    int32_t& row) noexcept
{
    const auto& rows = grid.GetControlPoints();
    const int32_t rowCount = grid.GetRowCount();
    const int32_t columnCount = grid.GetColumnCount();
    if (rowCount < 2 || columnCount < 2) {
        return false;
    }
    row = -1;
    for (int32_t r = 0; r + 1 < rowCount; ++r) {
        if (rows[static_cast<std::size_t>(r)].empty() || rows[static_cast<std::size_t>(r) + 1].empty()) {
            return false;
        }
        const float top = rows[static_cast<std::size_t>(r)][0].tex_v;
        const float bottom = rows[static_cast<std::size_t>(r) + 1][0].tex_v;
        if ((r == 0 && point.y < top) || (r == rowCount - 2 && point.y > bottom) ||
            (top <= point.y && point.y <= bottom)) {
            row = r;
            break;
        }
    }
    const auto& first = rows.front();
    column = -1;
    for (int32_t c = 0; c + 1 < columnCount; ++c) {
        const float left = first[static_cast<std::size_t>(c)].tex_u;
        const float right = first[static_cast<std::size_t>(c) + 1].tex_u;
        if ((c == 0 && point.x < left) || (c == columnCount - 2 && point.x > right) ||
            (left <= point.x && point.x <= right)) {
            column = c;
            break;
        }
    }
    return row >= 0 && column >= 0;
}

// Linear

void SWGridBaseData_Linear::Resize(const GeometricCorrectionOutput& grid) { ResizeCells(cells_, grid); }

SWGridBaseData_Linear::Cell* SWGridBaseData_Linear::GetCell(int32_t index) noexcept { return CellAt(cells_, index); }

const SWGridBaseData_Linear::Cell* SWGridBaseData_Linear::GetCell(int32_t index) const noexcept
{
    return CellAt(cells_, index);
}

SWGridBaseData_Linear::Cell SWGridBaseData_Linear::MakeCell(const GeometricCorrectionOutput& grid, int32_t column,
    int32_t row) noexcept
{
    const auto& rows = grid.GetControlPoints();
    const auto c = static_cast<std::size_t>(column);
    const auto r = static_cast<std::size_t>(row);
    const Point& topLeft = rows[r][c];
    const Point& topRight = rows[r][c + 1];
    const Point& bottomLeft = rows[r + 1][c];
    const Point& bottomRight = rows[r + 1][c + 1];
    return {Tex(topLeft), Tex(bottomRight) - Tex(topLeft), Pos(topLeft), Pos(bottomLeft),
        Pos(topRight) - Pos(topLeft), Pos(bottomRight) - Pos(bottomLeft)};
}

SWVector2 SWGridBaseData_Linear::Evaluate(const GeometricCorrectionOutput& grid, SWVector2 point,
    const SWVector2* scale, const SWVector2* offset) const
{
    // Moves along the top and bottom edges by a, then between the two by b. A point outside the
    // grid has fractions below 0 or above 1, so the border cell extends in a straight line.
    return EvaluateInCell(*this, grid, point, scale, offset, [](const Cell& cell, float a, float b) {
        const SWVector2 top = cell.topLeft + a * cell.topEdge;
        const SWVector2 bottom = cell.bottomLeft + a * cell.bottomEdge;
        return top + b * (bottom - top);
    });
}

void SWGridBaseData_Linear::CopyFrom(const SWGridBaseData& other)
{
    // The kind check is what makes the downcast valid; data of another kind leaves the records as
    // they are.
    if (other.GetKind() == GetKind()) {
        cells_ = static_cast<const SWGridBaseData_Linear&>(other).cells_;
    }
}

// Curve

void SWGridBaseData_Curve::Resize(const GeometricCorrectionOutput& grid) { ResizeCells(cells_, grid); }

SWGridBaseData_Curve::Cell* SWGridBaseData_Curve::GetCell(int32_t index) noexcept { return CellAt(cells_, index); }

const SWGridBaseData_Curve::Cell* SWGridBaseData_Curve::GetCell(int32_t index) const noexcept
{
    return CellAt(cells_, index);
}

// Repeats the border point where a spline needs a neighbour beyond the grid: with 4 points, -1
// becomes 0 and 4 becomes 3. The count must be at least 1, since 0 would give -1.
int32_t SWGridBaseData_Curve::ClampIndex(int32_t index, int32_t count) noexcept
{
    if (index < 0) {
        return 0;
    }
    return index >= count ? count - 1 : index;
}

// These are twice the curve's coefficients; EvaluateSpline supplies the factor 0.5, so the two
// must change together.
SWGridBaseData_Curve::Spline SWGridBaseData_Curve::CatmullRomCoefficients(SWVector2 p0, SWVector2 p1, SWVector2 p2,
    SWVector2 p3) noexcept
{
    return {2.0f * p1, p2 - p0, 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3, (-1.0f * p0) + 3.0f * p1 - 3.0f * p2 + p3};
}

SWVector2 SWGridBaseData_Curve::EvaluateSpline(const Spline& spline, float t) noexcept
{
    return 0.5f * (spline[0] + t * (spline[1] + t * (spline[2] + t * spline[3])));
}

void SWGridBaseData_Curve::BuildChordTable(SWVector2 p1, SWVector2 p2, const Spline& spline,
    ChordTable& table) noexcept
{
    // Each curve point is projected onto the chord. Evenly spaced points on a line give entry i =
    // i / 20, but with a repeated border point (0, 0, 1, 2) entry 10 is 0.4375, and this
    // unevenness is what the lookup undoes.
    const SWVector2 chord = p2 - p1;
    const float length = std::sqrt(chord.x * chord.x + chord.y * chord.y);
    const SWVector2 direction{chord.x / length, chord.y / length};
    float t = 0.0f;
    for (int i = 0; i < kChordEntries; ++i) {
        const SWVector2 along = EvaluateSpline(spline, t) - p1;
        table[static_cast<std::size_t>(i)] = std::fabs(along.x * direction.x + along.y * direction.y) / length;
        t += 0.05f;
    }
}

// Inverts the table by linear interpolation in the first rising interval that holds s. Negative s
// is returned as it is, so the curve extends before p1, while s past the end stops at t = 1.
float SWGridBaseData_Curve::ChordToParameter(const ChordTable& table, float s) noexcept
{
    if (s < 0.0f) {
        return s;
    }
    for (int i = 0; i + 1 < kChordEntries; ++i) {
        const float low = table[static_cast<std::size_t>(i)];
        const float high = table[static_cast<std::size_t>(i) + 1];
        if (low <= s && s < high) {
            return InInterval(low, high, i, s);
        }
    }
    // Upper bounds are exclusive, so s = 1 on a last entry of 1 is in no interval and ends here as
    // t = 1. A zero chord fills the table with NaN, every comparison fails, and t = 0 yields p1.
    return s >= table[kChordEntries - 2] ? 1.0f : 0.0f;
}

void SWGridBaseData_Curve::FillCell(Cell& cell, const GeometricCorrectionOutput& grid, int32_t column,
    int32_t row) noexcept
{
    const auto& rows = grid.GetControlPoints();
    const int32_t rowCount = grid.GetRowCount();
    const int32_t columnCount = grid.GetColumnCount();
    const auto point = [&](int32_t r, int32_t c) -> const Point& {
        return rows[static_cast<std::size_t>(ClampIndex(r, rowCount))][static_cast<std::size_t>(
            ClampIndex(c, columnCount))];
    };
    cell.texOrigin = Tex(point(row, column));
    cell.texExtent = Tex(point(row + 1, column + 1)) - cell.texOrigin;
    // Splines 0 to 3 run through control rows row - 1 to row + 2. For row 0 the clamping makes
    // these rows 0, 0, 1 and 2.
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t q = row - 1 + k;
        Spline& spline = cell.rowSplines[static_cast<std::size_t>(k)];
        spline = CatmullRomCoefficients(Pos(point(q, column - 1)), Pos(point(q, column)), Pos(point(q, column + 1)),
            Pos(point(q, column + 2)));
        BuildChordTable(Pos(point(q, column)), Pos(point(q, column + 1)), spline,
            cell.chords[static_cast<std::size_t>(k)]);
    }
}

// The four row splines at a give the control points of a column spline that runs from q[1] at b =
// 0 to q[2] at b = 1. Its shape depends on a, so its table cannot be prepared with the cell.
SWVector2 SWGridBaseData_Curve::EvaluateCell(const Cell& cell, float a, float b, ChordTable& table) noexcept
{
    std::array<SWVector2, 4> q;
    for (std::size_t k = 0; k < 4; ++k) {
        q[k] = EvaluateSpline(cell.rowSplines[k], ChordToParameter(cell.chords[k], a));
    }
    const Spline column = CatmullRomCoefficients(q[0], q[1], q[2], q[3]);
    return EvaluateSpline(column, ChordToParameterAlong(q[1], q[2], column, b, table));
}

float SWGridBaseData_Curve::ChordToParameterAlong(SWVector2 p1, SWVector2 p2, const Spline& spline, float s,
    ChordTable& table) noexcept
{
    if (s < 0.0f) {
        return s;
    }
    // The table's entries as BuildChordTable makes them, made only as far as
    // the first interval that holds s: the same answer for half the work.
    const SWVector2 chord = p2 - p1;
    const float length = std::sqrt(chord.x * chord.x + chord.y * chord.y);
    const SWVector2 direction{chord.x / length, chord.y / length};
    float t = 0.0f;
    const auto entry = [&](int i) {
        const SWVector2 along = EvaluateSpline(spline, t) - p1;
        table[static_cast<std::size_t>(i)] = std::fabs(along.x * direction.x + along.y * direction.y) / length;
        t += 0.05f;
    };
    // Entries must be made in index order because t grows by 0.05 per call, the same running sum
    // as in BuildChordTable. Entry 0 comes first since each pass adds only the upper end of its
    // interval.
    entry(0);
    for (int i = 0; i + 1 < kChordEntries; ++i) {
        entry(i + 1);
        const float low = table[static_cast<std::size_t>(i)];
        const float high = table[static_cast<std::size_t>(i) + 1];
        if (low <= s && s < high) {
            return InInterval(low, high, i, s);
        }
    }
    // Reached only after the loop has written the whole table, so this entry is set.
    return s >= table[kChordEntries - 2] ? 1.0f : 0.0f;
}

SWVector2 SWGridBaseData_Curve::Evaluate(const GeometricCorrectionOutput& grid, SWVector2 point,
    const SWVector2* scale, const SWVector2* offset) const
{
    return EvaluateInCell(*this, grid, point, scale, offset, [](const Cell& cell, float a, float b) {
        // The column spline's table is made per point; a local one keeps the
        // evaluation free of writes to the shared cells.
        ChordTable table;
        return EvaluateCell(cell, a, b, table);
    });
}

void SWGridBaseData_Curve::CopyFrom(const SWGridBaseData& other)
{
    if (other.GetKind() == GetKind()) {
        cells_ = static_cast<const SWGridBaseData_Curve&>(other).cells_;
    }
}

// Bezier

SWGridBaseData_Nurb::Weights SWGridBaseData_Nurb::BernsteinWeights(float t) noexcept
{
    // The weights sum to 1 for any t, which keeps the patch an affine mix of its points: t = 0.5
    // gives 0.125, 0.375, 0.375, 0.125.
    const float s = 1.0f - t;
    return {s * s * s, 3.0f * t * s * s, 3.0f * t * t * s, t * t * t};
}

bool SWGridBaseData_Nurb::IsPatch(const GeometricCorrectionOutput& grid) noexcept
{
    // EvaluatePatch indexes up to [3][3] without checks, so its callers test this first.
    return grid.GetRowCount() == 4 && grid.GetColumnCount() == 4 && grid.IsRegular();
}

SWVector2 SWGridBaseData_Nurb::EvaluatePatch(const GeometricCorrectionOutput& grid, const Weights& rowWeights,
    const Weights& columnWeights) noexcept
{
    const auto& rows = grid.GetControlPoints();
    SWVector2 sum;
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& row = rows[3 - k];
        for (std::size_t c = 0; c < 4; ++c) {
            const float weight = rowWeights[k] * columnWeights[c];
            sum.x += weight * row[c].pos_x;
            sum.y += weight * row[c].pos_y;
        }
    }
    return sum;
}

SWVector2 SWGridBaseData_Nurb::Evaluate(const GeometricCorrectionOutput& grid, SWVector2 point,
    const SWVector2* scale, const SWVector2* offset) const
{
    if (!IsPatch(grid)) {
        return point;
    }
    const SWVector2 p = ToGrid(point, scale, offset);
    const float v = p.y;
    const float w = 1.0f - v;
    // Control row m takes the Bernstein weight m of v, so (0, 0) lands on
    // P[0][0] and (1, 1) on P[3][3].
    const Weights rowWeights{v * v * v, 3.0f * v * v * w, 3.0f * v * w * w, w * w * w};
    return FromGrid(EvaluatePatch(grid, rowWeights, BernsteinWeights(p.x)), scale, offset);
}
