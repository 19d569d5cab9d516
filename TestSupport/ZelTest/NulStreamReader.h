#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace ZelTest {

// A raw HTTP/1.1 client of a long-lived GET on 127.0.0.1 whose chunked body
// is a run of messages, each ended by one NUL byte: it reads the body as it
// arrives and hands out one message at a time.
class NulStreamReader {
public:
    NulStreamReader() = default;
    NulStreamReader(const NulStreamReader&) = delete;
    NulStreamReader& operator=(const NulStreamReader&) = delete;
    ~NulStreamReader() { Close(); }

    // Sends the request and reads the reply's head; false without a reply.
    bool Open(uint16_t port, const std::string& target, const std::string& host = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        if (fd_ < 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return false;
        }
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (raw_.find("\r\n\r\n") == std::string::npos) {
            if (!Receive(deadline)) {
                return false;
            }
        }
        const size_t end = raw_.find("\r\n\r\n");
        head_ = raw_.substr(0, end + 2);
        raw_.erase(0, end + 4);
        status_ = head_.size() > 12 ? std::atoi(head_.c_str() + 9) : 0;
        return true;
    }

    // The next whole message, without its NUL; none when the body ended or
    // nothing came within the time.
    std::optional<std::string> Next(std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            Decode();
            const size_t nul = body_.find('\0');
            if (nul != std::string::npos) {
                std::string message = body_.substr(0, nul);
                body_.erase(0, nul + 1);
                return message;
            }
            if (ended_ || !Receive(deadline)) {
                return std::nullopt;
            }
        }
    }

    // Waits for the last chunk; true when the body ended with nothing left over.
    bool WaitForEnd(std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (Decode(); !ended_; Decode()) {
            if (!Receive(deadline)) {
                return false;
            }
        }
        return body_.empty();
    }

    void Close()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int Status() const noexcept { return status_; }
    // The reply's head, each line ended by CRLF.
    const std::string& Head() const noexcept { return head_; }
    bool Ended() const noexcept { return ended_; }

private:
    bool Receive(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char bytes[65536];
        const ssize_t got = ::recv(fd_, bytes, sizeof bytes, 0);
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        raw_.append(bytes, static_cast<size_t>(got));
        return true;
    }

    // Moves whole chunks from the raw bytes into the body.
    void Decode()
    {
        while (!ended_) {
            const size_t line = raw_.find("\r\n");
            if (line == std::string::npos) {
                return;
            }
            const size_t size = std::strtoul(raw_.c_str(), nullptr, 16);
            if (raw_.size() < line + 2 + size + 2) {
                return;
            }
            body_.append(raw_, line + 2, size);
            raw_.erase(0, line + 2 + size + 2);
            ended_ = size == 0;
        }
    }

    int fd_ = -1;
    int status_ = 0;
    bool ended_ = false;
    bool closed_ = false;
    std::string head_;
    std::string raw_;
    std::string body_;
};

} // namespace ZelTest
