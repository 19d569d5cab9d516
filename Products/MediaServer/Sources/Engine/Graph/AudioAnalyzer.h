#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Services/Audio/AudioSpectrumSource.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerSource.h"
#include "System/Observer.h"
#include "System/T_Singleton.h"

class AudioService;

// Levels and spectrum of the audio service's sound. The audio threads hand
// in every input and output block; once per engine frame Analyze turns the
// last ones into six control channels: "volume" (input peak), "bass",
// "mid", "high", "basspulse" (how far the input level rises above its last
// 200 ms) and "out_volume" (mean level of the played sound).
//
// One recursive mutex guards everything; the getters copy under it, since a
// change of the buffer settings frees the buffers on an audio thread.
class AudioAnalyzer : public T_Singleton<AudioAnalyzer>, public Observer, public AudioSpectrumSource {
public:
    // Below this many spectrum points the bass, mid and high windows are
    // empty: such blocks leave no waveform.
    static constexpr int kMinSpectrumPoints = 16;
    // Above this many the spectrum would need more bands than one analysis
    // holds: such blocks are ignored.
    static constexpr int kMaxSpectrumPoints = 32768;
    static constexpr int kMaxBands = 256;
    static constexpr int kPulseHistory = 80;
    // 400 steps a second.
    static constexpr double kPulseStep = 0.0025;

    ~AudioAnalyzer() override;

    static AudioAnalyzer* GetInstance() { return Instance(); }

    // Observes the installed audio service. True.
    bool StartObserving();
    void StopObserving();
    bool IsObserving() const;

    // On the engine thread, once a frame: the input levels, then the output level.
    void Analyze();

    bool GetWaveform(std::vector<uint8_t>& bytes, int& bits) const override;
    bool GetSpectrum(std::vector<uint8_t>& points) const override;
    // One of the six channels by its exact name; null for any other name.
    Channel* GetChannel(std::wstring_view name) const;
    // Over the waveform: |min| / 32768 when the negative extreme is larger,
    // else max / 32767; 0 without a waveform.
    float GetPeakLevel() const;

    // How many bands the grouping makes of a spectrum of that many points.
    static int CountBands(int points);

protected:
    // On the audio threads.
    void Update(Observable* source, ObservableData* data) override;

private:
    friend class T_Singleton<AudioAnalyzer>;
    AudioAnalyzer();

    void TakeInput(const AudioService& service, const uint8_t* data, int size);
    void TakeOutput(const AudioService& service, const uint8_t* data, int size);
    void FreeBuffers();

    void AnalyzeInput();
    void AnalyzeOutput();
    // Fills bands_ from the spectrum of the decimated waveform; the band count.
    int GroupBands();
    void SmoothSpectrum(int bandCount);
    float WindowMean(int begin, int count) const;
    void StepPulse(double now);
    float PeakLevel() const;

    // The output block as mono samples.
    std::vector<int16_t> output_;
    float outputLevel_ = 0.0f;
    // The first input channel's samples as they came, in bytes.
    std::vector<uint8_t> waveform_;
    // waveform bytes / 16 points, 0..255 each.
    std::vector<uint8_t> spectrum_;

    float volume_ = 0.0f;
    float bass_ = 0.0f;
    float mid_ = 0.0f;
    float high_ = 0.0f;
    float pulse_ = 0.0f;

    std::unique_ptr<Channel> volumeChannel_;
    std::unique_ptr<Channel> bassChannel_;
    std::unique_ptr<Channel> midChannel_;
    std::unique_ptr<Channel> highChannel_;
    std::unique_ptr<Channel> pulseChannel_;
    std::unique_ptr<Channel> outVolumeChannel_;

    std::array<float, kPulseHistory> pulseHistory_{};
    double pulseStepTime_ = 0.0;
    bool pulseClockStarted_ = false;

    // Work space of one analysis, kept so a frame allocates nothing.
    std::vector<float> decimated_;
    std::vector<float> real_;
    std::vector<float> imaginary_;
    std::array<float, kMaxBands> bands_{};

    // Recursive: channel observers called from Analyze may read the analyser.
    mutable std::recursive_mutex mutex_;
    bool observing_ = false;
};

// The analyser's channels as the controller source of kind "audio", polled
// with the other controller sources once per engine frame.
class AudioControllerSource final : public ControllerSource {
public:
    explicit AudioControllerSource(AudioAnalyzer* analyzer);
    ~AudioControllerSource() override;

    Channel* GetChannel(std::wstring_view name) override;
    // Runs the analysis.
    void Poll(double time) override;

private:
    AudioAnalyzer* analyzer_;
};
