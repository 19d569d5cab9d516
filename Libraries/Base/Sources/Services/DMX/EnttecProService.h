#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Pointers/T_Installable.h"
#include "Services/DMX/DMXDevice.h"

// Finds the Enttec DMX USB Pro interfaces of the machine. The platform
// start-up installs the one implementation; the DMX service takes over the
// devices that a scan listed.
class EnttecProService : public T_Installable<EnttecProService> {
public:
    ~EnttecProService() override = default;

    // Lists the interfaces found under the name as DMX input devices; false
    // when the interfaces cannot be looked for.
    virtual bool ScanDevices(std::wstring_view deviceName) = 0;

    // The devices of the last scan, handed over once.
    std::vector<std::unique_ptr<DMXDevice>> TakeDevices() { return std::move(devices_); }
    const std::vector<std::unique_ptr<DMXDevice>>& GetDevices() const noexcept { return devices_; }

protected:
    std::vector<std::unique_ptr<DMXDevice>> devices_;
};
