/*
 * Sends finished textures to their outputs: the full-screen window, the master-preview panel, and
 * other programs through Syphon servers and NDI senders. Window outputs go through DrawTexture,
 * which presents; sharing outputs draw into a frame bound from the server, publish it, and hand
 * the texture itself to the sender. For mapping zones, UpdateOutputs has to run before Publish,
 * since it makes the per-zone entries in outputs_ that Publish looks up. GPU objects are made and
 * released with a suitable context current, which is why several steps sit between BeginFrame and
 * EndFrame.
 */
#include "Engine/GPU/platform_specific/OGL/DisplayersOGL.h"

#include <unistd.h>

#include <cstdio>

#include "Engine/GPU/DisplayerService.h"
#include "FrameSharing/NDIVideoSender.h"
#include "FrameSharing/syphon_server.h"
#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"

using namespace GPU_OLD;

namespace {

// The combine operations pass the texture's colour and alpha through unchanged. Each zone output
// gets a surface of its own from here.
std::unique_ptr<GPUSurface> MakeOutputSurface(Renderer* renderer)
{
    auto surface = std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(false, false, {2}));
    surface->GetMapping()->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0});
    surface->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    return surface;
}

// The unblended full-target draw of a frame-sharing pass.
void DrawInto(Renderer& renderer, GPUSurface& surface, Texture2D* texture, Int2 size)
{
    // Every state the copy depends on is set on each call, so the result does not hang on what the
    // renderer drew before. With factors one and zero the written value is source * 1 + target *
    // 0.
    renderer.SetRenderState(STATE_DEPTH_TEST, false);
    renderer.SetCullMode(0);
    renderer.SetRenderState(STATE_BLEND, false);
    renderer.SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
    renderer.SetViewport({0, 0}, size);
    surface.SetTexture(0, texture);
    renderer.Draw(&surface);
}

} // namespace

bool FullscreenDisplayerOGL::Init(Renderer* renderer)
{
    Displayer::Init(renderer);
    // CreateSurface builds on the impl renderer, so it must be set before the call.
    SetImplRenderer(renderer);
    return CreateSurface() == 0;
}

void FullscreenDisplayerOGL::Uninit()
{
    DeleteSurface();
}

int32_t FullscreenDisplayerOGL::Draw(Texture2D* texture)
{
    return DrawTexture(texture, true);
}

MasterDisplayerOGL::~MasterDisplayerOGL()
{
    // Must run here: the base class would release the surface too, but without making the own
    // context current.
    Uninit();
}

void MasterDisplayerOGL::Uninit()
{
    if (OwnsRenderer()) {
        // The surface's objects go with the own context current, whichever
        // context the caller holds.
        auto* own = static_cast<RendererOGL*>(GetImplRenderer());
        {
            // The inner scope ends this guard before DeleteOwnRenderer, so the previous context is
            // restored while the own one still exists.
            const ScopedCurrentContext current(own->GetMainContext());
            DeleteSurface();
        }
        DeleteOwnRenderer();
    } else {
        DeleteSurface();
    }
}

// Makes the renderer and surface when first needed, and gives them up while the preview is
// disabled. A creation failure returns kPreviewDrawing and leaves no own renderer, so the next
// enabled draw tries again.
int32_t MasterDisplayerOGL::Draw(Texture2D* texture)
{
    if (!IsEnabled()) {
        if (OwnsRenderer()) {
            Uninit();
        }
        return 0;
    }
    // The panel changed: the own renderer is made anew at its size.
    if (redrawRequested_.exchange(0) != 0 && OwnsRenderer()) {
        Uninit();
    }
    if (!OwnsRenderer()) {
        if (CreateOwnRenderer(GetView(), renderer_) != 0) {
            return DisplayResult::kPreviewDrawing;
        }
        if (CreateSurface() != 0) {
            // A renderer left without its surface would pass the OwnsRenderer test next time and
            // never get one, so both are dropped.
            Uninit();
            return DisplayResult::kPreviewDrawing;
        }
    }
    const auto preferences = Preferences::Instance();
    DisplayerService* service = DisplayerService::Get();
    // With style 0 and an active full-screen output the panel is not redrawn; the renderer and
    // surface are kept for later draws.
    if (preferences->GetLayerPreviewStyle() == 0 && service != nullptr && service->HasActiveFullscreenOutput()) {
        return 0;
    }
    return DrawTexture(texture, false);
}

