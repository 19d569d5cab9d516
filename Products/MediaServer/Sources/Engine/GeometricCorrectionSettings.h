#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Engine/GeometricCorrectionOutput.h"

// The geometric correction of the projector array: one warp grid per
// projector (index row x columns + column, row 0 at the top) and one overall
// grid across the whole array, kept in "GeometricSettings.xml" in the media
// library's root folder. The change counter moves on structural changes.
//
// Changed on the user-interface thread; the engine copies it once per frame
// (TakeSnapshot) into a copy of its own. Both sides hold the lock: the
// operations here take it themselves, and whoever edits a grid through
// GetOutput or GetOverall holds Lock() for the edit, so a copy never reads a
// grid that is being reallocated.
class GeometricCorrectionSettings {
public:
    static constexpr const wchar_t* kFileName = L"GeometricSettings.xml";

    GeometricCorrectionSettings();
    ~GeometricCorrectionSettings();
    GeometricCorrectionSettings(const GeometricCorrectionSettings&) = delete;
    GeometricCorrectionSettings& operator=(const GeometricCorrectionSettings&) = delete;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }

    // False, changing nothing, when the file is missing or malformed (kept
    // as ".bad"); false too when a grid has no "Type" (the grids read before
    // it stay). At most maxOutputs per-projector grids are read.
    bool Load(int32_t maxOutputs = std::numeric_limits<int32_t>::max());
    bool Save() const;

    // Negative: nothing; otherwise adds empty grids or drops them from the end.
    void SetOutputCount(int32_t count);
    void ClearOutputs();
    void ResetOverall();

    // Every grid (as many as the other has); not the counter nor show grid.
    void CopyFrom(const GeometricCorrectionSettings& other);
    // The engine's copy: CopyFrom under the other's lock, with its counter
    // and show-grid flag.
    void TakeSnapshot(const GeometricCorrectionSettings& master);

    // Columns and rows of a projector's output mesh: a quarter of its pixel
    // size while its grid is active, else 1 x 1.
    std::pair<int32_t, int32_t> GetMeshResolution(int32_t index, int32_t width, int32_t height) const;

    int32_t GetOutputCount() const noexcept { return static_cast<int32_t>(outputs_.size()); }
    // Null outside the list.
    GeometricCorrectionOutput* GetOutput(int32_t index) const noexcept;
    GeometricCorrectionOutput& GetOverall() const noexcept { return *overall_; }

    int32_t GetChangeCounter() const noexcept { return changeCounter_; }
    bool GetShowGrid() const noexcept { return showGrid_; }
    void SetShowGrid(bool show);
    // A structural change (a kind chosen in the panel).
    void MarkChanged();

private:
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<GeometricCorrectionOutput>> outputs_;
    std::unique_ptr<GeometricCorrectionOutput> overall_;
    int32_t changeCounter_ = 0;
    bool showGrid_ = false;
};
