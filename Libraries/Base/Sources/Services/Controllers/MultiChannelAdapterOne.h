#pragma once

#include "Services/Controllers/ControllerRanger.h"
#include "Services/Controllers/MultiChannelAdapter.h"

// The channel of a parameter that one ranger drives: it republishes the
// ranger's value, and hands values written from elsewhere down to it.
class MultiChannelAdapterOne final : public MultiChannelAdapter {
public:
    explicit MultiChannelAdapterOne(const ControllerRanger::Setup& ranger);
    // Detaches first, so no notification can still run into the adapter
    // while it is torn down.
    ~MultiChannelAdapterOne() override;

    // The ranger stops observing its controller channels; once this
    // returns, no notification of a DMX channel reaches the adapter any more.
    void Detach();

    // Stored as it is (no clamping) and written into the ranger silently;
    // with notify, the observers are told at once.
    void SetValue(bool notify, float value) override;

    const ControllerRanger& GetRanger() const noexcept { return ranger_; }

protected:
    // The ranger changed: take its id and value and tell the observers.
    void Update(Observable* source, ObservableData* data) override;

private:
    ControllerRanger ranger_;
};
