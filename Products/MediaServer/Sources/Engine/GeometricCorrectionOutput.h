#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class TiXmlElement;

// One warp grid of the geometric correction: rows of control points, each
// saying where a spot of the undistorted picture (tex) is drawn (pos). The
// change counter only has to differ after a change; consumers compare it.
//
// The grid's kind decides how the engine interpolates between the points;
// here the grid is held, edited by kind and stored.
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

    explicit GeometricCorrectionOutput(bool useBaseData = false) noexcept
        : useBaseData_(useBaseData)
    {
    }

    // Any value outside 0 to 3 is kNone. With resetPoints the points become
    // the kind's default, except between linear and curve, which keep them.
    void SetType(int32_t type, bool resetPoints);
    Type GetType() const noexcept { return type_; }
    // Linear and curve: 2 x 2; Bezier: 4 x 4 at 0, 0.25, 0.75, 1; none: no rows.
    void ResetControlPoints();

    const std::vector<Row>& GetControlPoints() const noexcept { return rows_; }
    void SetControlPoints(std::vector<Row> rows) { rows_ = std::move(rows); }

    bool UsesBaseData() const noexcept { return useBaseData_; }
    void SetUseBaseData(bool use) noexcept { useBaseData_ = use; }

    void MarkChanged() noexcept { ++changeCounter_; }
    int32_t GetChangeCounter() const noexcept { return changeCounter_; }

    // False, leaving the grid as it was, for an element without "Type".
    bool ReadXml(const TiXmlElement& element);
    bool WriteXml(TiXmlElement& element) const;

private:
    std::vector<Row> rows_;
    Type type_ = kNone;
    bool useBaseData_ = false;
    int32_t changeCounter_ = 0;
};
