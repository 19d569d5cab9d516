#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FrameSharing/NDISend.h"

namespace GPU_OLD {
class Renderer;
class Texture2D;
class TextureToBitmapConverterOGL;
}

// A video source for receivers on this machine: each frame the texture is
// read back and sent asynchronously, only while a receiver is attached. The
// first frame of a size only prepares (the channel when there is none yet,
// the converter and the two buffers), so it sends nothing. Engine thread.
class NDIVideoSender {
public:
    NDIVideoSender(GPU_OLD::Renderer* renderer, std::string name);
    // Waits for the frame being sent, then withdraws the channel.
    ~NDIVideoSender();

    NDIVideoSender(const NDIVideoSender&) = delete;
    NDIVideoSender& operator=(const NDIVideoSender&) = delete;

    // True when the frame went out, was skipped for want of receivers or
    // only prepared its size; false without a texture or renderer, when the
    // channel cannot be opened (tried again next frame) or the texture not
    // read back.
    bool SendFrame(GPU_OLD::Texture2D* texture, int32_t width, int32_t height);
    bool HasConnections();

    const std::string& GetName() const noexcept { return name_; }
    // -1 x -1 before the first frame. These four may be read on any thread.
    int32_t GetWidth() const noexcept { return width_.load(std::memory_order_relaxed); }
    int32_t GetHeight() const noexcept { return height_.load(std::memory_order_relaxed); }
    // Frames handed to the channel, and textures read back, so far.
    uint64_t GetSentCount() const noexcept { return sent_.load(std::memory_order_relaxed); }
    uint64_t GetReadCount() const noexcept { return reads_.load(std::memory_order_relaxed); }

private:
    struct SenderDestroyer {
        void operator()(NDIlib_send_instance_t sender) const noexcept { NDIlib_send_destroy(sender); }
    };

    bool Prepare(int32_t width, int32_t height);

    std::string name_;
    GPU_OLD::Renderer* renderer_;
    std::unique_ptr<GPU_OLD::TextureToBitmapConverterOGL> converter_;
    std::unique_ptr<NDIlib_send_instance_type, SenderDestroyer> sender_;
    std::atomic<int32_t> width_{-1};
    std::atomic<int32_t> height_{-1};
    // The channel may read the buffer sent last until the next send: frames
    // alternate between the two.
    std::vector<uint8_t> buffers_[2];
    uint64_t frameCount_ = 0;
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> reads_{0};
    bool createFailed_ = false;
};
