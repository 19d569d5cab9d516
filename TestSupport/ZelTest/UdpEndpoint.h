#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZelTest {

// A UDP socket of the test bound to an IPv4 address and port, to take in
// what a program under test sends there and to send it datagrams.
class UdpEndpoint {
public:
    UdpEndpoint(const std::string& address, uint16_t port)
        : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local = Address(address, port);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    ~UdpEndpoint()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    bool IsBound() const noexcept { return bound_; }

    // The next datagram, or nothing when none came within the timeout; the
    // sender's port goes to senderPort when it is given.
    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                                uint16_t* senderPort = nullptr)
    {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) {
            return std::nullopt;
        }
        std::vector<uint8_t> datagram(65536);
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t size =
            ::recvfrom(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (size < 0) {
            return std::nullopt;
        }
        if (senderPort != nullptr) {
            *senderPort = ntohs(sender.sin_port);
        }
        datagram.resize(static_cast<size_t>(size));
        return datagram;
    }

    // Drops whatever has arrived so far.
    void Drain()
    {
        while (Receive(std::chrono::milliseconds(0))) {
        }
    }

    bool SendTo(const std::string& address, uint16_t port, const std::vector<uint8_t>& datagram)
    {
        const sockaddr_in remote = Address(address, port);
        return ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&remote),
                        sizeof remote) == static_cast<ssize_t>(datagram.size());
    }

private:
    static sockaddr_in Address(const std::string& address, uint16_t port)
    {
        sockaddr_in result{};
        result.sin_family = AF_INET;
        result.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &result.sin_addr);
        return result;
    }

    int fd_;
    bool bound_ = false;
};

} // namespace ZelTest
