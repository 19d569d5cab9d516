#pragma once

#include <memory>

#include "Engine/GeometricCorrectionOutput.h"
#include "Engine/SWGridBaseData.h"
#include "Engine/SWGridGeometry.h"

// Turns a warp grid's control points into the vertices of an output mesh and
// of its grid lines, and fills the base data of its own kind. Every computed
// position passes through the overall grid (when given) before it is stored.
class SWGridModifier {
public:
    virtual ~SWGridModifier() = default;

    virtual void ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput& grid,
        const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset) = 0;
    virtual void ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot, const GeometricCorrectionOutput& grid,
        const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset,
        const SWColour& colour) = 0;
    virtual void ComputeBaseData(SWGridBaseData& data, const GeometricCorrectionOutput& grid) = 0;

    // The kind's modifier; null for kind none.
    static std::unique_ptr<SWGridModifier> Create(int32_t kind);

protected:
    // A slot holding a line mesh of exactly count vertices in the colour;
    // empty for count 0. False when it is empty.
    static bool PrepareLines(std::unique_ptr<SWGridLineMesh>& slot, int32_t count, const SWColour& colour);
    static SWVector2 Map(SWVector2 point, const GeometricCorrectionOutput* overall, const SWVector2* scale,
        const SWVector2* offset)
    {
        return overall != nullptr ? overall->MapPoint(point, scale, offset) : point;
    }
};

class SWGridModifier_Linear final : public SWGridModifier {
public:
    void ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput& grid, const GeometricCorrectionOutput* overall,
        const SWVector2* scale, const SWVector2* offset) override;
    void ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot, const GeometricCorrectionOutput& grid,
        const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset,
        const SWColour& colour) override;
    void ComputeBaseData(SWGridBaseData& data, const GeometricCorrectionOutput& grid) override;
};

class SWGridModifier_Curve final : public SWGridModifier {
public:
    void ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput& grid, const GeometricCorrectionOutput* overall,
        const SWVector2* scale, const SWVector2* offset) override;
    void ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot, const GeometricCorrectionOutput& grid,
        const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset,
        const SWColour& colour) override;
    void ComputeBaseData(SWGridBaseData& data, const GeometricCorrectionOutput& grid) override;

private:
    SWGridBaseData_Curve::Cell scratch_;
};

class SWGridModifier_Nurb final : public SWGridModifier {
public:
    void ComputeMesh(SWWarpMesh& mesh, const GeometricCorrectionOutput& grid, const GeometricCorrectionOutput* overall,
        const SWVector2* scale, const SWVector2* offset) override;
    void ComputeGridLines(std::unique_ptr<SWGridLineMesh>& slot, const GeometricCorrectionOutput& grid,
        const GeometricCorrectionOutput* overall, const SWVector2* scale, const SWVector2* offset,
        const SWColour& colour) override;
    void ComputeBaseData(SWGridBaseData&, const GeometricCorrectionOutput&) override {}

private:
    SWGridBaseData_Nurb::Weights rowWeights_{};
    SWGridBaseData_Nurb::Weights columnWeights_{};
};
