#include "Depotry/DepotryPushChannel.h"

#include <sstream>
#include <stdexcept>
#include <utility>

#include "Depotry/DepotryHTTPServer.h"

namespace Depotry {

using web::http::http_response;
using web::http::status_codes;

namespace {

// A producer-consumer buffer that counts what its reader consumed. The count
// is shared, so a read that completes after the buffer has gone still has it.
class ReadCountingBuffer final : public concurrency::streams::details::basic_producer_consumer_buffer<std::uint8_t> {
    using Base = concurrency::streams::details::basic_producer_consumer_buffer<std::uint8_t>;

public:
    ReadCountingBuffer(std::size_t blockSize, std::shared_ptr<std::atomic<std::size_t>> read)
        : Base(blockSize)
        , read_(std::move(read))
    {
    }

    void release(std::uint8_t* ptr, std::size_t count) override
    {
        Base::release(ptr, count);
        if (ptr != nullptr) {
            Consumed(count);
        }
    }

protected:
    pplx::task<std::size_t> _getn(std::uint8_t* ptr, std::size_t count) override
    {
        return Base::_getn(ptr, count).then([read = read_](std::size_t got) {
            read->fetch_add(got);
            return got;
        });
    }

    std::size_t _sgetn(std::uint8_t* ptr, std::size_t count) override
    {
        const std::size_t got = Base::_sgetn(ptr, count);
        if (got != static_cast<std::size_t>(traits::requires_async())) {
            Consumed(got);
        }
        return got;
    }

    pplx::task<int_type> _bumpc() override { return CountedByte(Base::_bumpc()); }

    int_type _sbumpc() override
    {
        const int_type c = Base::_sbumpc();
        if (c != traits::eof() && c != traits::requires_async()) {
            Consumed(1);
        }
        return c;
    }

    // Consumes the current byte and peeks at the next; at the end a consumed
    // byte may go uncounted, which only errs towards a reader keeping up.
    pplx::task<int_type> _nextc() override { return CountedByte(Base::_nextc()); }

private:
    void Consumed(std::size_t count) { read_->fetch_add(count); }

    pplx::task<int_type> CountedByte(const pplx::task<int_type>& byte)
    {
        return byte.then([read = read_](int_type c) {
            if (c != traits::eof()) {
                read->fetch_add(1);
            }
            return c;
        });
    }

    std::shared_ptr<std::atomic<std::size_t>> read_;
};

} // namespace

DepotryHTTPPushChannel::DepotryHTTPPushChannel(web::http::http_request request,
                                               std::shared_ptr<DepotryHTTPServer> server)
    : request_(std::move(request))
    , server_(std::move(server))
    , buffer_(std::make_shared<ReadCountingBuffer>(kBlockSize, read_))
{
}

void DepotryHTTPPushChannel::start()
{
    http_response response(status_codes::OK);
    response.set_body(concurrency::streams::istream(buffer_), "application/json");
    std::shared_ptr<DepotryHTTPPushChannel> self = shared_from_this();
    request_.reply(response).then([self](const pplx::task<void>& task) {
        {
            std::lock_guard lock(self->reply_mutex_);
            self->reply_ended_ = true;
        }
        self->reply_ended_signal_.notify_all();
        self->handle_reply_error(task);
    });
}

std::shared_ptr<std::string> DepotryHTTPPushChannel::frame(const web::json::value& message)
{
    std::ostringstream text;
    message.serialize(text);
    text.put('\0');
    return std::make_shared<std::string>(std::move(text).str());
}

void DepotryHTTPPushChannel::send(const web::json::value& message)
{
    std::shared_ptr<std::string> text = frame(message);
    std::shared_ptr<DepotryHTTPPushChannel> self = shared_from_this();
    // The reader's count first: it never passes what was written before it.
    const std::size_t read = read_->load();
    if (buffer_.can_write() && written_.load() - read + text->size() > kMaxBufferedBytes) {
        // The client reads no more: drop it as after a failed write, and
        // what it left unread with it.
        handle_reply_error(pplx::task_from_exception<void>(std::runtime_error("Push channel client reads no more")));
        buffer_.close(std::ios_base::in).then([self](const pplx::task<void>& task) {
            DepotryHTTPServer::log_task_exception(task);
        });
        return;
    }
    written_.fetch_add(text->size());
    buffer_.putn_nocopy(reinterpret_cast<const std::uint8_t*>(text->data()), text->size())
        .then([self, text](std::size_t written) {
            if (written == 0) {
                pplx::cancel_current_task(); // the channel has ended
            }
            return self->buffer_.sync();
        })
        .then([self](const pplx::task<void>& task) { self->handle_reply_error(task); });
}

void DepotryHTTPPushChannel::shutdown(const web::json::value& message)
{
    std::shared_ptr<std::string> text = frame(message);
    std::shared_ptr<DepotryHTTPPushChannel> self = shared_from_this();
    buffer_.putn_nocopy(reinterpret_cast<const std::uint8_t*>(text->data()), text->size())
        .then([self, text](std::size_t) { return self->buffer_.sync(); })
        .then([self] { return self->buffer_.close(std::ios_base::out); })
        .then([self](const pplx::task<void>& task) {
            DepotryHTTPServer::log_task_exception(task);
            self->take_server();
        })
        .wait();
    // The body's end must reach the client before its connection closes.
    std::unique_lock lock(reply_mutex_);
    reply_ended_signal_.wait_for(lock, kShutdownGrace, [this] { return reply_ended_; });
}

std::shared_ptr<DepotryHTTPServer> DepotryHTTPPushChannel::take_server()
{
    std::lock_guard lock(server_mutex_);
    return std::exchange(server_, nullptr);
}

void DepotryHTTPPushChannel::handle_reply_error(const pplx::task<void>& task)
{
    std::shared_ptr<DepotryHTTPPushChannel> self = shared_from_this();
    try {
        task.get();
        return;
    } catch (...) {
        DepotryHTTPServer::log_task_exception(task);
    }
    end_after_failure();
}

void DepotryHTTPPushChannel::end_after_failure()
{
    if (std::shared_ptr<DepotryHTTPServer> server = take_server()) {
        server->remove_push_channel(this);
    }
    std::shared_ptr<DepotryHTTPPushChannel> self = shared_from_this();
    buffer_.close(std::ios_base::out).then([self](const pplx::task<void>& task) {
        DepotryHTTPServer::log_task_exception(task);
    });
}

} // namespace Depotry
