/*
 * Buffers decoded audio by absolute frame position and mixes stretches of it into an output
 * buffer. Append copies frames to their position modulo the capacity and maintains the half-open
 * held range. MixRead accepts only stretches inside that range, cuts them in two where the ring
 * wraps and hands the parts to MixSegment. That picks a constant gain per channel or a ramp and
 * runs Mix, which copies or interpolates in fixed point and adds with saturation. Setup must have
 * succeeded before anything can be stored or mixed.
 */
#include "Services/Audio/AudioSampleRing.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Far beyond any useful gain, and far from overflowing the 64-bit products.
constexpr float kFixedLimit = 1099511627776.0f; // 2^40

// Truncated toward zero; not-a-number gives 0.
int64_t ToFixed(float value) noexcept
{
    // Only not-a-number differs from itself; converting it to an integer would be undefined.
    if (!(value == value)) {
        return 0;
    }
    return static_cast<int64_t>(std::clamp(value, -kFixedLimit, kFixedLimit));
}

// Adds s at gain g (8 fractional bits) into out, saturating.
inline void AddSample(int16_t& out, int32_t s, int64_t g) noexcept
{
    // A gain of 256 is unity: a sample of 1000 at gain 128 adds 500. The sum is formed in 64 bits
    // so that it can be clamped instead of wrapping.
    const int64_t sum = out + ((static_cast<int64_t>(s) * g) >> 8);
    out = static_cast<int16_t>(std::clamp<int64_t>(sum, std::numeric_limits<int16_t>::min(),
                                                   std::numeric_limits<int16_t>::max()));
}

// 12-bit linear interpolation between two samples.
inline int32_t Interpolate(int32_t s0, int32_t s1, int32_t fraction) noexcept
{
    // The fraction runs from 0 to 4095, so even the widest sample difference times it fits 32
    // bits. Halfway from 0 to 100, a fraction of 2048 gives 50.
    return s0 + (s1 - s0) * fraction / 4096;
}

} // namespace

// Rising from 0 to 1 over 4 frames gives a step of 16384, so Of returns 0, 64, 128 and 192. The
// end gain itself is not reached; it is where a following segment would start.
AudioSampleRing::RampGain::RampGain(float start, float end, int frames) noexcept
    : value(ToFixed(start * 65536.0f))
    , step(frames > 0 ? ToFixed((end - start) * 65536.0f / static_cast<float>(frames)) : 0)
{
}

bool AudioSampleRing::Setup(int sampleRate, int channels, int capacityFrames)
{
    Release();
    // Dividing the limit instead of multiplying the sizes keeps the check itself from overflowing;
    // the byte size computed below then fits an int.
    if (sampleRate <= 0 || channels <= 0 || channels > kMaxChannels || capacityFrames <= 0 ||
        capacityFrames > std::numeric_limits<int>::max() / (channels * kBytesPerSample)) {
        return false;
    }
    const int size = capacityFrames * channels * kBytesPerSample;
    storage_.reset(static_cast<int16_t*>(AlignedAlloc(static_cast<std::size_t>(size), kAlignment)));
    if (!storage_) {
        return false;
    }
    std::memset(storage_.get(), 0, static_cast<std::size_t>(size));
    storageBegin_ = storage_.get();
    storageEnd_ = storageBegin_ + static_cast<std::size_t>(capacityFrames) * static_cast<std::size_t>(channels);
    storageSize_ = size;
    capacity_ = capacityFrames;
    sampleRate_ = sampleRate;
    channels_ = channels;
    Restart(0);
    return true;
}

void AudioSampleRing::Release() noexcept
{
    storage_.reset();
    storageBegin_ = nullptr;
    storageEnd_ = nullptr;
    storageSize_ = 0;
    capacity_ = 0;
    firstValid_ = -1;
    lastValid_ = -1;
}

void AudioSampleRing::Restart(uint32_t position) noexcept
{
    readPosition_ = position;
    writePosition_ = position;
    firstValid_ = -1;
    lastValid_ = -1;
}

void AudioSampleRing::ClearHeld() noexcept
{
    firstValid_ = -1;
    lastValid_ = -1;
}

void AudioSampleRing::ResetCounts() noexcept
{
    missCount_ = 0;
    readCount_ = 0;
}

