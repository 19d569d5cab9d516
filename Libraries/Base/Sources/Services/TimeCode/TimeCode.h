#pragma once

#include "System/Observer.h"

// The linear timecode decoded from the audio input. The decoder itself joins
// this class with the timecode input; so far it follows the audio service
// and keeps its frame rate.
class TimeCode : public Observer {
public:
    static constexpr int kSampleRate = 44100;

    TimeCode() = default;
    ~TimeCode() override;

    TimeCode(const TimeCode&) = delete;
    TimeCode& operator=(const TimeCode&) = delete;

    // 24 frames per second; observes the installed audio service. False when
    // there is none.
    bool Init();
    // Stops observing the audio service and frees the decoder state.
    void Shutdown();

    int GetFramesPerSecond() const noexcept { return framesPerSecond_; }
    bool IsObservingAudio() const noexcept { return observing_; }

protected:
    // On the audio thread: the input buffers feed the decoder.
    void Update(Observable* source, ObservableData* data) override;

private:
    int framesPerSecond_ = 0;
    bool observing_ = false;
};
