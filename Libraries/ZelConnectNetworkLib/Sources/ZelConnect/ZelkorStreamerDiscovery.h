#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace ZelConnect {

// The discovery datagram that a media server sends to each of its IPv4
// networks. Every field holds the bytes that go on the wire; integers are
// big-endian unless a field says otherwise.
struct ZelkorStreamerDiscovery {
    static constexpr std::uint32_t kMessageKind = 1;
    static constexpr std::uint32_t kSize = 128;
    static constexpr std::size_t kNameSize = 64;
    static constexpr std::size_t kServerIdSize = 16;
    static constexpr std::uint32_t kConstantOne = 1;
    static constexpr std::uint32_t kConstantPort = 3002;

    using Name = std::array<char, kNameSize>;
    using ServerId = std::array<std::uint8_t, kServerIdSize>;

    // The fields shared by every copy of one broadcast; the destination
    // fields are zero.
    static ZelkorStreamerDiscovery Make(const Name& name, const ServerId& serverId);

    // The fields that differ between copies: the broadcast address and the
    // netmask of the interface it came from, both given in network order and
    // stored with their bytes reversed.
    void SetDestination(in_addr broadcastAddress, in_addr netmask);

    std::array<std::uint8_t, 4> messageKind;        // always 1
    std::array<std::uint8_t, 4> totalLength;        // 128: no trailing records
    std::array<std::uint8_t, 16> reserved;          // zero
    std::array<std::uint8_t, 8> serverIdFirst;      // identifier bytes 0..7
    std::array<std::uint8_t, kNameSize> serverName; // UTF-8, zero-padded, unterminated at 64 bytes
    std::array<std::uint8_t, 4> constantOne;        // 1
    std::array<std::uint8_t, 4> destinationAddress; // least significant byte first
    std::array<std::uint8_t, 4> constantPort;       // 3002
    std::array<std::uint8_t, 4> firstRecordCount;   // 0
    std::array<std::uint8_t, 4> secondRecordCount;  // 0
    std::array<std::uint8_t, 4> destinationNetmask; // least significant byte first; 0 for the fallback
    std::array<std::uint8_t, 8> serverIdSecond;     // identifier bytes 8..15
};

static_assert(sizeof(ZelkorStreamerDiscovery) == ZelkorStreamerDiscovery::kSize);
static_assert(offsetof(ZelkorStreamerDiscovery, messageKind) == 0);
static_assert(offsetof(ZelkorStreamerDiscovery, totalLength) == 4);
static_assert(offsetof(ZelkorStreamerDiscovery, reserved) == 8);
static_assert(offsetof(ZelkorStreamerDiscovery, serverIdFirst) == 24);
static_assert(offsetof(ZelkorStreamerDiscovery, serverName) == 32);
static_assert(offsetof(ZelkorStreamerDiscovery, constantOne) == 96);
static_assert(offsetof(ZelkorStreamerDiscovery, destinationAddress) == 100);
static_assert(offsetof(ZelkorStreamerDiscovery, constantPort) == 104);
static_assert(offsetof(ZelkorStreamerDiscovery, firstRecordCount) == 108);
static_assert(offsetof(ZelkorStreamerDiscovery, secondRecordCount) == 112);
static_assert(offsetof(ZelkorStreamerDiscovery, destinationNetmask) == 116);
static_assert(offsetof(ZelkorStreamerDiscovery, serverIdSecond) == 120);

} // namespace ZelConnect
