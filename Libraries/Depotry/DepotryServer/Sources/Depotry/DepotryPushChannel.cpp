/*
 * Keeps one HTTP reply open and streams JSON messages through it. The reply's body reads from the
 * buffer that send and shutdown write to, and asynchronous steps hold a shared pointer to the
 * channel, so it must be owned by one. It ends by shutdown, which closes the write end and waits
 * for the reply, or by a failure, which also takes it off the server; whichever takes the server
 * pointer first leaves null for the other.
 */
#include "Depotry/DepotryPushChannel.h"

#include <sstream>
#include <stdexcept>
#include <utility>

#include "Depotry/DepotryCountingBuffer.h"
#include "Depotry/DepotryHTTPServer.h"

namespace Depotry {

using web::http::http_response;
using web::http::status_codes;

// The buffer shares the read_ counter with send, so read_ must be declared ahead of buffer_.
DepotryHTTPPushChannel::DepotryHTTPPushChannel(web::http::http_request request,
                                               std::shared_ptr<DepotryHTTPServer> server)
    : request_(std::move(request))
    , server_(std::move(server))
    , buffer_(std::make_shared<DepotryCountingBuffer>(kBlockSize, read_))
{
}

void DepotryHTTPPushChannel::start()
{
    http_response response(status_codes::OK);
    response.set_body(concurrency::streams::istream(buffer_), "application/json");
    std::shared_ptr<DepotryHTTPPushChannel> self = shared_from_this();
    std::shared_ptr<DepotryHTTPServer> server;
    {
        // Only the copy is made under the lock, as the failure path takes the same mutex. start
        // needs the pointer still set, so it must come before shutdown.
        std::lock_guard lock(server_mutex_);
        server = server_;
    }
    server->reply_streaming(request_, response).then([self](const pplx::task<void>& task) {
        // A failure is logged before the end is told: a stop waiting for the
        // end returns only once nothing of this reply still writes to the log.
        bool failed = false;
        try {
            task.get();
        } catch (...) {
            failed = true;
            DepotryHTTPServer::log_task_exception(task);
        }
        {
            // Set under the mutex, so shutdown cannot miss the signal between testing the flag and
            // going to sleep.
            std::lock_guard lock(self->reply_mutex_);
            self->reply_ended_ = true;
        }
        self->reply_ended_signal_.notify_all();
        if (failed) {
            self->end_after_failure();
        }
    });
}

std::shared_ptr<std::string> DepotryHTTPPushChannel::frame(const web::json::value& message)
{
    std::ostringstream text;
    message.serialize(text);
    // A zero byte ends each message; JSON escapes control characters, so none occurs inside the
    // text. {"msg_type":4} takes 15 bytes.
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
    // Counted before the write: otherwise the reader could take bytes not yet counted, and the
    // unsigned difference above would wrap.
    written_.fetch_add(text->size());
    buffer_.putn_nocopy(reinterpret_cast<const std::uint8_t*>(text->data()), text->size())
        .then([self, text](std::size_t written) {
            // Cancelling skips the sync and makes task.get() throw in the last step, which ends
            // the channel.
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
    // The text is not copied, so the lambda holds it until written. Closing after the sync puts
    // the body's end behind this last message.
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
    // Returns at once if the reply has already ended, and gives up after kShutdownGrace.
    reply_ended_signal_.wait_for(lock, kShutdownGrace, [this] { return reply_ended_; });
}

std::shared_ptr<DepotryHTTPServer> DepotryHTTPPushChannel::take_server()
{
    std::lock_guard lock(server_mutex_);
    return std::exchange(server_, nullptr);
}

void DepotryHTTPPushChannel::handle_reply_error(const pplx::task<void>& task)
{
    // Keeps the channel alive even if its removal from the server drops another reference.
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
    // Closing the write end lets the reader come to the body's end, so the reply can finish.
    buffer_.close(std::ios_base::out).then([self](const pplx::task<void>& task) {
        DepotryHTTPServer::log_task_exception(task);
    });
}

} // namespace Depotry
