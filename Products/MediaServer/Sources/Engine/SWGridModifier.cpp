/*
 * Turns control points into warped mesh vertices, adjustment lines and the cell records that
 * single-point evaluation reads. Linear and curve grids share the same walkers over cells and
 * segments and hand them their interpolation as callbacks, which keep state between calls and so
 * depend on the visiting order. The Bezier kind evaluates its whole patch for each vertex instead.
 * Curve and Bezier work writes to scratch members, so one modifier object must not run two
 * computations at once.
 */
#include "Engine/SWGridModifier.h"

#include <algorithm>
#include <cmath>

namespace {

using Point = GeometricCorrectionOutput::ControlPoint;
using Curve = SWGridBaseData_Curve;

SWVector2 Pos(const Point& point) noexcept { return {point.pos_x, point.pos_y}; }

// trunc(tex x count) toward zero, kept far from overflow; false for a value
// that is not a number.
bool MeshIndex(float tex, int32_t count, int64_t& index) noexcept
{
    // NaN has to be caught before the clamp and cast, because converting NaN or an out-of-range
    // double to an integer is undefined. Infinity clamps to 1e9. A tex of 0.25 on 10 columns gives
    // 2.5 and index 2.
    const double value = static_cast<double>(tex) * count;
    if (std::isnan(value)) {
        return false;
    }
    index = static_cast<int64_t>(std::trunc(std::clamp(value, -1e9, 1e9)));
    return true;
}

// Index 3 in a span from 2 to 6 gives 0.25. The ends are the span's own, not those clipped to the
// mesh.
float Fraction(int64_t index, int64_t first, int64_t last) noexcept
{
    // A cell one mesh column or row wide is evaluated at its start.
    return last == first ? 0.0f : static_cast<float>(index - first) / static_cast<float>(last - first);
}

// The mesh columns i0..i1 and rows j0..j1 of a cell; false when it covers none.
struct CellSpan {
    // Both ends are inclusive and may lie outside the mesh; FillCells clips its loops, not the
    // span.
    int64_t i0 = 0;
    int64_t i1 = 0;
    int64_t j0 = 0;
    int64_t j1 = 0;
};

// Takes u from the cell's upper edge and v from its left edge. On 10 mesh columns, tex_u 0.25 to
// 0.5 covers columns 2 to 5. Equal ends still cover one column, while decreasing coordinates cover
// none.
bool SpanOf(const GeometricCorrectionOutput& grid, int32_t column, int32_t row, const SWWarpMesh& mesh,
    CellSpan& span) noexcept
{
    const auto& rows = grid.GetControlPoints();
    const auto c = static_cast<std::size_t>(column);
    const auto r = static_cast<std::size_t>(row);
    if (!MeshIndex(rows[r][c].tex_u, mesh.GetColumns(), span.i0) ||
        !MeshIndex(rows[r][c + 1].tex_u, mesh.GetColumns(), span.i1) ||
        !MeshIndex(rows[r][c].tex_v, mesh.GetRows(), span.j0) ||
        !MeshIndex(rows[r + 1][c].tex_v, mesh.GetRows(), span.j1)) {
        return false;
    }
    return span.i1 >= span.i0 && span.j1 >= span.j0;
}

// Visits the cells of a grid of at least 2 x 2 row by row; for each the mesh
// columns it covers (within the mesh) with their fraction, and for each
// column the mesh rows with theirs. A vertex on a border is written by both
// cells; the later one stays.
template <typename CellStart, typename ColumnStart, typename Vertex>
void FillCells(SWWarpMesh& mesh, const GeometricCorrectionOutput& grid, CellStart cellStart, ColumnStart columnStart,
    Vertex vertex)
{
    const int32_t rows = grid.GetRowCount();
    const int32_t columns = grid.GetColumnCount();
    // Returning here, or skipping a cell below, leaves the affected vertices at their previous
    // positions.
    if (rows < 2 || columns < 2 || !grid.IsRegular()) {
        return;
    }
    const int64_t meshColumns = mesh.GetColumns();
    const int64_t meshRows = mesh.GetRows();
    for (int32_t r = 0; r + 1 < rows; ++r) {
        for (int32_t c = 0; c + 1 < columns; ++c) {
            CellSpan span;
            if (!SpanOf(grid, c, r, mesh, span)) {
                continue;
            }
            // The order is fixed: cellStart, then columnStart for each mesh column, then vertex
            // for each row, since each callback uses what the one before it stored.
            cellStart(c, r);
            // Clipping limits only the loop. A cell from tex_u -0.5 to 0.5 on 10 columns spans -5
            // to 5, so the loop starts at column 0 with fraction 0.5. The upper limit is
            // meshColumns itself because there is one more vertex than cells.
            const int64_t firstColumn = std::max<int64_t>(span.i0, 0);
            const int64_t lastColumn = std::min<int64_t>(span.i1, meshColumns);
            // Vertex row j is stored in row meshRows - j.
            const int64_t firstRow = std::max<int64_t>(span.j0, 0);
            const int64_t lastRow = std::min<int64_t>(span.j1, meshRows);
            for (int64_t i = firstColumn; i <= lastColumn; ++i) {
                columnStart(Fraction(i, span.i0, span.i1));
                for (int64_t j = firstRow; j <= lastRow; ++j) {
                    mesh.Store(static_cast<int32_t>(i), static_cast<int32_t>(meshRows - j),
                        vertex(Fraction(j, span.j0, span.j1)));
                }
            }
        }
    }
}

constexpr int kPiecesPerSegment = 18;
// The lines are separate segments, so each piece stores both of its ends.
constexpr int kVerticesPerSegment = 2 * kPiecesPerSegment;

// Vertex count of the lines of a linear or curve grid: every segment between
// neighbouring points in 18 pieces.
int32_t SegmentLineCount(const GeometricCorrectionOutput& grid) noexcept
{
    const int64_t rows = grid.GetRowCount();
    const int64_t n = grid.GetColumnCount();
    if (rows == 0 || n == 0 || !grid.IsRegular()) {
        return 0;
    }
    // Must equal the number of vertices WriteSegmentLines stores, because Store does not check its
    // index. A 2 x 2 grid has 2 horizontal and 2 vertical segments, which makes 4 x 36 = 144.
    return static_cast<int32_t>(((n - 1) * rows + (rows - 1) * n) * kVerticesPerSegment);
}

// Writes the segment lines: first every horizontal segment (row by row, left
// to right), then every vertical one (column by column, from row 0). sample
// gives the point at fraction s of the segment between points a and a + 1 of
// the line (a row, or a column).
template <typename Sample>
void WriteSegmentLines(SWGridLineMesh& lines, const GeometricCorrectionOutput& grid,
    const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset, Sample sample)
{
    const auto& rows = grid.GetControlPoints();
    const int32_t rowCount = grid.GetRowCount();
    const int32_t n = grid.GetColumnCount();
    std::vector<float> steps(kPiecesPerSegment + 1);
    for (int j = 0; j <= kPiecesPerSegment; ++j) {
        // The factor is 1 / 18, so the steps run from 0 to about 1. Step 0 is exactly 0, which the
        // curve's sampler relies on to detect a new segment.
        steps[static_cast<std::size_t>(j)] = static_cast<float>(j) * 0.055555556f;
    }
    int32_t vertex = 0;
    const auto segment = [&](auto pointAt, int32_t count, int32_t a) {
        SWVector2 previous;
        for (int j = 0; j <= kPiecesPerSegment; ++j) {
            // Each sample goes through the overall grid, not just the segment's ends, so even a
            // straight segment follows the bends of the overall warp.
            const SWVector2 point = overall != nullptr
                ? overall->MapPoint(sample(pointAt, count, a, steps[static_cast<std::size_t>(j)]), scale, offset)
                : sample(pointAt, count, a, steps[static_cast<std::size_t>(j)]);
            // The first sample only sets the start; the other 18 each close one piece, so inner
            // points are stored twice.
            if (j > 0) {
                lines.Store(vertex++, previous);
                lines.Store(vertex++, point);
            }
            previous = point;
        }
    };
    for (int32_t r = 0; r < rowCount; ++r) {
        const auto inRow = [&rows, r](int32_t c) { return Pos(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]); };
        for (int32_t a = 0; a + 1 < n; ++a) {
            segment(inRow, n, a);
        }
    }
    for (int32_t c = 0; c < n; ++c) {
        const auto inColumn = [&rows, c](int32_t r) { return Pos(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]); };
        for (int32_t a = 0; a + 1 < rowCount; ++a) {
            segment(inColumn, rowCount, a);
        }
    }
}

