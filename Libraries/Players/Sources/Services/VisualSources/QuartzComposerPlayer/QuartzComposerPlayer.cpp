/*
 * Plays a composition through a client that renders it into a small stack of surfaces, which are
 * wrapped as OpenGL textures. Load creates the client and the wrappers; DoTrigger then sends the
 * audio inputs, renders and picks the wrapper of the latest surface, which GetTexture hands out
 * through the atomic current_. Unload takes all of it down and serves stop, uninit and destruction
 * alike. Without a client, triggers and texts have no effect, while GetSnapshot loads one for its
 * single picture and drops it again.
 */
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/OutsideTexturesOGL.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerAudioInputs.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "Services/VisualSources/QuartzComposerPlayer/ZelQuartzClient.h"
#include "Services/VisualSources/VisualSizer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"

namespace {

constexpr const char* kTrackInfo = "_protocolInput_TrackInfo";
constexpr const char* kTrackSignal = "_protocolInput_TrackSignal";
constexpr const char* kUrl = "URL";
// Surfaces asked of the client, and also how many entries Load fills in names_ and textures_, so
// neither array may be shorter.
constexpr int kStackSize = 3;

} // namespace

void QuartzComposerPlayer::ClientDeleter::operator()(ZelQuartzClient* client) const
{
    QuartzClientDestroy(client);
}

QuartzComposerPlayer::QuartzComposerPlayer(const Path& composition, const FileDigest& digest)
    : VisualSource(digest)
    , composition_(composition)
{
    SetPath(composition);
}

QuartzComposerPlayer::~QuartzComposerPlayer()
{
    // A player deleted without being closed must not stay in the service.
    if (QuartzComposerService* service = QuartzComposerService::Existing()) {
        service->RemovePlayer(this);
    }
    // The worker ends before Unload, so that it cannot still be using the client or the textures
    // while they go.
    EndWorker();
    Unload();
    snapshot_.reset();
}

int QuartzComposerPlayer::GetWidth()
{
    // Read once into a local, so that the null test and the call use the same pointer even if
    // renderer_ changes in between.
    GPU_OLD::Renderer* renderer = renderer_.load();
    return renderer != nullptr ? renderer->GetSize().x : 0;
}

int QuartzComposerPlayer::GetHeight()
{
    GPU_OLD::Renderer* renderer = renderer_.load();
    return renderer != nullptr ? renderer->GetSize().y : 0;
}

GPU_OLD::Texture2D* QuartzComposerPlayer::GetTexture(GPU_OLD::Renderer*)
{
    return current_.load();
}

const wchar_t* QuartzComposerPlayer::GetInfoText()
{
    if (inputs_.spectrum && inputs_.peak) {
        return L"Quartz Composer +Spectrum +Peak";
    }
    if (inputs_.spectrum) {
        return L"Quartz Composer +Spectrum";
    }
    if (inputs_.peak) {
        return L"Quartz Composer +Peak";
    }
    return L"Quartz Composer";
}

bool QuartzComposerPlayer::SetText(const wchar_t* text)
{
    if (!client_) {
        return false;
    }
    // A null text is sent as an empty one, since a string view cannot be built from a null
    // pointer.
    const std::string utf8 = WideToUtf8(std::wstring_view(text != nullptr ? text : L""));
    if (inputs_.trackInfo) {
        QuartzClientSetString(client_.get(), kTrackInfo, utf8.c_str());
        // The signal follows the text, so it is raised when the new track info is already set;
        // without a track info input it is not sent.
        if (inputs_.trackSignal) {
            QuartzClientSetDouble(client_.get(), kTrackSignal, 1.0);
        }
    }
    if (inputs_.url) {
        QuartzClientSetString(client_.get(), kUrl, utf8.c_str());
    }
    return true;
}

void QuartzComposerPlayer::DoTrigger(const double& time, bool)
{
    // A skipped trigger leaves current_ and the new frame flag alone, so the last picture stays
    // available.
    if (suspended_.load() || !client_) {
        return;
    }
    time_ = time;
    // The order matters: the render uses the inputs sent just before it, and only after it is it
    // known which surface is the latest.
    SendAudioInputs();
    QuartzClientRender(client_.get(), time);
    PickCurrentTexture();
    SetNewFrame(true);
}

