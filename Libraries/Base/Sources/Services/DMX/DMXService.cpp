#include "Services/DMX/DMXService.h"

#include "Services/DMX/DMXDevice.h"
#include "Services/DMX/EnttecProService.h"

DMXService::~DMXService()
{
    Shutdown();
}

bool DMXService::Init()
{
    if (EnttecProService* enttec = EnttecProService::Get()) {
        for (std::unique_ptr<DMXDevice>& device : enttec->TakeDevices()) {
            AddDevice(std::move(device));
        }
    }
    return true;
}

void DMXService::AddDevice(std::unique_ptr<DMXDevice> device)
{
    if (device) {
        devices_.push_back(std::move(device));
    }
}

DMXDevice* DMXService::FindDevice(std::wstring_view name) const
{
    for (const std::unique_ptr<DMXDevice>& device : devices_) {
        if (device->GetDeviceName() == name) {
            return device.get();
        }
    }
    return nullptr;
}

DMXDevice* DMXService::GetFirstDevice() const
{
    return devices_.empty() ? nullptr : devices_.front().get();
}

void DMXService::Shutdown()
{
    for (std::unique_ptr<DMXDevice>& device : devices_) {
        device->Uninit();
        device.reset();
    }
    devices_.clear();
}
