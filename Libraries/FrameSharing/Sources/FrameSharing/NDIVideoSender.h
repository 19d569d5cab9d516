#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace GPU_OLD {
class Renderer;
class Texture2D;
class TextureToBitmapConverterOGL;
}

namespace FrameSharing {
class SegmentPublisher;
}

// A video source for receivers on this machine (this user only): each frame
// is read back from a texture and handed over in shared memory. It announces
// nothing and sends nothing over a network. The channel is opened by the
// first SendFrame; while no receiver is attached frames are skipped without
// reading anything back. Engine thread, with the renderer's context current.
class NDIVideoSender {
public:
    NDIVideoSender(GPU_OLD::Renderer* renderer, std::string name, int32_t width, int32_t height);
    ~NDIVideoSender();

    NDIVideoSender(const NDIVideoSender&) = delete;
    NDIVideoSender& operator=(const NDIVideoSender&) = delete;

    // True when the frame went out or was skipped for want of receivers;
    // false when the channel cannot be opened or the texture not read.
    bool SendFrame(GPU_OLD::Texture2D* texture, int32_t width, int32_t height);
    bool HasConnections();

    const std::string& GetName() const noexcept { return name_; }
    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }
    uint64_t GetSentCount() const noexcept;

private:
    bool Open();

    GPU_OLD::Renderer* renderer_;
    std::string name_;
    int32_t width_;
    int32_t height_;
    std::unique_ptr<FrameSharing::SegmentPublisher> publisher_;
    std::unique_ptr<GPU_OLD::TextureToBitmapConverterOGL> converter_;
    bool openFailed_ = false;
};
