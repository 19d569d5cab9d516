#include "Depotry/DepotryHTTPTransport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <cpprest/containerstream.h>

#include "Depotry/DepotryBeastStream.h"
#include "Depotry/DepotryCountingBuffer.h"
#include "Depotry/DepotryFileBody.h"
#include "Depotry/DepotryText.h"
#include "Log/ZelLog.h"

namespace Depotry {

namespace {

namespace http = boost::beast::http;
using web::http::http_request;
using web::http::http_response;

// The request body's blocks, as its reader's stream allocates them.
constexpr std::size_t kBodyBlockSize = 64 << 10;
// How long a closing connection reads what its client still sends, so that
// the client reads the answer before the connection is reset.
constexpr std::chrono::seconds kLingerTime{2};
constexpr int kReapMilliseconds = 500;
// How long a thread of the pool waits for a connection before it ends.
constexpr std::chrono::seconds kThreadIdleTime{1};
// How long a served connection waits for the next request before it goes
// back to wait with the others.
constexpr std::chrono::milliseconds kNextHeadWait{2};
// Connections taken in between two reads of the waiting ones' heads.
constexpr int kAcceptBatch = 16;

// The largest piece of a body of unannounced length.
constexpr std::size_t kChunkPieceSize = 64 << 10;

using Clock = std::chrono::steady_clock;

constexpr const char* kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kUnavailable =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char* kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// What a connection's thread waits for: its reply, its body's reader, a
// stream's next piece, or the close; and, while it waits for a reply, its
// client going away.
class Signal {
public:
    Signal() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Signal()
    {
        if (event_ >= 0) {
            ::close(event_);
        }
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void Notify()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(event_, &one, sizeof one);
    }
    // True once done holds; false when the peer of the watched socket hung
    // up first.
    template <typename Predicate>
    bool Wait(Predicate done, int watched = -1)
    {
        while (!done()) {
            pollfd waits[2] = {{event_, POLLIN, 0}, {watched, POLLRDHUP, 0}};
            if (::poll(waits, watched >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) {
                return done();
            }
            if (waits[0].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(event_, &count, sizeof count);
            }
            if (watched >= 0 && waits[1].revents != 0) {
                return done();
            }
        }
        return true;
    }

private:
    int event_;
};

// Whether the socket has something to read (or its end) before the deadline.
bool WaitReadable(int fd, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return true; // the read that follows tells what failed
        }
    }
}

// A connected socket as Beast reads it; a read that waits past the deadline
// fails with timed_out.
class SocketStream : public DepotryThrowingReadSome<SocketStream> {
public:
    using DepotryThrowingReadSome<SocketStream>::read_some;

    explicit SocketStream(int fd) : fd_(fd) {}

    void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }

    template <typename Buffers>
    std::size_t read_some(const Buffers& buffers, boost::system::error_code& error)
    {
        const boost::asio::mutable_buffer first = *boost::asio::buffer_sequence_begin(buffers);
        error = {};
        if (first.size() == 0) {
            return 0;
        }
        if (!WaitReadable(fd_, deadline_)) {
            error = boost::asio::error::timed_out;
            return 0;
        }
        for (;;) {
            const ssize_t got = ::recv(fd_, first.data(), first.size(), 0);
            if (got > 0) {
                return static_cast<std::size_t>(got);
            }
            if (got == 0) {
                error = boost::asio::error::eof;
                return 0;
            }
            if (errno != EINTR) {
                error.assign(errno, boost::system::system_category());
                return 0;
            }
        }
    }

private:
    int fd_;
    Clock::time_point deadline_ = Clock::time_point::max();
};

bool SendAll(int fd, const char* data, std::size_t size, int flags = 0)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | flags);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool SendText(int fd, const std::string& text, int flags = 0)
{
    return SendAll(fd, text.data(), text.size(), flags);
}

// The file's bytes from offset on, by the kernel; false when fewer went out
// (the file got shorter, or the connection failed).
bool SendFile(int socket, int file, std::uint64_t offset, std::uint64_t count)
{
    auto position = static_cast<off_t>(offset);
    while (count > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, std::size_t{1} << 30));
        const ssize_t sent = ::sendfile(socket, file, &position, piece);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        count -= static_cast<std::uint64_t>(sent);
    }
    return true;
}

bool IsHttpError(const boost::system::error_code& error)
{
    return error.category() == make_error_code(http::error::bad_target).category();
}

