#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Services/DMX/DMXDevice.h"

namespace Zel {
class ArtNetClient;
class ArtNetService;
}

// The Art-Net DMX input (interface kind 0). It opens no socket: while running
// it is a client of the program's Art-Net service for its range of port
// addresses (Sub-Net x 16 + Universe and the universes after it), and each
// poll passes the universes that changed to its channels, numbered from the
// first universe.
class DMXArtNetDevice final : public DMXDevice {
public:
    static constexpr int32_t kMaxUniverses = 64;

    DMXArtNetDevice(std::wstring_view name, int32_t subnet, int32_t firstUniverse, int32_t universeCount);
    // Serves the device from this Art-Net service instead of the program's.
    void UseService(std::shared_ptr<Zel::ArtNetService> service) { service_ = std::move(service); }
    ~DMXArtNetDevice() override;

    void Poll(double time) override;
    bool Init() override { return true; }
    void Uninit() override {}
    // False, and still stopped, for a universe count outside 0..64 or a range
    // outside the 15-bit port addresses.
    bool Start() override;
    void Stop() override;
    int32_t GetInterfaceKind() override { return 0; }

    // These take effect at the next start.
    void SetSubnet(int32_t subnet) noexcept { subnet_ = subnet; }
    void SetUniverseRange(int32_t firstUniverse, int32_t universeCount) noexcept
    {
        SetUniverses(firstUniverse, universeCount);
    }
    // A dotted IPv4 address names the interface to listen on; anything else
    // stands for all interfaces.
    void SetIpAddress(std::wstring_view address) { ipAddress_ = address; }

    int32_t GetSubnet() const noexcept { return subnet_; }
    const std::wstring& GetIpAddress() const noexcept { return ipAddress_; }

    // The address the device registers with: the text of a dotted IPv4
    // address, or empty (all interfaces) for anything else.
    static std::string ClientAddress(std::wstring_view ipAddress);

    // Whether a port address of the list lies in the device's range.
    bool OverlapsUniverses(const std::vector<uint16_t>& portAddresses) const;

private:
    using Frame = std::array<uint8_t, kChannelsPerUniverse>;

    int32_t FirstPortAddress() const noexcept { return subnet_ * 16 + GetFirstUniverse(); }
    void OpenClient();

    std::wstring ipAddress_;
    int32_t subnet_;
    std::shared_ptr<Zel::ArtNetService> service_;

    // Guards the client and the frames against a start on another thread.
    std::mutex clientMutex_;
    std::unique_ptr<Zel::ArtNetClient> client_;
    // The range of the running client, fixed at its start.
    uint16_t clientFirst_ = 0;
    int32_t clientUniverse_ = 0;
    // What the device passed on last, one frame per universe of its range.
    std::vector<Frame> copies_;
    std::vector<Frame> incoming_;
};