void QuartzComposerPlayer::ReleaseGLContext()
{
    auto* renderer = dynamic_cast<GPU_OLD::RendererOGL*>(renderer_.load());
    // Only a renderer that really gave up its context is remembered, so AcquireGLContext retakes
    // nothing that was not released.
    released_ = renderer != nullptr && renderer->ReleaseFrameContext() ? renderer : nullptr;
}

void QuartzComposerPlayer::AcquireGLContext()
{
    // The exchange clears released_, so a second call without a new release does nothing.
    if (GPU_OLD::RendererOGL* renderer = std::exchange(released_, nullptr)) {
        renderer->RetakeFrameContext();
    }
}

bool QuartzComposerPlayer::Init()
{
    if (QuartzComposerService* service = QuartzComposerService::Existing()) {
        service->AddPlayer(this);
    }
    return true;
}

void QuartzComposerPlayer::Uninit()
{
    if (QuartzComposerService* service = QuartzComposerService::Existing()) {
        service->RemovePlayer(this);
    }
    Unload();
}

bool QuartzComposerPlayer::DoStart()
{
    // A client that is already running is kept. The start succeeds even if Load creates none;
    // GetTexture then returns null.
    if (!client_) {
        Load(renderer_.load());
    }
    return true;
}

void QuartzComposerPlayer::DoStop()
{
    Unload();
}

void QuartzComposerPlayer::Load(GPU_OLD::Renderer* renderer)
{
    // Set before any early return, because GetSnapshot takes its size from here even when no
    // client can be created.
    renderWidth_ = 320;
    renderHeight_ = 240;
    GPU_OLD::GLContext* context = nullptr;
    if (renderer != nullptr) {
        // This cast is unchecked: any renderer passed in has to be a RendererOGL.
        context = static_cast<GPU_OLD::RendererOGL*>(renderer)->GetMainContext();
        renderWidth_ = renderer->GetSize().x;
        renderHeight_ = renderer->GetSize().y;
    }
    const QuartzComposerService* service = QuartzComposerService::Existing();
    if (service == nullptr || !service->HasHelper()) {
        return;
    }
    client_.reset(QuartzClientCreate(composition_.GetPath(), renderWidth_, renderHeight_, kStackSize));
    if (!client_) {
        return;
    }
    QuartzClientHasInput(client_.get());
    QuartzClientGetInputCount(client_.get());
    QuartzClientRender(client_.get(), 0.0);
    QuartzClientRender(client_.get(), 0.0);
    time_ = 0.0;
    if (renderer != nullptr) {
        sharedContext_ = context;
        // names_ and textures_ run in parallel, entry i of both standing for surface i;
        // PickCurrentTexture relies on that to get from a name to its wrapper.
        for (int i = 0; i < kStackSize; ++i) {
            const uint32_t name = QuartzClientGetSurfaceTextureAt(client_.get(), context, i);
            names_[static_cast<size_t>(i)] = name;
            textures_[static_cast<size_t>(i)] = GPU_OLD::Texture2DOGL::Create(
                renderer, name, {renderWidth_, renderHeight_}, 2, GPU_OLD::TEXTURE_FLIP_VERTICAL, "Texture2DOGL");
        }
        PickCurrentTexture();
    }
    // Asked once per load, so that frames and texts only test flags and send nothing the
    // composition has no input for.
    inputs_.spectrum = QuartzClientHasInputNamed(client_.get(), QuartzComposerAudioInputs::kSpectrum);
    inputs_.peak = QuartzClientHasInputNamed(client_.get(), QuartzComposerAudioInputs::kPeak);
    inputs_.trackInfo = QuartzClientHasInputNamed(client_.get(), kTrackInfo);
    inputs_.trackSignal = QuartzClientHasInputNamed(client_.get(), kTrackSignal);
    inputs_.url = QuartzClientHasInputNamed(client_.get(), kUrl);
}

// Can be called repeatedly or with nothing loaded, as happens when the destructor follows Uninit.
// current_ is cleared first, so that GetTexture stops handing out a wrapper about to be destroyed.
void QuartzComposerPlayer::Unload()
{
    current_.store(nullptr);
    // The wrapped names belong to the client: the wrappers go first.
    for (std::unique_ptr<GPU_OLD::Texture2DOGL>& texture : textures_) {
        texture.reset();
    }
    names_ = {};
    client_.reset();
    sharedContext_ = nullptr;
}

