/*
 * Gives tests a small HTTP server on the loopback interface that records requests and plays back
 * one fixed reply. The constructor binds, listens and starts a thread, which serves one connection
 * at a time: accept, read the request, store it, send the reply. Each wait also watches the stop_
 * event, so the destructor can end the thread wherever it is waiting. Setup errors are reported as
 * test failures and not thrown.
 */
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "File/ZelUniqueFd.h"

namespace ZelTest {

// A TCP socket bound to 127.0.0.1 on the port, or on one that the system
// picks when it is 0.
inline Zel::UniqueFd BoundLoopbackSocket(uint16_t& port)
{
    // port is read and written: after success it holds the port really bound. On failure the
    // returned descriptor is empty.
    Zel::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Lets a fixed port be bound again while old connections to it still linger in TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t length = sizeof address;
    if (socket.get() < 0 || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot bind a loopback socket";
        return Zel::UniqueFd();
    }
    port = ntohs(address.sin_port);
    return socket;
}

// Without the length, a client can tell the end of the body only by the connection closing, which
// together with a holding server leaves it waiting.
inline std::string Reply(const std::string& body, bool withLength = true, const std::string& status = "200 OK")
{
    std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n";
    if (withLength) {
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return reply + "\r\n" + body;
}

// An HTTP server on 127.0.0.1 that reads each request whole and answers with
// the same canned bytes. When told to hold, it keeps the connection open after
// them without another byte until it is destroyed.
class CannedHttpServer {
public:
    // port 0: one the system picks.
    explicit CannedHttpServer(std::string reply, bool hold = false, uint16_t port = 0)
        : reply_(std::move(reply))
        , hold_(hold)
        , port_(port)
        , listener_(BoundLoopbackSocket(port_))
        , stop_(::eventfd(0, EFD_CLOEXEC))
    {
        if (listener_.get() < 0 || stop_.get() < 0 || ::listen(listener_.get(), 4) != 0) {
            ADD_FAILURE() << "cannot start the test server";
            // No thread has been started in this case, which is why the destructor asks joinable()
            // first.
            return;
        }
        thread_ = std::thread([this] { Serve(); });
    }
    ~CannedHttpServer()
    {
        // An eventfd takes 8-byte writes. Nothing reads the value back, so stop_ stays readable
        // and every later wait ends at once too.
        const uint64_t one = 1;
        if (::write(stop_.get(), &one, sizeof one) != sizeof one) {
            ADD_FAILURE() << "cannot stop the test server";
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    std::wstring Url(const std::wstring& scheme = L"http") const
    {
        return scheme + L"://127.0.0.1:" + std::to_wstring(port_) + L"/latest";
    }
    uint16_t Port() const { return port_; }
    int Connections() const { return connections_.load(); }
    std::vector<std::string> Requests() const
    {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Waits for the descriptor to become readable; false when told to stop.
    bool WaitReadable(int descriptor) const
    {
        pollfd waits[2] = {{descriptor, POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        // Stopping takes precedence, even when the descriptor has data as well.
        return ::poll(waits, 2, -1) > 0 && waits[1].revents == 0;
    }

    void Serve()
    {
        while (WaitReadable(listener_.get())) {
            Zel::UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.get() < 0) {
                continue;
            }
            ++connections_;
            if (!ReadRequest(connection.get())) {
                // A request cut short is neither stored nor answered, though its connection has
                // been counted.
                continue;
            }
            // The client may give up half-way through a long reply.
            ::send(connection.get(), reply_.data(), reply_.size(), MSG_NOSIGNAL);
            if (hold_) {
                char byte = 0;
                // Discards whatever the client still sends; the hold also ends when the client
                // closes. Other clients wait in the listen queue meanwhile.
                while (WaitReadable(connection.get()) && ::recv(connection.get(), &byte, 1, 0) > 0) {
                }
            }
        }
    }

    // The head and as much body as its Content-Length announces.
    bool ReadRequest(int connection)
    {
        std::string request;
        std::size_t headEnd = std::string::npos;
        std::size_t expected = 0;
        // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a length of 20,
        // reading goes on until 124 bytes are there.
        while (headEnd == std::string::npos || request.size() < headEnd + 4 + expected) {
            char chunk[4096];
            if (!WaitReadable(connection)) {
                return false;
            }
            const ssize_t received = ::recv(connection, chunk, sizeof chunk, 0);
            if (received <= 0) {
                return false;
            }
            request.append(chunk, static_cast<std::size_t>(received));
            // Searches the whole request and not just the new chunk, as the blank line may be
            // split between two reads.
            if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t field = request.find("Content-Length: ");
                // The field must be spelled exactly so and lie in the head; otherwise expected
                // stays 0 and the request ends with its head. The 16 below is the length of
                // "Content-Length: ".
                if (field != std::string::npos && field < headEnd) {
                    expected = std::stoul(request.substr(field + 16));
                }
            }
        }
        // Stored before the reply goes out, so a client that has its answer finds its request in
        // Requests().
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        return true;
    }

    const std::string reply_;
    const bool hold_;
    // Must stay above listener_: members are built in declaration order, and listener_'s
    // initialiser reads this port and writes the bound one back.
    uint16_t port_ = 0;
    Zel::UniqueFd listener_;
    Zel::UniqueFd stop_;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace ZelTest