bool HeaderIs(const web::http::http_headers& headers, const char* name, const char* value)
{
    const auto found = headers.find(name);
    return found != headers.end() && EqualsNoCase(found->second, value);
}

using HeadParser = http::request_parser<http::buffer_body>;

} // namespace

struct DepotryHTTPTransport::Connection {
    Connection(int socket, Clock::time_point now) : fd(socket), deadline(now) {}
    // Closed by whoever holds the connection, at the pool under the
    // transport's lock, so the close of the transport never shuts down a
    // descriptor reused since.
    int fd;
    // What came in of the next request, and its head as far as it read.
    boost::beast::flat_buffer buffer;
    std::optional<HeadParser> parser;
    boost::system::error_code head_error;
    // While it waits: until when, whether for a first byte of a later
    // request, and where it stands in the transport's orders.
    Clock::time_point deadline;
    bool idle = false;
    bool waits = false;
    std::list<std::shared_ptr<Connection>>::iterator in_waiting;
    std::multimap<Clock::time_point, Connection*>::iterator in_deadlines;
    std::shared_ptr<Signal> signal = std::make_shared<Signal>();

    // A new request's head to read: from the connection when it is the
    // first, else from its first byte, or the idle time-out until then.
    void StartHead(const DepotryHTTPTransport::Limits& limits, bool first, Clock::time_point now)
    {
        parser.emplace();
        parser->header_limit(DepotryHTTPTransport::kHeadLimit);
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        head_error = {};
        idle = !first && buffer.size() == 0;
        if (!first) {
            deadline = now + (idle ? limits.idle_timeout : limits.head_timeout);
        } else {
            deadline = now + limits.head_timeout;
        }
        if (buffer.size() == 0) {
            // What the last request's body took is not kept while it waits.
            buffer.shrink_to_fit();
        }
    }

    // A client that sends its requests one after another has the next on
    // its way: taken here, it does not go round the accept thread. True when
    // some of it came in.
    bool ReadSoon(const DepotryHTTPTransport::Limits& limits)
    {
        char block[16 << 10];
        if (!WaitReadable(fd, Clock::now() + kNextHeadWait)) {
            return false;
        }
        const ssize_t got = ::recv(fd, block, sizeof block, MSG_DONTWAIT);
        if (got <= 0) {
            return false;
        }
        const auto size = static_cast<std::size_t>(got);
        buffer.commit(boost::asio::buffer_copy(buffer.prepare(size), boost::asio::buffer(block, size)));
        if (idle) {
            idle = false;
            deadline = Clock::now() + limits.head_timeout;
        }
        return true;
    }

    // Parses what came in; true when the head is whole, or will not read
    // (head_error tells why).
    bool FeedHead()
    {
        while (buffer.size() > 0 && !parser->is_header_done()) {
            boost::system::error_code error;
            const std::size_t used = parser->put(buffer.data(), error);
            buffer.consume(used);
            if (error == http::error::need_more) {
                return false;
            }
            if (error) {
                head_error = error;
                return true;
            }
        }
        return parser->is_header_done();
    }
};

namespace {

// Shuts down and closes a connection nobody serves.
void Drop(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace

DepotryHTTPTransport::DepotryHTTPTransport(const web::uri& base, Handler handler, Limits limits)
    : base_(base)
    , base_path_(base.path())
    , handler_(std::move(handler))
    , limits_(limits)
{
    while (base_path_.size() > 1 && base_path_.back() == '/') {
        base_path_.pop_back();
    }
}

DepotryHTTPTransport::~DepotryHTTPTransport()
{
    Close();
}

void DepotryHTTPTransport::Open()
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::resolver resolver(context);
    const int port = base_.port() > 0 ? base_.port() : 80;
    const auto endpoints = resolver.resolve(base_.host(), std::to_string(port));
    const boost::asio::ip::tcp::endpoint endpoint = *endpoints.begin();
    const int fd = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int yes = 1;
    const auto fail = [this, fd](const char* what) {
        const int error = errno;
        for (int* own : {&wake_fd_, &poll_fd_}) {
            if (*own >= 0) {
                ::close(*own);
                *own = -1;
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::system_error(error, std::generic_category(), what);
    };
    if (fd < 0) {
        fail("socket");
    }
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0) {
        fail("bind");
    }
    if (::listen(fd, SOMAXCONN) != 0) {
        fail("listen");
    }
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
        fail("eventfd");
    }
    poll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (poll_fd_ < 0) {
        fail("epoll_create1");
    }
    // The listener and the wake-up are told apart from the connections by
    // their null data.
    epoll_event listen_event{EPOLLIN, {.ptr = nullptr}};
    epoll_event wake_event{EPOLLIN, {.ptr = &wake_fd_}};
    if (::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, fd, &listen_event) != 0 ||
        ::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, wake_fd_, &wake_event) != 0) {
        fail("epoll_ctl");
    }
    listen_fd_ = fd;
    // The HTTP library makes its task scheduler on first use, under a lock of
    // its own that the race detector cannot see; made here, it is handed to
    // the connection threads by their start.
    pplx::get_ambient_scheduler();
    accept_thread_ = std::thread([this] { accept_loop(); });
}

