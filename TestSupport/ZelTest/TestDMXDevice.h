#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>

#include "Services/DMX/DMXDevice.h"

namespace ZelTest {

// A DMX input that the test fills: levels are written into its universes and
// reach the channels at the next poll, as a console's values would.
class TestDMXDevice : public DMXDevice {
public:
    explicit TestDMXDevice(std::wstring_view name = L"Test DMX")
        : DMXDevice(name)
    {
        SetOpen(true);
    }
    ~TestDMXDevice() override { SetOpen(false); }

    bool Init() override { return true; }
    void Uninit() override { SetOpen(false); }
    bool Start() override
    {
        SetOpen(true);
        return true;
    }
    void Stop() override { SetOpen(false); }
    int32_t GetInterfaceKind() override { return 0; }
    using DMXDevice::SetUniverses;

    // Channel numbers from 1, as on the console.
    void SetLevel(int32_t universe, int32_t channel, uint8_t level)
    {
        std::array<uint8_t, kChannelsPerUniverse>& bytes = Universe(universe);
        bytes[static_cast<std::size_t>(channel - 1)] = level;
        SetUniverseData(universe, bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
    }

private:
    std::array<uint8_t, kChannelsPerUniverse>& Universe(int32_t universe) { return universes_[universe]; }

    std::map<int32_t, std::array<uint8_t, kChannelsPerUniverse>> universes_;
};

} // namespace ZelTest
