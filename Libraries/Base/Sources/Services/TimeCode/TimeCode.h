#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "System/Observer.h"

struct LTCDecoder;

// The show clock decoded from linear timecode in the audio input. Input
// blocks feed the decoder on the audio thread; each new frame is published
// with its arrival time, and readers on other threads get the last
// trustworthy frame's position plus the time since it arrived, at most five
// frames ahead.
class TimeCode : public Observer {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kInitialFrameRate = 24;
    static constexpr int kMaxFrameRate = 30;
    // Larger input blocks are dropped.
    static constexpr int kMaxBlockFrames = 4096;
    static constexpr int kRingSize = 16;
    // The last update time before any frame arrived.
    static constexpr double kNoTime = -9223372036854775808.0;

    // Registers the "timecodedebug" switch (off by default).
    TimeCode();
    ~TimeCode() override;

    TimeCode(const TimeCode&) = delete;
    TimeCode& operator=(const TimeCode&) = delete;

    // Starts afresh at 24 frames per second with a new decoder and observes
    // the installed audio service. False when there is none.
    bool Init();
    // Stops observing the audio service and frees the decoder.
    void Shutdown();

    // Interleaved 16-bit stereo input; on the audio input thread.
    void Decode(const int16_t* samples, int frames);

    // The position in seconds now; speed receives the smoothed playback speed.
    double GetTime(double& speed);
    // When the last frame was published (TimeService seconds), kNoTime before.
    double GetLastUpdateTime() const noexcept { return lastUpdateTime_.load(); }
    // The frame-rate estimate: rises from 24 to the highest frame number + 1 seen, 30 at most.
    int GetFramesPerSecond() const noexcept { return frameRate_.load(); }
    bool IsObservingAudio() const noexcept { return observing_; }

protected:
    // On the audio input thread: input blocks feed the decoder.
    void Update(Observable* source, ObservableData* data) override;

private:
    struct Entry {
        double position = 0.0;
        double time = 0.0;
    };
    struct DecoderDeleter {
        void operator()(LTCDecoder* decoder) const noexcept;
    };

    void Publish(double position, double now);

    // Guards the decoder and the sample counter.
    std::recursive_mutex decoderMutex_;
    // Guards the ring and the published values.
    std::recursive_mutex publicationMutex_;
    std::unique_ptr<LTCDecoder, DecoderDeleter> decoder_;
    // Audio frames written to the decoder, its position reference.
    int64_t sampleCounter_ = 0;
    std::atomic<int> frameRate_{kInitialFrameRate};
    std::atomic<int> publicationCount_{0};
    std::atomic<int> consumedCount_{0};
    std::atomic<double> lastUpdateTime_{kNoTime};
    std::array<Entry, kRingSize> ring_{};
    Entry published_;
    double lastDecodedPosition_ = 0.0;
    double speed_ = 1.0;
    int ringIndex_ = 0;
    bool observing_ = false;
    // The mono 8-bit copy of one block.
    std::array<uint8_t, kMaxBlockFrames> mono_{};
};