// Fills the record of every cell (row by row) of base data of the kind; a
// cell without a record is skipped.
template <typename Data, typename Fill>
void FillRecords(SWGridBaseData& data, const GeometricCorrectionOutput& grid, int32_t kind, Fill fill)
{
    // The kind check makes the downcast below valid. Data of another kind is left untouched.
    if (data.GetKind() != kind || !grid.IsRegular()) {
        return;
    }
    auto& cells = static_cast<Data&>(data);
    const int32_t columns = grid.GetColumnCount();
    for (int32_t r = 0; r + 1 < grid.GetRowCount(); ++r) {
        for (int32_t c = 0; c + 1 < columns; ++c) {
            // The index must match the one EvaluateInCell computes: in a grid of 4 columns, column
            // 1 of row 1 is record 1 x 3 + 1 = 4. The data has to be resized for this grid
            // beforehand, or cells without a record are passed over.
            if (auto* cell = cells.GetCell(r * (columns - 1) + c)) {
                fill(*cell, c, r);
            }
        }
    }
}

} // namespace

// Picks by the same kinds as SWGridBaseData::Create, so a modifier and the base data made for one
// kind fit together. Other values give null.
std::unique_ptr<SWGridModifier> SWGridModifier::Create(int32_t kind)
{
    switch (kind) {
    case GeometricCorrectionOutput::kLinear:
        return std::make_unique<SWGridModifier_Linear>();
    case GeometricCorrectionOutput::kCurve:
        return std::make_unique<SWGridModifier_Curve>();
    case GeometricCorrectionOutput::kBezier:
        return std::make_unique<SWGridModifier_Nurb>();
    default:
        return nullptr;
    }
}

