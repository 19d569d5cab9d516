#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

#include "Services/Controllers/ControllerRanger.h"
#include "Services/Controllers/MultiChannelAdapter.h"

// The channel of a parameter that up to eight rangers drive (several bands of
// one DMX channel, or several channels): it republishes the value of the
// ranger that changed last and keeps the others at that value.
//
// Rangers are added on the user-interface thread while the engine thread may
// already notify the ones added before; the count is published after each
// ranger is complete, so the engine only ever walks finished rangers.
class MultiChannelAdapterEight final : public MultiChannelAdapter {
public:
    static constexpr std::size_t kCapacity = 8;

    MultiChannelAdapterEight();
    // Detaches first, so no notification can still run into the adapter
    // while it is torn down.
    ~MultiChannelAdapterEight() override;

    // Every ranger stops observing its controller channels; once this
    // returns, no notification of a DMX channel reaches the adapter any more.
    void Detach();

    // Builds the ranger in the next free slot and follows it; a ninth throws
    // std::bad_alloc and leaves the adapter as it was.
    void AddRanger(const ControllerRanger::Setup& ranger);

    std::size_t GetRangerCount() const noexcept { return count_.load(std::memory_order_acquire); }
    const ControllerRanger& GetRanger(std::size_t index) const { return *slots_.at(index); }

    // Stored as it is (no clamping) and written into every ranger silently;
    // with notify, the observers are told at once.
    void SetValue(bool notify, float value) override;

protected:
    // One ranger changed: take its id and value, put the others at the value
    // without notifying them, and tell the observers.
    void Update(Observable* source, ObservableData* data) override;

private:
    std::array<std::optional<ControllerRanger>, kCapacity> slots_;
    std::atomic<std::size_t> count_{0};
};