void QuartzComposerPlayer::PickCurrentTexture()
{
    const uint32_t latest =
        sharedContext_ != nullptr ? QuartzClientGetSurfaceTexture(client_.get(), sharedContext_) : 0;
    GPU_OLD::Texture2D* found = nullptr;
    for (size_t i = 0; i < textures_.size(); ++i) {
        // With names 5, 6 and 7 and a latest of 6, the second wrapper is chosen. 0 means no
        // surface and must not match the zeroed names. The result is stored once after the loop,
        // so readers see no passing null.
        if (latest != 0 && textures_[i] && names_[i] == latest) {
            found = textures_[i].get();
        }
    }
    current_.store(found);
}

void QuartzComposerPlayer::SendAudioInputs()
{
    // Both callers have checked client_ before coming here.
    if (inputs_.peak) {
        QuartzComposerAudioInputs::SendPeak(client_.get());
    }
    if (inputs_.spectrum) {
        QuartzComposerAudioInputs::SendSpectrum(client_.get());
    }
}

PixelBuffer* QuartzComposerPlayer::GetSnapshot(float)
{
    // The first picture made is kept and returned by later calls; the player goes on owning it.
    if (snapshot_) {
        return snapshot_.get();
    }
    // Noted before Load, since afterwards client_ no longer tells whether it was already running.
    // A running client is neither rendered again nor unloaded here.
    const bool onlyForSnapshot = !client_;
    if (onlyForSnapshot) {
        Load(nullptr);
        time_ = 0.0;
        if (client_) {
            SendAudioInputs();
            QuartzClientRender(client_.get(), 0.0);
            QuartzClientRender(client_.get(), 0.0);
        }
    }
    int32_t width = renderWidth_;
    int32_t height = renderHeight_;
    if (VisualSourceService* sources = VisualSourceService::Get()) {
        if (VisualSizer* sizer = sources->GetSnapshotSizer()) {
            sizer->AdjustSize(width, height);
        }
    }
    snapshot_ = PixelBuffer::Create(width, height, 3, true);
    if (snapshot_) {
        // What no frame covers shows the bare background.
        std::memset(snapshot_->GetData(), 0, static_cast<size_t>(snapshot_->GetPitch()) * static_cast<size_t>(height));
        if (client_) {
            CopyLatestFrame(*snapshot_);
        }
        // Done after the copy, as it needs the frame's alpha, and also without a client, so that
        // the snapshot is then plain background.
        AlphaBackground::CompositeOverAlphaBackground(AlphaBackground::GetShared().get(), *snapshot_);
    }
    if (onlyForSnapshot) {
        Unload();
    }
    return snapshot_.get();
}

void QuartzComposerPlayer::CopyLatestFrame(PixelBuffer& bitmap)
{
    QuartzProcessSnapshot* frame = QuartzClientGetSnapshot(client_.get());
    if (frame == nullptr) {
        return;
    }
    const int32_t sw = frame->q_width;
    const int32_t sh = frame->q_height;
    const int32_t bw = bitmap.GetWidth();
    const int32_t bh = bitmap.GetHeight();
    // The positive sizes protect the divisions below, and the copy assumes four bytes per pixel. A
    // frame that fails the test leaves the bitmap cleared but is still released at the end.
    if (frame->q_data != nullptr && sw > 0 && sh > 0 && bw > 0 && bh > 0 && frame->q_pixel_size == 4) {
        const double ry = static_cast<double>(sh) / bh;
        const double rx = static_cast<double>(sw) / bw;
        for (int32_t i = 0; i < bh; ++i) {
            // Nearest-row scaling: with 240 source and 180 bitmap rows, ry is 1.33, so row 1 reads
            // source row 238 and row 179 reads row 1. The clamp keeps rounding from stepping past
            // the last row.
            const int32_t m = static_cast<int32_t>(std::floor(i * ry));
            // The surface holds the bottom row first; the bitmap's rows run from the top.
            const int32_t row = sh - 1 - std::min(m, sh - 1);
            const uint8_t* source = frame->q_data + static_cast<ptrdiff_t>(row) * frame->q_rowbytes;
            uint8_t* target = bitmap.GetData() + static_cast<ptrdiff_t>(i) * bitmap.GetPitch();
            for (int32_t j = 0; j < bw; ++j) {
                const int32_t column = std::min(static_cast<int32_t>(std::floor(j * rx)), sw - 1);
                std::memcpy(target + static_cast<ptrdiff_t>(j) * 4, source + static_cast<ptrdiff_t>(column) * 4, 4);
            }
        }
    }
    QuartzClientReleaseSnapshot(client_.get(), frame);
}
