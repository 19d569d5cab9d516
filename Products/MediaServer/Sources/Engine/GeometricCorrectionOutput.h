#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/SWGridGeometry.h"

class TiXmlElement;
class SWGridModifier;
class SWGridBaseData;

// One warp grid of the geometric correction: rows of control points, each
// saying where a spot of the undistorted picture (tex) is drawn (pos). The
// kind's modifier turns the points into meshes and grid lines; a grid that
// uses base data keeps its cells precomputed so single points map quickly
// (the overall grid maps every vertex of every output). The change counter
// only has to differ after a change; consumers compare it.
//
// No lock: the settings that hold grids guard them (GeometricCorrectionSettings).
class GeometricCorrectionOutput {
public:
    struct ControlPoint {
        float tex_u = 0.0f;
        float tex_v = 0.0f;
        float pos_x = 0.0f;
        float pos_y = 0.0f;
        bool operator==(const ControlPoint&) const = default;
    };
    using Row = std::vector<ControlPoint>;

    enum Type : int32_t {
        kNone = 0,
        kLinear = 1,
        kCurve = 2,
        kBezier = 3,
    };

    // Grids read from files hold at most this many rows and points a row, as
    // the editing panel allows.
    static constexpr std::size_t kMaxFileRows = 20;
    static constexpr std::size_t kMaxFileColumns = 20;

    explicit GeometricCorrectionOutput(bool useBaseData = false) noexcept;
    ~GeometricCorrectionOutput();
    GeometricCorrectionOutput(const GeometricCorrectionOutput&) = delete;
    GeometricCorrectionOutput& operator=(const GeometricCorrectionOutput&) = delete;

    // Any value outside 0 to 3 is kNone. With resetPoints the points become
    // the kind's default, except between linear and curve, which keep them.
    // Makes the kind's modifier, rebuilds the base data, marks a change.
    void SetType(int32_t type, bool resetPoints);
    Type GetType() const noexcept { return type_; }
    // Linear and curve: 2 x 2; Bezier: 4 x 4 at 0, 0.25, 0.75, 1; none: no rows.
    void ResetControlPoints();

    const std::vector<Row>& GetControlPoints() const noexcept { return rows_; }
    void SetControlPoints(std::vector<Row> rows) { rows_ = std::move(rows); }
    // Null outside the grid.
    ControlPoint* GetControlPoint(int32_t column, int32_t row) noexcept;
    int32_t GetRowCount() const noexcept { return static_cast<int32_t>(rows_.size()); }
    // The first row's point count, which every count of the grid uses.
    int32_t GetColumnCount() const noexcept
    {
        return rows_.empty() ? 0 : static_cast<int32_t>(rows_.front().size());
    }
    // Every row holds as many points as the first.
    bool IsRegular() const noexcept;

    bool UsesBaseData() const noexcept { return useBaseData_; }
    void SetUseBaseData(bool use);
    // Recomputes the base data's cells from the points; after editing or
    // moving points, before points are mapped again.
    void UpdateBaseData();

    void MarkChanged() noexcept { ++changeCounter_; }
    int32_t GetChangeCounter() const noexcept { return changeCounter_; }
    bool HasChangedSince(const GeometricCorrectionOutput& other) const noexcept
    {
        return changeCounter_ != other.changeCounter_;
    }
    // True, storing the counter there, when it differs from the caller's copy.
    bool PollChange(int32_t& seen) const noexcept;

    // Kind, points, base data and the change counter (taken over, not moved on).
    void CopyFrom(const GeometricCorrectionOutput& other);

    // Editing; the caller marks the change (and updates the base data).
    // Columns and rows are doubled by midpoints, or every second one removed.
    void InsertColumns();
    void RemoveColumns();
    void InsertRows();
    void RemoveRows();

    // (column, row) of the point whose position lies nearest (x, y), the
    // first visited among equals; a tolerance, made non-negative in place,
    // skips points further away on either axis. (-1, -1) for none.
    std::pair<int32_t, int32_t> FindNearestControlPoint(float x, float y, SWVector2* tolerance) const noexcept;
    // (column, row) of an index row x columns + column, or (-1, -1).
    std::pair<int32_t, int32_t> IndexToCell(int32_t index) const noexcept;
    int32_t CellToIndex(int32_t column, int32_t row) const noexcept;

    // Where the texture-space point is drawn, through the base data; the
    // point itself without base data. With scale and offset the point is
    // first taken into the grid's space (point x scale + offset) and the
    // result taken back.
    SWVector2 MapPoint(SWVector2 point, const SWVector2* scale = nullptr, const SWVector2* offset = nullptr) const;

    // Writes the mesh vertices the grid covers, each mapped through the
    // overall grid when given; nothing for kind none.
    void ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput* overall = nullptr,
        const SWVector2* scale = nullptr, const SWVector2* offset = nullptr) const;
    // Makes the slot hold a line mesh of the kind's vertex count (none when
    // that count is 0) in the colour and writes the grid's lines.
    void ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot, const GeometricCorrectionOutput* overall,
        const SWVector2* scale, const SWVector2* offset, const SWColour& colour) const;

    // False, leaving the grid as it was, for an element without "Type".
    // Rows beyond 20 and points beyond 20 a row are dropped, rows longer than
    // the first cut to its length and shorter ones padded (logged).
    bool ReadXml(const TiXmlElement& element);
    bool WriteXml(TiXmlElement& element) const;

private:
    void MakeModifier();
    void RebuildBaseData();

    std::vector<Row> rows_;
    std::unique_ptr<SWGridModifier> modifier_;
    Type type_ = kNone;
    bool useBaseData_ = false;
    std::unique_ptr<SWGridBaseData> baseData_;
    int32_t changeCounter_ = 0;
};