// True means the slot holds a mesh of exactly count vertices in the given colour. A mesh of the
// right size is reused with its old positions, which the caller then overwrites; a count of 0 or
// less drops the mesh.
bool SWGridModifier::PrepareLines(std::unique_ptr<SWGridLineMesh>& slot, int32_t count, const SWColour& colour)
{
    if (count <= 0) {
        slot.reset();
        return false;
    }
    if (!slot || slot->GetVertexCount() != count) {
        slot = std::make_unique<SWGridLineMesh>(count);
    }
    slot->SetColour(colour);
    return true;
}

// Linear

void SWGridModifier_Linear::ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput& grid,
    const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset)
{
    const auto& rows = grid.GetControlPoints();
    // Shared by the three callbacks: the first sets the corners and edges per cell, the second the
    // two ends per mesh column, and the third only blends between those ends.
    SWVector2 topLeft, topEdge, bottomLeft, bottomEdge, top, bottom;
    FillCells(
        mesh, grid,
        [&](int32_t c, int32_t r) {
            const auto& upper = rows[static_cast<std::size_t>(r)];
            const auto& lower = rows[static_cast<std::size_t>(r) + 1];
            topLeft = Pos(upper[static_cast<std::size_t>(c)]);
            topEdge = Pos(upper[static_cast<std::size_t>(c) + 1]) - topLeft;
            bottomLeft = Pos(lower[static_cast<std::size_t>(c)]);
            bottomEdge = Pos(lower[static_cast<std::size_t>(c) + 1]) - bottomLeft;
        },
        [&](float a) {
            top = topLeft + a * topEdge;
            bottom = bottomLeft + a * bottomEdge;
        },
        [&](float b) { return Map(top + b * (bottom - top), overall, scale, offset); });
}

