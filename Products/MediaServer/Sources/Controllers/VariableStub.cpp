/*
 * Carries values both ways between a stub and its adapter: SetValue passes them down to the
 * adapter, Update takes them from the adapter and tells the observers.
 */
#include "Controllers/VariableStub.h"

VariableStub::VariableStub(std::wstring_view name)
    : Channel(name)
{
}

VariableStub::~VariableStub()
{
    SetAdapter(nullptr);
}

void VariableStub::SetValue(bool notify, float value)
{
    ExchangeValue(value);
    if (adapter_) {
        adapter_->SetValue(false, value);
    }
    if (notify) {
        SetChanged();
        NotifyIfChanged();
    }
}

void VariableStub::SetAdapter(std::unique_ptr<MultiChannelAdapter> adapter)
{
    if (adapter_) {
        adapter_->RemoveObserver(this);
    }
    // Switched before the old adapter is destroyed, so followed_ never points to a freed one.
    followed_.store(adapter.get(), std::memory_order_release);
    std::unique_ptr<MultiChannelAdapter> previous = std::move(adapter_);
    adapter_ = std::move(adapter);
    previous.reset();
    if (adapter_) {
        adapter_->AddObserver(this);
    }
}

void VariableStub::Update(Observable* source, ObservableData* /*data*/)
{
    const Channel* channel = followed_.load(std::memory_order_acquire);
    // Another source is accepted if it is a channel; anything else is ignored.
    if (channel == nullptr || source != static_cast<const Observable*>(channel)) {
        channel = dynamic_cast<const Channel*>(source);
    }
    if (channel == nullptr) {
        return;
    }
    ExchangeValue(channel->GetValue());
    SetChanged();
    NotifyIfChanged();
}
