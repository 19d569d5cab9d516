#include "Services/Controllers/ControlChannelAdapter.h"

#include "Services/Controllers/ControlLatch.h"
#include "Services/Controllers/ControllerService.h"

ControlChannelAdapter::ControlChannelAdapter(const ControlLatch* latch)
    : latch_(latch)
{
}

ControlChannelAdapter::~ControlChannelAdapter()
{
    Unbind();
}

void ControlChannelAdapter::Bind(Channel* channel, bool toggle)
{
    toggle_ = toggle;
    if (channel == nullptr) {
        return;
    }
    bound_ = channel;
    boundAlive_ = channel->LifetimeToken();
    channel->AddObserver(this);
}

void ControlChannelAdapter::Unbind()
{
    if (bound_ == nullptr) {
        return;
    }
    if (!boundAlive_.expired()) {
        // Polled channels notify inside the service's poll: leaving under
        // its hold means no pass of another thread still runs into us.
        if (const ControllerService* service = ControllerService::Existing()) {
            const auto hold = service->HoldPolls();
            bound_->RemoveObserver(this);
        } else {
            bound_->RemoveObserver(this);
        }
    }
    bound_ = nullptr;
    boundAlive_.reset();
}

void ControlChannelAdapter::SetValueFromSource(float value)
{
    SetValue(true, value);
}

void ControlChannelAdapter::Update(Observable* source, ObservableData* /*data*/)
{
    const auto* channel = dynamic_cast<const Channel*>(source);
    if (channel == nullptr) {
        return;
    }
    const float value = channel->GetValue();
    if (toggle_ || (latch_ != nullptr && latch_->IsLatchOn())) {
        if (value < 0.5f) {
            armed_ = true;
        } else if (armed_) {
            SetValue(true, GetValue() < 0.01f ? 1.0f : 0.0f);
            armed_ = false;
        }
    } else {
        SetValueFromSource(value);
    }
    // Owners hear every notification of the bound channel, also when the
    // adapter's value stays.
    SetId(channel->GetId());
    SetChanged();
    NotifyIfChanged();
}
