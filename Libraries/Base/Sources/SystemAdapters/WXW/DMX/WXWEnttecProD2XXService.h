#pragma once

#include "Services/DMX/EnttecProService.h"

// The Enttec DMX USB Pro service over the serial devices of the machine. The
// interface's own protocol joins it with the USB-DMX input; until then a scan
// finds no interface.
class WXWEnttecProD2XXService final : public EnttecProService {
public:
    bool ScanDevices(std::wstring_view deviceName) override;
};
