#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "System/ObserverStorage.h"
#include "System/ThreadSafeObservableBase.h"

// A named control value, normally 0..1, that any thread may read or set.
// Setting only marks a change; observers are called by NotifyIfChanged, so a
// burst of sets between two polls costs one pass of callbacks.
class Channel : public ThreadSafeObservableBase<ObserverSmallVector<4>> {
public:
    Channel();
    explicit Channel(std::wstring_view name);
    ~Channel() override;

    virtual void SetId(int32_t id) noexcept;
    virtual int32_t GetId() const noexcept;
    // Names are set while the channel is being wired up, before other threads
    // read them.
    virtual const std::wstring& GetName() const noexcept;
    virtual void SetName(std::wstring_view name);
    virtual float GetValue() const noexcept;
    // Clamps to 0..1, except values within 0.001 of -1 (the "no value" mark of
    // some inputs). A value equal to the stored one changes nothing.
    virtual void SetValue(bool notify, float value);
    // Calls the observers once when a notifying set changed the value.
    virtual void NotifyIfChanged();

    // Exported for the test table and for derived channels that clamp alike.
    static float Clamp(float value) noexcept;

protected:
    // Stores without clamping or comparing; returns the previous value.
    float ExchangeValue(float value) noexcept { return value_.exchange(value, std::memory_order_acq_rel); }

private:
    std::atomic<float> value_{0.0f};
    std::atomic<int32_t> id_{0};
    std::wstring name_;
};
