#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "System/T_Singleton.h"

class DMXDevice;

// Owns every DMX input device of the program, in the order they were added.
// Used on the user-interface thread.
class DMXService : public T_Singleton<DMXService> {
public:
    ~DMXService() override;

    // Takes over the devices that the installed Enttec service found. True.
    bool Init();
    // The service owns the device from now on.
    void AddDevice(std::unique_ptr<DMXDevice> device);
    // The first device of that exact name, or null.
    DMXDevice* FindDevice(std::wstring_view name) const;
    // Null when there is none.
    DMXDevice* GetFirstDevice() const;
    const std::vector<std::unique_ptr<DMXDevice>>& GetDevices() const noexcept { return devices_; }
    // Uninitialises and deletes every device, in list order.
    void Shutdown();

private:
    friend class T_Singleton<DMXService>;
    DMXService() = default;

    std::vector<std::unique_ptr<DMXDevice>> devices_;
};
