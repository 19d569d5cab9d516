/*
 * Turns a requested time into a picture from the reader and puts it into the engine's frame, as a
 * texture or as a view onto a ring slot's pixels. Init opens the file and registers with the
 * composition service, which passes in the renderer and context; DeliverAt then picks the path by
 * whether the frame has a bitmap. A frame holds its slot until the slot is handed back or StopBody
 * closes the reader. frameLock_ covers the slots, rendererLock_ the renderer and context pointers.
 */
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "File/ZelFileName.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/OutsideTexturesOGL.h"
#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "Services/VisualSources/VisualSizer.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"

namespace {

// The millisecond a request falls in. A time reckoned from a picture's time
// and the frame duration may lie a rounding error short of the next
// picture's: it still asks for that picture.
int64_t RequestMilliseconds(double seconds)
{
    // A product of 39.9999999999 becomes 40.0000009999 and gives 40, while 39.9 still gives 39.
    return static_cast<int64_t>(std::floor(seconds * 1000.0 + 1e-6));
}

} // namespace

LinuxAVFrame::~LinuxAVFrame()
{
    // The frame has owned the bitmap since AcquireFrame released it; the texture stays the
    // player's and is not deleted here.
    delete bitmap;
    bitmap = nullptr;
    bitmapDescriptor = {};
    textureDescriptor = {};
}

LinuxAVMoviePlayer::LinuxAVMoviePlayer(const wchar_t* fileName, const FileDigest& digest)
    : MoviePlayer(fileName, digest)
    , fileName_(fileName != nullptr ? fileName : L"")
{
}

LinuxAVMoviePlayer::~LinuxAVMoviePlayer()
{
    // The worker has to end before Uninit frees the reader that DeliverAt uses. The derived part
    // is already destroyed here, so Uninit reaches this class's UninitBody and a derived class
    // must clean up its own state first.
    EndWorker();
    LinuxAVMoviePlayer::Uninit();
}

bool LinuxAVMoviePlayer::Init()
{
    // Goes through the virtual body so that a derived player can fill audioSetUp_ before the file
    // is opened.
    return InitBody();
}

bool LinuxAVMoviePlayer::InitBody()
{
    const std::string path = Zel::FileNameBytes(fileName_);
    if (path.empty()) {
        return false;
    }
    // Kept local until the file is open: a failed open leaves player_ as it was.
    auto player = std::make_unique<ZEL_AV_Player>();
    if (!player->OpenFile(path, 1, audioSetUp_)) {
        return false;
    }
    width_ = player->GetWidth();
    height_ = player->GetHeight();
    SetDuration(player->GetDuration());
    // 25 pictures a second give 0.04; a rate of 0 gives a duration of 0 instead of a division by
    // zero.
    frameDuration_ = player->GetFrameRate() > 0.0 ? 1.0 / player->GetFrameRate() : 0.0;
    alpha_ = player->SupportAlpha();
    char info[256] = {};
    player->GetFormatString(info, sizeof(info));
    SetInfoText(Utf8ToWide(info));
    player_ = std::move(player);
    if (QuartzComposerService* service = QuartzComposerService::Existing()) {
        service->AddAVPlayer(this);
        registered_ = true;
    }
    return MoviePlayer::Init();
}

void LinuxAVMoviePlayer::Uninit()
{
    // The destructor calls Uninit again after an explicit one; the flag makes the second call skip
    // the service.
    if (registered_) {
        if (QuartzComposerService* service = QuartzComposerService::Existing()) {
            service->RemoveAVPlayer(this);
        }
        registered_ = false;
    }
    UninitBody();
}

void LinuxAVMoviePlayer::UninitBody()
{
    player_.reset();
    MoviePlayer::Uninit();
}

bool LinuxAVMoviePlayer::DoStart()
{
    return StartBody();
}

