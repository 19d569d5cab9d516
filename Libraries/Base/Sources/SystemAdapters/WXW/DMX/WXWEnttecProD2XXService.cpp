#include "SystemAdapters/WXW/DMX/WXWEnttecProD2XXService.h"

#include "Services/DMX/DMXDevice.h"

bool WXWEnttecProD2XXService::ScanDevices(std::wstring_view)
{
    devices_.clear();
    return true;
}