VirtualFullscreenDisplayerOGL::VirtualFullscreenDisplayerOGL() = default;

VirtualFullscreenDisplayerOGL::~VirtualFullscreenDisplayerOGL()
{
    sender_.reset();
    server_.reset();
}

bool VirtualFullscreenDisplayerOGL::Init(Renderer* renderer)
{
    // Frame sharing needs no particular system version here.
    if (supported_ == 0) {
        return true;
    }
    Displayer::Init(renderer);
    SetImplRenderer(renderer);
    // Init may be called again: the surface and server from an earlier call are released before
    // their successors are made.
    DeleteSurface();
    if (CreateSurface() != 0) {
        return false;
    }
    DestroySyphonServer(std::move(server_));
    server_ = CreateSyphonServer(renderer, kServerName, false, kPublisherName);
    sender_ = std::make_unique<NDIVideoSender>(renderer, kSenderName);
    return true;
}

void VirtualFullscreenDisplayerOGL::Uninit()
{
    if (supported_ == 0) {
        return;
    }
    DestroySyphonServer(std::move(server_));
    sender_.reset();
    DeleteSurface();
}

// Asks whether publishing is worthwhile, and so is true whenever a sender exists, connected or
// not. HasReceivers is the stricter question.
bool VirtualFullscreenDisplayerOGL::HasClients()
{
    if (supported_ == 0) {
        return false;
    }
    // The sender skips frames itself while nobody receives.
    return sender_ != nullptr || SyphonServerHasClients(server_.get());
}

bool VirtualFullscreenDisplayerOGL::HasReceivers()
{
    return supported_ != 0 && (SyphonServerHasClients(server_.get()) || (sender_ && sender_->HasConnections()));
}

int32_t VirtualFullscreenDisplayerOGL::Publish(Texture2D* texture, int32_t /*unused*/)
{
    Renderer* renderer = GetImplRenderer();
    if (renderer == nullptr || GetSurface() == nullptr) {
        return 0;
    }
    const Int2 size = renderer->GetSize();
    renderer->BeginFrame();
    if (SyphonServerBindToDrawFrame(server_.get(), size.x, size.y)) {
        if (texture != nullptr && texture->IsValid()) {
            DrawInto(*renderer, *GetSurface(), texture, size);
        }
        SyphonServerUnbindAndPublish(server_.get());
    }
    // The sender reads the texture itself, not the server's frame, so it gets its picture even
    // when the server could not be bound.
    if (texture != nullptr && sender_) {
        sender_->SendFrame(texture, size.x, size.y);
    }
    renderer->EndFrame();
    return 0;
}

std::string VirtualMirovaneEditDisplayerOGL::ServerName(int32_t processId, int32_t zoneId)
{
    // The longest result, "_-2147483648_4294967295", has 23 characters and fits with its
    // terminator. A zone id of -1 is written as 4294967295.
    char name[32];
    // Zone ids are the editor's surface ids, unsigned: written as such, the
    // editor finds every zone by its digits.
    std::snprintf(name, sizeof(name), "_%d_%u", processId, static_cast<uint32_t>(zoneId));
    return name;
}

VirtualMirovaneEditDisplayerOGL::VirtualMirovaneEditDisplayerOGL() = default;

VirtualMirovaneEditDisplayerOGL::~VirtualMirovaneEditDisplayerOGL()
{
    outputs_.clear();
}

bool VirtualMirovaneEditDisplayerOGL::Init(Renderer* renderer)
{
    ready_ = 0;
    if (supported_ == 0) {
        ZEL_LOG_INFO("Qox Syphon: Mac OSX Version too old!");
        return true;
    }
    Displayer::Init(renderer);
    SetImplRenderer(renderer);
    // Forgets the last list seen, so a list with the same version as before is worked through
    // again on the new renderer.
    lastVersion_ = -1;
    processId_ = static_cast<int32_t>(::getpid());
    ready_ = 1;
    return true;
}

// Drops the outputs whose mark is still 0. Erasing invalidates the iterator, so the loop goes on
// from the one erase returns. The caller keeps the context current, as the outputs own GPU
// objects.
void VirtualMirovaneEditDisplayerOGL::RemoveUnused()
{
    for (auto it = outputs_.begin(); it != outputs_.end();) {
        if (it->second.used == 0) {
            it = outputs_.erase(it);
        } else {
            ++it;
        }
    }
}

