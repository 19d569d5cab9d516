#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Engine/GeometricCorrectionOutput.h"
#include "Engine/SWGridGeometry.h"

// The precomputed cells of a warp grid that maps single points (the overall
// grid maps every vertex of every output mesh through it): filled once per
// change by the kind's modifier, read by every evaluation. Evaluating
// allocates and changes nothing.
class SWGridBaseData {
public:
    explicit SWGridBaseData(int32_t kind) noexcept : kind_(kind) {}
    virtual ~SWGridBaseData() = default;
    SWGridBaseData(const SWGridBaseData&) = delete;
    SWGridBaseData& operator=(const SWGridBaseData&) = delete;

    int32_t GetKind() const noexcept { return kind_; }

    // One record per control point of a grid of at least 2 x 2 (the cells use
    // the first (rows - 1) x (columns - 1), row by row); none for a smaller
    // grid. Records stay when their count is already right.
    virtual void Resize(const GeometricCorrectionOutput& grid) = 0;
    virtual void Clear() = 0;
    // The warped position of a texture-space point; the point itself when
    // the grid cannot map it.
    virtual SWVector2 Evaluate(const GeometricCorrectionOutput& grid, SWVector2 point, const SWVector2* scale,
        const SWVector2* offset) const = 0;
    // From base data of the same kind only.
    virtual void CopyFrom(const SWGridBaseData& other) = 0;

    // The kind's empty base data; null for kind none.
    static std::unique_ptr<SWGridBaseData> Create(int32_t kind);

protected:
    // Into the grid's own texture space and back.
    static SWVector2 ToGrid(SWVector2 point, const SWVector2* scale, const SWVector2* offset) noexcept;
    static SWVector2 FromGrid(SWVector2 point, const SWVector2* scale, const SWVector2* offset) noexcept;
    // The cell (column, row) that holds the point, border cells for points
    // outside; false when none does (a grid too small, a point not a number).
    static bool FindCell(const GeometricCorrectionOutput& grid, SWVector2 point, int32_t& column,
        int32_t& row) noexcept;
    // The point through the cell that holds it: evaluate(cell, a, b) with
    // a and b the point's fractions of the cell's texture extent.
    template <typename Data, typename Evaluate>
    static SWVector2 EvaluateInCell(const Data& data, const GeometricCorrectionOutput& grid, SWVector2 point,
        const SWVector2* scale, const SWVector2* offset, Evaluate evaluate)
    {
        const SWVector2 p = ToGrid(point, scale, offset);
        int32_t column = 0;
        int32_t row = 0;
        if (!FindCell(grid, p, column, row)) {
            return point;
        }
        const auto* cell = data.GetCell(row * (grid.GetColumnCount() - 1) + column);
        if (cell == nullptr) {
            return point;
        }
        const float a = (p.x - cell->texOrigin.x) / std::max(cell->texExtent.x, 0.000001f);
        const float b = (p.y - cell->texOrigin.y) / std::max(cell->texExtent.y, 0.000001f);
        return FromGrid(evaluate(*cell, a, b), scale, offset);
    }

private:
    int32_t kind_;
};

// Bilinear cells.
class SWGridBaseData_Linear final : public SWGridBaseData {
public:
    struct Cell {
        SWVector2 texOrigin;
        SWVector2 texExtent;
        SWVector2 topLeft;
        SWVector2 bottomLeft;
        SWVector2 topEdge;
        SWVector2 bottomEdge;
    };

    SWGridBaseData_Linear() noexcept : SWGridBaseData(GeometricCorrectionOutput::kLinear) {}

    void Resize(const GeometricCorrectionOutput& grid) override;
    void Clear() override { cells_.clear(); }
    SWVector2 Evaluate(const GeometricCorrectionOutput& grid, SWVector2 point, const SWVector2* scale,
        const SWVector2* offset) const override;
    void CopyFrom(const SWGridBaseData& other) override;

    // Null when the index has no record.
    Cell* GetCell(int32_t index) noexcept;
    const Cell* GetCell(int32_t index) const noexcept;
    std::size_t GetCellCount() const noexcept { return cells_.size(); }

