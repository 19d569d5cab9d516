#pragma once

#include <cstdint>

#include "SystemAdapters/WXW/DMX/D2XX.h"

namespace ZelTest {

// The driver layer of one widget that opens and takes every call and every
// write; what its reads return is the derived class's.
class OpenD2XX : public D2XX {
public:
    uint32_t CreateDeviceInfoList(uint32_t& count) override
    {
        count = 1;
        return D2XXStatus::kOk;
    }
    uint32_t GetDeviceInfoDetail(uint32_t, D2XXDeviceInfo& info) override
    {
        info = D2XXDeviceInfo{};
        return D2XXStatus::kOk;
    }
    uint32_t Open(int32_t, D2XXHandle& handle) override
    {
        handle = 1;
        return D2XXStatus::kOk;
    }
    uint32_t Close(D2XXHandle) override { return D2XXStatus::kOk; }
    uint32_t Purge(D2XXHandle, uint32_t) override { return D2XXStatus::kOk; }
    uint32_t GetDriverVersion(D2XXHandle, uint32_t& version) override
    {
        version = 0;
        return D2XXStatus::kOk;
    }
    uint32_t GetLatencyTimer(D2XXHandle, uint8_t& ms) override
    {
        ms = 16;
        return D2XXStatus::kOk;
    }
    uint32_t SetTimeouts(D2XXHandle, uint32_t, uint32_t) override { return D2XXStatus::kOk; }
    uint32_t Write(D2XXHandle, const void*, uint32_t length, uint32_t& written) override
    {
        written = length;
        return D2XXStatus::kOk;
    }
};

} // namespace ZelTest
