#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include <boost/container/static_vector.hpp>

#include "Model/ControlVariable.h"
#include "Model/FourCharCode.h"
#include "System/Observer.h"
#include "System/ObserverStorage.h"
#include "System/ThreadSafeObservableBase.h"

struct CellEffectSlot;
class Effect;
class FixtureEffectPreset;
class SimpleModeCell;
class Transition;
class VisualSource;

// One playback layer of the show: which visual plays and how it is mixed,
// placed, coloured, masked and timed. It is a fixed table of 68 control
// variables (normalised 0..1, one DMX step being 1/255) with getters that turn
// them into the steps, modes and ranges the engine uses.
//
// Any thread may read the getters (each is one load of one atomic word) and
// write through the setters. A variable's change only marks the layer; the
// project's user-interface tick calls NotifyObservers, so observers hear of a
// layer at most once per tick, outside the layer's mutex.
class Layer : public ThreadSafeObservableBase<ObserverSmallVector<16>>, public Observer {
public:
    // The rows of the parameter table, in table order.
    enum Parameter : int32_t {
        kTransparency, kCopyMode, kTransition, kEffectLibrary, kEffect,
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
        kText, kOutput, kLyricsNext, kLyricsPrevious, kLyricsReset,
        kParameterCount
    };

    // fixtureEffects: EFFECTLIBRARY and EFFECT select a preset of the fixture
    // personality's effect libraries (fixture mode); otherwise EFFECT holds an
    // effect number of the effect library divided by 1000 (theater mode).
    explicit Layer(bool fixtureEffects);
    ~Layer() override;

    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    bool UsesFixtureEffects() const noexcept { return fixtureEffects_; }

    int32_t GetVariableCount() const noexcept { return static_cast<int32_t>(variables_.size()); }
    ControlVariable& GetVariable(Parameter row) noexcept { return variables_[static_cast<std::size_t>(row)]; }
    const ControlVariable& GetVariable(Parameter row) const noexcept
    {
        return variables_[static_cast<std::size_t>(row)];
    }
    // Linear searches in table order, for set-up code; null when absent.
    ControlVariable* FindVariable(FourCharCode code) noexcept;
    const ControlVariable* FindVariable(FourCharCode code) const noexcept;
    ControlVariable* FindVariableByName(std::wstring_view name) noexcept;
    const ControlVariable* FindVariableByName(std::wstring_view name) const noexcept;

    float GetTransparency() const noexcept { return Value(kTransparency); }
    void SetTransparency(float value) { GetVariable(kTransparency).SetValue(value); }
    // 0 mix, 3 add, 4 subtract, 2 multiply, 12 minimum, 13 maximum.
    int32_t GetCopyMode() const noexcept;
    // Other modes are ignored.
    void SetCopyMode(int32_t mode);

    int32_t GetEffectLibraryIndex() const noexcept;
    int32_t GetEffectIndex() const noexcept;
    // The effect to apply, or null (see the constructor).
    Effect* GetEffect() const;
    // The fixture-effect preset that EFFECTLIBRARY and EFFECT select, or
    // null; held, it keeps its library set alive across a reload.
    std::shared_ptr<const FixtureEffectPreset> GetFixtureEffect() const;
    std::array<float, 4> GetFxParams() const noexcept;

    // x, y, z in -1..1; z runs against its parameter.
    std::array<float, 3> GetPosition() const noexcept;
    std::array<float, 3> GetRotation() const noexcept;
    bool GetRotationXMode() const noexcept { return Value(kRotationXMode) > 0.5f; }
    bool GetRotationYMode() const noexcept { return Value(kRotationYMode) > 0.5f; }
    bool GetRotationZMode() const noexcept { return Value(kRotationZMode) > 0.5f; }
    std::array<float, 2> GetSize() const noexcept { return {Value(kSizeX), Value(kSizeY)}; }
    std::array<float, 3> GetColour() const noexcept { return {Value(kRed), Value(kGreen), Value(kBlue)}; }
    std::array<float, 3> GetHsv() const noexcept { return {Value(kHue), Value(kSaturation), Value(kValue)}; }
    std::array<float, 2> GetBrightnessContrast() const noexcept { return {Value(kBrightness), Value(kContrast)}; }
    // 0 stretch, 1 auto, 2 "4:3", 3 "16:9", 4 "16:10", 5 "5:4".
    int32_t GetAspectRatio() const noexcept;
    // Audio gain 0..2.
    float GetSoundVolume() const noexcept { return Value(kSoundVolume) * 2.0f; }
    float GetSoundPan() const noexcept { return Value(kSoundPan); }

    std::array<float, 2> GetCroppingPoint1() const noexcept { return Pair(kCroppingPoint1X); }
    std::array<float, 2> GetCroppingPoint2() const noexcept { return Pair(kCroppingPoint2X); }
    std::array<float, 2> GetCroppingPoint3() const noexcept { return Pair(kCroppingPoint3X); }
    std::array<float, 2> GetCroppingPoint4() const noexcept { return Pair(kCroppingPoint4X); }
    float GetCroppingSoftness() const noexcept { return Value(kCroppingSoftness); }