void SWGridModifier_Linear::ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot,
    const GeometricCorrectionOutput& grid, const GeometricCorrectionOutput* overall, const SWVector2* scale,
    const SWVector2* offset, const SWColour& colour)
{
    if (!PrepareLines(slot, SegmentLineCount(grid), colour)) {
        return;
    }
    // A straight segment needs only its two end points, so the point count used for clamping is
    // ignored.
    WriteSegmentLines(*slot, grid, overall, scale, offset, [](auto pointAt, int32_t, int32_t a, float s) {
        const SWVector2 from = pointAt(a);
        return from + s * (pointAt(a + 1) - from);
    });
}

void SWGridModifier_Linear::ComputeBaseData(SWGridBaseData& data, const GeometricCorrectionOutput& grid)
{
    FillRecords<SWGridBaseData_Linear>(data, grid, GeometricCorrectionOutput::kLinear,
        [&grid](SWGridBaseData_Linear::Cell& cell, int32_t c, int32_t r) {
            cell = SWGridBaseData_Linear::MakeCell(grid, c, r);
        });
}

// Curve

void SWGridModifier_Curve::ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput& grid,
    const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset)
{
    // Holds the current mesh column's spline between the columnStart call that builds it and the
    // vertex calls that read it.
    Curve::Spline column{};
    FillCells(
        mesh, grid, [&](int32_t c, int32_t r) { Curve::FillCell(scratch_, grid, c, r); },
        [&](float s) {
            std::array<SWVector2, 4> q;
            for (std::size_t k = 0; k < 4; ++k) {
                // The same s goes through each row spline's own table, because the four rows can
                // be unevenly spaced in different ways.
                q[k] = Curve::EvaluateSpline(scratch_.rowSplines[k], Curve::ChordToParameter(scratch_.chords[k], s));
            }
            column = Curve::CatmullRomCoefficients(q[0], q[1], q[2], q[3]);
            // The full table is built once per mesh column and then read for each of its rows.
            // FillCell leaves this fifth table alone, so it can serve as scratch here.
            Curve::BuildChordTable(q[1], q[2], column, scratch_.chords[4]);
        },
        [&](float b) {
            return Map(Curve::EvaluateSpline(column, Curve::ChordToParameter(scratch_.chords[4], b)), overall, scale,
                offset);
        });
}

void SWGridModifier_Curve::ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot,
    const GeometricCorrectionOutput& grid, const GeometricCorrectionOutput* overall, const SWVector2* scale,
    const SWVector2* offset, const SWColour& colour)
{
    if (!PrepareLines(slot, SegmentLineCount(grid), colour)) {
        return;
    }
    // Every segment's samples come in order from s = 0, where its spline and
    // chord table are made.
    Curve::Spline spline{};
    // Borrowing a table of the scratch cell does no harm to ComputeMesh, which refills tables 0 to
    // 3 at each cell it visits.
    auto& table = scratch_.chords[0];
    WriteSegmentLines(*slot, grid, overall, scale, offset, [&](auto pointAt, int32_t count, int32_t a, float s) {
        // The exact comparison works because the first step is 0 times a constant. The spline and
        // table made here serve the segment's other 18 samples.
        if (s == 0.0f) {
            const auto at = [&](int32_t i) { return pointAt(Curve::ClampIndex(i, count)); };
            // In a line of 2 points the segment at a = 0 asks for points -1 and 2, which clamp to
            // 0 and 1.
            spline = Curve::CatmullRomCoefficients(at(a - 1), at(a), at(a + 1), at(a + 2));
            Curve::BuildChordTable(at(a), at(a + 1), spline, table);
        }
        return Curve::EvaluateSpline(spline, Curve::ChordToParameter(table, s));
    });
}

void SWGridModifier_Curve::ComputeBaseData(SWGridBaseData& data, const GeometricCorrectionOutput& grid)
{
    FillRecords<SWGridBaseData_Curve>(data, grid, GeometricCorrectionOutput::kCurve,
        [&grid](Curve::Cell& cell, int32_t c, int32_t r) { Curve::FillCell(cell, grid, c, r); });
}

// Bezier

