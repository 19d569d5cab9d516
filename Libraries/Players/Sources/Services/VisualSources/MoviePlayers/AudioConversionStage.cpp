/*
 * Converts sound by keeping a list of stages, each with its own resampler and output buffer, and
 * feeding the output of one stage to the next. Convert first lets SetInput compare the formats,
 * and the list is rebuilt only when one changed; otherwise the resamplers live on and carry their
 * held samples from call to call. SetOutput has to come before Convert, because a stage copies the
 * output format when it is built. SetInput builds a single stage, which does the whole conversion.
 */
#include "Services/VisualSources/MoviePlayers/AudioConversionStage.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include "Log/ZelLog.h"
#include "Services/Audio/AlignedAlloc.h"

namespace {

constexpr std::size_t kAlignment = 16;

// The layout given, or the default one of the channel count.
void LayoutOrDefault(AVChannelLayout& to, const AVChannelLayout& layout, int channels)
{
    // Clears the target first, since a layout with a custom channel map owns memory that would
    // otherwise leak.
    av_channel_layout_uninit(&to);
    if (layout.nb_channels > 0) {
        av_channel_layout_copy(&to, &layout);
    } else {
        av_channel_layout_default(&to, channels);
    }
}

} // namespace

// The stage owns its resampler and output buffer; input is borrowed from the caller or the stage
// before.
AudioConversionStage::Stage::~Stage()
{
    swr_free(&resampler);
    AlignedFree(output);
}

AudioConversionStage::~AudioConversionStage()
{
    Reset();
}

// Layouts are compared as given, so an empty layout and the default one it stands for count as
// different and cause a rebuild.
bool AudioConversionStage::SameFormat(const Format& a, AVSampleFormat format, int rate, int channels,
                                      const AVChannelLayout& layout)
{
    return a.format == format && a.rate == rate && a.channels == channels &&
           av_channel_layout_compare(&a.layout, &layout) == 0;
}

void AudioConversionStage::Store(Format& to, AVSampleFormat format, int rate, int channels,
                                 const AVChannelLayout& layout)
{
    to.format = format;
    to.rate = rate;
    to.channels = channels;
    // The old layout is freed before the copy, so layout must not refer to the target's own.
    av_channel_layout_uninit(&to.layout);
    av_channel_layout_copy(&to.layout, &layout);
}

void AudioConversionStage::SetOutput(AVSampleFormat format, int rate, int channels, const AVChannelLayout& layout)
{
    if (SameFormat(output_, format, rate, channels, layout)) {
        return;
    }
    Reset();
    Store(output_, format, rate, channels, layout);
    // The stages need the input format too, so building them waits for the next SetInput.
    rebuild_ = true;
}

void AudioConversionStage::SetInput(AVSampleFormat format, int channels, int rate, const AVChannelLayout& layout)
{
    if (!rebuild_ && !stages_.empty() && SameFormat(input_, format, rate, channels, layout)) {
        return;
    }
    Reset();
    rebuild_ = false;
    Store(input_, format, rate, channels, layout);
    auto stage = std::make_unique<Stage>();
    Store(stage->in, format, rate, channels, layout);
    Store(stage->out, output_.format, output_.rate, output_.channels, output_.layout);
    stage->inBytesPerSample = av_get_bytes_per_sample(format);
    stage->outBytesPerSample = av_get_bytes_per_sample(output_.format);
    stages_.push_back(std::move(stage));
}

bool AudioConversionStage::RunStage(Stage& stage)
{
    int expected = stage.inputFrames;
    if (stage.in.rate == 0) {
        ZEL_LOG_INFO("Audio Conversion, sample rate undefined");
    } else {
        // Multiplied in 64 bits, as frames times rate can exceed an int. 1024 frames from 44100 to
        // 48000 give 1114, and the capacity below becomes 1114 + 111 + 64 = 1289.
        expected = static_cast<int>(static_cast<int64_t>(stage.inputFrames) * stage.out.rate / stage.in.rate);
    }
    // Room for what the resampler still holds from earlier calls.
    const int capacity = expected + expected / 10 + 64;
    if (capacity > stage.capacity || stage.output == nullptr) {
        const auto bytes = static_cast<std::size_t>(capacity) * static_cast<std::size_t>(stage.out.channels) *
                               static_cast<std::size_t>(stage.outBytesPerSample) +
                           32;
        // The new buffer is allocated before the old one is freed, so a failure leaves output and
        // capacity matching. The old contents are not copied, because each call writes its output
        // afresh.
        auto* grown = static_cast<uint8_t*>(AlignedAlloc(bytes, kAlignment));
        if (grown == nullptr) {
            return false;
        }
        AlignedFree(stage.output);
        stage.output = grown;
        stage.capacity = capacity;
    }
    if (stage.resampler == nullptr) {
        AVChannelLayout in{};
        AVChannelLayout out{};
        LayoutOrDefault(in, stage.in.layout, stage.in.channels);
        LayoutOrDefault(out, stage.out.layout, stage.out.channels);
        const int made = swr_alloc_set_opts2(&stage.resampler, &out, stage.out.format, stage.out.rate, &in,
                                             stage.in.format, stage.in.rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (made < 0 || stage.resampler == nullptr || swr_init(stage.resampler) < 0) {
            // Freeing also nulls the pointer, so the next call tries to make the resampler again.
            swr_free(&stage.resampler);
            return false;
        }
    }
    // One plane pointer each way: both formats must be interleaved.
    const uint8_t* in[] = {stage.input};
    uint8_t* out[] = {stage.output};
    const int converted = swr_convert(stage.resampler, out, stage.capacity, in, stage.inputFrames);
    if (converted < 0) {
        return false;
    }
    stage.outputFrames = converted;
    return true;
}

int AudioConversionStage::Convert(const uint8_t* input, int frames, AVSampleFormat format, int rate, int channels,
                                  const AVChannelLayout& layout)
{
    SetInput(format, channels, rate, layout);
    lastInput_ = input;
    lastInputFrames_ = frames;
    const uint8_t* next = input;
    int nextFrames = frames;
    for (auto& stage : stages_) {
        stage->input = next;
        stage->inputFrames = nextFrames;
        // Zeroed beforehand, so a stage that fails reports no frames from an earlier call.
        stage->outputFrames = 0;
        if (!RunStage(*stage)) {
            return -1;
        }
        next = stage->output;
        nextFrames = stage->outputFrames;
    }
    return nextFrames;
}

// The buffer belongs to the stage: the pointer holds only until the next Convert, a change of
// format or Reset.
const uint8_t* AudioConversionStage::GetOutput() const noexcept
{
    return stages_.empty() ? lastInput_ : stages_.back()->output;
}

int AudioConversionStage::GetOutputFrames() const noexcept
{
    return stages_.empty() ? lastInputFrames_ : stages_.back()->outputFrames;
}

void AudioConversionStage::RescaleTimestamp(int64_t* time) const noexcept
{
    if (time == nullptr) {
        return;
    }
    // Each stage rescales the result of the one before: sample 1000 at 44100 becomes 1089 at
    // 48000. A stage with an unknown rate is passed over.
    for (const auto& stage : stages_) {
        if (stage->in.rate > 0 && stage->out.rate > 0) {
            *time = av_rescale_rnd(*time, stage->out.rate, stage->in.rate, AV_ROUND_UP);
        }
    }
}

void AudioConversionStage::Reset() noexcept
{
    // The stored formats stay, but SetInput sees the empty list and builds again even for the same
    // input.
    stages_.clear();
}
