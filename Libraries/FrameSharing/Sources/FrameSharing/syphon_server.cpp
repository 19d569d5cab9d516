#include "FrameSharing/syphon_server.h"

#include "FrameSharing/SharedFrameSegment.h"
#include "Renderer/platform_specific/OGL/TextureToBitmapConverterOGL.h"

using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;
using GPU_OLD::TextureToBitmapConverterOGL;

std::unique_ptr<syphon_server> syphon_server::start(GPU_OLD::Renderer* renderer, std::string_view name,
                                                    bool isPrivate)
{
    if (renderer == nullptr) {
        return nullptr;
    }
    std::unique_ptr<SegmentPublisher> publisher = SegmentPublisher::Create(ChannelKind::kServer, name);
    if (!publisher) {
        return nullptr;
    }
    return std::unique_ptr<syphon_server>(
        new syphon_server(std::string(name), isPrivate, std::move(publisher), renderer));
}

syphon_server::syphon_server(std::string name, bool isPrivate, std::unique_ptr<SegmentPublisher> publisher,
                             GPU_OLD::Renderer* renderer)
    : name_(std::move(name))
    , private_(isPrivate)
    , publisher_(std::move(publisher))
    , renderer_(renderer)
{
}

syphon_server::~syphon_server()
{
    stop();
}

void syphon_server::stop()
{
    if (converter_) {
        converter_->EndDraw(nullptr);
    }
    // The target goes while the caller's context is current.
    converter_.reset();
    publisher_.reset();
    renderer_ = nullptr;
}

bool syphon_server::hasClients()
{
    return publisher_ && publisher_->HasClients();
}

bool syphon_server::bindToDrawFrameOfSize(int32_t width, int32_t height)
{
    if (renderer_ == nullptr || !hasClients() || width <= 0 || height <= 0) {
        return false;
    }
    if (converter_ && converter_->IsDrawing()) {
        return false;
    }
    return TextureToBitmapConverterOGL::Fit(converter_, renderer_, {width, height}) &&
           converter_->BeginDraw() == GPU_OLD::Result::kOK;
}

void syphon_server::unbindAndPublish()
{
    if (!converter_ || !converter_->IsDrawing()) {
        return;
    }
    uint8_t* rows = publisher_->BeginWrite(converter_->GetSize().x, converter_->GetSize().y);
    converter_->EndDraw(rows);
    if (rows != nullptr) {
        publisher_->EndWrite();
    }
}

uint64_t syphon_server::publishedCount() const noexcept
{
    return publisher_ ? publisher_->GetPublishedCount() : 0;
}
