/*
 * Fetches one file over plain HTTP on the caller's thread, with non-blocking sockets and poll in
 * place of an event loop. A run resolves and connects, sends a GET, lets Beast parse the head,
 * passes that to the head handler and then feeds the body to the block handler through a single
 * reused buffer. Cancelling works through two things the connection shares with the download: an
 * eventfd that ends a wait in poll, and an atomic flag that is read before each receive. Failures
 * leave run as exceptions, and so does whatever a handler throws; unwinding then closes the
 * socket.
 */
#include "Depotry/DepotrySourceDownload.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>

#include "Depotry/DepotryBeastStream.h"
#include "Depotry/DepotryHTTPTransport.h"
#include "File/ZelUniqueFd.h"

namespace Depotry {

namespace {

namespace http = boost::beast::http;

// A non-blocking connection whose waits end at the timeout or the wakeup.
class Connection : public DepotryThrowingReadSome<Connection> {
public:
    using DepotryThrowingReadSome<Connection>::read_some;

    // The wakeup descriptor is borrowed and the flag is held by reference, so the download that
    // owns both must outlive the connection.
    Connection(int wakeup, int timeout_ms, const std::atomic<bool>& canceled)
        : wakeup_(wakeup)
        , timeout_ms_(timeout_ms)
        , canceled_(canceled)
    {
    }

    // Tries the resolved addresses in order and keeps the first that connects. When none does, the
    // error thrown is that of the last address tried.
    void connect(const std::string& host, const std::string& port)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // The port is always passed as decimal digits, so no service name is looked up.
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const int resolved = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
        if (resolved != 0) {
            throw std::runtime_error("can't find the source " + host + ": " + ::gai_strerror(resolved));
        }
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
        // Stands only if the loop below never gets to an address; each failed attempt replaces it.
        boost::system::error_code error = boost::asio::error::host_not_found;
        for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
            // Non-blocking from the start, so that connect returns at once and the waiting happens
            // in poll, where the timeout and the wakeup apply. A continue closes the socket
            // through its owner.
            Zel::UniqueFd socket(
                ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol));
            if (!socket.valid()) {
                error.assign(errno, boost::system::system_category());
                continue;
            }
            if (::connect(socket.get(), address->ai_addr, address->ai_addrlen) != 0) {
                if (errno != EINPROGRESS) {
                    error.assign(errno, boost::system::system_category());
                    continue;
                }
                // Writable only means that the attempt has ended, not that it succeeded; the
                // outcome is then read from SO_ERROR, where 0 means connected.
                error = {};
                wait(socket.get(), POLLOUT, error);
                int result = 0;
                socklen_t length = sizeof result;
                if (!error && ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &result, &length) != 0) {
                    result = errno;
                }
                // A cancel or a timeout ends the whole connect instead of moving on to the next
                // address. Otherwise a host with four dead addresses could take four timeouts to
                // fail.
                if (error == boost::asio::error::operation_aborted || error == boost::asio::error::timed_out) {
                    throw boost::system::system_error(error, "connect to the source");
                }
                if (error || result != 0) {
                    if (!error) {
                        error.assign(result, boost::system::system_category());
                    }
                    continue;
                }
            }
            socket_ = std::move(socket);
            return;
        }
        throw boost::system::system_error(error, "connect to the source");
    }

    // Sends the whole text, going on after partial sends: if 60 of 100 bytes are taken, the next
    // call starts at byte 60. A full socket buffer leads to a wait, and an interrupted call is
    // simply repeated.
    void send_all(const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            // Without MSG_NOSIGNAL a source that has closed the connection would raise SIGPIPE,
            // which ends the process by default; this way it becomes an ordinary EPIPE error.
            const ssize_t sent = ::send(fd(), text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (sent >= 0) {
                done += static_cast<std::size_t>(sent);
                continue;
            }
            boost::system::error_code error;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait(fd(), POLLOUT, error);
            } else if (errno != EINTR) {
                error.assign(errno, boost::system::system_category());
            }
            if (error) {
                throw boost::system::system_error(error, "send to the source");
            }
        }
    }

    // Some bytes, as many as are there up to size; none at the stream's end,
    // with eof.
    std::size_t receive(void* data, std::size_t size, boost::system::error_code& error)
    {
        error = {};
        if (size == 0) {
            return 0;
        }
        for (;;) {
            // Looked at before each receive, because a source that always has data ready never
            // makes the loop wait, and the wakeup is noticed only in wait.
            if (canceled_.load()) {
                error = boost::asio::error::operation_aborted;
                return 0;
            }
            const ssize_t got = ::recv(fd(), data, size, 0);
            if (got > 0) {
                return static_cast<std::size_t>(got);
            }
            if (got == 0) {
                error = boost::asio::error::eof;
                return 0;
            }
            // Nothing has arrived yet: after a successful wait the loop receives again, while a
            // timeout or cancel found in wait returns below.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait(fd(), POLLIN, error);
            } else if (errno != EINTR) {
                error.assign(errno, boost::system::system_category());
            }
            if (error) {
                return 0;
            }
        }
    }

    // As Beast reads a stream.
    template <typename Buffers>
    std::size_t read_some(const Buffers& buffers, boost::system::error_code& error)
    {
        // Fills only the first buffer of the sequence. A short read is allowed here, and Beast
        // asks again for what it still needs.
        const boost::asio::mutable_buffer first = *boost::asio::buffer_sequence_begin(buffers);
        return receive(first.data(), first.size(), error);
    }