void DepotryHTTPTransport::Close()
{
    {
        // Under the lock: a connection is given back to wait while the
        // accept thread takes it, or closed.
        std::lock_guard lock(mutex_);
        if (closing_.exchange(true)) {
            return;
        }
    }
    if (accept_thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
        accept_thread_.join();
    }
    for (int* own : {&listen_fd_, &wake_fd_, &poll_fd_}) {
        if (*own >= 0) {
            ::close(*own);
            *own = -1;
        }
    }
    for (const std::shared_ptr<Connection>& connection : waiting_) {
        Drop(connection->fd);
    }
    waiting_.clear();
    deadlines_.clear();
    std::list<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (const std::shared_ptr<Connection>& connection : returned_) {
            Drop(connection->fd);
        }
        returned_.clear();
        // Not yet taken by a thread: nobody else holds them.
        for (const std::shared_ptr<Connection>& connection : ready_) {
            Drop(connection->fd);
            served_.erase(connection);
        }
        ready_.clear();
        for (const std::shared_ptr<Connection>& connection : served_) {
            if (connection->fd >= 0) {
                ::shutdown(connection->fd, SHUT_RDWR);
            }
            connection->signal->Notify();
        }
        threads.swap(threads_);
        retired_.clear();
    }
    work_.notify_all();
    for (std::thread& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach(); // closed from its own handler
        } else {
            thread.join();
        }
    }
    std::vector<const void*> unsent;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [request, reply] : replies_) {
            unsent.push_back(request);
        }
    }
    for (const void* request : unsent) {
        finish_reply(request, false);
    }
}

void DepotryHTTPTransport::finish_reply(const void* request, bool delivered)
{
    Reply reply;
    {
        std::lock_guard lock(mutex_);
        const auto found = replies_.find(request);
        if (found == replies_.end()) {
            return;
        }
        reply = found->second;
        replies_.erase(found);
    }
    // A failure nobody waits for would be reported as unobserved.
    if (delivered || !reply.watched) {
        reply.sent.set();
    } else {
        reply.sent.set_exception(std::make_exception_ptr(std::runtime_error("the reply could not be sent whole")));
    }
}

pplx::task<void> DepotryHTTPTransport::reply_sent(const http_request& request)
{
    std::lock_guard lock(mutex_);
    const auto found = replies_.find(request._get_impl().get());
    if (found == replies_.end()) {
        return pplx::task_from_result();
    }
    found->second.watched = true;
    return pplx::create_task(found->second.sent);
}

void DepotryHTTPTransport::reap_retired()
{
    std::list<std::thread> retired;
    {
        std::lock_guard lock(mutex_);
        for (const std::thread::id id : retired_) {
            const auto found = std::find_if(threads_.begin(), threads_.end(),
                                            [id](const std::thread& thread) { return thread.get_id() == id; });
            if (found != threads_.end()) {
                retired.splice(retired.end(), threads_, found);
            }
        }
        retired_.clear();
    }
    for (std::thread& thread : retired) {
        thread.join();
    }
}

