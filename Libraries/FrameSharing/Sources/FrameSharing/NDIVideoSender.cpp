#include "FrameSharing/NDIVideoSender.h"

#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/TextureToBitmapConverterOGL.h"

using GPU_OLD::TextureToBitmapConverterOGL;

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
    // The old converter goes first: its target's memory is free for the new one.
    converter_.reset();
    converter_ = TextureToBitmapConverterOGL::Create(renderer_, {width, height});
    // Neither buffer may be in the channel's hands when it is replaced.
    NDIlib_send_send_video_async_v2(sender_.get(), nullptr);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (std::vector<uint8_t>& buffer : buffers_) {
        buffer.assign(bytes, 0);
    }
    frameCount_ = 0;
    width_ = width;
    height_ = height;
    return true;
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
    // The previous call took the other buffer; this one the channel let go
    // of when that call returned. The converter reads straight into it, rows
    // of width x 4 bytes, top row first.
    std::vector<uint8_t>& buffer = buffers_[frameCount_ % 2];
    if (!converter_ ||
        converter_->ConvertRegionInto(texture, {0.0F, 0.0F}, {1.0F, 1.0F}, buffer.data()) != GPU_OLD::Result::kOK) {
        return false;
    }
    ++reads_;
    ++frameCount_;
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
    frame.lineStride = width_ * 4;
    frame.metadata = nullptr;
    frame.timestamp = 0;
    NDIlib_send_send_video_async_v2(sender_.get(), &frame);
    ++sent_;
    return true;
}
