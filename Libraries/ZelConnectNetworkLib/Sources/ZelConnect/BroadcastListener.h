#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "ZelConnect/ZelkorStreamerDiscovery.h"

namespace ZelConnect {

// One discovery record heard in the current poll.
struct ServerReference {
    static constexpr std::size_t kNameBlockSize = 96;

    sockaddr_in source;
    std::array<std::uint8_t, kNameBlockSize> nameBlock; // record bytes 32..127; the name is NUL-terminated in it
    std::array<std::uint8_t, ZelkorStreamerDiscovery::kServerIdSize> serverId;
    std::uint32_t netmask; // record bytes 116..119, big-endian
};

// Listens for the media servers' discovery datagrams on UDP port 3001 and
// keeps the records received since the last clear, one per source address.
class BroadcastListener {
public:
    static constexpr int kMaxServers = 10;
    static constexpr std::uint16_t kPort = 3001;

    BroadcastListener();
    ~BroadcastListener();

    BroadcastListener(const BroadcastListener&) = delete;
    BroadcastListener& operator=(const BroadcastListener&) = delete;

    // Makes the non-blocking socket and binds it; false at the first failing step.
    bool init(std::uint16_t port = kPort);

    // Receives at most one datagram; true when it was a whole discovery record.
    bool processUDPMessages();

    void addServer(const sockaddr_in* source, const ZelkorStreamerDiscovery* record);
    void getServers(const ServerReference*& records, unsigned long& count) const;
    void clearServers();

private:
    int socket_ = 0;
    sockaddr_in bindAddress_{};
    std::array<ServerReference, kMaxServers> servers_{};
    int count_ = 0;
};

} // namespace ZelConnect
