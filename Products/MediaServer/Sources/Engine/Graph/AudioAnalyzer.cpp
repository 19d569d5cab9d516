#include "Engine/Graph/AudioAnalyzer.h"

#include "System/AudioService.h"

AudioAnalyzer::~AudioAnalyzer()
{
    Detach();
}

bool AudioAnalyzer::Attach()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (AudioService* audio = AudioService::Get(); audio != nullptr && !attached_) {
        audio->AddObserver(this);
        attached_ = true;
    }
    return true;
}

void AudioAnalyzer::Detach()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!attached_) {
        return;
    }
    if (AudioService* audio = AudioService::Get()) {
        audio->RemoveObserver(this);
    }
    attached_ = false;
}

bool AudioAnalyzer::IsAttached() const
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return attached_;
}

void AudioAnalyzer::Update(Observable*, ObservableData*)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
}

AudioControllerSource::AudioControllerSource(AudioAnalyzer* analyzer)
    : ControllerSource(L"audio", L"Audio")
    , analyzer_(analyzer)
{
    SetOpen(analyzer_ != nullptr);
}

AudioControllerSource::~AudioControllerSource()
{
    SetOpen(false);
}
