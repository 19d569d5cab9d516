#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct SwrContext;

// Converts interleaved sound to one target format (sample format, rate,
// channel count and layout) through up to five libswresample stages; the
// movie players convert their decoded sound to the mixer's format with one.
// One thread at a time.
class AudioConversionStage {
public:
    static constexpr int kMaxStages = 5;

    AudioConversionStage() = default;
    ~AudioConversionStage();
    AudioConversionStage(const AudioConversionStage&) = delete;
    AudioConversionStage& operator=(const AudioConversionStage&) = delete;

    // A layout with no channels stands for the default layout of the count.
    void SetOutput(AVSampleFormat format, int rate, int channels, const AVChannelLayout& layout);
    // Rebuilds the stages when the input differs from the last one or the
    // output changed.
    void SetInput(AVSampleFormat format, int channels, int rate, const AVChannelLayout& layout);
    // Converts frames interleaved input frames; the output frame count of
    // the last stage, 0 or less on failure.
    int Convert(const uint8_t* input, int frames, AVSampleFormat format, int rate, int channels,
                const AVChannelLayout& layout);
    // The last stage's output (the input when there is no stage).
    const uint8_t* GetOutput() const noexcept;
    int GetOutputFrames() const noexcept;
    // A sample time of the input in the output's rate, rounded up.
    void RescaleTimestamp(int64_t* time) const noexcept;
    // Frees every stage.
    void Reset() noexcept;

    int GetStageCount() const noexcept { return static_cast<int>(stages_.size()); }

private:
    struct Format {
        Format() = default;
        Format(const Format&) = delete;
        Format& operator=(const Format&) = delete;
        ~Format() { av_channel_layout_uninit(&layout); }
        AVSampleFormat format = AV_SAMPLE_FMT_NONE;
        int rate = 0;
        int channels = 0;
        AVChannelLayout layout{};
    };
    struct Stage {
        ~Stage();
        const uint8_t* input = nullptr;
        int inputFrames = 0;
        uint8_t* output = nullptr;  // 16-byte aligned
        int capacity = 0;           // frames
        int outputFrames = 0;
        Format in;
        Format out;
        int inBytesPerSample = 0;
        int outBytesPerSample = 0;
        SwrContext* resampler = nullptr;
    };

    static bool SameFormat(const Format& a, AVSampleFormat format, int rate, int channels,
                           const AVChannelLayout& layout);
    static void Store(Format& to, AVSampleFormat format, int rate, int channels, const AVChannelLayout& layout);
    bool RunStage(Stage& stage);

    std::vector<std::unique_ptr<Stage>> stages_;
    bool rebuild_ = false;
    Format output_;
    Format input_;
    const uint8_t* lastInput_ = nullptr;
    int lastInputFrames_ = 0;
};
