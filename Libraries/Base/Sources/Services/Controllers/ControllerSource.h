#pragma once

#include <string>
#include <string_view>

class Channel;

// One input device or input kind ("midi", "dmx", "keyboard", "audio"). It
// owns the channels it hands out; they live as long as the source. The source
// is known to the controller service from its construction to its destruction.
class ControllerSource {
public:
    ControllerSource(std::wstring_view kind, std::wstring_view deviceName);
    virtual ~ControllerSource();

    ControllerSource(const ControllerSource&) = delete;
    ControllerSource& operator=(const ControllerSource&) = delete;

    const std::wstring& GetKind() const noexcept { return kind_; }
    const std::wstring& GetDeviceName() const noexcept { return deviceName_; }

    // Only open sources are found by address and polled.
    virtual bool IsOpen() = 0;
    // The channel named by the source's part of an address, made on the first
    // request; null when the text names nothing.
    virtual Channel* GetChannel(std::wstring_view rest) = 0;
    // Once per engine frame; time in seconds.
    virtual void Poll(double time) = 0;

private:
    std::wstring kind_;
    std::wstring deviceName_;
};
