#pragma once

#include <memory>
#include <string_view>

#include <boost/container/small_vector.hpp>

#include "Services/Controllers/Channel.h"
#include "System/Observer.h"

// The same channel of several sources merged into one: its value is that of
// whichever input notified last. Inputs are added and removed on one thread
// (the user-interface thread); updates come on the inputs' notifying thread.
class ChannelMergerAdapter final : public Observer, public Channel {
public:
    explicit ChannelMergerAdapter(std::wstring_view name);
    ~ChannelMergerAdapter() override;

    ChannelMergerAdapter(const ChannelMergerAdapter&) = delete;
    ChannelMergerAdapter& operator=(const ChannelMergerAdapter&) = delete;

    void AddInput(Channel* input);
    // False when the channel is not an input.
    bool RemoveInput(Channel* input);
    std::size_t GetInputCount() const { return inputs_.size(); }

    // Stored as it is, without clamping or comparing; with notify the
    // observers are told at once.
    void SetValue(bool notify, float value) override;

protected:
    void Update(Observable* source, ObservableData* data) override;

private:
    struct Input {
        Channel* channel;
        // Expires with the channel, so a merger that outlives its source
        // does not touch the freed channel when it goes.
        std::weak_ptr<const void> alive;
    };
    boost::container::small_vector<Input, 4> inputs_;
};
