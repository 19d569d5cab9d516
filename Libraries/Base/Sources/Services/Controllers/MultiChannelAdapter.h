#pragma once

#include <string_view>

#include "Services/Controllers/Channel.h"
#include "System/Observer.h"

// A channel computed from other channels (one or several DMX channels, for
// example): it observes its inputs and sets its own value from them.
class MultiChannelAdapter : public Observer, public Channel {
public:
    explicit MultiChannelAdapter(std::wstring_view name)
        : Channel(name)
    {
    }
    ~MultiChannelAdapter() override = default;

protected:
    void Update(Observable* source, ObservableData* data) override = 0;
};
