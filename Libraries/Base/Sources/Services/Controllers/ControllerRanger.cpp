#include "Services/Controllers/ControllerRanger.h"

#include <cmath>

namespace {

int64_t StepOf(const Channel& channel)
{
    return static_cast<int64_t>(std::trunc(channel.GetValue() * 255.0f + 0.5f));
}

} // namespace

ControllerRanger::ControllerRanger(const Setup& setup)
    : Channel(setup.name)
    , fineChannel_(setup.fineChannel)
    , coarseChannel_(setup.coarseChannel)
    , rangeLow_(setup.rangeLow)
    , rangeHigh_(setup.rangeHigh)
    , valueAtLow_(setup.valueAtLow)
    , valueAtHigh_(setup.valueAtHigh)
    , scale_(setup.scale)
{
    // Last: from here on the channels' notifying thread may call Update.
    Attach(coarseChannel_, coarseAlive_);
    Attach(fineChannel_, fineAlive_);
}

ControllerRanger::~ControllerRanger()
{
    Detach();
}

void ControllerRanger::Attach(Channel* channel, std::weak_ptr<const void>& alive)
{
    if (channel != nullptr) {
        alive = channel->LifetimeToken();
        channel->AddObserver(this);
    }
}

void ControllerRanger::Leave(Channel* channel, const std::weak_ptr<const void>& alive, Observer* observer)
{
    if (channel != nullptr && !alive.expired()) {
        channel->RemoveObserver(observer);
    }
}

void ControllerRanger::Detach()
{
    Leave(coarseChannel_, coarseAlive_, this);
    Leave(fineChannel_, fineAlive_, this);
    // Only now: until both channels let go, either may still run Update,
    // which reads both pointers.
    coarseChannel_ = nullptr;
    fineChannel_ = nullptr;
    coarseAlive_.reset();
    fineAlive_.reset();
}

ControllerRanger::Setup ControllerRanger::GetSetup() const
{
    return Setup{GetName(), coarseChannel_, fineChannel_, rangeLow_, rangeHigh_, valueAtLow_, valueAtHigh_, scale_};
}

int64_t ControllerRanger::ReadLevel() const
{
    int64_t level = StepOf(*coarseChannel_);
    if (fineChannel_ != nullptr) {
        level = level * 256 + StepOf(*fineChannel_);
    }
    return level;
}

void ControllerRanger::Update(Observable* /*source*/, ObservableData* /*data*/)
{
    // Without a coarse channel there is no level, whichever channel spoke.
    if (coarseChannel_ == nullptr) {
        return;
    }
    const int64_t level = ReadLevel();
    if (level < rangeLow_ || level > rangeHigh_) {
        return;
    }
    const int64_t width = int64_t{rangeHigh_} - rangeLow_;
    const float divisor = width > 0 ? static_cast<float>(width) : 1.0f;
    const float offset = static_cast<float>(level - rangeLow_);
    const float value = (offset * (valueAtHigh_ - valueAtLow_) / divisor + valueAtLow_) / scale_;
    SetValue(true, value);
    // Every in-range level travels on, also when the value stays the same.
    SetChanged();
    NotifyIfChanged();
}
