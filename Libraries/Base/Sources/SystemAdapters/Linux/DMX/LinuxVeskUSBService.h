#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Services/DMX/VeskUSBService.h"
#include "SystemAdapters/Linux/DMX/LinuxSerialPorts.h"

// The Vesk USB-DMX service: every USB serial port ("/dev/ttyUSB...") is tried
// as a widget, and those that answer are listed.
class LinuxVeskUSBService final : public VeskUSBService {
public:
    using Lister = std::function<std::vector<SerialPortInfo>()>;

    LinuxVeskUSBService();
    explicit LinuxVeskUSBService(Lister lister);

    bool ScanDevices(std::wstring_view baseName) override;
    const std::wstring& GetBaseName() const noexcept { return baseName_; }

private:
    Lister lister_;
    std::wstring baseName_;
};
