#include "FrameSharing/NDIVideoSender.h"

#include "FrameSharing/SharedFrameSegment.h"
#include "FrameSharing/TargetReadback.h"

using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;
using FrameSharing::TargetReadback;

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
    if (publisher_) {
        readback_ = std::make_unique<TargetReadback>(renderer_);
    }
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
    if (!readback_->Bind(width, height)) {
        return false;
    }
    if (!readback_->DrawTexture(texture)) {
        readback_->ReadAndUnbind(nullptr);
        return false;
    }
    uint8_t* rows = publisher_->BeginWrite(width, height);
    readback_->ReadAndUnbind(rows);
    if (rows == nullptr) {
        return false;
    }
    publisher_->EndWrite();
    return true;
}

uint64_t NDIVideoSender::GetSentCount() const noexcept
{
    return publisher_ ? publisher_->GetPublishedCount() : 0;
}
