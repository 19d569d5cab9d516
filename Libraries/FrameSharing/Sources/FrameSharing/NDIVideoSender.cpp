#include "FrameSharing/NDIVideoSender.h"

#include <cstring>

#include "FrameSharing/TargetReadback.h"
#include "Log/ZelLog.h"

using FrameSharing::TargetReadback;

NDIVideoSender::NDIVideoSender(GPU_OLD::Renderer* renderer, std::string name)
    : name_(std::move(name))
    , renderer_(renderer)
{
}

NDIVideoSender::~NDIVideoSender()
{
    // The frame in flight reads a buffer of ours.
    NDIlib_send_send_video_async_v2(sender_.get(), nullptr);
    sender_.reset();
}

bool NDIVideoSender::HasConnections()
{
    return NDIlib_send_get_no_connections(sender_.get(), 0) > 0;
}

bool NDIVideoSender::Prepare(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (!sender_) {
        NDIlib_send_create_t settings;
        settings.name = name_.c_str();
        sender_.reset(NDIlib_send_create(&settings));
        if (!sender_) {
            // Tried again every frame; said once.
            if (!createFailed_) {
                ZEL_LOG_ERROR("NDI: cannot create the sender \"%s\"", name_.c_str());
            }
            createFailed_ = true;
            return false;
        }
        createFailed_ = false;
    }
    converter_ = std::make_unique<TargetReadback>(renderer_);
    // Neither buffer may be in the channel's hands when it is replaced.
    NDIlib_send_send_video_async_v2(sender_.get(), nullptr);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    bitmap_.assign(bytes, 0);
    for (std::vector<uint8_t>& buffer : buffers_) {
        buffer.assign(bytes, 0);
    }
    frameCount_ = 0;
    width_ = width;
    height_ = height;
    return true;
}

const uint8_t* NDIVideoSender::ReadBack(GPU_OLD::Texture2D* texture)
{
    if (!converter_->Bind(width_, height_)) {
        return nullptr;
    }
    if (!converter_->DrawTexture(texture)) {
        converter_->ReadAndUnbind(nullptr);
        return nullptr;
    }
    converter_->ReadAndUnbind(bitmap_.data());
    ++reads_;
    return bitmap_.data();
}

bool NDIVideoSender::SendFrame(GPU_OLD::Texture2D* texture, int32_t width, int32_t height)
{
    if (texture == nullptr || renderer_ == nullptr) {
        return false;
    }
    if (!sender_ || width != width_ || height != height_) {
        return Prepare(width, height);
    }
    if (NDIlib_send_get_no_connections(sender_.get(), 0) <= 0) {
        return true;
    }
    const uint8_t* pixels = ReadBack(texture);
    if (pixels == nullptr) {
        return false;
    }
    std::vector<uint8_t>& buffer = buffers_[frameCount_ % 2];
    ++frameCount_;
    const size_t rowBytes = static_cast<size_t>(width_) * 4;
    const size_t pitch = rowBytes;
    for (int32_t y = 0; y < height_; ++y) {
        std::memcpy(buffer.data() + rowBytes * static_cast<size_t>(y), pixels + pitch * static_cast<size_t>(y),
                    rowBytes);
    }
    NDIlib_video_frame_v2_t frame;
    frame.width = width_;
    frame.height = height_;
    frame.fourCC = NDIlib_FourCC_type_BGRX;
    frame.frameRateN = 30000;
    frame.frameRateD = 1001;
    frame.pictureAspectRatio = 0.0F;
    frame.frameFormat = NDIlib_frame_format_type_progressive;
    frame.timecode = NDIlib_send_timecode_synthesize;
    frame.data = buffer.data();
    frame.lineStride = static_cast<int32_t>(rowBytes);
    frame.metadata = nullptr;
    frame.timestamp = 0;
    NDIlib_send_send_video_async_v2(sender_.get(), &frame);
    ++sent_;
    return true;
}
