#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "SystemAdapters/Linux/DMX/LinuxSerialPorts.h"
#include "SystemAdapters/WXW/DMX/D2XX.h"

// The driver-kit calls over the kernel's serial devices: a device is a USB
// serial port, opened in raw mode so that no byte is echoed or translated;
// time-outs are kept by polling the descriptor.
class LinuxD2XX final : public D2XX {
public:
    using Lister = std::function<std::vector<SerialPortInfo>()>;

    explicit LinuxD2XX(Lister lister);
    ~LinuxD2XX() override;

    uint32_t CreateDeviceInfoList(uint32_t& count) override;
    uint32_t GetDeviceInfoDetail(uint32_t index, D2XXDeviceInfo& info) override;
    uint32_t Open(int32_t index, D2XXHandle& handle) override;
    uint32_t Close(D2XXHandle handle) override;
    uint32_t Purge(D2XXHandle handle, uint32_t mask) override;
    uint32_t GetDriverVersion(D2XXHandle handle, uint32_t& version) override;
    uint32_t GetLatencyTimer(D2XXHandle handle, uint8_t& milliseconds) override;
    uint32_t SetTimeouts(D2XXHandle handle, uint32_t readMs, uint32_t writeMs) override;
    uint32_t Write(D2XXHandle handle, const void* bytes, uint32_t length, uint32_t& written) override;
    uint32_t Read(D2XXHandle handle, void* bytes, uint32_t length, uint32_t& read) override;

private:
    struct Port {
        int fd = -1;
        std::string path;
        int readMs = 0;
        int writeMs = 0;
    };
    // A copy of the open port, or false for an unknown handle.
    bool Find(D2XXHandle handle, Port& port);

    Lister lister_;
    std::mutex mutex_;
    std::vector<SerialPortInfo> listed_;
    std::map<D2XXHandle, Port> ports_;
    D2XXHandle nextHandle_ = 1;
};
