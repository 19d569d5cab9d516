#include "Services/DMX/DMXArtNetDevice.h"

#include <algorithm>

DMXArtNetDevice::DMXArtNetDevice(std::wstring_view name, int32_t subnet, int32_t universe, int32_t universeCount,
                                 std::wstring_view nodeName)
    : DMXDevice(name)
    , subnet_(subnet)
    , nodeName_(nodeName)
{
    SetUniverse(universe, universeCount);
}

void DMXArtNetDevice::Uninit()
{
    Stop();
}

bool DMXArtNetDevice::Start()
{
    buffer_.assign(static_cast<std::size_t>(std::max(GetUniverseCount(), 1)) * kChannelsPerUniverse, 0);
    open_ = true;
    return true;
}

void DMXArtNetDevice::Stop()
{
    open_ = false;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

void DMXArtNetDevice::SetUniverse(int32_t universe, int32_t universeCount)
{
    SetUniverses(universe, universeCount);
}
