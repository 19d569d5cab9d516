/*
 * Publishes rendered frames on a server channel for other processes to read. A frame comes in by
 * one of two paths: the caller draws between bindToDrawFrameOfSize and unbindAndPublish, or
 * new_frame converts an existing OpenGL texture. Both check for clients first, read back through
 * the shared converter_ and write straight into the publisher's rows between BeginWrite and
 * EndWrite. The free functions at the end wrap the same calls for callers that may hold a null
 * handle.
 */
#include "FrameSharing/syphon_server.h"

#include "FrameSharing/SharedFrameSegment.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/OutsideTexturesOGL.h"
#include "Renderer/platform_specific/OGL/TextureToBitmapConverterOGL.h"

using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;
using GPU_OLD::TextureToBitmapConverterOGL;

std::unique_ptr<syphon_server> syphon_server::start(GPU_OLD::Renderer* renderer, std::string_view name,
                                                    bool isPrivate, std::string_view application)
{
    if (renderer == nullptr) {
        return nullptr;
    }
    // The third argument is quiet: false lets a failure be logged, as the server is not retried
    // here.
    std::unique_ptr<SegmentPublisher> publisher = SegmentPublisher::Create(ChannelKind::kServer, name, false, application);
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
    // A frame still being drawn is ended without a destination, so it is dropped rather than
    // published.
    if (converter_) {
        converter_->EndDraw(nullptr);
    }
    // The target goes while the caller's context is current.
    converter_.reset();
    publisher_.reset();
    // A null renderer makes later bind and new_frame calls return early, and a second stop finds
    // nothing left to release.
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
    // One converter serves both paths, so a second bind is refused until the open frame is
    // unbound.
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
    // BeginWrite gives null when the segment cannot grow. EndDraw must still run to unbind the
    // target; the frame is then lost and EndWrite is skipped.
    uint8_t* rows = publisher_->BeginWrite(converter_->GetSize().x, converter_->GetSize().y);
    converter_->EndDraw(rows);
    if (rows != nullptr) {
        publisher_->EndWrite();
    }
}

void syphon_server::new_frame(uint32_t textureName, int32_t width, int32_t height)
{
    // Whatever can refuse the read is checked before the channel's frame is
    // opened: an opened frame is always closed.
    if (renderer_ == nullptr || !hasClients() || width <= 0 || height <= 0 || renderer_->IsRendering() ||
        (converter_ && converter_->IsDrawing()) ||
        !TextureToBitmapConverterOGL::Fit(converter_, renderer_, {width, height})) {
        return;
    }
    // Flag 4: OpenGL's row order, bottom row first, drawn upright.
    const std::unique_ptr<GPU_OLD::Texture2DOGL> texture =
        GPU_OLD::Texture2DOGL::Create(renderer_, textureName, {width, height}, 2, 4, "Texture2DOGL");
    // The wrapper is checked before BeginWrite, since a return after it would leave the channel's
    // frame open.
    if (!texture || !texture->IsValid()) {
        return;
    }
    uint8_t* rows = publisher_->BeginWrite(width, height);
    if (rows == nullptr) {
        return;
    }
    // The converter holds the renderer's context, in a frame of its own when
    // the renderer is in none.
    converter_->ConvertRegionInto(texture.get(), {0.0F, 0.0F}, {1.0F, 1.0F}, rows);
    publisher_->EndWrite();
}

uint64_t syphon_server::publishedCount() const noexcept
{
    // The count lives in the publisher, so it reads 0 again after stop.
    return publisher_ ? publisher_->GetPublishedCount() : 0;
}

void SyphonServerDestroyer::operator()(syphon_server* server) const noexcept
{
    if (server != nullptr) {
        // The destructor calls stop once more, which then has nothing to do.
        server->stop();
        delete server;
    }
}

SyphonServerHandle CreateSyphonServer(GPU_OLD::Renderer* renderer, const char* name, bool isPrivate,
                                      const char* application)
{
    // start returns a pointer with the default deleter; release moves ownership to the handle,
    // whose deleter stops the server first. A failed start yields a null handle.
    return SyphonServerHandle(
        syphon_server::start(renderer, name != nullptr ? name : "", isPrivate, application != nullptr ? application : "")
            .release());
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
