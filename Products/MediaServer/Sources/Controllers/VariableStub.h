#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "Services/Controllers/Channel.h"
#include "Services/Controllers/MultiChannelAdapter.h"
#include "System/Observer.h"

// The control room's channel for one control address: widgets, fixtures and
// controller bindings meet here, and control variables attach to it. When a
// fixture routes DMX channels to it, the stub owns the adapter that combines
// them and follows it.
class VariableStub : public Channel, public Observer {
public:
    explicit VariableStub(std::wstring_view name);
    ~VariableStub() override;

    VariableStub(const VariableStub&) = delete;
    VariableStub& operator=(const VariableStub&) = delete;

    // Stores the value unclamped and hands it to the adapter silently; with
    // notify, tells the stub's observers at once, on the calling thread.
    void SetValue(bool notify, float value) override;

    // Leaves and destroys the current adapter, then takes and follows the new
    // one (none leaves the stub without adapter, keeping its last value).
    void SetAdapter(std::unique_ptr<MultiChannelAdapter> adapter);
    MultiChannelAdapter* GetAdapter() const noexcept { return adapter_.get(); }

protected:
    // The adapter changed: take its value and tell the stub's observers.
    void Update(Observable* source, ObservableData* data) override;

private:
    std::unique_ptr<MultiChannelAdapter> adapter_;
    // The adapter as the notifying thread may read it, so the usual source
    // is known without a type lookup.
    std::atomic<const MultiChannelAdapter*> followed_{nullptr};
};
