/*
 * Mixes the registered tracks into each output buffer the audio service announces. Once Subscribe
 * has registered the mixer as an observer, the service's notifications reach Update, which clears
 * the buffer and lets the unmuted tracks add to it in table order. AddTrack and RemoveTrack edit
 * that table under the mutex Update holds while mixing; the volume is an atomic, read once per
 * buffer.
 */
#include "Services/Audio/AudioMixer.h"

#include <algorithm>
#include <cstring>

#include "Services/Audio/AudioMixerTrack.h"
#include "System/AudioService.h"

AudioMixer::~AudioMixer()
{
    Unsubscribe();
}

bool AudioMixer::Subscribe()
{
    // Without a service the flag stays false, so a later call can still subscribe.
    if (AudioService* audio = AudioService::Get(); audio != nullptr && !subscribed_) {
        audio->AddObserver(this);
        subscribed_ = true;
    }
    return true;
}

void AudioMixer::Unsubscribe()
{
    if (!subscribed_) {
        return;
    }
    if (AudioService* audio = AudioService::Get()) {
        audio->RemoveObserver(this);
    }
    subscribed_ = false;
}

void AudioMixer::AddTrack(AudioMixerTrack* track)
{
    if (track == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (std::find(tracks_.begin(), tracks_.end(), track) != tracks_.end()) {
        return;
    }
    // Removed tracks leave null holes, which are reused here.
    if (auto slot = std::find(tracks_.begin(), tracks_.end(), nullptr); slot != tracks_.end()) {
        *slot = track;
    }
}

void AudioMixer::RemoveTrack(AudioMixerTrack* track)
{
    if (track == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::replace(tracks_.begin(), tracks_.end(), track, static_cast<AudioMixerTrack*>(nullptr));
}

int AudioMixer::GetOutputChannelCount() const
{
    const AudioService* audio = AudioService::Get();
    return audio != nullptr ? audio->GetChannelCount() : 0;
}

int AudioMixer::GetOutputSampleRate() const
{
    const AudioService* audio = AudioService::Get();
    return audio != nullptr ? audio->GetSampleRate() : 0;
}

void AudioMixer::Update(Observable* source, ObservableData* data)
{
    auto* event = dynamic_cast<AudioServiceEvent*>(data);
    if (event == nullptr || event->code != AudioServiceEvent::kOutputBuffer || event->data == nullptr ||
        event->size <= 0) {
        return;
    }
    // The buffer's own size decides how much is cleared and mixed: the
    // service's setting may already be the next one while this buffer plays.
    const auto* audio = dynamic_cast<const AudioService*>(source);
    const int channels = audio != nullptr ? audio->GetChannelCount() : 2;
    const int bytesPerSample = audio != nullptr ? audio->GetBytesPerSample() : 2;
    auto* buffer = static_cast<int16_t*>(event->data);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Tracks only add, so the buffer must start as silence; it stays silent if the format below is
    // unusable.
    std::memset(buffer, 0, static_cast<std::size_t>(event->size));
    if (channels <= 0 || bytesPerSample <= 0) {
        return;
    }
    // For example, 4096 bytes of 2 channels at 2 bytes per sample are 1024 frames.
    const int frames = event->size / (channels * bytesPerSample);
    const float volume = volume_.load();
    for (AudioMixerTrack* track : tracks_) {
        if (track != nullptr && !track->IsMuted()) {
            track->Mix(buffer, frames, volume);
        }
    }
}
