#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "Model/FourCharCode.h"
#include "System/ObserverStorage.h"
#include "System/ThreadSafeObservableBase.h"

// One playable slot of the simple-mode show: a visual or an effect with all
// a layer needs to play it, as 71 float parameters addressed by four-character
// codes. Parameters are atomic words that any thread may read or set; the
// changed mark and the observer list are guarded by the cell's mutex.
//
// So far the cell holds its parameters, their defaults and the typed views a
// layer copies. Intensity fading, controller bindings, presets and the cell
// file elements join this class later.
class SimpleModeCell : public ThreadSafeObservableBase<ObserverSmallVector<2>> {
public:
    // Positions in the parameter table.
    enum Parameter : int32_t {
        kPriority, kFadeTime, kTransparency, kTransparencyMax, kCopyMode, kTransition, kEffectId,
        kFxParam1, kFxParam2, kFxParam3, kFxParam4,
        kPositionX, kPositionY, kPositionZ, kRotationX, kRotationY, kRotationZ,
        kRotationXMode, kRotationYMode, kRotationZMode, kSizeX, kSizeY,
        kRed, kGreen, kBlue, kHue, kSaturation, kValue, kBrightness, kContrast,
        kAspectRatio, kSoundVolume, kSoundPan,
        kCroppingPoint1X, kCroppingPoint1Y, kCroppingPoint2X, kCroppingPoint2Y,
        kCroppingPoint3X, kCroppingPoint3Y, kCroppingPoint4X, kCroppingPoint4Y,
        kCroppingSoftness, kMaskType, kMaskCenter, kMaskWidth, kMaskSmooth,
        kVisualLibrary, kVisualFile, kMovieSpeed, kMovieLoopMode, kMovieStartPoint,
        kMovieLoopBegin, kMovieLoopEnd, kMoviePlayPause, kShape, kTiling, kKeystoneMode,
        kKeystoneX1, kKeystoneX2, kKeystoneX3, kKeystoneX4,
        kKeystoneY1, kKeystoneY2, kKeystoneY3, kKeystoneY4,
        kText, kLocalLatch, kOutput, kLyricsNext, kLyricsPrevious, kLyricsReset,
        kParameterCount
    };

    SimpleModeCell(int32_t patchId, int32_t cellIndex);

    int32_t GetPatchId() const noexcept { return patchId_; }
    int32_t GetCellIndex() const noexcept { return cellIndex_; }

    // Every parameter that has a default takes it.
    void ApplyDefaults();

    // The position of a code in the table; kParameterCount for other codes.
    static int32_t IndexFromCode(FourCharCode code) noexcept;
    static FourCharCode CodeAt(int32_t index) noexcept;
    // The name used in cell files ("TRANSPARENCY"); empty for other codes.
    static std::wstring_view GetParameterName(FourCharCode code) noexcept;

    // Marks the cell changed when the value differs from the stored one.
    // Positions outside the table are ignored (reads give 0).
    void SetParameter(int32_t index, float value);
    float GetParameter(int32_t index) const noexcept;
    void SetParameterByCode(FourCharCode code, float value);
    float GetParameterByCode(FourCharCode code) const noexcept;

    // TRSP x FTPM (the maximum transparency).
    float GetEffectiveTransparency() const noexcept;
    // Modes from the DMX step round(v x 255) of the parameter.
    int32_t GetCopyMode() const noexcept;
    int32_t GetMaskType() const noexcept;
    int32_t GetShape() const noexcept;
    int32_t GetMovieLoopMode() const noexcept;

    std::array<float, 2> GetSize() const noexcept;
    std::array<float, 3> GetColour() const noexcept;
    std::array<float, 3> GetHsv() const noexcept;
    std::array<float, 2> GetBrightnessContrast() const noexcept;
    // point: 1..4; others give (0, 0).
    std::array<float, 2> GetCroppingPoint(int point) const noexcept;

private:
    std::array<std::atomic<float>, kParameterCount> parameters_{};
    int32_t patchId_;
    int32_t cellIndex_;
};