void AudioSampleRing::Append(const int16_t* samples, int frames)
{
    if (!storage_ || samples == nullptr || frames <= 0) {
        return;
    }
    int64_t start = writePosition_;
    const int64_t end = start + frames;
    if (frames > capacity_) {
        // The earlier frames would be overwritten by the later ones anyway.
        samples += static_cast<std::size_t>(frames - capacity_) * static_cast<std::size_t>(channels_);
        start = end - capacity_;
    }
    int64_t remaining = end - start;
    int64_t position = start;
    const int16_t* source = samples;
    while (remaining > 0) {
        // With a capacity of 100, position 250 lands at index 50 and at most 50 frames fit before
        // the edge. As no more than the capacity is left to copy, the loop runs at most twice.
        const int64_t index = position % capacity_;
        const int64_t run = std::min<int64_t>(remaining, capacity_ - index);
        std::memcpy(storageBegin_ + index * channels_, source,
                    static_cast<std::size_t>(run * channels_) * sizeof(int16_t));
        source += run * channels_;
        position += run;
        remaining -= run;
    }

    const int64_t written = writePosition_;
    writePosition_ = static_cast<uint32_t>(end);
    const bool empty = firstValid_ < 0;
    // Frames between the held range and the new ones were never written.
    const bool gap = !empty && (written > lastValid_ || end < firstValid_);
    if (empty || gap) {
        firstValid_ = static_cast<int>(start);
        lastValid_ = static_cast<int>(end);
    } else if (written > firstValid_) {
        // The range ends at the new frames, even when older ones were held beyond them: 10 frames
        // written at 40 into [0, 100) leave [0, 50). With a capacity of 100, 30 frames written at
        // 100 give [30, 130).
        lastValid_ = static_cast<int>(end);
        firstValid_ = static_cast<int>(std::max<int64_t>(firstValid_, end - capacity_));
    } else {
        // Written at or before the held range: it grows downwards, and loses
        // what the new frames overwrote at its top.
        firstValid_ = static_cast<int>(start);
        // With a capacity of 100 and [100, 200) held, 30 frames written at 70 reuse the slots of
        // 170 to 199, leaving [70, 170).
        lastValid_ = static_cast<int>(std::min<int64_t>(std::max<int64_t>(lastValid_, end), start + capacity_));
    }
}

const int16_t* AudioSampleRing::FrameAt(int64_t position) const noexcept
{
    if (firstValid_ < 0 || position < firstValid_ || position >= lastValid_) {
        return nullptr;
    }
    return storageBegin_ + (position % capacity_) * channels_;
}

int AudioSampleRing::MixReadAt(int16_t* output, int outputOffset, int outputFrames, int sourceFrames, int fade,
                               float pan, float gain)
{
    const float start = fade == kFadeIn ? 0.0f : gain;
    const float end = fade == kFadeOut ? 0.0f : gain;
    int16_t* at = output;
    if (output != nullptr && outputOffset > 0) {
        at = output + static_cast<std::ptrdiff_t>(outputOffset) * std::max(channels_, 1);
    }
    return MixRead(at, outputFrames, sourceFrames, pan, start, end);
}

int AudioSampleRing::MixRead(int16_t* output, int outputFrames, int sourceFrames, float pan, float startGain,
                             float endGain)
{
    if (!storage_) {
        status_ = kNotMixed;
        readPosition_ = 0;
        return status_;
    }
    if (output == nullptr || outputFrames < 0) {
        outputFrames = 0;
    }
    ++readCount_;
    outputBegin_ = output;
    outputEnd_ = output != nullptr ? output + static_cast<std::ptrdiff_t>(outputFrames) * channels_ : nullptr;
    direction_ = sourceFrames > 0 ? 1 : -1;
    stride_ = kBytesPerSample * channels_ * direction_;

    const int64_t from = readPosition_;
    const int64_t to = from + sourceFrames;
    // A backward read past position 0 stops at 0 and is not counted as a miss.
    if (to < 0) {
        status_ = kNotMixed;
        readPosition_ = 0;
        return status_;
    }
    // Both ends are boundaries between frames, so the held end itself is allowed: with [0, 100)
    // held, a backward read may start at 100, its first frame being 99.
    const bool held = firstValid_ >= 0 && from >= firstValid_ && from <= lastValid_ && to >= firstValid_ &&
                      to <= lastValid_;
    // Moved before the held check takes effect, so a miss leaves the output untouched but playback
    // still advances.
    readPosition_ = static_cast<uint32_t>(to);
    if (!held) {
        status_ = kNotMixed;
        ++missCount_;
        return status_;
    }
    status_ = kMixed;
    const int64_t count = to > from ? to - from : from - to;
    // No frames to take, or nowhere to put them: only the position moves.
    if (count == 0 || outputFrames == 0) {
        return status_;
    }

    // Forwards the frames [from, to) are read upwards; backwards [to, from)
    // downwards, from the frame just below the read position.
    const bool forward = direction_ > 0;
    const int64_t top = forward ? from : from - 1;
    const int64_t index = top % capacity_;
    // With a capacity of 100, a forward read from 90 has 10 frames before the edge; a backward
    // read from 110 starts at index 9 and also has 10.
    const int64_t untilEdge = forward ? capacity_ - index : index + 1;
    const int firstFrames = static_cast<int>(std::min<int64_t>(count, untilEdge));
    const int secondFrames = static_cast<int>(count - firstFrames);
    const int step = direction_;

    // The frame after the part may already lie across the ring's edge, so interpolation continues
    // smoothly over the wrap.
    Segment first{storageBegin_ + index * channels_, firstFrames, FrameAt(top + step * firstFrames), output,
                  outputFrames};
    if (secondFrames == 0) {
        MixSegment(first, pan, startGain, endGain);
        return status_;
    }

    const int64_t secondTop = top + static_cast<int64_t>(step) * firstFrames;
    Segment second{forward ? storageBegin_ : storageEnd_ - channels_, secondFrames,
                   FrameAt(secondTop + static_cast<int64_t>(step) * secondFrames), nullptr, 0};
    // Output frames are shared in proportion to the ring frames of each part.
    if (count == outputFrames) {
        first.outputFrames = firstFrames;
    } else {
        // If 10 of 30 ring frames come before the edge and 15 output frames are wanted, the parts
        // get 5 and 10.
        first.outputFrames = static_cast<int>(static_cast<int64_t>(firstFrames) * outputFrames / count);
    }
    second.outputFrames = outputFrames - first.outputFrames;
    second.output = output + static_cast<std::ptrdiff_t>(first.outputFrames) * channels_;

    if (startGain == endGain) {
        // A short first part can round down to no output frames, and Mix would then divide by
        // zero.
        if (first.outputFrames > 0) {
            MixSegment(first, pan, startGain, endGain);
        }
        if (second.outputFrames > 0) {
            MixSegment(second, pan, startGain, endGain);
        }
        return status_;
    }
    // The ramp is split where the output is.
    const float split = startGain + static_cast<float>(first.outputFrames) * (endGain - startGain) /
                                        static_cast<float>(outputFrames);
    // Both parts meet at the split gain: a fade from 0 to 1 with 5 of 15 output frames in the
    // first part changes over at one third.
    if (first.outputFrames > 0) {
        MixSegment(first, pan, startGain, split);
    }
    if (second.outputFrames > 0) {
        MixSegment(second, pan, split, endGain);
    }
    return status_;
}

