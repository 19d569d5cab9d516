#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerPlayer.h"

#include <cstring>

#include "Renderer/Renderer.h"
#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "Services/VisualSources/VisualSizer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/PixelBuffer.h"

QuartzComposerPlayer::QuartzComposerPlayer(const Path& composition, const FileDigest& digest)
    : VisualSource(digest)
    , composition_(composition)
{
    SetPath(composition);
}

QuartzComposerPlayer::~QuartzComposerPlayer()
{
    EndWorker();
    snapshot_.reset();
}

int QuartzComposerPlayer::GetWidth()
{
    GPU_OLD::Renderer* renderer = renderer_.load();
    return renderer != nullptr ? renderer->GetSize().x : 0;
}

int QuartzComposerPlayer::GetHeight()
{
    GPU_OLD::Renderer* renderer = renderer_.load();
    return renderer != nullptr ? renderer->GetSize().y : 0;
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

bool QuartzComposerPlayer::SetText(const wchar_t*)
{
    return loaded_;
}

void QuartzComposerPlayer::DoTrigger(const double& time, bool)
{
    if (suspended_.load() || !loaded_) {
        return;
    }
    time_ = time;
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
    if (!loaded_) {
        Load();
    }
    return true;
}

void QuartzComposerPlayer::DoStop()
{
    Unload();
}

bool QuartzComposerPlayer::Load()
{
    renderWidth_ = 320;
    renderHeight_ = 240;
    if (GPU_OLD::Renderer* renderer = renderer_.load()) {
        renderWidth_ = renderer->GetSize().x;
        renderHeight_ = renderer->GetSize().y;
    }
    // Without the helper no composition renders: the player stays unloaded.
    const QuartzComposerService* service = QuartzComposerService::Existing();
    loaded_ = false;
    return service != nullptr && service->HasHelper() && loaded_;
}

void QuartzComposerPlayer::Unload()
{
    loaded_ = false;
    inputs_ = {};
}

PixelBuffer* QuartzComposerPlayer::GetSnapshot(float)
{
    if (snapshot_) {
        return snapshot_.get();
    }
    const bool onlyForSnapshot = !loaded_;
    if (onlyForSnapshot) {
        Load();
        time_ = 0.0;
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
        // A player that renders nothing shows the bare background.
        std::memset(snapshot_->GetData(), 0, static_cast<size_t>(snapshot_->GetPitch()) * static_cast<size_t>(height));
        AlphaBackground::CompositeOverAlphaBackground(AlphaBackground::GetShared().get(), *snapshot_);
    }
    if (onlyForSnapshot) {
        Unload();
    }
    return snapshot_.get();
}
