#include "Services/DMX/DMXChannel.h"

DMXChannel::DMXChannel(std::wstring_view name)
    : Channel(name)
{
    Channel::SetValue(false, -1.0f);
}

DMXChannel::~DMXChannel() = default;

void DMXChannel::RemoveObserver(Observer* observer)
{
    std::lock_guard<std::recursive_mutex> pass(passMutex_);
    Channel::RemoveObserver(observer);
}

void DMXChannel::NotifyIfChanged()
{
    // Without a change there is no pass for an unbinding thread to wait for.
    if (!HasChanged()) {
        return;
    }
    std::lock_guard<std::recursive_mutex> pass(passMutex_);
    Channel::NotifyIfChanged();
}
