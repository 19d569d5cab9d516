#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cpprest/base_uri.h>
#include <cpprest/http_msg.h>
#include <pplx/pplxtasks.h>

namespace Depotry {

// The hub's HTTP/1.1 server side: it accepts connections on the base
// address's host and port, reads each request, hands it to the handler as a
// request of the HTTP library and sends the reply the handler gives it. One
// thread a connection, on blocking sockets: a hub has a few clients, each
// moving large files, and a blocked thread costs nothing while it waits.
//
// Bodies move in large pieces: a file body goes out by sendfile(2) straight
// from the page cache, any other in large writes; a request body comes in
// large reads and is handed to the request's stream no further ahead of its
// reader than kBodyWindow. A reply given before the request's body has been
// read, whose handler closed the body's stream, goes out at once and ends the
// connection, leaving the rest of the body unread.
class DepotryHTTPTransport {
public:
    using Handler = std::function<void(web::http::http_request)>;

    // How much of a request body may wait for its reader.
    static constexpr std::size_t kBodyWindow = std::size_t{8} << 20;
    // The largest piece of a body read or written at once.
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    // The largest request head (request line and headers).
    static constexpr std::uint32_t kHeadLimit = 64 << 10;
    // The most of an unread body that is dropped to keep a connection open
    // after its reply; past it, the connection ends.
    static constexpr std::uint64_t kMaxDroppedBody = std::uint64_t{1} << 20;

    // Requests whose path is not base's path or below it get 404 here.
    DepotryHTTPTransport(const web::uri& base, Handler handler);
    ~DepotryHTTPTransport();

    DepotryHTTPTransport(const DepotryHTTPTransport&) = delete;
    DepotryHTTPTransport& operator=(const DepotryHTTPTransport&) = delete;

    // Listens; throws std::system_error when the address cannot be taken.
    void Open();
    // Stops listening, ends every open connection and waits for their
    // threads. A reply handed over later goes nowhere.
    void Close();
    // Ends once the reply to the request has been sent whole; fails when its
    // connection ended first. Ended at once for a request it does not serve.
    pplx::task<void> reply_sent(const web::http::http_request& request);

private:
    struct Connection;
    struct Reply {
        pplx::task_completion_event<void> sent;
        bool watched = false;
    };

    void accept_loop();
    void serve(const std::shared_ptr<Connection>& connection);
    void reap_finished();
    // Tells whoever waits for the request's reply how it went.
    void finish_reply(const void* request, bool delivered);

    web::uri base_;
    std::string base_path_;
    Handler handler_;
    int listen_fd_ = -1;
    int wake_fd_ = -1;
    std::thread accept_thread_;
    std::mutex mutex_;
    std::list<std::shared_ptr<Connection>> connections_;
    std::map<const void*, Reply> replies_;
    std::atomic<bool> closing_{false};
};

} // namespace Depotry
