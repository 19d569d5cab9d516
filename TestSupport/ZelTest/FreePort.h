#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>

namespace ZelTest {

namespace Detail {

// Binds 127.0.0.1:port (0: one the kernel picks) and answers the port bound, 0 when taken.
inline uint16_t ProbeLoopbackPort(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    uint16_t bound = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        bound = ntohs(address.sin_port);
    }
    ::close(fd);
    return bound;
}

} // namespace Detail

// A TCP port of 127.0.0.1 that was free a moment ago, for servers that
// cannot be told to pick one themselves. It lies below the kernel's range of
// ports for outgoing connections: a port from that range is soon taken again
// as the source port of some client of the test run, and the server's bind
// then fails. The port is drawn at random, so tests run side by side seldom
// try the same one.
inline uint16_t FreeLoopbackPort()
{
    constexpr unsigned kFirst = 10000;
    unsigned firstEphemeral = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> firstEphemeral;
    if (firstEphemeral <= kFirst + 1000 || firstEphemeral > 65535) {
        return Detail::ProbeLoopbackPort(0);
    }
    thread_local std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<unsigned> pick(kFirst, firstEphemeral - 1);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const auto port = static_cast<uint16_t>(pick(random));
        if (Detail::ProbeLoopbackPort(port) == port) {
            return port;
        }
    }
    return Detail::ProbeLoopbackPort(0);
}

} // namespace ZelTest
