/*
 * Follows up to eight rangers and passes on the value and id of the one that changed last. A
 * ranger's notification enters Update, which copies the value to the other rangers before the
 * adapter's observers are told; SetValue works the other way, from the adapter down into the
 * rangers.
 */
#include "Services/Controllers/MultiChannelAdapterEight.h"

#include <new>

MultiChannelAdapterEight::MultiChannelAdapterEight()
    : MultiChannelAdapter(L"temp")
{
}

MultiChannelAdapterEight::~MultiChannelAdapterEight()
{
    Detach();
    const std::size_t count = GetRangerCount();
    for (std::size_t i = 0; i < count; ++i) {
        slots_[i]->RemoveObserver(this);
    }
}

void MultiChannelAdapterEight::Detach()
{
    const std::size_t count = GetRangerCount();
    for (std::size_t i = 0; i < count; ++i) {
        slots_[i]->Detach();
    }
}

void MultiChannelAdapterEight::AddRanger(const ControllerRanger::Setup& ranger)
{
    const std::size_t count = GetRangerCount();
    if (count >= kCapacity) {
        throw std::bad_alloc();
    }
    slots_[count].emplace(ranger);
    // Observing starts only after the count is published, because Update looks for the source
    // among the counted slots and would ignore a ranger beyond them.
    count_.store(count + 1, std::memory_order_release);
    slots_[count]->AddObserver(this);
}

void MultiChannelAdapterEight::SetValue(bool notify, float value)
{
    ExchangeValue(value);
    const std::size_t count = GetRangerCount();
    for (std::size_t i = 0; i < count; ++i) {
        slots_[i]->SetValue(false, value);
    }
    if (notify) {
        SetChanged();
        NotifyIfChanged();
    }
}

void MultiChannelAdapterEight::Update(Observable* source, ObservableData* /*data*/)
{
    const std::size_t count = GetRangerCount();
    ControllerRanger* changed = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<Observable*>(&*slots_[i]) == source) {
            changed = &*slots_[i];
        }
    }
    if (changed == nullptr) {
        return;
    }
    const float value = changed->GetValue();
    SetId(changed->GetId());
    ExchangeValue(value);
    for (std::size_t i = 0; i < count; ++i) {
        if (&*slots_[i] != changed) {
            // Without notify the ranger is not marked as changed, so this write does not come back
            // into Update.
            slots_[i]->SetValue(false, value);
        }
    }
    SetChanged();
    NotifyIfChanged();
}
