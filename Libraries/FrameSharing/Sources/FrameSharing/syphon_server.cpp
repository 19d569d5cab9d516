#include "FrameSharing/syphon_server.h"

#include "FrameSharing/SharedFrameSegment.h"
#include "FrameSharing/TargetReadback.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/OutsideTexturesOGL.h"

using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;
using FrameSharing::TargetReadback;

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
    , renderer_(renderer)
    , publisher_(std::move(publisher))
    , readback_(std::make_unique<TargetReadback>(renderer))
{
}

syphon_server::~syphon_server()
{
    stop();
}

void syphon_server::stop()
{
    if (readback_ && readback_->IsBound()) {
        readback_->ReadAndUnbind(nullptr);
    }
    // The target goes while the caller's context is current.
    readback_.reset();
    publisher_.reset();
}

bool syphon_server::hasClients()
{
    return publisher_ && publisher_->HasClients();
}

bool syphon_server::bindToDrawFrameOfSize(int32_t width, int32_t height)
{
    if (!readback_ || !hasClients() || !readback_->Bind(width, height)) {
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void syphon_server::unbindAndPublish()
{
    if (!readback_ || !readback_->IsBound()) {
        return;
    }
    uint8_t* rows = publisher_->BeginWrite(width_, height_);
    readback_->ReadAndUnbind(rows);
    if (rows != nullptr) {
        publisher_->EndWrite();
    }
}

void syphon_server::new_frame(uint32_t textureName, int32_t width, int32_t height)
{
    if (!hasClients() || width <= 0 || height <= 0) {
        return;
    }
    // The renderer's frame holds its context locked and current.
    const bool ownFrame = !renderer_->IsInFrame();
    if (ownFrame) {
        renderer_->BeginFrame();
    }
    const std::unique_ptr<GPU_OLD::Texture2DOGL> texture =
        GPU_OLD::Texture2DOGL::Create(renderer_, textureName, {width, height}, 2, 4, "Texture2DOGL");
    if (texture && texture->IsValid() && bindToDrawFrameOfSize(width, height)) {
        readback_->DrawTexture(texture.get());
        unbindAndPublish();
    }
    if (ownFrame) {
        renderer_->EndFrame();
    }
}

uint64_t syphon_server::publishedCount() const noexcept
{
    return publisher_ ? publisher_->GetPublishedCount() : 0;
}

void SyphonServerDestroyer::operator()(syphon_server* server) const noexcept
{
    if (server != nullptr) {
        server->stop();
        delete server;
    }
}

SyphonServerHandle CreateSyphonServer(GPU_OLD::Renderer* renderer, const char* name, bool isPrivate)
{
    return SyphonServerHandle(syphon_server::start(renderer, name != nullptr ? name : "", isPrivate).release());
}

void DestroySyphonServer(SyphonServerHandle server)
{
    server.reset();
}

bool SyphonServerHasClients(syphon_server* server)
{
    return server != nullptr && server->hasClients();
}

bool SyphonServerBindToDrawFrame(syphon_server* server, int32_t width, int32_t height)
{
    return server != nullptr && server->bindToDrawFrameOfSize(width, height);
}

void SyphonServerUnbindAndPublish(syphon_server* server)
{
    if (server != nullptr) {
        server->unbindAndPublish();
    }
}
