#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// One console's TCP connection: a non-blocking socket, the bytes of a message
// that has not arrived whole yet, and the bytes written but not yet taken by
// the socket. Closed when destroyed.
class CITPConnection {
public:
    enum class ReadResult { kData, kNothing, kClosed, kError };
    enum class SendResult { kWritten, kQueued, kQueueFull, kError };

    CITPConnection(int descriptor, size_t queueCapacity) noexcept;
    ~CITPConnection();

    CITPConnection(const CITPConnection&) = delete;
    CITPConnection& operator=(const CITPConnection&) = delete;

    // One read of at most capacity bytes into data (resized to what came).
    ReadResult Read(std::vector<uint8_t>& data, size_t capacity);
    // Writes what the socket takes now and queues the rest, after what waits
    // already; a message that would pass the queue's capacity is refused
    // whole, so the byte stream never holds part of a message.
    SendResult Send(const uint8_t* data, size_t length);
    // Writes queued bytes; false on a socket error.
    bool Flush();

    bool IsConnected() const noexcept { return descriptor_ >= 0 && !failed_; }
    void MarkFailed() noexcept { failed_ = true; }
    int GetLastError() const noexcept { return lastError_; }
    size_t GetQueuedBytes() const noexcept { return queue_.size(); }

    // Bytes of an incomplete message, put in front of the next received bytes.
    std::vector<uint8_t>& Carry() noexcept { return carry_; }
    // Bytes read and waiting for the tick.
    size_t receivedBytes = 0;
    // The subscription cap was reached and said once.
    bool subscriptionCapLogged = false;

private:
    int descriptor_;
    size_t queueCapacity_;
    bool failed_ = false;
    int lastError_ = 0;
    std::deque<uint8_t> queue_;
    std::vector<uint8_t> carry_;
};
