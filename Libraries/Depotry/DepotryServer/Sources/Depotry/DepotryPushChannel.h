#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include <cpprest/astreambuf.h>
#include <cpprest/http_msg.h>
#include <cpprest/json.h>
#include <cpprest/producerconsumerstream.h>
#include <pplx/pplxtasks.h>

namespace Depotry {

class DepotryHTTPServer;

// The one registered client's long-lived reply, over which the server pushes
// its messages.
class DepotryPushChannel {
public:
    virtual ~DepotryPushChannel() = default;

    // Appends one message; messages of a closed channel are dropped.
    virtual void send(const web::json::value& message) = 0;
    // Sends the last message and closes the stream; returns once it is closed.
    virtual void shutdown(const web::json::value& message) = 0;
};

// The push channel over the reply to GET "/depotry/notifier.html": a body of
// unannounced length made of compact JSON messages, each followed by one NUL
// byte. Writes go into an in-memory buffer that the connection's thread drains
// into the connection, so a sender never waits for the network. A failed reply or
// write ends the channel and the server forgets it; so does a client that
// lets more than kMaxBufferedBytes wait unread.
class DepotryHTTPPushChannel final : public DepotryPushChannel,
                                     public std::enable_shared_from_this<DepotryHTTPPushChannel> {
public:
    static constexpr std::size_t kBlockSize = 256;
    static constexpr std::size_t kMaxBufferedBytes = std::size_t{64} << 20;
    // How long a shutdown waits for the client to take the rest of the body
    // before the server closes its connections.
    static constexpr std::chrono::seconds kShutdownGrace{2};

    DepotryHTTPPushChannel(web::http::http_request request, std::shared_ptr<DepotryHTTPServer> server);

    DepotryHTTPPushChannel(const DepotryHTTPPushChannel&) = delete;
    DepotryHTTPPushChannel& operator=(const DepotryHTTPPushChannel&) = delete;

    // Begins the streaming reply.
    void start();
    void send(const web::json::value& message) override;
    void shutdown(const web::json::value& message) override;

    // The message as the stream carries it.
    static std::shared_ptr<std::string> frame(const web::json::value& message);

private:
    // A finished reply or write: a failure ends the channel.
    void handle_reply_error(const pplx::task<void>& task);
    void end_after_failure();
    std::shared_ptr<DepotryHTTPServer> take_server();

    web::http::http_request request_;
    std::mutex reply_mutex_;
    std::condition_variable reply_ended_signal_;
    bool reply_ended_ = false;
    std::mutex server_mutex_;
    std::shared_ptr<DepotryHTTPServer> server_;
    // Bytes handed to the buffer, and bytes the HTTP library took from it:
    // the buffer's own count may only be read under its lock.
    std::atomic<std::size_t> written_{0};
    std::shared_ptr<std::atomic<std::size_t>> read_ = std::make_shared<std::atomic<std::size_t>>(0);
    concurrency::streams::streambuf<std::uint8_t> buffer_;
};

} // namespace Depotry
