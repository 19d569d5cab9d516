#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"
#include "System/T_Singleton.h"

// A copy of the audio analysis that every module reads during a frame. The
// buffer is sized from the first frame the analyser hands out and never
// resized; a later, longer frame is copied only as far as it goes.
class GeneratorAudioSystem {
public:
    static constexpr int32_t kHistoryDepth = 10;

    virtual ~GeneratorAudioSystem() = default;
    GeneratorAudioSystem(const GeneratorAudioSystem&) = delete;
    GeneratorAudioSystem& operator=(const GeneratorAudioSystem&) = delete;

    // 0 outside the data and before the first update.
    virtual float GetValue(float x) const = 0;
    // Takes the analyser's newest data; keeps the old without any.
    virtual void Update() = 0;

    int32_t GetCount() const noexcept { return count_; }
    int32_t GetHistoryDepth() const noexcept { return kHistoryDepth; }

protected:
    GeneratorAudioSystem() = default;

    std::vector<uint8_t> buffer_;
    // Read into on every update, so updates allocate nothing once warm.
    std::vector<uint8_t> incoming_;
    int32_t count_ = 0;
    bool allocated_ = false;
};

// The first input channel's samples.
class GeneratorWaveformSystem final : public GeneratorAudioSystem, public T_Singleton<GeneratorWaveformSystem> {
public:
    ~GeneratorWaveformSystem() override = default;
    float GetValue(float x) const override;
    void Update() override;
    int32_t GetBitsPerSample() const noexcept { return bits_; }

private:
    friend class T_Singleton<GeneratorWaveformSystem>;
    GeneratorWaveformSystem() = default;

    int32_t bits_ = 0;
};

// The spectrum, one byte a band, with the nine spectra before it: x in
// [k, k + 1) reads the spectrum of k updates ago.
class GeneratorSpectrumSystem final : public GeneratorAudioSystem, public T_Singleton<GeneratorSpectrumSystem> {
public:
    ~GeneratorSpectrumSystem() override = default;
    float GetValue(float x) const override;
    void Update() override;

private:
    friend class T_Singleton<GeneratorSpectrumSystem>;
    GeneratorSpectrumSystem() = default;
};

// The processors that sample one of the two systems at a resolution.
class AudioShapeGenerator : public GeneratorModuleProcessor {
public:
    enum SourceKind : int32_t { kSpectrum = 0, kWaveform = 1 };

    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    const GeneratorAudioSystem* GetSource() const noexcept { return source_; }
    int32_t GetSourceKind() const noexcept { return sourceKind_; }
    float GetOffset() const noexcept { return offset_.Get(); }
    float GetScale() const noexcept { return scale_.Get(); }
    float GetResolution() const noexcept { return resolution_.Get(); }

protected:
    AudioShapeGenerator();

    GeneratorAudioSystem* source_;
    int32_t sourceKind_ = kWaveform;
    GeneratorValue offset_{0.0F};
    GeneratorValue scale_{1.0F};
    GeneratorValue resolution_{200.0F};
};
