#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <cpprest/base_uri.h>
#include <cpprest/http_msg.h>
#include <pplx/pplxtasks.h>

namespace Depotry {

// What a client may hold of the server, as a web server's defaults have it.
struct DepotryHTTPLimits {
    // The whole head of a connection's first request, from the connection;
    // of a later request, from its first byte.
    std::chrono::milliseconds head_timeout{60'000};
    // Between two reads of a request's body.
    std::chrono::milliseconds body_timeout{60'000};
    // Between two writes of a reply.
    std::chrono::milliseconds send_timeout{60'000};
    // A kept-alive connection waiting for its next request.
    std::chrono::milliseconds idle_timeout{60'000};
    // Connections served at once. Past it, the connection that has waited
    // longest for a request head gives way to the new one; when every one
    // is busy, the new one gets 503 and is closed.
    std::size_t max_connections = 512;
};

// The hub's HTTP/1.1 server side: it accepts connections on the base
// address's host and port, reads each request, hands it to the handler as a
// request of the HTTP library and sends the reply the handler gives it.
// A connection waiting for a request head costs no thread: one thread
// accepts, reads the heads as they come in and keeps the time-outs; a
// connection with a whole head is served to its reply's end by a thread of
// a pool, on a blocking socket (a hub has a few clients, each moving large
// files), then goes back to wait for its next request. The pool's threads
// outlive their connection a while, so that a new one rarely starts a
// thread. Time-outs and a cap on connections keep clients that send slowly,
// or nothing, from holding the hub; a connection holds a body's buffer only
// while it moves a body.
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

    using Limits = DepotryHTTPLimits;

    // How much of a request body may wait for its reader.
    static constexpr std::size_t kBodyWindow = std::size_t{8} << 20;
    // The largest piece of a body read or written at once.
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    // The largest request head (request line and headers).
    static constexpr std::uint32_t kHeadLimit = 64 << 10;
    // The most of an unread body that is dropped to keep a connection open
    // after its reply; past it, the connection ends.
    static constexpr std::uint64_t kMaxDroppedBody = std::uint64_t{1} << 20;
    // The most header lines of a request; more get 400.
    static constexpr std::size_t kMaxHeaders = 100;

    // Requests whose path is not base's path or below it get 404 here.
    DepotryHTTPTransport(const web::uri& base, Handler handler, Limits limits = {});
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

    // Accepts, and reads the heads of the connections that wait for one.
    void accept_loop();
    // Takes the new connection in, making room first; answers 503 when every
    // place is busy.
    void admit(int fd, std::chrono::steady_clock::time_point now);
    // The waiting connection's new bytes; hands it over once its head is
    // whole or does not read.
    void read_head(const std::shared_ptr<Connection>& connection, std::chrono::steady_clock::time_point now);
    // Starts or ends waiting for a head, in the order of waiting and of the
    // deadline.
    void start_waiting(const std::shared_ptr<Connection>& connection);
    void stop_waiting(Connection& connection);
    // Ends a connection no thread of the pool holds.
    void end_waiting(const std::shared_ptr<Connection>& connection);
    void take_back_returned();
    void expire_waiting(std::chrono::steady_clock::time_point now);
    // To a thread of the pool: an idle one, or a new one.
    void hand_over(const std::shared_ptr<Connection>& connection);
    void work();
    // Serves the connection's requests while their heads are in.
    void serve(const std::shared_ptr<Connection>& connection);
    // Back from a thread of the pool, to wait for its next request.
    void give_back(const std::shared_ptr<Connection>& connection);
    // Closes the connection at a thread of the pool and frees its place.
    void end_served(const std::shared_ptr<Connection>& connection);
    void reap_retired();
    // Tells whoever waits for the request's reply how it went.
    void finish_reply(const void* request, bool delivered);

    web::uri base_;
    std::string base_path_;
    Handler handler_;
    Limits limits_;
    int listen_fd_ = -1;
    int wake_fd_ = -1;
    int poll_fd_ = -1;
    std::thread accept_thread_;
    // The accept thread's alone: connections waiting for a head, longest
    // waiting first, and by deadline.
    std::list<std::shared_ptr<Connection>> waiting_;
    std::multimap<std::chrono::steady_clock::time_point, Connection*> deadlines_;
    std::mutex mutex_;
    // Under the lock: the connections open, those at the pool, those given
    // back to wait, and the pool.
    std::size_t open_ = 0;
    std::unordered_set<std::shared_ptr<Connection>> served_;
    std::vector<std::shared_ptr<Connection>> returned_;
    std::deque<std::shared_ptr<Connection>> ready_;
    std::condition_variable work_;
    std::size_t idle_threads_ = 0;
    std::list<std::thread> threads_;
    std::vector<std::thread::id> retired_;
    std::map<const void*, Reply> replies_;
    std::atomic<bool> closing_{false};
};

} // namespace Depotry