private:
    int fd() const { return socket_.get(); }

    // Leaves error untouched when the socket is ready, so callers pass it in cleared. A socket
    // error or hang-up also counts as ready and shows up in the caller's next call on the socket.
    // If the wakeup and the socket are ready together, the wakeup wins. An interrupted poll starts
    // again with the full timeout.
    void wait(int fd, short events, boost::system::error_code& error) const
    {
        pollfd waits[2] = {{fd, events, 0}, {wakeup_, POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(waits, 2, timeout_ms_);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                error.assign(errno, boost::system::system_category());
            } else if (ready == 0) {
                error = boost::asio::error::timed_out;
            } else if (waits[1].revents != 0) {
                error = boost::asio::error::operation_aborted;
            }
            return;
        }
    }

    const int wakeup_;
    const int timeout_ms_;
    const std::atomic<bool>& canceled_;
    Zel::UniqueFd socket_;
};

// The Host header's value: "host:8080" when the address names a port, the host alone otherwise.
std::string Authority(const web::uri& url)
{
    return url.port() > 0 ? url.host() + ":" + std::to_string(url.port()) : url.host();
}

} // namespace

// poll takes its timeout as an int of milliseconds, so longer values are cut to the largest int;
// 30 seconds becomes 30000.
DepotrySourceDownload::DepotrySourceDownload(std::chrono::milliseconds timeout)
    : timeout_ms_(static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(),
                                                                         std::numeric_limits<int>::max())))
    , wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wakeup_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd for a download");
    }
}

DepotrySourceDownload::~DepotrySourceDownload()
{
    ::close(wakeup_);
}

void DepotrySourceDownload::cancel()
{
    // Nothing reads the eventfd's counter back, so it stays readable: later waits end at once too,
    // and a canceled download cannot be run again.
    canceled_.store(true);
    const std::uint64_t one = 1;
    // A full counter already wakes every wait.
    [[maybe_unused]] const ssize_t written = ::write(wakeup_, &one, sizeof one);
}

