#include "ZelConnect/ZelkorBroacaster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "Log/ZelLog.h"

namespace ZelConnect {
namespace {

// The system's error text for a failed call; logging in between may have
// changed errno, so the caller keeps the call's own.
void ReportSystemError(const char* what, int error)
{
    ZEL_LOG_ERROR("%s: %s", what, std::strerror(error));
}

std::string AddressText(in_addr address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

} // namespace

ZelkorBroacaster::ZelkorBroacaster(DiscoveryNetwork network) : network_(std::move(network)) {}

ZelkorBroacaster::~ZelkorBroacaster()
{
    Close();
}

void ZelkorBroacaster::Open(const char* name, const std::uint8_t* serverId)
{
    if (serverId != nullptr) {
        std::copy_n(serverId, serverId_.size(), serverId_.begin());
    }
    name_.fill('\0');
    if (name != nullptr) {
        std::copy_n(name, ::strnlen(name, name_.size()), name_.begin());
    }

    const int result = FindBroadcastAddresses(network_.port);
    if (result != 0) {
        const int error = errno;
        ZEL_LOG_INFO("set broadcast address error %d", result);
        ReportSystemError("set broadcast address error", error);
        return;
    }
    OpenSocket();
}

void ZelkorBroacaster::OpenSocket()
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        const int error = errno;
        ZEL_LOG_INFO("socket %lx", static_cast<unsigned long>(static_cast<long>(descriptor)));
        ReportSystemError("socket", error);
        return;
    }
    socket_.reset(descriptor);

    // Never bound: the system chooses the source port.
    const int on = 1;
    for (const int option : {SO_BROADCAST, SO_REUSEADDR, SO_REUSEPORT}) {
        const int result = ::setsockopt(descriptor, SOL_SOCKET, option, &on, sizeof on);
        if (result != 0) {
            const int error = errno;
            ZEL_LOG_INFO("setsockopt %d", result);
            ReportSystemError("setsockopt", error);
            return;
        }
    }

    const int flags = ::fcntl(descriptor, F_GETFL, 0);
    const int result = flags < 0 ? flags : ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    if (result < 0) {
        const int error = errno;
        ZEL_LOG_INFO("fcntl %d", result);
        ReportSystemError("fcntl", error);
    }
}

int ZelkorBroacaster::FindBroadcastAddresses(std::uint16_t port)
{
    destinations_.clear();
    const int count = ScanInterfaces(port, kMaxDestinations);
    ZEL_LOG_INFO("num_broadcast_ %d", count);
    if (count > 0) {
        return 0;
    }

    const char* fallback = network_.fallbackHost.c_str();
    ZEL_LOG_INFO("Could not find local address, fall back to  ID %s", fallback);
    const hostent* host = ::gethostbyname(fallback);
    if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != sizeof(in_addr) ||
        host->h_addr_list[0] == nullptr) {
        const int error = errno;
        ZEL_LOG_INFO("Unknown host");
        ReportSystemError("Unknown host", error);
        return -1;
    }
    Destination destination{};
    destination.address.sin_family = AF_INET;
    destination.address.sin_port = htons(port);
    std::memcpy(&destination.address.sin_addr, host->h_addr_list[0], sizeof(in_addr));
    destinations_.push_back(destination);
    return 0;
}

int ZelkorBroacaster::ScanInterfaces(std::uint16_t port, int limit)
{
    const InterfaceAddressList entries = network_.interfaces ? *network_.interfaces : ReadInterfaceAddresses();
    int added = 0;
    for (const InterfaceAddress& entry : entries) {
        if ((entry.flags & IFF_LOOPBACK) == 0 && AddBroadcastAddress(entry, port, limit)) {
            ++added;
        }
    }
    // Loopback only when nothing else serves, and then a single address of it.
    if (added == 0) {
        for (const InterfaceAddress& entry : entries) {
            if ((entry.flags & IFF_LOOPBACK) != 0 && AddBroadcastAddress(entry, port, limit)) {
                ++added;
                break;
            }
        }
    }
    return added;
}

bool ZelkorBroacaster::AddBroadcastAddress(const InterfaceAddress& entry, std::uint16_t port, int limit)
{
    if (!entry.address || !entry.netmask || (entry.flags & IFF_UP) == 0 || entry.family != AF_INET) {
        return false;
    }
    Destination destination{};
    destination.address.sin_family = AF_INET;
    destination.address.sin_port = htons(port);
    destination.address.sin_addr.s_addr = entry.address->s_addr | ~entry.netmask->s_addr;
    destination.netmask = *entry.netmask;
    const std::string text = AddressText(destination.address.sin_addr);

    if (static_cast<int>(destinations_.size()) < limit) {
        ZEL_LOG_INFO("Adding broadcast address %s", text.c_str());
        destinations_.push_back(destination);
        return true;
    }
    ZEL_LOG_INFO("Failed to add broadcast address %s", text.c_str());
    return false;
}

bool ZelkorBroacaster::ReserveMessageBuffer(std::size_t size)
{
    if (messageBufferCapacity_ < size) {
        messageBuffer_.reset();
        messageBufferCapacity_ = 0;
        messageBuffer_.reset(new (std::nothrow) std::uint8_t[size]);
        if (messageBuffer_) {
            messageBufferCapacity_ = size;
        }
    }
    return messageBuffer_ != nullptr;
}

void ZelkorBroacaster::BroadcastDiscoveryMessage()
{
    ++broadcastCount_;
    // Open has logged why there is no socket; the timer's ticks stay quiet.
    if (!socket_.valid()) {
        return;
    }
    if (!ReserveMessageBuffer(ZelkorStreamerDiscovery::kSize)) {
        const int error = errno;
        ZEL_LOG_INFO("buffer allocation error");
        ReportSystemError("buffer allocation error", error);
        return;
    }

    ZelkorStreamerDiscovery message = ZelkorStreamerDiscovery::Make(name_, serverId_);
    if (broadcastCount_ == 1) {
        const int count = static_cast<int>(destinations_.size());
        ZEL_LOG_INFO("Broadcast discovery message to %d address", count);
    }

    for (const Destination& destination : destinations_) {
        message.SetDestination(destination.address.sin_addr, destination.netmask);
        std::memcpy(messageBuffer_.get(), &message, sizeof message);
        const ssize_t sent = ::sendto(socket_.get(), messageBuffer_.get(), ZelkorStreamerDiscovery::kSize, 0,
                                      reinterpret_cast<const sockaddr*>(&destination.address),
                                      sizeof destination.address);
        if (sent < 0) {
            // One network out of reach does not keep the datagram from the others.
            const int error = errno;
            ZEL_LOG_INFO("Sendto %d", static_cast<int>(sent));
            ReportSystemError("Sendto", error);
        }
    }
}

void ZelkorBroacaster::Close()
{
    socket_.reset();
    messageBuffer_.reset();
    messageBufferCapacity_ = 0;
}

} // namespace ZelConnect
