#include "Services/TimeCode/TimeCode.h"

#include "System/AudioService.h"

TimeCode::~TimeCode()
{
    Shutdown();
}

bool TimeCode::Init()
{
    framesPerSecond_ = 24;
    AudioService* audio = AudioService::Get();
    if (audio == nullptr) {
        return false;
    }
    if (!observing_) {
        audio->AddObserver(this);
        observing_ = true;
    }
    return true;
}

void TimeCode::Shutdown()
{
    if (!observing_) {
        return;
    }
    if (AudioService* audio = AudioService::Get()) {
        audio->RemoveObserver(this);
    }
    observing_ = false;
}

void TimeCode::Update(Observable*, ObservableData*)
{
}