// Brings the outputs in line with the zone list by marking and sweeping. With outputs 1 and 2 and
// mapping zones 2 and 3, output 2 is marked and kept, 3 is made, and 1 is removed. An unchanged
// version returns before any of this.
void VirtualMirovaneEditDisplayerOGL::UpdateOutputs(const RenderZoneList& zones)
{
    Renderer* renderer = GetImplRenderer();
    if (ready_ == 0 || renderer == nullptr || zones.version == lastVersion_) {
        return;
    }
    lastVersion_ = zones.version;
    // Outputs go and come with their GPU objects: the context is needed.
    renderer->BeginFrame();
    for (auto& [id, output] : outputs_) {
        output.used = 0;
    }
    for (const RenderZoneEntry& zone : zones.zones) {
        if (zone.kind != RenderZoneEntry::kMappingZone) {
            continue;
        }
        // Zones are matched by id alone, and a zone that stays keeps its server, surface and
        // sender. An id repeated within the list finds the entry made for its first occurrence.
        auto found = outputs_.find(zone.id);
        if (found != outputs_.end()) {
            found->second.used = 1;
            continue;
        }
        Output output;
        output.server = CreateSyphonServer(renderer, ServerName(processId_, zone.id).c_str(), false, kPublisherName);
        output.surface = MakeOutputSurface(renderer);
        // Only the first 64 bytes of the name are used; a shorter name is taken whole.
        output.sender = std::make_unique<NDIVideoSender>(renderer, zone.name.substr(0, 64));
        output.used = 1;
        outputs_.emplace(zone.id, std::move(output));
    }
    RemoveUnused();
    renderer->EndFrame();
}

// Publishes each mapping zone that has both a texture and an output. Others are skipped without an
// error, so a zone added to the list is shared only after UpdateOutputs has seen it.
int32_t VirtualMirovaneEditDisplayerOGL::Publish(const RenderZoneList& zones, const bool* blackout)
{
    Renderer* renderer = GetImplRenderer();
    if (ready_ == 0 || renderer == nullptr) {
        return DisplayResult::kNotReady;
    }
    const bool black = blackout != nullptr && *blackout;
    int32_t result = 0;
    renderer->BeginFrame();
    for (const RenderZoneEntry& zone : zones.zones) {
        const auto found = outputs_.find(zone.id);
        if (zone.kind != RenderZoneEntry::kMappingZone || zone.texture == nullptr || found == outputs_.end()) {
            continue;
        }
        Output& output = found->second;
        const Int2 size{zone.texture->GetWidth(), zone.texture->GetHeight()};
        if (SyphonServerBindToDrawFrame(output.server.get(), size.x, size.y)) {
            if (black || !zone.texture->IsValid()) {
                // Transparent black, alpha 0, unlike the opaque black that DrawTexture shows for a
                // missing picture.
                renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
            } else {
                DrawInto(*renderer, *output.surface, zone.texture, size);
            }
            SyphonServerUnbindAndPublish(output.server.get());
        }
        // The blackout is not the sender's business.
        if (output.sender && !output.sender->SendFrame(zone.texture, size.x, size.y)) {
            result = -1;
            // The first failed send ends the pass, leaving later zones unpublished this time;
            // EndFrame still runs after the loop.
            break;
        }
    }
    renderer->EndFrame();
    return result;
}

bool VirtualMirovaneEditDisplayerOGL::HasClients()
{
    if (supported_ == 0) {
        return false;
    }
    for (auto& [id, output] : outputs_) {
        // One sender is enough for a yes, whether or not anybody receives from it.
        if (output.sender || SyphonServerHasClients(output.server.get())) {
            return true;
        }
    }
    return false;
}

bool VirtualMirovaneEditDisplayerOGL::HasReceivers()
{
    if (supported_ == 0) {
        return false;
    }
    for (auto& [id, output] : outputs_) {
        if (SyphonServerHasClients(output.server.get()) || (output.sender && output.sender->HasConnections())) {
            return true;
        }
    }
    return false;
}

void VirtualMirovaneEditDisplayerOGL::Uninit()
{
    // The impl renderer pointer stays set, so this flag is what makes UpdateOutputs and Publish
    // return early until the next Init.
    ready_ = 0;
    if (supported_ != 0) {
        outputs_.clear();
    }
}
