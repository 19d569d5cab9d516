#include "FrameSharing/NDISend.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "FrameSharing/SharedFrameSegment.h"

using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;

// The channel and the thread that copies each frame into it, so that a send
// costs the caller no more than a hand-over. A second sender of a name this
// process already sends under has no channel: no receiver reaches it.
struct NDIlib_send_instance_type {
    explicit NDIlib_send_instance_type(std::unique_ptr<SegmentPublisher> channel)
        : publisher(std::move(channel))
    {
        if (publisher) {
            copier = std::thread([this] { CopyFrames(); });
        }
    }

    ~NDIlib_send_instance_type()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (copier.joinable()) {
            copier.join();
        }
    }

    NDIlib_send_instance_type(const NDIlib_send_instance_type&) = delete;
    NDIlib_send_instance_type& operator=(const NDIlib_send_instance_type&) = delete;

    void CopyFrames();
    // Until the frame handed over last is in the channel.
    void WaitUntilIdle(std::unique_lock<std::mutex>& lock)
    {
        changed.wait(lock, [this] { return !busy; });
    }

    // Guards the channel's mapping (which grows in BeginWrite) and the
    // frame handed over; the pixels are copied without it.
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<SegmentPublisher> publisher;
    NDIlib_video_frame_v2_t pending;
    bool busy = false;
    bool stopping = false;
    std::thread copier;
};

namespace {

constexpr uint32_t kOpaque = 0xFF000000U;

void CopyRows(const NDIlib_video_frame_v2_t& frame, uint8_t* destination)
{
    const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    const bool opaque = frame.fourCC == NDIlib_FourCC_type_BGRX;
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint8_t* from = frame.data + static_cast<size_t>(frame.lineStride) * static_cast<size_t>(y);
        uint8_t* to = destination + rowBytes * static_cast<size_t>(y);
        if (!opaque) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        for (size_t x = 0; x < rowBytes; x += 4) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, from + x, 4);
            pixel |= kOpaque;
            std::memcpy(to + x, &pixel, 4);
        }
    }
}

bool IsSendable(const NDIlib_video_frame_v2_t& frame) noexcept
{
    return frame.data != nullptr && frame.width > 0 && frame.height > 0 &&
           static_cast<int64_t>(frame.lineStride) >= int64_t{frame.width} * 4 &&
           (frame.fourCC == NDIlib_FourCC_type_BGRX || frame.fourCC == NDIlib_FourCC_type_BGRA);
}

} // namespace

void NDIlib_send_instance_type::CopyFrames()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return busy || stopping; });
        if (!busy) {
            return;
        }
        const NDIlib_video_frame_v2_t frame = pending;
        uint8_t* rows = publisher->BeginWrite(frame.width, frame.height);
        if (rows != nullptr) {
            lock.unlock();
            CopyRows(frame, rows);
            lock.lock();
            publisher->EndWrite();
        }
        busy = false;
        changed.notify_all();
    }
}

NDIlib_send_instance_t NDIlib_send_create(const NDIlib_send_create_t* settings)
{
    if (settings == nullptr || settings->name == nullptr || settings->name[0] == '\0') {
        return nullptr;
    }
    // Names are not unique (zones may share one): only the first sender of a
    // name in this process is reachable.
    const bool taken = SegmentPublisher::IsPublishedHere(ChannelKind::kSender, settings->name);
    std::unique_ptr<SegmentPublisher> publisher =
        taken ? nullptr : SegmentPublisher::Create(ChannelKind::kSender, settings->name, true);
    if (!publisher && !taken) {
        return nullptr;
    }
    // The caller owns it from here until NDIlib_send_destroy.
    return std::make_unique<NDIlib_send_instance_type>(std::move(publisher)).release();
}

void NDIlib_send_destroy(NDIlib_send_instance_t sender)
{
    if (sender == nullptr) {
        return;
    }
    const std::unique_ptr<NDIlib_send_instance_type> owned(sender);
    std::unique_lock lock(owned->mutex);
    owned->WaitUntilIdle(lock);
}

int NDIlib_send_get_no_connections(NDIlib_send_instance_t sender, uint32_t timeoutMs)
{
    if (sender == nullptr) {
        return 0;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int count = 0;
        {
            const std::lock_guard lock(sender->mutex);
            count = sender->publisher ? sender->publisher->CountClients() : 0;
        }
        if (count > 0 || std::chrono::steady_clock::now() >= until) {
            return count;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame)
{
    if (sender == nullptr) {
        return;
    }
    std::unique_lock lock(sender->mutex);
    sender->WaitUntilIdle(lock);
    if (frame == nullptr || !IsSendable(*frame) || !sender->publisher) {
        return;
    }
    sender->pending = *frame;
    sender->busy = true;
    lock.unlock();
    sender->changed.notify_all();
}
