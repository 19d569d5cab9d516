#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "Services/DMX/DMXDevice.h"

// An Enttec DMX USB Pro widget (interface kind 1): one universe, universe 0.
class DMXEnttecProDevice : public DMXDevice {
public:
    // Firmware low and high byte, break time and mark-after-break time (in
    // 10.67 microsecond units), output rate (packets per second).
    using WidgetParameters = std::array<uint8_t, 5>;

    explicit DMXEnttecProDevice(std::wstring_view name)
        : DMXDevice(name)
    {
    }

    int32_t GetInterfaceKind() override { return 1; }
    const WidgetParameters& GetWidgetParameters() const noexcept { return parameters_; }

protected:
    WidgetParameters parameters_{};
};