    // 0 none, 1 luma band reject, 2 luma band pass, 3 chroma band reject,
    // 4 chroma band pass.
    int32_t GetMaskType() const noexcept;
    // 0..5; mode 5 reads back as 0. Higher modes are ignored.
    void SetMaskType(int32_t mode);
    float GetMaskCenter() const noexcept { return Value(kMaskCenter); }
    float GetMaskWidth() const noexcept { return Value(kMaskWidth); }
    float GetMaskSmooth() const noexcept { return Value(kMaskSmooth); }

    // Media-library folder and slot (0: no visual) as DMX steps.
    int32_t GetVisualLibraryIndex() const noexcept;
    int32_t GetVisualFileIndex() const noexcept;
    // Null when the layer is transparent or names no slot; the library's
    // no-visual source for an empty slot.
    VisualSource* GetCurrentVisual() const;

    // 0.25 is normal speed; 0 while paused; 1 when following timecode.
    float GetMovieSpeed() const noexcept;
    int32_t GetMovieSpeedStep() const noexcept;
    // 0 loop forward, 3 loop backward, 1 and 2 once forward, 4 and 5 once
    // backward, 6 ping-pong, 7 hold the start, 8 hold the end, 9 once forward
    // then freeze, 10 once backward then freeze, 11 follow timecode.
    int32_t GetMovieLoopMode() const noexcept;
    // Modes above 11 are ignored.
    void SetMovieLoopMode(int32_t mode);
    // MOVIESTARTPOINT while the control room routes a fixture's
    // MOVIESTARTPOINT, and in the theater edition; otherwise the loop end for
    // the backward modes and the loop begin for the others.
    float GetMovieStartPosition() const;
    float GetMovieLoopBegin() const noexcept { return Value(kMovieLoopBegin); }
    float GetMovieLoopEnd() const noexcept { return Value(kMovieLoopEnd); }

    // 0 plane, 1 cube, 2 sphere.
    int32_t GetShape() const noexcept;
    // 0..5; modes 3 to 5 read back as 0. Higher modes are ignored.
    void SetShape(int32_t mode);
    // 1 to 11 tiles.
    float GetTiling() const noexcept { return Value(kTiling) * 10.0f + 1.0f; }
    bool GetKeystoneMode() const noexcept { return Value(kKeystoneMode) >= 0.5f; }
    float GetKeystoneX1() const noexcept { return Value(kKeystoneX1); }
    float GetKeystoneX2() const noexcept { return Value(kKeystoneX2); }
    float GetKeystoneX3() const noexcept { return Value(kKeystoneX3); }
    float GetKeystoneX4() const noexcept { return Value(kKeystoneX4); }
    float GetKeystoneY1() const noexcept { return Value(kKeystoneY1); }
    float GetKeystoneY2() const noexcept { return Value(kKeystoneY2); }
    float GetKeystoneY3() const noexcept { return Value(kKeystoneY3); }
    float GetKeystoneY4() const noexcept { return Value(kKeystoneY4); }

    // The text-library entry.
    int32_t GetTextIndex() const noexcept;
    // The render output the layer draws into.
    uint8_t GetOutput() const noexcept;
    void SetOutput(uint8_t step);

    // Always the first transition of the transition library (or null).
    Transition* GetTransition() const;

    // The layer dispatcher's operations, once per frame on the engine thread.
    void ApplyCell(const SimpleModeCell& cell);
    // Also forgets the cell's effect slot.
    void ResetCell();
    // The slot of the cell played this frame; not owned (the dispatcher's).
    void SetCellEffectSlot(CellEffectSlot* slot) noexcept { cellEffectSlot_.store(slot, std::memory_order_release); }
    CellEffectSlot* GetCellEffectSlot() const noexcept { return cellEffectSlot_.load(std::memory_order_acquire); }
    // Not owned: the dispatcher keeps the strings.
    void SetTextString(const wchar_t* text) noexcept { textString_.store(text, std::memory_order_release); }
    const wchar_t* GetTextString() const noexcept { return textString_.load(std::memory_order_acquire); }

    // When a variable changed since the last call, tells every observer once.
    void NotifyObservers(ObservableData* payload);

protected:
    // A variable changed: mark the layer.
    void Update(Observable* source, ObservableData* data) override;

private:
    float Value(Parameter row) const noexcept { return GetVariable(row).GetValue(); }
    std::array<float, 2> Pair(Parameter first) const noexcept
    {
        return {Value(first), Value(static_cast<Parameter>(first + 1))};
    }
    void Set(Parameter row, float value) { GetVariable(row).SetValue(value); }

    boost::container::static_vector<ControlVariable, kParameterCount> variables_;
    std::atomic<const wchar_t*> textString_{nullptr};
    std::atomic<CellEffectSlot*> cellEffectSlot_{nullptr};
    const bool fixtureEffects_;
};