void DepotryHTTPTransport::accept_loop()
{
    // A client that went away fails the write instead of ending the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    constexpr int kEvents = 256;
    epoll_event events[kEvents];
    for (;;) {
        // Woken by the next deadline, and now and then to join the threads
        // that retired, so that none waits for the next client to give back
        // its stack.
        int wait = kReapMilliseconds;
        if (!deadlines_.empty()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadlines_.begin()->first - Clock::now()).count();
            wait = static_cast<int>(std::clamp<long long>(left, 0, wait));
        }
        const int ready = ::epoll_wait(poll_fd_, events, kEvents, wait);
        if (ready < 0 && errno != EINTR) {
            ZEL_LOG_ERROR("The media hub stopped accepting connections: %s", std::strerror(errno));
            return;
        }
        if (closing_.load()) {
            return;
        }
        const Clock::time_point now = Clock::now();
        bool accepting = false;
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.ptr == nullptr) {
                accepting = true;
            } else if (events[i].data.ptr == &wake_fd_) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &count, sizeof count);
            } else {
                // Still waiting: not handed over or ended by an event before.
                auto* connection = static_cast<Connection*>(events[i].data.ptr);
                read_head(*connection->in_waiting, now);
            }
        }
        take_back_returned();
        // Heads that came in first, then new connections, then the time-outs.
        // A few at a time: the heads of those taken in are read before more
        // of them come in, and maybe push them out.
        for (int taken = 0; accepting && taken < kAcceptBatch; ++taken) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: the waiting connections get their
                    // turn once others have ended.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                break;
            }
            admit(fd, now);
        }
        expire_waiting(Clock::now());
        reap_retired();
    }
}

