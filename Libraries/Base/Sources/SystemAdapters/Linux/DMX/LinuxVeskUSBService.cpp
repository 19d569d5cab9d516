/*
 * Offers each port whose path starts with the USB serial prefix to a new device object and keeps
 * those whose Init succeeds, with their ports left open.
 */
#include "SystemAdapters/Linux/DMX/LinuxVeskUSBService.h"

#include <exception>

#include "Log/ZelLog.h"
#include "System/WideText.h"
#include "SystemAdapters/Linux/DMX/LinuxVeskUSBDevice.h"

namespace {

// The serial ports that USB converters provide.
constexpr std::string_view kUsbSerialPrefix = "/dev/ttyUSB";


} // namespace

LinuxVeskUSBService::LinuxVeskUSBService()
    : LinuxVeskUSBService([] { return ListUsbSerialPorts(); })
{
}

LinuxVeskUSBService::LinuxVeskUSBService(Lister lister)
    : lister_(std::move(lister))
{
}

bool LinuxVeskUSBService::ScanDevices(std::wstring_view baseName)
{
    baseName_ = baseName;
    // Dropped before the scan, not after it, because an initialised device holds its port open.
    devices_.clear();
    try {
        for (const SerialPortInfo& port : lister_()) {
            // Searching backwards from position 0 tests only the start of the path, so
            // "/dev/ttyACM0" is passed over.
            if (port.path.rfind(kUsbSerialPrefix, 0) != 0) {
                continue;
            }
            const std::wstring path = Utf8ToWide(port.path);
            ZEL_LOG_INFO("Try to open %s port: \"%s\"\n", WideToUtf8(baseName_).c_str(),
                         port.path.c_str());
            std::wstring name = baseName_ + L" " + path;
            name.resize(std::min<std::size_t>(name.size(), 255));
            auto device = std::make_unique<LinuxVeskUSBDevice>(name, path, baseName_);
            // A port that does not answer is no error: its device is destroyed and the scan goes
            // on.
            if (device->Init()) {
                devices_.push_back(std::move(device));
            }
        }
    } catch (const std::exception&) {
        ZEL_LOG_INFO("Exception catched listing %s devices", WideToUtf8(baseName_).c_str());
        // Devices accepted before the exception stay in the list.
        return false;
    }
    return true;
}