bool LinuxAVMoviePlayer::StartBody()
{
    frameTime_ = 0.0;
    MoviePlayer::DoStart();
    if (VisualSourceService* service = VisualSourceService::Get()) {
        // As an observer the player gets FrameDone, which leads to SyncAudioClock: empty here,
        // overridden by the player with sound.
        service->AddObserver(this);
    }
    return true;
}

void LinuxAVMoviePlayer::DoStop()
{
    StopBody();
}

void LinuxAVMoviePlayer::StopBody()
{
    if (VisualSourceService* service = VisualSourceService::Get()) {
        service->RemoveObserver(this);
    }
    {
        // The engine may still hold the frame; it reads no ring pixels after this.
        const std::lock_guard lock(frameLock_);
        // The bitmap points into ring memory that is about to go, so it is emptied first. Clearing
        // the flags keeps a later ReleaseFrame from handing a slot number to the closed reader.
        if (userFrame_ != nullptr) {
            if (userFrame_->bitmap != nullptr) {
                userFrame_->bitmap->SetData(width_, height_, nullptr, 3, 0, false);
            }
            userFrame_->holdsPixelBufferSlot = false;
            userFrame_->holdsTextureSlot = false;
        }
        if (player_) {
            player_->ReleaseImages();
            player_->CloseReader();
        }
    }
    DeleteTextures();
    MoviePlayer::DoStop();
}

VisualSourceFrame* LinuxAVMoviePlayer::AcquireFrame()
{
    if (!player_) {
        return nullptr;
    }
    auto frame = std::make_unique<LinuxAVFrame>();
    // Whether the frame has a bitmap fixes its delivery path for good: DeliverAt gives a frame
    // without one only textures, and one with a bitmap only pixel views.
    if (!textureMode_ || GetRenderer() == nullptr) {
        std::unique_ptr<PixelBuffer> view = PixelBuffer::CreateEmpty();
        if (!view) {
            return nullptr;
        }
        // The view starts without pixels; DeliverBitmap points it at a slot.
        view->SetData(width_, height_, nullptr, 3, 0, false);
        frame->bitmap = view.release();
    }
    return frame.release();
}

// The caller holds frameLock_. The flags drop even when the reader is gone, and a second call
// gives no slot back twice.
void LinuxAVMoviePlayer::ReleaseHeldSlots(LinuxAVFrame* frame)
{
    if (frame->holdsPixelBufferSlot && player_) {
        player_->PixelBufferRelease(frame->bitmapDescriptor.slot);
    }
    if (frame->holdsTextureSlot && player_) {
        player_->ReleaseIOSurface(frame->textureDescriptor.slot);
    }
    frame->holdsPixelBufferSlot = false;
    frame->holdsTextureSlot = false;
}

void LinuxAVMoviePlayer::ReleaseFrameHold(VisualSourceFrame* frame)
{
    auto* own = dynamic_cast<LinuxAVFrame*>(frame);
    if (own == nullptr) {
        return;
    }
    const std::lock_guard lock(frameLock_);
    ReleaseHeldSlots(own);
}

void LinuxAVMoviePlayer::ReleaseFrame(VisualSourceFrame* frame)
{
    auto* own = dynamic_cast<LinuxAVFrame*>(frame);
    if (own == nullptr) {
        delete frame;
        return;
    }
    {
        const std::lock_guard lock(frameLock_);
        // Otherwise StopBody would write into a deleted frame.
        if (userFrame_ == own) {
            userFrame_ = nullptr;
        }
        ReleaseHeldSlots(own);
    }
    ForgetDestinationFrame(frame);
    delete own;
}

void LinuxAVMoviePlayer::DeliverAt(double seconds)
{
    auto* frame = dynamic_cast<LinuxAVFrame*>(GetDestinationFrame());
    if (frame == nullptr || !player_) {
        return;
    }
    userFrame_ = frame;
    if (textureMode_ && frame->bitmap == nullptr && GetRenderer() != nullptr) {
        DeliverTexture(frame, seconds);
    } else if (frame->bitmap != nullptr) {
        DeliverBitmap(frame, seconds);
    }
}

