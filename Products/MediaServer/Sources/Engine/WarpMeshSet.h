#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/SWGridGeometry.h"

// The warp meshes of a projector wall, computed on the engine's own copy of
// the geometric correction: one output mesh per projector (index c + r x
// columns, row 0 at the top) with its grid lines, kept in step with the
// master settings by their change counters, so that only what changed is
// computed again. The GPU side uploads the meshes whose indexes Refresh
// reports.
class WarpMeshSet {
public:
    enum class Refreshed {
        kNothing,
        kSome, // the listed meshes were computed again
        kAll,  // every mesh was made anew
    };

    // The grid-line colour: RGB 47, 123, 210.
    static constexpr SWColour kGridLineColour{0.18431373f, 0.48235294f, 0.82352942f, 1.0f};

    // Copies what changed in the master since the last call (everything when
    // forced, or when the number of grids or the settings' counter moved)
    // and computes the meshes it touches. visualWidth and visualHeight: the
    // largest visual size, shared among the wall's columns and rows.
    Refreshed Refresh(const GeometricCorrectionSettings& master, int32_t columns, int32_t rows, int32_t visualWidth,
        int32_t visualHeight, bool force, std::vector<int32_t>& changed);

    const GeometricCorrectionSettings& GetSettings() const noexcept { return copy_; }
    int32_t GetMeshCount() const noexcept { return static_cast<int32_t>(meshes_.size()); }
    // Null outside the list.
    const SWWarpMesh* GetMesh(int32_t index) const noexcept;
    const SWGridLineMesh* GetGridLines(int32_t index) const noexcept;
    // Any projector grid of a kind other than none.
    bool IsAnyGridActive() const;

private:
    void Rebuild(int32_t visualWidth, int32_t visualHeight);
    void ComputeMeshes(const std::vector<int32_t>& indexes);
    void ComputeMesh(int32_t index);

    GeometricCorrectionSettings copy_;
    int32_t columns_ = 1;
    int32_t rows_ = 1;
    std::vector<std::unique_ptr<SWWarpMesh>> meshes_;
    std::vector<std::unique_ptr<SWGridLineMesh>> gridLines_;
};