void DepotrySourceDownload::run(const web::uri& url, std::size_t block_size, const HeadHandler& on_head,
                                const BlockHandler& on_block)
{
    // getaddrinfo wants an IPv6 address without its brackets, "::1" for "[::1]". The Host header
    // is built from the address itself and keeps them.
    std::string host = url.host();
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (canceled_.load()) {
        throw boost::system::system_error(boost::asio::error::operation_aborted, "download");
    }
    Connection connection(wakeup_, timeout_ms_, canceled_);
    connection.connect(host, std::to_string(url.port() > 0 ? url.port() : 80));
    const std::string path = url.path().empty() ? "/" : url.path();
    // One connection serves one request, so the source is asked to close it after the reply.
    connection.send_all("GET " + path + " HTTP/1.1\r\nHost: " + Authority(url) + "\r\nConnection: close\r\n\r\n");

    // Reading the head may pull in the first bytes of the body as well. They stay in this buffer,
    // which both body loops below use up before or along with the socket.
    boost::beast::flat_buffer buffer;
    std::optional<http::response_parser<http::buffer_body>> parser;
    // Interim answers (100 Continue and the like) come before the real one.
    do {
        // A parser reads a single message, so each interim answer needs a new one. The buffer is
        // kept, since it may already hold the start of the next answer.
        parser.emplace();
        parser->header_limit(DepotryHTTPTransport::kHeadLimit);
        // Beast's default limit for a response body would refuse large files.
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        http::read_header(connection, buffer, *parser);
    } while (parser->get().result_int() / 100 == 1);

    web::http::http_response response(static_cast<web::http::status_code>(parser->get().result_int()));
    for (const auto& field : parser->get()) {
        response.headers().add(std::string(field.name_string()), std::string(field.value()));
    }
    on_head(response);

    // At least one byte, since with an empty block the loops below could not advance.
    std::vector<std::uint8_t> block(std::max<std::size_t>(block_size, 1));
    std::uint64_t received = 0;
    const auto hand_on = [&](std::size_t size) {
        received += size;
        on_block(block.data(), size, received);
    };
    // A reply without a body, such as one with Content-Length 0, ends here without a call to the
    // block handler.
    if (parser->is_done()) {
        return;
    }
    if (!parser->chunked() && parser->content_length()) {
        // A body of known length is read straight into the block: one copy
        // out of the socket, as curl makes.
        std::uint64_t remaining = *parser->content_length();
        // Blocks are handed on only when full or at the end: a body of 10 bytes with blocks of 4
        // arrives as 4, 4 and 2, with received at 4, 8 and 10.
        std::size_t filled = 0;
        while (remaining > 0) {
            // Capped by what is left of the body as well as by the free part of the block, so
            // remaining cannot drop below zero.
            const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(block.size() - filled, remaining));
            std::size_t got = 0;
            if (buffer.size() > 0) {
                got = std::min(room, buffer.size());
                std::memcpy(block.data() + filled, buffer.data().data(), got);
                buffer.consume(got);
            } else {
                boost::system::error_code error;
                got = connection.receive(block.data() + filled, room, error);
                if (error == boost::asio::error::eof) {
                    throw std::runtime_error("the source's reply ended early");
                }
                if (error) {
                    throw boost::system::system_error(error, "receive from the source");
                }
            }
            filled += got;
            remaining -= got;
            if (filled == block.size() || remaining == 0) {
                hand_on(filled);
                filled = 0;
            }
        }
        return;
    }
    // Here the body is chunked or ends with the connection, so the parser decides when it is done.
    // It writes into the block and reports need_buffer once that is full, which only means that
    // the block must be handed on.
    while (!parser->is_done()) {
        auto& body = parser->get().body();
        body.data = block.data();
        body.size = block.size();
        boost::system::error_code error;
        http::read(connection, buffer, *parser, error);
        if (error == http::error::need_buffer) {
            error = {};
        }
        if (error) {
            throw boost::system::system_error(error, "receive from the source");
        }
        // The parser lowers body.size to the room it left unused: 1000 left of a 4096-byte block
        // means 3096 bytes to hand on. The last round may add nothing.
        const std::size_t filled = block.size() - body.size;
        if (filled > 0) {
            hand_on(filled);
        }
    }
}

} // namespace Depotry
