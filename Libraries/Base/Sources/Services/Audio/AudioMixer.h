#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "System/Observer.h"
#include "System/T_Singleton.h"

class AudioMixerTrack;

// Fills every output buffer of the installed audio service with the sum of
// up to 32 tracks, the sounds of the playing movies.
class AudioMixer : public T_Singleton<AudioMixer>, public Observer {
public:
    static constexpr int kMaxTracks = 32;

    ~AudioMixer() override;

    // Observes the installed audio service's output requests. True.
    bool Subscribe();
    // Stops observing it; nothing when not subscribed.
    void Unsubscribe();
    bool IsSubscribed() const noexcept { return subscribed_; }

    // Any thread; the next output buffer uses it.
    void SetVolume(float volume) noexcept { volume_.store(volume); }
    float GetVolume() const noexcept { return volume_.load(); }

    // Any thread. A track already in the table, or one more than 32, is not
    // added again. The track must stay alive until it is removed.
    void AddTrack(AudioMixerTrack* track);
    // Any thread; once it returns the track is no longer mixed.
    void RemoveTrack(AudioMixerTrack* track);

    // What the tracks convert their audio to: the installed service's format
    // (0 without a service).
    int GetOutputChannelCount() const;
    int GetOutputSampleRate() const;

protected:
    // On the audio output thread: mixes each output request.
    void Update(Observable* source, ObservableData* data) override;

private:
    friend class T_Singleton<AudioMixer>;
    AudioMixer() = default;

    std::array<AudioMixerTrack*, kMaxTracks> tracks_{};
    // Held while mixing, so a track removed from another thread is never
    // called once RemoveTrack returned; recursive so a track may remove
    // itself from inside Mix.
    std::recursive_mutex mutex_;
    std::atomic<float> volume_{0.5f};
    bool subscribed_ = false;
};
