#pragma once

#include <memory>

#include "Services/DMX/EnttecProService.h"
#include "SystemAdapters/WXW/DMX/D2XX.h"
#include "SystemAdapters/WXW/DMX/WXWEnttecProD2XXDevice.h"

// The Enttec DMX USB Pro service: lists the widgets that the driver-kit layer
// finds, leaving out other chips with the same driver, and prepares each.
class WXWEnttecProD2XXService final : public EnttecProService {
public:
    WXWEnttecProD2XXService();
    explicit WXWEnttecProD2XXService(std::shared_ptr<D2XX> driver, WXWEnttecProD2XXDevice::Pauses pauses = {});

    bool ScanDevices(std::wstring_view deviceName) override;

private:
    std::shared_ptr<D2XX> driver_;
    WXWEnttecProD2XXDevice::Pauses pauses_;
};
