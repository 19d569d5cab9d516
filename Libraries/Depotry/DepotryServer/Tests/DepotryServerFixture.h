#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Depotry/DepotryHTTPServer.h"
#include "Depotry/DepotryPushChannel.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/RawConnection.h"

// Keeps the messages pushed to it as compact JSON texts.
class RecordingChannel : public Depotry::DepotryPushChannel {
public:
    void send(const web::json::value& message) override
    {
        std::lock_guard lock(mutex_);
        sent_.push_back(message.serialize());
    }
    void shutdown(const web::json::value& message) override
    {
        std::lock_guard lock(mutex_);
        sent_.push_back("shutdown:" + message.serialize());
    }
    std::vector<std::string> Sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> sent_;
};

using ZelTest::ConnectAndSend;
using ZelTest::ExchangeRaw;
using ZelTest::RawExchange;
using ZelTest::ReadUntil;

// What a client pushing a request got back: it sent the headers, then body
// pieces while the connection took them, up to body_limit bytes, reading all
// along; it stops sending at the first byte of an answer.
struct PushedExchange {
    std::string received;
    std::uint64_t body_sent = 0;
    bool closed = false;
};

inline PushedExchange PushRequest(uint16_t port, const std::string& headers, const std::string& piece,
                                  std::uint64_t body_limit, std::chrono::seconds deadline)
{
    PushedExchange exchange;
    const int descriptor = ConnectAndSend(port, headers);
    if (descriptor < 0) {
        return exchange;
    }
    bool sending = true;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        sending = sending && exchange.received.empty() && exchange.body_sent < body_limit;
        pollfd wait{descriptor, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&wait, 1, 50) <= 0) {
            continue;
        }
        if ((wait.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char block[4096];
            const ssize_t n = ::recv(descriptor, block, sizeof block, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                exchange.closed = true;
                break;
            }
            if (n > 0) {
                exchange.received.append(block, static_cast<size_t>(n));
            }
        } else if (sending && (wait.revents & POLLOUT) != 0) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), body_limit - exchange.body_sent));
            const ssize_t n = ::send(descriptor, piece.data(), size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                exchange.body_sent += static_cast<std::uint64_t>(n);
            } else if (n < 0 && errno != EAGAIN) {
                sending = false;
            }
        }
    }
    ::close(descriptor);
    return exchange;
}

// A server on 127.0.0.1 and a free port, with the bridge's folder ranges.
class DepotryServerTest : public testing::Test {
protected:
    static constexpr Depotry::DepotryHTTPServer::FolderRanges kRanges = {0, 240, 242, 242, 249, 253, 255, 255};

    void SetUp() override { ASSERT_TRUE(MakeServer()); }

    bool MakeServer()
    {
        port_ = ZelTest::FreeLoopbackPort();
        base_ = "http://127.0.0.1:" + std::to_string(port_);
        server_ = std::make_shared<Depotry::DepotryHTTPServer>(base_ + "/depotry", kRanges, 1, 255, limits_);
        return port_ != 0;
    }

    // Starts the server with the library; a port that another process took
    // since it was found free is traded for another one.
    bool StartServer()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (server_->Start(kHash, kListing)) {
                return true;
            }
            if (LogText().find("Address already in use") == std::string::npos || !MakeServer()) {
                return false;
            }
            logged_.clear();
        }
        return false;
    }
    void TearDown() override
    {
        if (server_) {
            server_->Stop();
            server_.reset();
        }
    }

    ZelTest::HttpReply Get(const std::string& path, const std::vector<std::string>& headers = {})
    {
        return client_.Get(base_ + path, headers);
    }

    std::string LogText()
    {
        logged_ += log_->TakeNew();
        return logged_;
    }

    // A listing of the library's format and its hash.
    static constexpr const char* kHash = "0123456789abcdef0123456789abcdef";
    static constexpr const char* kListing =
        "{\"folders\":[{\"slot\":0,\"name\":\"000_Folder\",\"files\":[]}],\"hash\":\"0123456789abcdef0123456789abcdef\"}";

    // What the next MakeServer gives the transport.
    Depotry::DepotryHTTPLimits limits_;
    std::optional<ZelTest::CapturedLog> log_{std::in_place};
    std::string logged_;
    uint16_t port_ = 0;
    std::string base_;
    std::shared_ptr<Depotry::DepotryHTTPServer> server_;
    ZelTest::HttpClient client_;
};
