#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "File/ZelUniqueFd.h"
#include "ZelConnect/InterfaceAddress.h"
#include "ZelConnect/ZelkorStreamerDiscovery.h"

namespace ZelConnect {

// Where the broadcaster finds its destinations. The defaults are the
// product's: the machine's own interface list, 192.168.1.255 when no
// interface serves, UDP port 3001.
struct DiscoveryNetwork {
    std::optional<InterfaceAddressList> interfaces; // none: read the machine's list when opening
    std::string fallbackHost = "192.168.1.255";
    std::uint16_t port = 3001;
};

// Lets media-hub clients find this media server: each call of
// BroadcastDiscoveryMessage sends the discovery datagram to the broadcast
// address of every IPv4 network found when the broadcaster was opened.
// Failures are logged and never stop the caller.
class ZelkorBroacaster {
public:
    static constexpr int kMaxDestinations = 32;

    explicit ZelkorBroacaster(DiscoveryNetwork network = {});
    ~ZelkorBroacaster();

    ZelkorBroacaster(const ZelkorBroacaster&) = delete;
    ZelkorBroacaster& operator=(const ZelkorBroacaster&) = delete;

    // name: zero-terminated UTF-8 text, cut to 64 bytes; serverId: 16 bytes,
    // or null to leave the identifier zero. Called once per object.
    void Open(const char* name, const std::uint8_t* serverId);

    // One datagram to every destination.
    void BroadcastDiscoveryMessage();

    // Closes the socket and frees the message buffer.
    void Close();

private:
    struct Destination {
        sockaddr_in address;
        in_addr netmask; // of the interface address it came from; 0 for the fallback
    };

    int FindBroadcastAddresses(std::uint16_t port);
    int ScanInterfaces(std::uint16_t port, int limit);
    bool AddBroadcastAddress(const InterfaceAddress& entry, std::uint16_t port, int limit);
    void OpenSocket();
    bool ReserveMessageBuffer(std::size_t size);

    DiscoveryNetwork network_;
    Zel::UniqueFd socket_;
    std::vector<Destination> destinations_;
    int broadcastCount_ = 0;
    std::unique_ptr<std::uint8_t[]> messageBuffer_;
    std::size_t messageBufferCapacity_ = 0;
    ZelkorStreamerDiscovery::Name name_{};
    ZelkorStreamerDiscovery::ServerId serverId_{};
};

} // namespace ZelConnect
