#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/GeometricCorrectionOutput.h"

// The geometric correction of the projector array: one warp grid per
// projector (index row x columns + column, row 0 at the top) and one overall
// grid across the whole array, kept in "GeometricSettings.xml" in the media
// library's root folder. The change counter moves on structural changes.
// Used on the user-interface thread; the engine works on copies.
class GeometricCorrectionSettings {
public:
    static constexpr const wchar_t* kFileName = L"GeometricSettings.xml";

    GeometricCorrectionSettings();

    // False, changing nothing, when the file is missing or malformed; false
    // too when a grid has no "Type" (the grids read before it stay).
    bool Load();
    bool Save() const;

    // Negative: nothing; otherwise adds empty grids or drops them from the end.
    void SetOutputCount(int32_t count);
    void ClearOutputs() noexcept { outputs_.clear(); }
    void ResetOverall();

    int32_t GetOutputCount() const noexcept { return static_cast<int32_t>(outputs_.size()); }
    // Null outside the list.
    GeometricCorrectionOutput* GetOutput(int32_t index) const noexcept;
    GeometricCorrectionOutput& GetOverall() const noexcept { return *overall_; }

    int32_t GetChangeCounter() const noexcept { return changeCounter_; }
    bool GetShowGrid() const noexcept { return showGrid_; }
    void SetShowGrid(bool show) noexcept;

private:
    std::vector<std::unique_ptr<GeometricCorrectionOutput>> outputs_;
    std::unique_ptr<GeometricCorrectionOutput> overall_;
    int32_t changeCounter_ = 0;
    bool showGrid_ = false;
};
