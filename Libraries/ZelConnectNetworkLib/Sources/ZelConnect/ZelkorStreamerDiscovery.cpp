#include "ZelConnect/ZelkorStreamerDiscovery.h"

#include <algorithm>
#include <cstring>

namespace ZelConnect {
namespace {

std::array<std::uint8_t, 4> BigEndian(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The address bytes (network order in memory) in reverse order.
std::array<std::uint8_t, 4> Reversed(in_addr address)
{
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address.s_addr, bytes.size());
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

ZelkorStreamerDiscovery ZelkorStreamerDiscovery::Make(const Name& name, const ServerId& serverId)
{
    ZelkorStreamerDiscovery message{};
    message.messageKind = BigEndian(kMessageKind);
    message.totalLength = BigEndian(kSize);
    std::copy_n(serverId.begin(), message.serverIdFirst.size(), message.serverIdFirst.begin());
    std::memcpy(message.serverName.data(), name.data(), name.size());
    message.constantOne = BigEndian(kConstantOne);
    message.constantPort = BigEndian(kConstantPort);
    message.firstRecordCount = BigEndian(0);
    message.secondRecordCount = BigEndian(0);
    std::copy_n(serverId.begin() + message.serverIdFirst.size(), message.serverIdSecond.size(),
                message.serverIdSecond.begin());
    return message;
}

void ZelkorStreamerDiscovery::SetDestination(in_addr broadcastAddress, in_addr netmask)
{
    destinationAddress = Reversed(broadcastAddress);
    destinationNetmask = Reversed(netmask);
}

} // namespace ZelConnect
