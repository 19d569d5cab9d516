#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Model/FourCharCode.h"
#include "Model/IntensityFader.h"
#include "System/ObserverStorage.h"
#include "System/ThreadSafeObservableBase.h"

class ControlMappings;
class Effect;
class LayerDispatcher;
class TiXmlElement;
struct SimpleModeShowSettings;

// One playable slot of the simple-mode show: a visual or an effect with all
// a layer needs to play it, as 71 float parameters addressed by four-character
// codes. Parameters are atomic words that any thread may read or set; the
// changed mark and the observer list are guarded by the cell's mutex.
// The intensity fader is spin-locked: the user-interface thread sets its
// target, the engine thread ticks it every frame and, while the intensity is
// above 0.01, keeps the cell queued in the layer dispatcher.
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

    // One of the three parameters a controller drives besides the intensity.
    struct BindingSlot {
        FourCharCode code = 0; // 0: empty
        int32_t dmxOffset = -1;
        int32_t midiOffset = -1;
        std::wstring key;
        bool operator==(const BindingSlot& other) const = default;
    };
    static constexpr int32_t kBindingSlotCount = 3;
    static constexpr float kDispatchThreshold = 0.01f;

    SimpleModeCell(int32_t patchId, int32_t cellIndex);
    // Another cell's values under its patch id and index; observers and the
    // fader's state are not copied.
    SimpleModeCell(const SimpleModeCell& other);
    SimpleModeCell& operator=(const SimpleModeCell&) = delete;

    // Parameters, binding slots and preset names of other, under the given
    // patch id and index; then the presets are applied.
    void CopyFrom(const SimpleModeCell& other, int32_t patchId, int32_t cellIndex);
    // Empty binding slots, the defaults, then the presets.
    void Reset();
    // Also names the default preset of each kind.
    void ApplyPresets();

    int32_t GetPatchId() const noexcept { return patchId_; }
    int32_t GetCellIndex() const noexcept { return cellIndex_; }

    // Every parameter that has a default takes it; the preset names become
    // the default preset names.
    void ApplyDefaults();

    // The position of a code in the table; kParameterCount for other codes.
    static int32_t IndexFromCode(FourCharCode code) noexcept;
    static FourCharCode CodeAt(int32_t index) noexcept;
    // The name used in cell files ("TRANSPARENCY"); empty for other codes.
    static std::wstring_view GetParameterName(FourCharCode code) noexcept;
    // Exact, case-sensitive; 0 for names not in the table.
    static FourCharCode CodeFromName(std::wstring_view name) noexcept;
    // The short label of a code, "--" for other codes.
    static std::wstring_view GetDisplayName(FourCharCode code) noexcept;
    // The parameters offered to controllers, in the order menus list them.
    struct ParameterDescriptor {
        FourCharCode code;
        const wchar_t* longName;
        const wchar_t* shortName;
    };
    static std::span<const ParameterDescriptor> GetParameterDescriptors() noexcept;

    // Marks the cell changed when the value differs from the stored one.
    // Positions outside the table are ignored (reads give 0).
    void SetParameter(int32_t index, float value);
    float GetParameter(int32_t index) const noexcept;
    void SetParameterByCode(FourCharCode code, float value);
    float GetParameterByCode(FourCharCode code) const noexcept;
    void SetParameterByName(std::wstring_view name, float value);

    // 0 foreground, 1 normal, 2 background: PRIO truncated, low 8 bits.
    int32_t GetPriority() const noexcept;
    void SetPriority(int32_t priority);
    float GetTransparency() const noexcept { return GetParameter(kTransparency); }
    void SetTransparency(float value) { SetParameter(kTransparency, value); }
    int32_t GetVisualFile() const noexcept;
    int32_t GetVisualLibrary() const noexcept;
    uint8_t GetOutput() const noexcept;
    void SetOutput(uint8_t step);
    float GetEffectValue() const noexcept { return GetParameter(kEffectId); }
    // The effect library's entry n - 1 for n = (int)(EFCT x 1000 + 0.4); null for 0.
    Effect* GetEffect() const;
    void SetEffectByName(std::wstring_view name);

    // TRSP x FTPM (the maximum transparency).
    float GetEffectiveTransparency() const noexcept;
    // Modes from the DMX step round(v x 255) of the parameter.
    int32_t GetCopyMode() const noexcept;
    int32_t GetMaskType() const noexcept;
    int32_t GetShape() const noexcept;
    int32_t GetMovieLoopMode() const noexcept;
    // Each writes the centre step of the mode's band; other modes change nothing.
    void SetCopyMode(int32_t mode);
    void SetMaskType(int32_t mode);
    void SetShape(int32_t mode);
    void SetMovieLoopMode(int32_t mode);

    std::array<float, 2> GetSize() const noexcept;
    std::array<float, 3> GetColour() const noexcept;
    std::array<float, 3> GetHsv() const noexcept;
    std::array<float, 2> GetBrightnessContrast() const noexcept;
    // point: 1..4; others give (0, 0).
    std::array<float, 2> GetCroppingPoint(int point) const noexcept;

    // Intensity: fades to the value, or jumps to it without fade.
    void SetIntensity(bool fade, float value);
    float GetIntensity() const { return fader_.GetValue(); }
    // Where the intensity fades to.
    float GetIntensityTarget() const { return fader_.GetTarget(); }
    // When a change was marked: the observers hear of it, and the fade time
    // becomes FADETIME x 100 s.
    void UpdateFadeTime();
    // Once per engine frame: ticks the fader at now (TimeService seconds),
    // queues or removes the cell in the dispatcher and mirrors the intensity
    // into TRSP. No lock and no allocation while nothing changes.
    void UpdateFader(LayerDispatcher& dispatcher, double now);

    // Written by the layer dispatcher only.
    bool IsDispatched() const noexcept { return dispatched_.load(std::memory_order_acquire); }

    const std::wstring& GetEffectPresetName() const noexcept { return effectPresetName_; }
    const std::wstring& GetPositionPresetName() const noexcept { return positionPresetName_; }
    const std::wstring& GetMixingPresetName() const noexcept { return mixingPresetName_; }
    void SetEffectPresetName(std::wstring name) { effectPresetName_ = std::move(name); }
    void SetPositionPresetName(std::wstring name) { positionPresetName_ = std::move(name); }
    void SetMixingPresetName(std::wstring name) { mixingPresetName_ = std::move(name); }

    // slot: 0..2; others give an empty slot and set nothing.
    BindingSlot GetBindingSlot(int32_t slot) const;
    void SetBindingSlot(int32_t slot, const BindingSlot& value);

    // The cell's element of a patch file. Both return true.
    bool Load(const TiXmlElement& cell);
    bool Save(TiXmlElement& cell) const;

    // The slot codes from the parameter mappings of this cell; true when one
    // changed.
    bool SyncBindingCodes(const ControlMappings& mappings);
    // The INTENSITY binding and the slot bindings of this cell, from the
    // show's settings.
    void BuildControlMappings(ControlMappings& mappings, const SimpleModeShowSettings& settings) const;

private:
    friend class LayerDispatcher;
    void SetDispatched(bool dispatched) noexcept { dispatched_.store(dispatched, std::memory_order_release); }

    // What every engine frame reads of an idle cell (the fader, the mark of
    // dispatch, TRSP among the first parameters) lies together.
    IntensityFader fader_{0.0f, 0.0f, 1.0f, 0.0f};
    std::atomic<bool> dispatched_{false};
    std::array<std::atomic<float>, kParameterCount> parameters_{};
    std::array<BindingSlot, kBindingSlotCount> bindingSlots_{};
    std::wstring effectPresetName_;
    std::wstring positionPresetName_;
    std::wstring mixingPresetName_;
    int32_t patchId_;
    int32_t cellIndex_;
};
