#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Connections to a port of 127.0.0.1 that carry bytes as written, for what an
// HTTP client library would not send.
namespace ZelTest {

// What a server wrote on one connection until it closed it, or until the
// deadline; closed tells which.
struct RawExchange {
    std::string received;
    bool closed = false;
};

// A connection to the port of 127.0.0.1 that carried the text; -1 when it
// could not be made.
inline int ConnectAndSend(uint16_t port, const std::string& text)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(descriptor, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Reads from the connection into received until done(received) holds, the
// connection ends (closed) or the deadline passes.
inline void ReadUntil(int descriptor, RawExchange& exchange, const std::function<bool(const std::string&)>& done,
                      std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done(exchange.received) && std::chrono::steady_clock::now() < end) {
        pollfd wait{descriptor, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0) {
            continue;
        }
        char block[65536];
        const ssize_t n = ::recv(descriptor, block, sizeof block, 0);
        if (n <= 0) {
            exchange.closed = true;
            return;
        }
        exchange.received.append(block, static_cast<size_t>(n));
    }
}

inline RawExchange ExchangeRaw(uint16_t port, const std::string& request, std::chrono::seconds deadline)
{
    RawExchange exchange;
    const int descriptor = ConnectAndSend(port, request);
    if (descriptor < 0) {
        return exchange;
    }
    ReadUntil(descriptor, exchange, [](const std::string&) { return false; }, deadline);
    ::close(descriptor);
    return exchange;
}

} // namespace ZelTest
