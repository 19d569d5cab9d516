/*
 * Keeps a control value and an id in atomics, so reading and setting them takes no lock, while the
 * name is a plain string without that protection. SetValue clamps, drops repeats and stores the
 * new value before it marks the change, so whoever is notified afterwards reads the new value.
 */
#include "Services/Controllers/Channel.h"

#include <cmath>

static_assert(std::atomic<float>::is_always_lock_free, "the engine reads channel values without locking");

Channel::Channel()
    : name_(L"unnamed")
{
}

Channel::Channel(std::wstring_view name)
    : name_(name)
{
}

Channel::~Channel() = default;

void Channel::SetId(int32_t id) noexcept
{
    id_.store(id, std::memory_order_relaxed);
}

int32_t Channel::GetId() const noexcept
{
    return id_.load(std::memory_order_relaxed);
}

const std::wstring& Channel::GetName() const noexcept
{
    return name_;
}

void Channel::SetName(std::wstring_view name)
{
    name_.assign(name);
}

float Channel::GetValue() const noexcept
{
    return value_.load(std::memory_order_acquire);
}

float Channel::Clamp(float value) noexcept
{
    if (value >= 0.0f && value <= 1.0f) {
        return value;
    }
    // Tested before the negative case, which would turn the mark into 0: -1.0005 passes unchanged,
    // -0.9 becomes 0 and 1.2 becomes 1.
    if (std::fabs(value + 1.0f) < 0.001f) {
        return value;
    }
    // NaN is no value at all: it must not reach the engine as full level.
    if (std::isnan(value) || value < 0.0f) {
        return 0.0f;
    }
    return 1.0f;
}

void Channel::SetValue(bool notify, float value)
{
    value = Clamp(value);
    if (value == GetValue()) {
        return;
    }
    ExchangeValue(value);
    if (notify) {
        SetChanged();
    }
}

void Channel::NotifyIfChanged()
{
    ThreadSafeObservableBase::NotifyIfChanged(nullptr);
}
