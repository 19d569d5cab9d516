/*
 * Moves bytes between one TCP socket and its owner without waiting for the peer. Send tries the
 * socket first and queues what is left, and Flush later writes the queue in the same order. A hard
 * send error sets failed_; from then on Send refuses and Flush returns false, while the descriptor
 * stays open until the destructor.
 */
#include "Application/MSEX/CITPConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

bool WouldBlock(int error)
{
    // An interrupted call counts as "nothing now": it is not repeated here but left to the next
    // Read, Send or Flush.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

CITPConnection::CITPConnection(int descriptor, size_t queueCapacity) noexcept
    : descriptor_(descriptor)
    , queueCapacity_(queueCapacity)
{
}

CITPConnection::~CITPConnection()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

CITPConnection::ReadResult CITPConnection::Read(std::vector<uint8_t>& data, size_t capacity)
{
    // capacity must be above zero: a recv of zero bytes returns 0, which would read below as a
    // closed peer.
    data.resize(capacity);
    const ssize_t received = ::recv(descriptor_, data.data(), capacity, MSG_DONTWAIT);
    if (received > 0) {
        data.resize(static_cast<size_t>(received));
        return ReadResult::kData;
    }
    data.clear();
    if (received == 0) {
        return ReadResult::kClosed;
    }
    lastError_ = errno;
    if (WouldBlock(lastError_)) {
        return ReadResult::kNothing;
    }
    return ReadResult::kError;
}

CITPConnection::SendResult CITPConnection::Send(const uint8_t* data, size_t length)
{
    if (!IsConnected()) {
        return SendResult::kError;
    }
    size_t written = 0;
    // With bytes still queued, a direct write would overtake them and break the order of the
    // stream.
    if (queue_.empty()) {
        while (written < length) {
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE
            // would end the process by default.
            const ssize_t sent = ::send(descriptor_, data + written, length - written, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0) {
                lastError_ = errno;
                if (WouldBlock(lastError_)) {
                    break;
                }
                failed_ = true;
                return SendResult::kError;
            }
            written += static_cast<size_t>(sent);
        }
        if (written == length) {
            return SendResult::kWritten;
        }
    }
    // With a capacity of 100 and 90 bytes queued, a message of 20 is refused. If the socket took 5
    // of the 20 first, the other 15 are queued even above the capacity.
    const size_t rest = length - written;
    // A message already begun on the wire must be finished, whatever the cap.
    if (written == 0 && queue_.size() + rest > queueCapacity_) {
        return SendResult::kQueueFull;
    }
    queue_.insert(queue_.end(), data + written, data + length);
    return SendResult::kQueued;
}

bool CITPConnection::Flush()
{
    std::array<uint8_t, 65536> block{};
    while (!queue_.empty() && IsConnected()) {
        const size_t count = std::min(queue_.size(), block.size());
        // A deque is not contiguous, so send needs a copy, at most 64 KiB a round.
        std::copy_n(queue_.begin(), count, block.begin());
        const ssize_t sent = ::send(descriptor_, block.data(), count, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            lastError_ = errno;
            if (WouldBlock(lastError_)) {
                return true;
            }
            failed_ = true;
            return false;
        }
        // The socket may take less than count; only what it took leaves the queue.
        queue_.erase(queue_.begin(), queue_.begin() + sent);
    }
    return IsConnected();
}
