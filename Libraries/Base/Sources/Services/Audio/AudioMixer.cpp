#include "Services/Audio/AudioMixer.h"

#include <cstring>

#include "System/AudioService.h"

AudioMixer::~AudioMixer()
{
    Detach();
}

bool AudioMixer::Attach()
{
    if (AudioService* audio = AudioService::Get(); audio != nullptr && !attached_) {
        audio->AddObserver(this);
        attached_ = true;
    }
    return true;
}

void AudioMixer::Detach()
{
    if (!attached_) {
        return;
    }
    if (AudioService* audio = AudioService::Get()) {
        audio->RemoveObserver(this);
    }
    attached_ = false;
}

void AudioMixer::Update(Observable*, ObservableData* data)
{
    auto* event = dynamic_cast<AudioServiceEvent*>(data);
    if (event == nullptr || event->code != AudioServiceEvent::kOutputBuffer || event->data == nullptr ||
        event->size <= 0) {
        return;
    }
    std::memset(event->data, 0, static_cast<std::size_t>(event->size));
}
