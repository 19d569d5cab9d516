/*
 * Sends and receives IPv4 datagrams through one non-blocking socket that the object owns from
 * construction to destruction. The constructor makes the socket and SetUp configures and binds it;
 * IsOpen tells whether both worked. Broadcast and SendToAddress end in SendTo, and
 * ReceiveFromAddress builds on ReceiveFrom. Address records are in host byte order and are
 * converted right at the system calls.
 */
#include "SystemAdapters/Linux/LinuxDatagramSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <wx/sckaddr.h>

#include "Log/ZelLog.h"

namespace {

bool SetFlag(int descriptor, int option)
{
    const int one = 1;
    return ::setsockopt(descriptor, SOL_SOCKET, option, &one, sizeof one) == 0;
}

// The sign is tested first, as -1 cast to an unsigned size would become a huge number.
bool SentWhole(ssize_t sent, size_t length)
{
    return sent >= 0 && static_cast<size_t>(sent) == length;
}

// Both arguments must already be in network byte order; nothing is converted here.
sockaddr_in MakeSocketAddress(uint32_t networkAddress, uint16_t networkPort)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = networkPort;
    address.sin_addr.s_addr = networkAddress;
    return address;
}

} // namespace

LinuxDatagramSocket::LinuxDatagramSocket(uint16_t port, uint32_t bindAddress)
{
    // Close-on-exec keeps the port from leaking into programs we start (a restart among them).
    descriptor_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) {
        return;
    }
    ready_ = SetUp(port, bindAddress);
}

LinuxDatagramSocket::~LinuxDatagramSocket()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool LinuxDatagramSocket::SetUp(uint16_t port, uint32_t bindAddress)
{
    // Both options have to be set before bind, which is where the system decides whether a port in
    // use may be shared.
    if (!SetFlag(descriptor_, SO_REUSEADDR) || !SetFlag(descriptor_, SO_REUSEPORT)) {
        return false;
    }
    const sockaddr_in local = MakeSocketAddress(bindAddress, htons(port));
    const bool bound = ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    const bool nonBlocking = ::fcntl(descriptor_, F_SETFL, O_NONBLOCK) == 0;
    const bool broadcast = SetFlag(descriptor_, SO_BROADCAST);
    // All three steps are tried even if an earlier one fails, but the socket counts as ready only
    // when all succeeded.
    return bound && nonBlocking && broadcast;
}

// A failed SetUp leaves the descriptor in place until destruction, so a valid descriptor alone
// does not mean an open socket.
bool LinuxDatagramSocket::IsOpen() const
{
    return descriptor_ >= 0 && ready_;
}

// The group is given in host byte order, unlike the constructor's bind address.
bool LinuxDatagramSocket::JoinMulticastGroup(uint32_t group)
{
    const unsigned char ttl = 127;
    // A failure here is only logged: the TTL concerns sending, and joining the group can still
    // succeed.
    if (::setsockopt(descriptor_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
        ZEL_LOG_ERROR("Error in OSXDatagramSocket: could not set TTL (error %d)", errno);
    }
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(group);
    // Leaves the choice of network interface to the system.
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(descriptor_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        ZEL_LOG_ERROR("Error in OSXDatagramSocket: could not set IP_ADD_MEMBERSHIP (error %d)", errno);
        return false;
    }
    return true;
}

// The broadcast address is all ones and so the same in either byte order; the port is in host
// order.
bool LinuxDatagramSocket::Broadcast(uint16_t port, const void* data, size_t length)
{
    return SendTo(DatagramAddress{DatagramAddress::kFamilyIpv4, INADDR_BROADCAST, port}, data, length);
}

bool LinuxDatagramSocket::SendTo(const DatagramAddress& to, const void* data, size_t length)
{
    sockaddr_in destination = MakeSocketAddress(htonl(to.address), htons(to.port));
    destination.sin_family = to.family;
    const ssize_t sent = ::sendto(descriptor_, data, length, 0, reinterpret_cast<const sockaddr*>(&destination),
                                  sizeof destination);
    return SentWhole(sent, length);
}

// On entry size is the buffer's capacity, on return the bytes received. True with size 0 means
// that nothing was waiting or that an empty datagram came; from is then left unchanged. On false,
// size keeps its old value.
bool LinuxDatagramSocket::ReceiveFrom(DatagramAddress& from, void* buffer, size_t& size)
{
    sockaddr_in sender{};
    socklen_t senderSize = sizeof sender;
    const ssize_t received =
        ::recvfrom(descriptor_, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            size = 0;
            return true;
        }
        return false;
    }
    size = static_cast<size_t>(received);
    if (received > 0) {
        // Host byte order, like the record given to SendTo, so a reply can reuse it.
        from.family = DatagramAddress::kFamilyIpv4;
        from.address = ntohl(sender.sin_addr.s_addr);
        from.port = ntohs(sender.sin_port);
    }
    return true;
}

bool LinuxDatagramSocket::SendToAddress(const wxIPV4address& to, const void* data, size_t length)
{
    // The generic address is checked for presence, length and family before it is read as an IPv4
    // one.
    const sockaddr* raw = to.GetAddressData();
    if (raw == nullptr || to.GetAddressDataLen() < static_cast<int>(sizeof(sockaddr_in)) ||
        raw->sa_family != AF_INET) {
        return false;
    }
    const auto* destination = reinterpret_cast<const sockaddr_in*>(raw);
    return SendTo(DatagramAddress{DatagramAddress::kFamilyIpv4, ntohl(destination->sin_addr.s_addr),
                                  ntohs(destination->sin_port)},
                  data, length);
}

bool LinuxDatagramSocket::ReceiveFromAddress(wxIPV4address& from, void* buffer, size_t& size)
{
    DatagramAddress sender;
    if (!ReceiveFrom(sender, buffer, size)) {
        return false;
    }
    if (size > 0) {
        // Host byte order puts the first number of the dotted form in the top byte.
        from.Hostname(wxString::Format("%u.%u.%u.%u", (sender.address >> 24) & 0xFFu, (sender.address >> 16) & 0xFFu,
                                       (sender.address >> 8) & 0xFFu, sender.address & 0xFFu));
    }
    return true;
}