void DepotryHTTPTransport::admit(int fd, Clock::time_point now)
{
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // A reply that its client does not take fails after the time-out.
    const auto send_timeout = std::chrono::duration_cast<std::chrono::microseconds>(limits_.send_timeout).count();
    const timeval timeout{static_cast<time_t>(send_timeout / 1'000'000),
                          static_cast<suseconds_t>(send_timeout % 1'000'000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const auto full = [this] {
        std::lock_guard lock(mutex_);
        return open_ >= limits_.max_connections;
    };
    while (full() && !waiting_.empty()) {
        // It has sent no request for longest: a new client is served first.
        // Unless its head came in since the last look: that one goes first.
        const std::shared_ptr<Connection> oldest = waiting_.front();
        read_head(oldest, now);
        if (oldest->waits) {
            end_waiting(oldest);
        }
    }
    std::size_t open = 0;
    {
        std::lock_guard lock(mutex_);
        open = open_;
        if (open_ < limits_.max_connections) {
            ++open_;
        }
    }
    if (open >= limits_.max_connections) {
        ZEL_LOG_INFO("The media hub refused a connection: %zu connections are busy", open);
        // Read or not, the client's request is not served: it is told so.
        SendAll(fd, kUnavailable, std::strlen(kUnavailable), MSG_DONTWAIT);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
        return;
    }
    auto connection = std::make_shared<Connection>(fd, now);
    connection->StartHead(limits_, true, now);
    start_waiting(connection);
}

void DepotryHTTPTransport::start_waiting(const std::shared_ptr<Connection>& connection)
{
    epoll_event event{EPOLLIN, {.ptr = connection.get()}};
    if (::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, connection->fd, &event) != 0) {
        ZEL_LOG_ERROR("The media hub could not wait for a request: %s", std::strerror(errno));
        Drop(connection->fd);
        std::lock_guard lock(mutex_);
        --open_;
        return;
    }
    connection->waits = true;
    connection->in_waiting = waiting_.insert(waiting_.end(), connection);
    connection->in_deadlines = deadlines_.emplace(connection->deadline, connection.get());
}

void DepotryHTTPTransport::stop_waiting(Connection& connection)
{
    ::epoll_ctl(poll_fd_, EPOLL_CTL_DEL, connection.fd, nullptr);
    deadlines_.erase(connection.in_deadlines);
    connection.waits = false;
}

void DepotryHTTPTransport::end_waiting(const std::shared_ptr<Connection>& connection)
{
    const std::shared_ptr<Connection> held = connection;
    stop_waiting(*held);
    waiting_.erase(held->in_waiting);
    Drop(held->fd);
    held->fd = -1;
    std::lock_guard lock(mutex_);
    --open_;
}

void DepotryHTTPTransport::read_head(const std::shared_ptr<Connection>& connection, Clock::time_point now)
{
    const std::shared_ptr<Connection> held = connection;
    char block[16 << 10];
    for (;;) {
        const ssize_t got = ::recv(held->fd, block, sizeof block, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (got <= 0) {
            // Gone before its head was whole: there is nobody to answer.
            end_waiting(held);
            return;
        }
        const auto size = static_cast<std::size_t>(got);
        held->buffer.commit(boost::asio::buffer_copy(held->buffer.prepare(size), boost::asio::buffer(block, size)));
        if (held->idle) {
            // A later request's head: the head's time-out from its first byte.
            held->idle = false;
            held->deadline = now + limits_.head_timeout;
            deadlines_.erase(held->in_deadlines);
            held->in_deadlines = deadlines_.emplace(held->deadline, held.get());
        }
        if (held->FeedHead()) {
            stop_waiting(*held);
            waiting_.erase(held->in_waiting);
            hand_over(held);
            return;
        }
        if (size < sizeof block) {
            return;
        }
    }
}

void DepotryHTTPTransport::expire_waiting(Clock::time_point now)
{
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        end_waiting(*deadlines_.begin()->second->in_waiting);
    }
}

void DepotryHTTPTransport::take_back_returned()
{
    std::vector<std::shared_ptr<Connection>> returned;
    {
        std::lock_guard lock(mutex_);
        returned.swap(returned_);
    }
    for (const std::shared_ptr<Connection>& connection : returned) {
        start_waiting(connection);
    }
}

void DepotryHTTPTransport::hand_over(const std::shared_ptr<Connection>& connection)
{
    std::unique_lock lock(mutex_);
    served_.insert(connection);
    ready_.push_back(connection);
    if (ready_.size() <= idle_threads_) {
        lock.unlock();
        work_.notify_one();
        return;
    }
    try {
        threads_.emplace_back([this] { work(); });
    } catch (const std::system_error& e) {
        ready_.pop_back();
        served_.erase(connection);
        --open_;
        lock.unlock();
        ZEL_LOG_ERROR("The media hub could not serve a connection: %s", e.what());
        SendAll(connection->fd, kUnavailable, std::strlen(kUnavailable), MSG_DONTWAIT);
        Drop(connection->fd);
        connection->fd = -1;
    }
}

void DepotryHTTPTransport::work()
{
    // A client that went away fails the write instead of ending the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::unique_lock lock(mutex_);
    while (!closing_.load()) {
        if (ready_.empty()) {
            ++idle_threads_;
            const bool woken = work_.wait_for(lock, kThreadIdleTime, [this] { return closing_.load() || !ready_.empty(); });
            --idle_threads_;
            if (!woken) {
                break;
            }
            continue;
        }
        const std::shared_ptr<Connection> connection = ready_.front();
        ready_.pop_front();
        lock.unlock();
        serve(connection);
        lock.lock();
    }
    if (!closing_.load()) {
        retired_.push_back(std::this_thread::get_id());
    }
}

void DepotryHTTPTransport::give_back(const std::shared_ptr<Connection>& connection)
{
    {
        std::lock_guard lock(mutex_);
        served_.erase(connection);
        if (!closing_.load()) {
            returned_.push_back(connection);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
            return;
        }
        ::close(connection->fd);
        connection->fd = -1;
        --open_;
    }
}

void DepotryHTTPTransport::end_served(const std::shared_ptr<Connection>& connection)
{
    std::lock_guard lock(mutex_);
    ::close(connection->fd);
    connection->fd = -1;
    served_.erase(connection);
    --open_;
}

namespace {

// One request on a connection, from its head to its reply.
class Exchange {
public:
    using Parser = HeadParser;

    // The parser holds the request's head, or head_error tells why it did
    // not read.
    Exchange(int fd, SocketStream& stream, boost::beast::flat_buffer& buffer, const std::shared_ptr<Signal>& signal,
             const std::atomic<bool>& closing, const DepotryHTTPTransport::Limits& limits, Parser& parser,
             boost::system::error_code head_error)
        : fd_(fd)
        , stream_(stream)
        , buffer_(buffer)
        , signal_(signal)
        , closing_(closing)
        , limits_(limits)
        , parser_(parser)
        , head_error_(head_error)
    {
    }

    // False when the connection carries no request (the head did not read,
    // which was answered, or it is not for this server).
    bool ReadHead(const std::string& base_path)
    {
        if (head_error_) {
            if (IsHttpError(head_error_) && head_error_ != http::error::end_of_stream &&
                head_error_ != http::error::partial_message) {
                SendText(fd_, kBadRequest);
            }
            return false;
        }
        const auto& head = parser_.get();
        // An HTTP/1.1 request names its host exactly once.
        if (static_cast<std::size_t>(std::distance(head.begin(), head.end())) > DepotryHTTPTransport::kMaxHeaders ||
            (head.version() >= 11 && head.count(http::field::host) != 1)) {
            SendText(fd_, kBadRequest);
            return false;
        }
        const std::string target(head.target());
        web::uri uri;
        try {
            uri = web::uri(target);
            web::uri::decode(uri.path());
        } catch (const std::exception&) {
            SendText(fd_, kBadRequest);
            return false;
        }
        const std::string path = uri.path();
        if (path != base_path && path.rfind(base_path + "/", 0) != 0) {
            SendText(fd_, kNotFound);
            return false;
        }
        request_ = http_request(std::string(head.method_string()));
        request_.set_request_uri(uri);
        for (const auto& field : head) {
            request_.headers().add(std::string(field.name_string()), std::string(field.value()));
        }
        auto signal = signal_;
        response_ = request_.get_response();
        if (parser_.is_done()) {
            // No body: an empty one to read and no writer to close, which
            // would take a round through the task pool on every request.
            body_ = concurrency::streams::container_buffer<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(),
                                                                                       std::ios_base::in);
            request_._get_impl()->set_instream(body_.create_istream());
            return true;
        }
        body_ = concurrency::streams::streambuf<std::uint8_t>(
            std::make_shared<DepotryCountingBuffer>(kBodyBlockSize, read_, [signal] { signal->Notify(); }));
        request_._get_impl()->set_instream(body_.create_istream());
        request_._get_impl()->set_outstream(body_.create_ostream(), true);
        if (!parser_.is_done() && !parser_.chunked() && parser_.content_length()) {
            remaining_ = *parser_.content_length();
        }
        return true;
    }

    const http_request& Request() const { return request_; }

    // Hands the request over and answers it; true when the connection may
    // carry the next request. delivered: whether the reply went out whole.
    bool Serve(const DepotryHTTPTransport::Handler& handler, bool& delivered)
    {
        delivered = false;
        if (BodyDone()) {
            EndBody();
        }
        try {
            handler(request_);
        } catch (const std::exception& e) {
            ZEL_LOG_INFO("Exception caught: %s", e.what());
            ReplyFailure();
        }
        // A reply made on this thread (the listing, most small answers) needs
        // no wake-up: each one from the task pool costs more than the answer.
        // Nobody else replies before the handler has the request.
        if (!Replied()) {
            response_.then([signal = signal_](const pplx::task<http_response>&) { signal->Notify(); });
        }
        const bool readable = BodyDone() || ReadBody();
        if (bad_body_) {
            SendText(fd_, kBadRequest);
            return false;
        }
        // A body cut short gets no reply: its client is gone or too slow. A
        // client that goes away while its reply is made waits for nothing
        // either.
        if (cut_ || !signal_->Wait([this] { return Replied() || closing_.load(); }, fd_) || !Replied()) {
            return false;
        }
        http_response response = response_.get();
        // A reply before the body's end: what is left is dropped when little
        // and the body's reader did not refuse it; otherwise the connection
        // ends after the reply.
        const bool keep = readable && (BodyDone() || DropBody());
        delivered = Send(response);
        return delivered && keep && parser_.get().keep_alive() &&
               !HeaderIs(response.headers(), "Connection", "close");
    }

private:
    bool BodyDone() const { return remaining_ ? *remaining_ == 0 : parser_.is_done(); }

    bool Replied() const { return response_.is_done(); }

    void ReplyFailure()
    {
        try {
            request_.reply(web::http::status_codes::InternalError);
        } catch (const std::exception&) {
            // Answered already.
        }
    }

    void EndBody()
    {
        body_.close(std::ios_base::out).wait();
        request_._get_impl()->_complete(total_);
    }

    void FailBody(const char* why)
    {
        const auto failure = std::make_exception_ptr(std::runtime_error(why));
        body_.close(std::ios_base::out, failure).wait();
        request_._get_impl()->_complete(0, failure);
    }

    // Passes the body to its stream until its end or a reply that its reader
    // did not refuse (true), or a refusal or a failed connection (false).
    bool ReadBody()
    {
        if (!Replied() && HeaderIs(request_.headers(), "Expect", "100-continue")) {
            SendText(fd_, kContinue);
        }
        while (!BodyDone()) {
            if (Replied()) {
                // The reader closes the stream before it refuses the rest.
                const bool refused = !body_.can_write();
                FailBody("the reply came before the request's body");
                return !refused;
            }
            std::size_t got = 0;
            if (!ReadPiece(got)) {
                cut_ = true;
                FailBody("the connection ended before the request's body");
                return false;
            }
            if (got == 0) {
                continue;
            }
            std::size_t taken = 0;
            try {
                taken = body_.putn_nocopy(piece_->data(), got).get();
            } catch (const std::exception&) {
                // Closed with a failure by its reader.
            }
            if (taken != got) {
                request_._get_impl()->_complete(0, std::make_exception_ptr(std::runtime_error("body refused")));
                return false;
            }
            total_ += got;
            signal_->Wait([this] {
                return total_ - read_->load() <= DepotryHTTPTransport::kBodyWindow || Replied() || closing_.load();
            });
        }
        EndBody();
        return true;
    }

    // Reads what is left of a body nobody takes, up to the limit; true when
    // it ended.
    bool DropBody()
    {
        std::uint64_t dropped = 0;
        while (!BodyDone() && dropped <= DepotryHTTPTransport::kMaxDroppedBody) {
            std::size_t got = 0;
            if (!ReadPiece(got)) {
                return false;
            }
            dropped += got;
        }
        return BodyDone();
    }

    // The next piece of the body, at most a piece's size; false when the
    // connection failed. A body of declared length is read straight from the
    // socket in large reads, past the parser.
    bool ReadPiece(std::size_t& got)
    {
        const Clock::time_point deadline = Clock::now() + limits_.body_timeout;
        if (remaining_) {
            EnsurePiece(*remaining_);
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(*remaining_, piece_->size()));
            if (buffer_.size() > 0) {
                got = std::min(wanted, buffer_.size());
                std::memcpy(piece_->data(), buffer_.data().data(), got);
                buffer_.consume(got);
            } else {
                if (!WaitReadable(fd_, deadline)) {
                    return false;
                }
                const ssize_t received = ::recv(fd_, piece_->data(), wanted, 0);
                if (received < 0 && errno == EINTR) {
                    got = 0;
                    return true;
                }
                if (received <= 0) {
                    return false;
                }
                got = static_cast<std::size_t>(received);
            }
            *remaining_ -= got;
            return true;
        }
        EnsurePiece(kChunkPieceSize);
        auto& body = parser_.get().body();
        body.data = piece_->data();
        body.size = piece_->size();
        stream_.SetDeadline(deadline);
        boost::system::error_code error;
        http::read_some(stream_, buffer_, parser_, error);
        if (error == http::error::need_buffer) {
            error = {};
        }
        // A chunk that does not read is the client's fault: it gets 400.
        bad_body_ = IsHttpError(error) && error != http::error::partial_message;
        got = piece_->size() - body.size;
        return !error;
    }

    // The reply's head and body; false when not all of it went out.
    bool Send(http_response& response)
    {
        web::http::http_headers& headers = response.headers();
        concurrency::streams::istream body = response.body();
        const bool has_length = headers.has(web::http::header_names::content_length);
        const std::uint64_t length = has_length ? headers.content_length() : 0;
        const bool chunked = !has_length && body.is_valid();
        if (!has_length && !body.is_valid()) {
            headers.add(web::http::header_names::content_length, 0);
        }
        if (chunked && !headers.has(web::http::header_names::transfer_encoding)) {
            headers.add(web::http::header_names::transfer_encoding, "chunked");
        }
        std::string head = "HTTP/1.1 " + std::to_string(response.status_code()) + " " + response.reason_phrase() + "\r\n";
        for (const auto& [name, value] : headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "\r\n";
        const bool empty = !body.is_valid() || (has_length && length == 0);
        if (!SendText(fd_, head, empty ? 0 : MSG_MORE)) {
            return false;
        }
        if (empty) {
            return true;
        }
        const auto file = std::dynamic_pointer_cast<DepotryFileBody>(body.streambuf().get_base());
        if (file && has_length) {
            return SendFile(fd_, file->descriptor(), file->position(), length);
        }
        return chunked ? SendChunks(body) : SendStream(body, length);
    }

    // The stream's next piece, at most count bytes; nothing once closing or
    // when it failed.
    std::optional<std::size_t> NextPiece(concurrency::streams::istream& body, std::size_t count)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto signal = signal_;
        // The piece stays alive with the read, which may outlive an ended
        // connection.
        pplx::task<std::size_t> read = body.streambuf().getn(piece_->data(), count);
        // A body in memory has its piece at once: no wake-up through the pool.
        if (!read.is_done()) {
            read.then([done, signal, piece = piece_](const pplx::task<std::size_t>&) {
                done->store(true);
                signal->Notify();
            });
            signal_->Wait([&] { return done->load() || closing_.load(); });
            if (!done->load()) {
                return std::nullopt;
            }
        }
        try {
            return read.get();
        } catch (const std::exception& e) {
            ZEL_LOG_INFO("Exception caught: %s", e.what());
            return std::nullopt;
        }
    }

    bool SendStream(concurrency::streams::istream& body, std::uint64_t length)
    {
        std::uint64_t sent = 0;
        EnsurePiece(length);
        while (sent < length) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(length - sent, piece_->size()));
            const std::optional<std::size_t> got = NextPiece(body, count);
            if (!got || *got == 0 || !SendAll(fd_, reinterpret_cast<const char*>(piece_->data()), *got)) {
                return false;
            }
            sent += *got;
        }
        return true;
    }

    bool SendChunks(concurrency::streams::istream& body)
    {
        EnsurePiece(kChunkPieceSize);
        for (;;) {
            const std::optional<std::size_t> got = NextPiece(body, piece_->size());
            if (!got) {
                return false;
            }
            if (*got == 0) {
                return SendText(fd_, "0\r\n\r\n");
            }
            char size[32];
            const int written = std::snprintf(size, sizeof size, "%zx\r\n", *got);
            if (!SendAll(fd_, size, static_cast<std::size_t>(written), MSG_MORE) ||
                !SendAll(fd_, reinterpret_cast<const char*>(piece_->data()), *got, MSG_MORE) ||
                !SendText(fd_, "\r\n")) {
                return false;
            }
        }
    }

    // A piece of the size the body needs, up to the largest: made on first
    // use, so that a connection holds none between bodies.
    void EnsurePiece(std::uint64_t wanted)
    {
        if (!piece_) {
            const auto size = std::clamp<std::uint64_t>(wanted, 1, DepotryHTTPTransport::kPieceSize);
            piece_ = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
        }
    }

    int fd_;
    SocketStream& stream_;
    boost::beast::flat_buffer& buffer_;
    std::shared_ptr<Signal> signal_;
    const std::atomic<bool>& closing_;
    const DepotryHTTPTransport::Limits& limits_;
    // Kept alive by a read still running when the connection ends.
    std::shared_ptr<std::vector<std::uint8_t>> piece_;
    Parser& parser_;
    boost::system::error_code head_error_;
    http_request request_;
    concurrency::streams::streambuf<std::uint8_t> body_;
    pplx::task<http_response> response_;
    std::shared_ptr<std::atomic<std::size_t>> read_ = std::make_shared<std::atomic<std::size_t>>(0);
    std::uint64_t total_ = 0;
    // What is left of a body of declared length.
    std::optional<std::uint64_t> remaining_;
    // The connection ended, failed or timed out within the body.
    bool cut_ = false;
    // The body's framing did not read.
    bool bad_body_ = false;
};

