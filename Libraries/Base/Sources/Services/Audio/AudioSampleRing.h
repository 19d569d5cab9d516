#pragma once

#include <cstdint>

#include "Services/Audio/AlignedAlloc.h"

// A movie's decoded audio between its decoder and the audio mixer: frames of
// interleaved 16-bit samples at absolute frame positions, kept in a ring of
// fixed capacity. The decoder appends at the write position; the mixer's
// output thread reads from the read position at any speed and in either
// direction, resampling, ramping, panning and adding into its buffer.
//
// Not thread-safe: the owner holds one mutex around every call.
class AudioSampleRing {
public:
    static constexpr int kBytesPerSample = 2;
    static constexpr int kAlignment = 16;
    // Fades of MixReadAt.
    static constexpr int kFadeNone = 0;
    static constexpr int kFadeIn = 1;
    static constexpr int kFadeOut = 2;
    // Results of the reads.
    static constexpr int kMixed = 0;
    static constexpr int kNotMixed = -1;

    AudioSampleRing() = default;
    AudioSampleRing(const AudioSampleRing&) = delete;
    AudioSampleRing& operator=(const AudioSampleRing&) = delete;

    // Storage for capacityFrames frames of channels samples (the players use
    // the mixer's rate and channel count and three seconds). The ring starts
    // empty at position 0. False, with no storage, for bad sizes or when the
    // memory cannot be had.
    bool Setup(int sampleRate, int channels, int capacityFrames);
    // Frees the storage; reads then mix nothing.
    void Release() noexcept;

    // Both positions at position, nothing held: where playback (re)starts.
    void Restart(uint32_t position) noexcept;
    void SetReadPosition(uint32_t position) noexcept { readPosition_ = position; }
    // Where the next Append goes; at or before the first held frame it
    // extends the held range backwards (reverse playback).
    void SetWritePosition(uint32_t position) noexcept { writePosition_ = position; }

    // Nothing held any more; the positions stay (a seek that lands outside
    // what the ring holds).
    void ClearHeld() noexcept;
    // Zeroes the read counters.
    void ResetCounts() noexcept;

    // Copies frames frames at the write position, which moves past them, and
    // updates the held range. Of more frames than the capacity only the last
    // capacity ones are kept. An append that leaves a gap to the held range
    // starts the range afresh, so no stale frame ever counts as held.
    void Append(const int16_t* samples, int frames);

    // Adds |sourceFrames| ring frames from the read position (forwards, or
    // backwards for a negative count) into outputFrames frames of output,
    // resampled to fit, with a gain that ramps from startGain to endGain;
    // pan spreads a constant gain over two channels. The read position moves
    // by sourceFrames in every case but a missing ring. kMixed, or kNotMixed
    // when the range is not held (counted as a miss) or there is no storage.
    int MixRead(int16_t* output, int outputFrames, int sourceFrames, float pan, float startGain, float endGain);
    // MixRead into output from frame outputOffset on with a constant gain,
    // or a fade in from 0 (kFadeIn) or out to 0 (kFadeOut).
    int MixReadAt(int16_t* output, int outputOffset, int outputFrames, int sourceFrames, int fade, float pan,
                  float gain);

    bool HasStorage() const noexcept { return storage_ != nullptr; }
    int GetCapacity() const noexcept { return capacity_; }
    int GetStorageSize() const noexcept { return storageSize_; }
    int GetSampleRate() const noexcept { return sampleRate_; }
    int GetChannels() const noexcept { return channels_; }
    int GetBytesPerSample() const noexcept { return kBytesPerSample; }
    uint32_t GetReadPosition() const noexcept { return readPosition_; }
    uint32_t GetWritePosition() const noexcept { return writePosition_; }
    // The held positions, [first, last); -1 while empty.
    int GetFirstValid() const noexcept { return firstValid_; }
    int GetLastValid() const noexcept { return lastValid_; }
    int GetStatus() const noexcept { return status_; }
    int GetDirection() const noexcept { return direction_; }
    int GetStride() const noexcept { return stride_; }
    const int16_t* GetOutputBegin() const noexcept { return outputBegin_; }
    const int16_t* GetOutputEnd() const noexcept { return outputEnd_; }
    int GetMissCount() const noexcept { return missCount_; }
    int GetReadCount() const noexcept { return readCount_; }

private:
    // Contiguous ring frames read in one direction into a run of output frames.
    struct Segment {
        const int16_t* first;   // the first frame read
        int frames;             // ring frames
        const int16_t* next;    // the frame after the last in the read direction, or null
        int16_t* output;
        int outputFrames;
    };

    static constexpr int kMaxChannels = 8;
    // The fixed-point gain (8 fractional bits) of each channel, the same
    // for every frame.
    struct ConstantGain {
        int64_t Of(int channel) const noexcept { return channels[channel]; }
        void Next() noexcept {}
        int64_t channels[kMaxChannels];
    };
    // A gain of 16 fractional bits stepping from start to end over frames
    // frames, the same for every channel.
    struct RampGain {
        RampGain(float start, float end, int frames) noexcept;
        int64_t Of(int /*channel*/) const noexcept { return value >> 8; }
        void Next() noexcept { value += step; }
        int64_t value;
        int64_t step;
    };

    const int16_t* FrameAt(int64_t position) const noexcept;
    void MixSegment(const Segment& segment, float pan, float startGain, float endGain) const noexcept;
    // Copies, or resamples when the counts differ, adding at the gain.
    template <typename Gain>
    void Mix(const Segment& segment, Gain gain) const noexcept;
    // The fixed-point gain of each channel for a constant gain.
    void ConstantGains(float pan, float gain, int64_t* gains) const noexcept;

    AlignedPtr<int16_t> storage_;
    int16_t* storageBegin_ = nullptr;
    int16_t* storageEnd_ = nullptr;
    int storageSize_ = 0;
    int capacity_ = 0;
    uint32_t readPosition_ = 0;
    uint32_t writePosition_ = 0;
    int firstValid_ = -1;
    int lastValid_ = -1;
    int sampleRate_ = 0;
    int channels_ = 0;
    int status_ = kNotMixed;
    int direction_ = 1;
    int stride_ = 0;
    int16_t* outputBegin_ = nullptr;
    int16_t* outputEnd_ = nullptr;
    int missCount_ = 0;
    int readCount_ = 0;
};
