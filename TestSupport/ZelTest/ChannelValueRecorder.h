#pragma once

#include <vector>

#include "Services/Controllers/Channel.h"
#include "System/Observer.h"

namespace ZelTest {

// Observes channels and notes each value they announce, in order.
class ChannelValueRecorder : public Observer {
public:
    std::vector<float> values;

protected:
    void Update(Observable* source, ObservableData*) override
    {
        values.push_back(dynamic_cast<Channel&>(*source).GetValue());
    }
};

} // namespace ZelTest
