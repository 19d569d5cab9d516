#include "ZelConnect/BroadcastListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace ZelConnect {

namespace {

std::uint32_t BigEndian(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

} // namespace

BroadcastListener::BroadcastListener()
{
    bindAddress_.sin_family = AF_INET;
    bindAddress_.sin_addr.s_addr = htonl(INADDR_ANY);
    bindAddress_.sin_port = htons(kPort);
}

BroadcastListener::~BroadcastListener()
{
    if (socket_ > 0) {
        ::close(socket_);
    }
    socket_ = 0;
}

bool BroadcastListener::init(std::uint16_t port)
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descriptor < 0) {
        return false;
    }
    socket_ = descriptor;
    const int one = 1;
    if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0) {
        return false;
    }
    const int flags = ::fcntl(socket_, F_GETFL);
    if (flags < 0 || ::fcntl(socket_, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    bindAddress_.sin_port = htons(port);
    return ::bind(socket_, reinterpret_cast<const sockaddr*>(&bindAddress_), sizeof bindAddress_) == 0;
}

bool BroadcastListener::processUDPMessages()
{
    if (socket_ <= 0) {
        return false;
    }
    alignas(ZelkorStreamerDiscovery) std::uint8_t buffer[1024];
    sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    const ssize_t received =
        ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &sourceLength);
    // A shorter datagram holds no whole record: the fields read below would lie beyond it.
    if (received < static_cast<ssize_t>(ZelkorStreamerDiscovery::kSize) || source.sin_family != AF_INET) {
        return false;
    }
    if (BigEndian(buffer) != ZelkorStreamerDiscovery::kMessageKind) {
        return false;
    }
    ZelkorStreamerDiscovery record;
    std::memcpy(&record, buffer, sizeof record);
    addServer(&source, &record);
    return true;
}

void BroadcastListener::addServer(const sockaddr_in* source, const ZelkorStreamerDiscovery* record)
{
    for (int index = 0; index < count_; ++index) {
        if (servers_[static_cast<size_t>(index)].source.sin_addr.s_addr == source->sin_addr.s_addr) {
            return;
        }
    }
    if (count_ >= kMaxServers) {
        return;
    }
    ServerReference& entry = servers_[static_cast<size_t>(count_)];
    entry.source = *source;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    std::memcpy(entry.nameBlock.data(), bytes + 32, entry.nameBlock.size());
    std::memcpy(entry.serverId.data(), record->serverIdFirst.data(), record->serverIdFirst.size());
    std::memcpy(entry.serverId.data() + record->serverIdFirst.size(), record->serverIdSecond.data(),
                record->serverIdSecond.size());
    entry.netmask = BigEndian(record->destinationNetmask.data());
    ++count_;
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &source->sin_addr, dotted, sizeof dotted);
    std::printf("Received discovery message from %s adding to the list of servers\n", dotted);
}

void BroadcastListener::getServers(const ServerReference*& records, unsigned long& count) const
{
    records = servers_.data();
    count = count_ > 0 ? static_cast<unsigned long>(count_) : 0;
}

void BroadcastListener::clearServers()
{
    servers_ = {};
    count_ = 0;
}

} // namespace ZelConnect