void SWGridModifier_Nurb::ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput& grid,
    const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset)
{
    // Any other grid leaves the mesh as it was.
    if (!SWGridBaseData_Nurb::IsPatch(grid)) {
        return;
    }
    const int32_t columns = mesh.GetColumns();
    const int32_t rows = mesh.GetRows();
    for (int32_t k = 0; k <= rows; ++k) {
        // k / rows needs no flip: stored row 0 is v = 1, and there the weights 1, 0, 0, 0 select
        // control row 3. The mesh has at least one row and one column, so neither division is by
        // zero.
        rowWeights_ = SWGridBaseData_Nurb::BernsteinWeights(static_cast<float>(k) / static_cast<float>(rows));
        for (int32_t i = 0; i <= columns; ++i) {
            columnWeights_ =
                SWGridBaseData_Nurb::BernsteinWeights(static_cast<float>(i) / static_cast<float>(columns));
            mesh.Store(i, k,
                Map(SWGridBaseData_Nurb::EvaluatePatch(grid, rowWeights_, columnWeights_), overall, scale, offset));
        }
    }
}

void SWGridModifier_Nurb::ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot,
    const GeometricCorrectionOutput& grid, const GeometricCorrectionOutput* overall, const SWVector2* scale,
    const SWVector2* offset, const SWColour& colour)
{
    // Four borders of 39 pieces take 312 vertices and eight handles take 16, together 328 of the
    // 336.
    constexpr int32_t kVertices = 336;
    constexpr int kSamples = 40;
    // PrepareLines runs first, so a grid that is not a patch still gets a coloured mesh, with its
    // positions left alone.
    if (!PrepareLines(slot, kVertices, colour) || !SWGridBaseData_Nurb::IsPatch(grid)) {
        return;
    }
    SWGridLineMesh& lines = *slot;
    int32_t vertex = 0;
    // The weights at t = 0 and t = 1. As column weights they select columns 0 and 3; as row
    // weights they select control rows 3 and 0, in that order.
    const SWGridBaseData_Nurb::Weights first{1.0f, 0.0f, 0.0f, 0.0f};
    const SWGridBaseData_Nurb::Weights last{0.0f, 0.0f, 0.0f, 1.0f};
    // Along a border: fixed weights on one side, Bernstein weights on the other.
    const auto border = [&](bool fixedColumn, const SWGridBaseData_Nurb::Weights& fixed) {
        SWVector2 previous;
        for (int i = 0; i < kSamples; ++i) {
            // The factor is 1 / 39, so the 40 samples reach from 0 to about 1.
            const auto moving = SWGridBaseData_Nurb::BernsteinWeights(static_cast<float>(i) * 0.025641026f);
            rowWeights_ = fixedColumn ? moving : fixed;
            columnWeights_ = fixedColumn ? fixed : moving;
            const SWVector2 point =
                Map(SWGridBaseData_Nurb::EvaluatePatch(grid, rowWeights_, columnWeights_), overall, scale, offset);
            if (i > 0) {
                lines.Store(vertex++, previous);
                lines.Store(vertex++, point);
            }
            previous = point;
        }
    };
    border(true, first);
    border(true, last);
    border(false, first);
    border(false, last);
    const auto& rows = grid.GetControlPoints();
    // Joins a corner to a neighbouring control point. Both ends take the same mapping as the
    // borders, so the handles stay attached to the drawn corners.
    const auto handle = [&](int r0, int c0, int r1, int c1) {
        lines.Store(vertex++, Map(Pos(rows[static_cast<std::size_t>(r0)][static_cast<std::size_t>(c0)]), overall, scale, offset));
        lines.Store(vertex++, Map(Pos(rows[static_cast<std::size_t>(r1)][static_cast<std::size_t>(c1)]), overall, scale, offset));
    };
    handle(0, 0, 0, 1);
    handle(0, 0, 1, 0);
    handle(3, 0, 3, 1);
    handle(3, 0, 2, 0);
    handle(0, 3, 0, 2);
    handle(0, 3, 1, 3);
    handle(3, 3, 2, 3);
    handle(3, 3, 3, 2);
    // The last 8 vertices stay as they were.
}
