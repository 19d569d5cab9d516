/*
 * Observes several channels, takes over the value and id of the one that notified last, and tells
 * its own observers at once. Inputs are held as raw pointers beside a lifetime token, which the
 * destructor checks before it unregisters.
 */
#include "Services/Controllers/ChannelMergerAdapter.h"

#include <algorithm>

ChannelMergerAdapter::ChannelMergerAdapter(std::wstring_view name)
    : Channel(name)
{
}

ChannelMergerAdapter::~ChannelMergerAdapter()
{
    for (const Input& input : inputs_) {
        if (!input.alive.expired()) {
            input.channel->RemoveObserver(this);
        }
    }
}

void ChannelMergerAdapter::AddInput(Channel* input)
{
    if (input == nullptr) {
        return;
    }
    inputs_.push_back(Input{input, input->LifetimeToken()});
    input->AddObserver(this);
}

bool ChannelMergerAdapter::RemoveInput(Channel* input)
{
    const auto found =
        std::find_if(inputs_.begin(), inputs_.end(), [&](const Input& held) { return held.channel == input; });
    if (found == inputs_.end() || input == nullptr) {
        return false;
    }
    // Unlike the destructor, this does not ask the token, so the channel must still be alive.
    input->RemoveObserver(this);
    inputs_.erase(found);
    return true;
}

void ChannelMergerAdapter::SetValue(bool notify, float value)
{
    ExchangeValue(value);
    if (notify) {
        SetChanged();
        NotifyIfChanged();
    }
}

void ChannelMergerAdapter::Update(Observable* source, ObservableData* /*data*/)
{
    const auto* input = dynamic_cast<const Channel*>(source);
    if (input == nullptr) {
        return;
    }
    // Not compared with the old value: an input that notifies without a change still reaches the
    // observers.
    ExchangeValue(input->GetValue());
    SetId(input->GetId());
    SetChanged();
    NotifyIfChanged();
}
