#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Services/DMX/DMXDevice.h"

// A Vesk USB-DMX widget on a serial port (interface kind 2): one universe,
// universe 0.
class VeskUSBDevice : public DMXDevice {
public:
    // Hardware, software and EEPROM version, code low and high.
    using WidgetParameters = std::array<uint8_t, 5>;

    VeskUSBDevice(std::wstring_view name, std::wstring_view portPath)
        : DMXDevice(name)
        , portPath_(portPath)
    {
    }

    int32_t GetInterfaceKind() override { return 2; }
    const std::wstring& GetPortPath() const noexcept { return portPath_; }
    const WidgetParameters& GetWidgetParameters() const noexcept { return parameters_; }

protected:
    std::wstring portPath_;
    WidgetParameters parameters_{};
};
