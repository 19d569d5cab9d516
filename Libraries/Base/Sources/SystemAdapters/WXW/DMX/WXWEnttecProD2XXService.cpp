/*
 * Scans in two passes: the first asks the driver for its device list and keeps the indices that
 * may be widgets, the second names, builds and initialises a device for each. The passes are apart
 * because a name depends on the total number of candidates. A device whose Init fails is dropped,
 * and the scan returns true even when nothing is found.
 */
#include "SystemAdapters/WXW/DMX/WXWEnttecProD2XXService.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

WXWEnttecProD2XXService::WXWEnttecProD2XXService()
    : WXWEnttecProD2XXService(CreateD2XX())
{
}

WXWEnttecProD2XXService::WXWEnttecProD2XXService(std::shared_ptr<D2XX> driver, WXWEnttecProD2XXDevice::Pauses pauses)
    : driver_(std::move(driver))
    , pauses_(pauses)
{
}

bool WXWEnttecProD2XXService::ScanDevices(std::wstring_view deviceName)
{
    devices_.clear();
    std::vector<uint32_t> found;
    uint32_t count = 0;
    if (driver_ && driver_->CreateDeviceInfoList(count) == D2XXStatus::kOk) {
        for (uint32_t index = 0; index < count; ++index) {
            D2XXDeviceInfo info;
            if (driver_->GetDeviceInfoDetail(index, info) != D2XXStatus::kOk) {
                continue;
            }
            // The text may fill its array with no terminator, so the length is bounded by the
            // array.
            std::string description(info.description.data(), strnlen(info.description.data(), info.description.size()));
            std::transform(description.begin(), description.end(), description.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            // Displays and plain converters use the same chips.
            if (description.find("CRYSTALFONTZ") != std::string::npos || description.find("FT232R") != std::string::npos) {
                continue;
            }
            found.push_back(index);
        }
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::wstring name(deviceName);
        name += L" (D2XX)";
        // A lone candidate gets no number; two end in "(1)" and "(2)". Numbers are given before
        // Init, so if the first fails the other is still "(2)".
        if (found.size() != 1) {
            name += L" (" + std::to_wstring(i + 1) + L")";
        }
        name.resize(std::min<std::size_t>(name.size(), 255));
        auto device = std::make_unique<WXWEnttecProD2XXDevice>(name, driver_, pauses_);
        device->SetDeviceIndex(static_cast<int32_t>(found[i]));
        if (device->Init()) {
            devices_.push_back(std::move(device));
        }
    }
    return true;
}
