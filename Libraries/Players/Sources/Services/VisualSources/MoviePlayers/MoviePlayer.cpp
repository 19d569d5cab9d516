/*
 * Turns a position request into a decoded frame and keeps one small snapshot per player. A request
 * stores the destination frame and triggers the worker, which ends in DoTrigger; that calls the
 * derived player's SeekTo when the position has changed. GetSnapshot drives the same path itself
 * and waits for the worker, but only while the player's use count is zero. The snapshot belongs to
 * the player, so a pointer from GetSnapshot is good only until the next snapshot or thumbnail is
 * made.
 */
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"

#include <cstdio>
#include <cstring>

#include <wx/image.h>

#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/VisualSizer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"

MoviePlayer::MoviePlayer(const wchar_t* fileName, const FileDigest& digest)
    : VisualSource(digest)
    , filePath_(fileName != nullptr ? fileName : L"")
{
}

MoviePlayer::~MoviePlayer()
{
    EndWorker();
}

void MoviePlayer::RequestFrame(VisualSourceFrame* frame, VisualSourceWaker* waker)
{
    destination_ = frame;
    VisualSource::Trigger(0.0, false, waker);
}

void MoviePlayer::DoTrigger(const double&, bool)
{
    // A position already shown is not decoded again, except for Flash movies. DoStart sets the
    // shown position to -1, so a first request for 0.0 differs and is decoded.
    if (requestedPosition_ != shownPosition_.load() || GetKind() == kFlashMovie) {
        SeekTo(requestedPosition_);
        shownPosition_.exchange(requestedPosition_);
    }
}

bool MoviePlayer::DoStart()
{
    playing_ = true;
    shownPosition_.store(-1.0);
    SetNewFrame(false);
    return true;
}

std::wstring MoviePlayer::GetDescription()
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%f", GetDuration());
    return L"Duration [" + std::wstring(text) + L"]";
}

PixelBuffer* MoviePlayer::GetSnapshot(float position)
{
    if (snapshot_ && position == snapshotPosition_) {
        return snapshot_.get();
    }
    if (GetUseCount() > 0) {
        // The engine plays this player: its clock and frames are left alone,
        // and the snapshot is the last one or the picture it shows now.
        if (snapshot_) {
            return snapshot_.get();
        }
        return SnapshotOf(GetBitmap());
    }
    VisualSourceFrame* frame = AcquireFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    VisualSource::Start(true);
    // The position is a fraction of the duration: 0.5 of an 80 second movie asks for 40.0.
    requestedPosition_ = position * GetDuration();
    destination_ = frame;
    VisualSource::Trigger(0.0, false);
    // The worker fills the frame's bitmap, so it is waited for before the copy.
    WaitForWorker();
    snapshotPosition_ = position;
    PixelBuffer* made = SnapshotOf(frame->bitmap);
    VisualSource::Stop();
    ReleaseFrameHold(frame);
    // Releasing the hold may already have changed the destination; a pointer to the released frame
    // must not stay behind.
    if (destination_ == frame) {
        destination_ = nullptr;
    }
    ReleaseFrame(frame);
    return made;
}

PixelBuffer* MoviePlayer::SnapshotOf(const PixelBuffer* picture)
{
    std::unique_ptr<PixelBuffer> snapshot;
    if (picture != nullptr && picture->GetData() != nullptr) {
        int w = picture->GetWidth();
        int h = picture->GetHeight();
        if (VisualSourceService* service = VisualSourceService::Get()) {
            if (VisualSizer* sizer = service->GetSnapshotSizer()) {
                sizer->AdjustSize(w, h);
            }
        }
        snapshot = PixelBuffer::Create(w, h, 3, true);
        if (BlitterService* blitter = BlitterService::Get(); blitter != nullptr && snapshot) {
            blitter->Blit(*picture, *snapshot);
        }
        if (snapshot && HasAlpha()) {
            std::shared_ptr<PixelBuffer> background = AlphaBackground::GetShared();
            AlphaBackground::CompositeOverAlphaBackground(background.get(), *snapshot);
        }
    } else {
        snapshot = PixelBuffer::Create(16, 16, 3, true);
        if (snapshot && snapshot->GetData() != nullptr) {
            std::memset(snapshot->GetData(), 0, static_cast<size_t>(snapshot->GetPitch()) * 16);
        }
    }
    snapshot_ = std::move(snapshot);
    return snapshot_.get();
}

bool MoviePlayer::GetThumbnail(wxImage& image)
{
    // Asking for the last position lets a cached snapshot serve.
    const bool made = SnapshotToImage(GetSnapshot(snapshotPosition_), image, true);
    if (made) {
        snapshot_.reset();
    }
    return made;
}