void AudioSampleRing::MixSegment(const Segment& segment, float pan, float startGain, float endGain) const noexcept
{
    // Pan takes effect only on this constant path; a ramp gives every channel the same gain.
    if (startGain == endGain) {
        ConstantGain gain;
        ConstantGains(pan, startGain, gain.channels);
        Mix(segment, gain);
    } else {
        Mix(segment, RampGain(startGain, endGain, segment.outputFrames));
    }
}

void AudioSampleRing::ConstantGains(float pan, float gain, int64_t* gains) const noexcept
{
    if (channels_ == 2) {
        // The centre, pan 0.5, leaves both channels at the plain gain: 256 each at gain 1. Pan 1
        // at gain 1 gives 256, capped from 512, on the first channel and 0 on the second.
        gains[0] = std::min<int64_t>(256, ToFixed(pan * 2.0f * gain * 256.0f));
        gains[1] = std::min<int64_t>(256, ToFixed((1.0f - pan) * 2.0f * gain * 256.0f));
        return;
    }
    const int64_t g = ToFixed(gain * 256.0f);
    std::fill(gains, gains + channels_, g);
}

template <typename Gain>
void AudioSampleRing::Mix(const Segment& segment, Gain gain) const noexcept
{
    // Negative when reading backwards: the frames are taken in reverse while the samples inside
    // each keep their channel order.
    const std::ptrdiff_t frameStep = static_cast<std::ptrdiff_t>(direction_) * channels_;
    int16_t* out = segment.output;
    if (segment.frames == segment.outputFrames) {
        const int16_t* in = segment.first;
        for (int i = 0; i < segment.frames; ++i, in += frameStep, out += channels_, gain.Next()) {
            for (int c = 0; c < channels_; ++c) {
                AddSample(out[c], in[c], gain.Of(c));
            }
        }
        return;
    }
    // 16.16 steps through the ring frames; each output frame interpolates
    // between a frame and the next one in the read direction.
    const int64_t step = (static_cast<int64_t>(segment.frames) << 16) / segment.outputFrames;
    int64_t position = 0;
    for (int i = 0; i < segment.outputFrames; ++i, position += step, out += channels_, gain.Next()) {
        // For 3 ring frames into 2 output frames the step is 98304, so the second output frame has
        // k 1 and fraction 2048, halfway between ring frames 1 and 2.
        const int64_t k = position >> 16;
        const auto fraction = static_cast<int32_t>((position & 0xFFFF) >> 4);
        const int16_t* s0 = segment.first + k * frameStep;
        // The last ring frame blends towards the frame beyond the segment; if that one is not
        // held, it is repeated instead.
        const int16_t* s1 = k + 1 < segment.frames ? s0 + frameStep : (segment.next != nullptr ? segment.next : s0);
        for (int c = 0; c < channels_; ++c) {
            AddSample(out[c], Interpolate(s0[c], s1[c], fraction), gain.Of(c));
        }
    }
}