bool LinuxAVMoviePlayer::EnsureTexture(GPU_OLD::Renderer* renderer, GPU_OLD::GLContext* context)
{
    // A GL name is valid only in its context or those sharing with it, so a change of context
    // means a new texture.
    if (texture_ && textureContext_ == context) {
        return true;
    }
    DeleteTextures();
    GPU_OLD::ScopedCurrentContext current(context);
    if (!current.IsCurrent()) {
        return false;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter expects mipmap levels; the linear one needs only the base
    // level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    textureName_ = name;
    textureContext_ = context;
    texture_ = GPU_OLD::Texture2DOGL::Create(renderer, name, {width_, height_}, GPU_OLD::TEXTURE_BGRA8, 0,
                                             "AV movie frame");
    return texture_ != nullptr && texture_->GetStatus() == 0;
}

void LinuxAVMoviePlayer::DeleteTextures()
{
    texture_.reset();
    // The stored context is only compared until it proves to be the one still shared. If the
    // service has cleared or replaced it, the name is forgotten without a GL call.
    if (textureName_ != 0 && textureContext_ != nullptr && textureContext_ == GetSharedContext()) {
        GPU_OLD::ScopedCurrentContext current(textureContext_);
        if (current.IsCurrent()) {
            const GLuint name = textureName_;
            glDeleteTextures(1, &name);
        }
    }
    textureName_ = 0;
    textureContext_ = nullptr;
}

void LinuxAVMoviePlayer::DeliverTexture(LinuxAVFrame* frame, double seconds)
{
    GPU_OLD::Renderer* renderer = nullptr;
    GPU_OLD::GLContext* context = nullptr;
    {
        // Copied out and unlocked before EnsureTexture, which can reach GetSharedContext through
        // DeleteTextures: that locks the same non-recursive mutex again.
        const std::lock_guard lock(rendererLock_);
        renderer = renderer_;
        context = sharedContext_;
    }
    if (renderer == nullptr || context == nullptr || !EnsureTexture(renderer, context)) {
        SetNewFrame(false);
        return;
    }
    const std::lock_guard lock(frameLock_);
    frame->bitmapDescriptor = {};
    frame->textureDescriptor = {};
    frame->textureDescriptor.context = context;
    frame->textureDescriptor.textureName = static_cast<int32_t>(textureName_);
    // Slot 0 is valid, so -1 stands for no picture until MoveToTime fills the descriptor.
    frame->textureDescriptor.slot = -1;
    // Asks one millisecond later than DeliverBitmap does: 0.040 s becomes 41 here and 40 there.
    const auto value = RequestMilliseconds(seconds + 0.001);
    AVFrameDescriptor& d = frame->textureDescriptor;
    if (player_->MoveToTime(value, 1000, d) && d.slot >= 0) {
        frame->holdsTextureSlot = true;
        frameTime_ = d.timeScale != 0 ? static_cast<double>(d.timeValue) / d.timeScale : 0.0;
        SetNewFrame(true);
    } else {
        SetNewFrame(false);
    }
    // Set even when no new picture came; the new-frame flag tells the two cases apart. texture_
    // remains the owner.
    frame->texture = texture_.get();
}

void LinuxAVMoviePlayer::DeliverBitmap(LinuxAVFrame* frame, double seconds)
{
    const std::lock_guard lock(frameLock_);
    AVFrameDescriptor d;
    const int64_t value = RequestMilliseconds(seconds);
    // Without a picture the frame keeps its old slot and view, and the new-frame flag is not
    // touched, unlike in DeliverTexture.
    if (player_->MoveToTime(value, 1000, d) && d.slot >= 0 && d.baseAddress != nullptr) {
        // The slot shown before goes back to the ring.
        ReleaseHeldSlots(frame);
        frame->bitmapDescriptor = d;
        frame->textureDescriptor = {};
        frame->holdsPixelBufferSlot = true;
        frameTime_ = static_cast<double>(d.timeValue) / d.timeScale;
        // No pixels are copied, so the slot must stay held for as long as this view is read.
        frame->bitmap->SetData(d.width, d.height, d.baseAddress, 3, d.bytesPerRow, false);
        SetNewFrame(true);
    }
}

// Borrows the normal delivery path with textureMode_ switched off, so that the frame gets a
// bitmap, and copies the result. The returned buffer belongs to the player and is replaced by the
// next snapshot made at another position.
PixelBuffer* LinuxAVMoviePlayer::GetSnapshot(float position)
{
    if (snapshot_ && position == snapshotPosition_) {
        return snapshot_.get();
    }
    if (!player_) {
        return nullptr;
    }
    const bool textureMode = textureMode_;
    textureMode_ = false;
    VisualSourceFrame* frame = AcquireFrame();
    if (frame == nullptr) {
        textureMode_ = textureMode;
        return nullptr;
    }
    // Only a source with no users is started and positioned here; a running one is left where it
    // is.
    const bool startedHere = GetUseCount() == 0;
    if (startedHere) {
        Start(true);
        // The position is a fraction of the movie: 0.5 of 60 s asks for 30 s.
        SetRequestedPosition(GetDuration() * position);
        RequestFrame(frame);
    }
    // Waits one second at most; if no pixels have arrived by then, the result is null.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!HasNewFrame() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Has to come before frameLock_ is taken, because a delivery on the worker needs that lock to
    // finish.
    WaitForWorker();
    PixelBuffer* made = nullptr;
    {
        // The copy is made before Stop and ReleaseFrame, which take away the slot the view points
        // into.
        const std::lock_guard lock(frameLock_);
        const PixelBuffer* picture = frame->bitmap;
        if (picture != nullptr && picture->GetData() != nullptr) {
            int w = picture->GetWidth();
            int h = picture->GetHeight();
            if (VisualSourceService* service = VisualSourceService::Get()) {
                if (VisualSizer* sizer = service->GetSnapshotSizer()) {
                    sizer->AdjustSize(w, h);
                }
            }
            std::unique_ptr<PixelBuffer> snapshot = PixelBuffer::Create(w, h, 3, true);
            if (BlitterService* blitter = BlitterService::Get(); blitter != nullptr && snapshot) {
                blitter->Blit(*picture, *snapshot);
            }
            if (snapshot && alpha_) {
                std::shared_ptr<PixelBuffer> background = AlphaBackground::GetShared();
                AlphaBackground::CompositeOverAlphaBackground(background.get(), *snapshot);
            }
            snapshot_ = std::move(snapshot);
            snapshotPosition_ = position;
            made = snapshot_.get();
        }
    }
    if (startedHere) {
        Stop();
    }
    ReleaseFrame(frame);
    // Undoes only a start made here, so a source that was already running keeps its reader.
    if (startedHere && player_) {
        player_->ReleaseImages();
        player_->CloseReader();
    }
    textureMode_ = textureMode;
    return made;
}

bool LinuxAVMoviePlayer::SetRenderer(GPU_OLD::Renderer* renderer)
{
    const std::lock_guard lock(rendererLock_);
    renderer_ = renderer;
    return true;
}

void LinuxAVMoviePlayer::SetSharedContext(GPU_OLD::GLContext* context)
{
    const std::lock_guard lock(rendererLock_);
    sharedContext_ = context;
}

void LinuxAVMoviePlayer::ClearRenderer()
{
    // Both pointers go under one lock because DeliverTexture reads them as a pair; they are set
    // separately, so it still checks each for null.
    const std::lock_guard lock(rendererLock_);
    renderer_ = nullptr;
    sharedContext_ = nullptr;
}

GPU_OLD::Renderer* LinuxAVMoviePlayer::GetRenderer() const
{
    const std::lock_guard lock(rendererLock_);
    return renderer_;
}

GPU_OLD::GLContext* LinuxAVMoviePlayer::GetSharedContext() const
{
    const std::lock_guard lock(rendererLock_);
    return sharedContext_;
}
