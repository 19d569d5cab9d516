#pragma once

#include <atomic>
#include <string>
#include <string_view>

class Channel;

// One input device or input kind ("midi", "dmx", "keyboard", "audio"). It
// owns the channels it hands out; they live as long as the source. The source
// is known to the controller service from its construction to its destruction.
//
// Only open sources are found by address and polled. Opening and closing are
// serialised with the service's poll, so a source is never polled while it is
// half built: it opens once it is complete, and a concrete source closes
// first thing in its destructor, before any of its parts go.
class ControllerSource {
public:
    ControllerSource(std::wstring_view kind, std::wstring_view deviceName);
    virtual ~ControllerSource();

    ControllerSource(const ControllerSource&) = delete;
    ControllerSource& operator=(const ControllerSource&) = delete;

    const std::wstring& GetKind() const noexcept { return kind_; }
    const std::wstring& GetDeviceName() const noexcept { return deviceName_; }

    bool IsOpen() const noexcept { return open_.load(std::memory_order_acquire); }
    // The channel named by the source's part of an address, made on the first
    // request; null when the text names nothing.
    virtual Channel* GetChannel(std::wstring_view rest) = 0;
    // Once per engine frame; time in seconds.
    virtual void Poll(double time) = 0;

protected:
    // Waits for a poll running on another thread; once closing returns, the
    // service does not touch the source again until it opens.
    void SetOpen(bool open);

private:
    std::wstring kind_;
    std::wstring deviceName_;
    std::atomic<bool> open_{false};
};
