#pragma once

#include <atomic>

#include "System/Observer.h"
#include "System/T_Singleton.h"

// Mixes the program's sounds into the audio service's output buffers. The
// sounds join it with the players; until then it writes silence at its volume.
class AudioMixer : public T_Singleton<AudioMixer>, public Observer {
public:
    ~AudioMixer() override;

    // Observes the installed audio service. True.
    bool Attach();
    // Stops observing it; nothing when not attached.
    void Detach();
    bool IsAttached() const noexcept { return attached_; }

    void SetVolume(float volume) noexcept { volume_.store(volume); }
    float GetVolume() const noexcept { return volume_.load(); }

protected:
    // On the audio thread: fills every output buffer.
    void Update(Observable* source, ObservableData* data) override;

private:
    friend class T_Singleton<AudioMixer>;
    AudioMixer() = default;

    std::atomic<float> volume_{1.0f};
    bool attached_ = false;
};
