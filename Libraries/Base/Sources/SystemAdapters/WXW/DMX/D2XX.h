#pragma once

#include <array>
#include <cstdint>
#include <memory>

// The calls of the USB DMX interfaces' driver kit that the Enttec input makes,
// as our own layer: statuses 0 for success, handles 0 for none.
namespace D2XXStatus {
constexpr uint32_t kOk = 0;
constexpr uint32_t kInvalidHandle = 1;
constexpr uint32_t kDeviceNotFound = 2;
constexpr uint32_t kDeviceNotOpened = 3;
constexpr uint32_t kIoError = 4;
constexpr uint32_t kInvalidParameter = 6;
constexpr uint32_t kNotSupported = 17;
} // namespace D2XXStatus

using D2XXHandle = intptr_t;

struct D2XXDeviceInfo {
    uint32_t flags = 0;
    uint32_t type = 0;
    uint32_t id = 0;
    uint32_t location = 0;
    std::array<char, 16> serial{};
    std::array<char, 64> description{};
    D2XXHandle handle = 0;
};

class D2XX {
public:
    static constexpr uint32_t kPurgeReceive = 1;
    static constexpr uint32_t kPurgeTransmit = 2;

    virtual ~D2XX() = default;

    virtual uint32_t CreateDeviceInfoList(uint32_t& count) = 0;
    virtual uint32_t GetDeviceInfoDetail(uint32_t index, D2XXDeviceInfo& info) = 0;
    virtual uint32_t Open(int32_t index, D2XXHandle& handle) = 0;
    virtual uint32_t Close(D2XXHandle handle) = 0;
    virtual uint32_t Purge(D2XXHandle handle, uint32_t mask) = 0;
    virtual uint32_t GetDriverVersion(D2XXHandle handle, uint32_t& version) = 0;
    virtual uint32_t GetLatencyTimer(D2XXHandle handle, uint8_t& milliseconds) = 0;
    // A read returns at most readMs after it started, with what arrived.
    virtual uint32_t SetTimeouts(D2XXHandle handle, uint32_t readMs, uint32_t writeMs) = 0;
    virtual uint32_t Write(D2XXHandle handle, const void* bytes, uint32_t length, uint32_t& written) = 0;
    virtual uint32_t Read(D2XXHandle handle, void* bytes, uint32_t length, uint32_t& read) = 0;
};

// The layer over the machine's USB serial ports.
std::shared_ptr<D2XX> CreateD2XX();
