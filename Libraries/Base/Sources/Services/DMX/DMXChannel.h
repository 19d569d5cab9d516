#pragma once

#include <mutex>
#include <string_view>

#include "Services/Controllers/Channel.h"

// One channel of a DMX universe: the level divided by 255, or -1 until the
// first level arrived, so that the first level, whatever it is, is notified.
//
// Its observers are told on the thread that polls the device (the engine
// thread), while other threads bind and unbind. Unbinding therefore waits for
// a notification pass of this channel that is running on another thread: once
// RemoveObserver returns, the observer is not called again and may be freed.
class DMXChannel : public Channel {
public:
    explicit DMXChannel(std::wstring_view name);
    ~DMXChannel() override;

    // Waits for a running pass of another thread; a pass of the calling
    // thread (an observer leaving from inside its own callback) goes on.
    void RemoveObserver(Observer* observer) override;
    void NotifyIfChanged() override;

private:
    // Held for the whole of a notification pass. Recursive, so that an
    // observer may unbind itself or another from inside the pass.
    std::recursive_mutex passMutex_;
};