    static Cell MakeCell(const GeometricCorrectionOutput& grid, int32_t column, int32_t row) noexcept;

private:
    std::vector<Cell> cells_;
};

// Bicubic Catmull-Rom cells whose splines are re-parameterised by chord
// length, so equal steps come out as equal steps along each segment.
class SWGridBaseData_Curve final : public SWGridBaseData {
public:
    static constexpr int kChordEntries = 21;
    using ChordTable = std::array<float, kChordEntries>;
    // a0, a1, a2, a3 of one spline segment.
    using Spline = std::array<SWVector2, 4>;

    struct Cell {
        SWVector2 texOrigin;
        SWVector2 texExtent;
        // Tables 0 to 3 belong to the row splines; 4 is the column spline's,
        // built afresh by every evaluation.
        std::array<ChordTable, 5> chords{};
        std::array<Spline, 4> rowSplines{};
    };

    SWGridBaseData_Curve() noexcept : SWGridBaseData(GeometricCorrectionOutput::kCurve) {}

    void Resize(const GeometricCorrectionOutput& grid) override;
    void Clear() override { cells_.clear(); }
    SWVector2 Evaluate(const GeometricCorrectionOutput& grid, SWVector2 point, const SWVector2* scale,
        const SWVector2* offset) const override;
    void CopyFrom(const SWGridBaseData& other) override;

    Cell* GetCell(int32_t index) noexcept;
    const Cell* GetCell(int32_t index) const noexcept;
    std::size_t GetCellCount() const noexcept { return cells_.size(); }

    // Fills the cell's texture origin and extent, row splines and tables 0 to 3.
    static void FillCell(Cell& cell, const GeometricCorrectionOutput& grid, int32_t column, int32_t row) noexcept;
    // The point of the cell at fractions (a, b) of its extent; table is scratch.
    static SWVector2 EvaluateCell(const Cell& cell, float a, float b, ChordTable& table) noexcept;

    // Spline tools.
    static int32_t ClampIndex(int32_t index, int32_t count) noexcept;
    static Spline CatmullRomCoefficients(SWVector2 p0, SWVector2 p1, SWVector2 p2, SWVector2 p3) noexcept;
    // The uniform segment from p1 (t = 0) to p2 (t = 1).
    static SWVector2 EvaluateSpline(const Spline& spline, float t) noexcept;
    // How far along the chord p1 -> p2 the curve point at t = 0, 0.05, ...
    // lies, as a fraction of the chord. No numbers for a zero chord.
    static void BuildChordTable(SWVector2 p1, SWVector2 p2, const Spline& spline, ChordTable& table) noexcept;
    static float ChordToParameter(const ChordTable& table, float s) noexcept;
    // ChordToParameter(BuildChordTable(p1, p2, spline), s), building only
    // the entries it reads; table is scratch.
    static float ChordToParameterAlong(SWVector2 p1, SWVector2 p2, const Spline& spline, float s,
        ChordTable& table) noexcept;

private:
    std::vector<Cell> cells_;
};

// One bicubic Bernstein patch over exactly 4 x 4 points; no cells.
class SWGridBaseData_Nurb final : public SWGridBaseData {
public:
    using Weights = std::array<float, 4>;

    SWGridBaseData_Nurb() noexcept : SWGridBaseData(GeometricCorrectionOutput::kBezier) {}

    void Resize(const GeometricCorrectionOutput&) override {}
    void Clear() override {}
    SWVector2 Evaluate(const GeometricCorrectionOutput& grid, SWVector2 point, const SWVector2* scale,
        const SWVector2* offset) const override;
    void CopyFrom(const SWGridBaseData&) override {}

    static Weights BernsteinWeights(float t) noexcept;
    // Sum of rowWeights[k] x columnWeights[c] x P[3 - k][c].pos: row weight
    // k applies to control row 3 - k. The grid must be 4 x 4.
    static SWVector2 EvaluatePatch(const GeometricCorrectionOutput& grid, const Weights& rowWeights,
        const Weights& columnWeights) noexcept;
    // A grid of exactly 4 rows of 4 points.
    static bool IsPatch(const GeometricCorrectionOutput& grid) noexcept;
};
