#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"

#include <algorithm>

#include "Log/ZelLog.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerPlayer.h"
#include "System/System.h"

QuartzComposerService::~QuartzComposerService()
{
    const std::lock_guard lock(mutex_);
    players_.clear();
}

bool QuartzComposerService::Install()
{
    if (installed_) {
        return true;
    }
    installed_ = true;
    if (System* system = System::Get()) {
        system->GetPathForApplicationExecutable(L"QuartzCLI", helperPath_);
    }
    if (helperPath_.empty()) {
        ZEL_LOG_INFO("Quartz Composer is not available: compositions are not supported");
    }
    return true;
}

void QuartzComposerService::AddPlayer(QuartzComposerPlayer* player)
{
    if (player == nullptr) {
        return;
    }
    const std::lock_guard lock(mutex_);
    players_.push_back(player);
    if (renderer_ != nullptr) {
        player->SetRenderer(renderer_);
    }
}

void QuartzComposerService::RemovePlayer(QuartzComposerPlayer* player)
{
    const std::lock_guard lock(mutex_);
    const auto found = std::find(players_.begin(), players_.end(), player);
    if (found != players_.end()) {
        players_.erase(found);
    }
}

bool QuartzComposerService::SetRenderer(GPU_OLD::Renderer* renderer)
{
    const std::lock_guard lock(mutex_);
    renderer_ = renderer;
    for (QuartzComposerPlayer* player : players_) {
        player->SetRenderer(renderer);
    }
    return true;
}

void QuartzComposerService::ReleaseRenderer()
{
    const std::lock_guard lock(mutex_);
    renderer_ = nullptr;
    for (QuartzComposerPlayer* player : players_) {
        player->ClearRenderer();
    }
}

GPU_OLD::Renderer* QuartzComposerService::GetRenderer() const
{
    const std::lock_guard lock(mutex_);
    return renderer_;
}
