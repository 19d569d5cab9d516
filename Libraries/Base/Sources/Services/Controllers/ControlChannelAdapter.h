#pragma once

#include <memory>

#include "Services/Controllers/Channel.h"
#include "System/Observer.h"

class ControlLatch;

// The channel that a control follows: it observes one controller channel
// and republishes its value, directly or as a toggle that flips at each rise
// past one half. Owners observe the adapter and read its value and id.
//
// Bound and unbound on the user-interface thread; updated on the thread that
// notifies the bound channel (the engine thread for polled sources). Once
// Unbind returns, the adapter is not called by that channel again.
class ControlChannelAdapter : public Channel, public Observer {
public:
    // The latch, when given, turns toggle mode on while it is on; it must
    // outlive the adapter.
    explicit ControlChannelAdapter(const ControlLatch* latch = nullptr);
    ~ControlChannelAdapter() override;

    ControlChannelAdapter(const ControlChannelAdapter&) = delete;
    ControlChannelAdapter& operator=(const ControlChannelAdapter&) = delete;

    void Unbind();
    bool IsBound() const { return bound_ != nullptr; }
    Channel* GetBound() const { return bound_; }
    bool IsToggle() const { return toggle_; }

    // Direct mode: the bound channel's value reaches the adapter through
    // here (clamped by default).
    virtual void SetValueFromSource(float value);

protected:
    // Observes the channel from now on, with that toggle flag; a null
    // channel leaves the adapter unbound.
    void Bind(Channel* channel, bool toggle);
    // Only the toggle flag, for a binding that resolves to no channel.
    void SetToggle(bool toggle) { toggle_ = toggle; }

    void Update(Observable* source, ObservableData* data) override;

private:
    Channel* bound_ = nullptr;
    std::weak_ptr<const void> boundAlive_;
    const ControlLatch* latch_;
    bool toggle_ = false;
    // Toggle mode: the next rise past 0.5 flips the value.
    bool armed_ = true;
};
