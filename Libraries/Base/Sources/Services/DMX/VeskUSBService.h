#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Pointers/T_Installable.h"
#include "Services/DMX/DMXDevice.h"

// Finds the Vesk USB-DMX widgets of the machine. The platform start-up
// installs the one implementation; nothing scans it at start-up.
class VeskUSBService : public T_Installable<VeskUSBService> {
public:
    ~VeskUSBService() override = default;

    // Lists the widgets that could be prepared, named after the base name and
    // their port; false when the ports cannot be looked for.
    virtual bool ScanDevices(std::wstring_view baseName) = 0;

    // The devices of the last scan, handed over once.
    std::vector<std::unique_ptr<DMXDevice>> TakeDevices() { return std::move(devices_); }
    const std::vector<std::unique_ptr<DMXDevice>>& GetDevices() const noexcept { return devices_; }

protected:
    std::vector<std::unique_ptr<DMXDevice>> devices_;
};