// Reads what the client still sends for a while, then lets the close go.
void Linger(int fd)
{
    ::shutdown(fd, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + kLingerTime;
    char block[4096];
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        pollfd wait{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        if (::poll(&wait, 1, static_cast<int>(left) + 1) <= 0 || ::recv(fd, block, sizeof block, 0) <= 0) {
            return;
        }
    }
}

} // namespace

void DepotryHTTPTransport::serve(const std::shared_ptr<Connection>& connection)
{
    const int fd = connection->fd;
    SocketStream stream(fd);
    while (!closing_.load()) {
        {
            Exchange exchange(fd, stream, connection->buffer, connection->signal, closing_, limits_,
                              *connection->parser, connection->head_error);
            if (!exchange.ReadHead(base_path_)) {
                break;
            }
            const void* key = exchange.Request()._get_impl().get();
            {
                std::lock_guard lock(mutex_);
                replies_[key];
            }
            bool delivered = false;
            const bool open = exchange.Serve(handler_, delivered);
            finish_reply(key, delivered);
            if (!open) {
                break;
            }
        }
        // The next request's head, when it came in with this one, is served
        // at once; else it is waited for with the others.
        connection->StartHead(limits_, false, Clock::now());
        if (!connection->FeedHead() && !(connection->ReadSoon(limits_) && connection->FeedHead())) {
            give_back(connection);
            return;
        }
    }
    if (!closing_.load()) {
        Linger(fd);
    }
    end_served(connection);
}

} // namespace Depotry
