#include "FrameSharing/NDIVideoSender.h"

#include "FrameSharing/SharedFrameSegment.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/TextureToBitmapConverterOGL.h"

using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;
using GPU_OLD::TextureToBitmapConverterOGL;

NDIVideoSender::NDIVideoSender(GPU_OLD::Renderer* renderer, std::string name, int32_t width, int32_t height)
    : renderer_(renderer)
    , name_(std::move(name))
    , width_(width)
    , height_(height)
{
}

NDIVideoSender::~NDIVideoSender() = default;

bool NDIVideoSender::Open()
{
    if (publisher_) {
        return true;
    }
    // One attempt: a taken name stays taken for this sender's life.
    if (openFailed_ || renderer_ == nullptr) {
        return false;
    }
    publisher_ = SegmentPublisher::Create(ChannelKind::kSender, name_);
    openFailed_ = !publisher_;
    return !openFailed_;
}

bool NDIVideoSender::HasConnections()
{
    return publisher_ && publisher_->HasClients();
}

bool NDIVideoSender::SendFrame(GPU_OLD::Texture2D* texture, int32_t width, int32_t height)
{
    if (!Open()) {
        return false;
    }
    if (!publisher_->HasClients()) {
        return true;
    }
    // Everything that can refuse the read is checked before the channel's
    // frame is opened: an opened frame is always closed.
    if (texture == nullptr || !texture->IsValid() || renderer_->IsRendering() || width <= 0 || height <= 0 ||
        !TextureToBitmapConverterOGL::Fit(converter_, renderer_, {width, height})) {
        return false;
    }
    uint8_t* rows = publisher_->BeginWrite(width, height);
    if (rows == nullptr) {
        return false;
    }
    const bool read = converter_->ConvertRegionInto(texture, {0.0F, 0.0F}, {1.0F, 1.0F}, rows) == GPU_OLD::Result::kOK;
    publisher_->EndWrite();
    return read;
}

uint64_t NDIVideoSender::GetSentCount() const noexcept
{
    return publisher_ ? publisher_->GetPublishedCount() : 0;
}
