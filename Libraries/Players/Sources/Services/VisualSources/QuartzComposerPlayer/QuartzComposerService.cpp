/*
 * Keeps the renderer, one context derived from it and two lists of registered players under a
 * single mutex. The lists hold plain pointers that this object does not own, so a player has to be
 * removed before it is destroyed. Players and renderer may come in either order: a player added
 * later gets the current renderer at once, and a renderer set later is passed to the players
 * already listed. Install stands apart from this and only looks up the helper's path, without
 * taking the mutex.
 */
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"

#include <algorithm>

#include "Log/ZelLog.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerPlayer.h"
#include "System/System.h"

QuartzComposerService::QuartzComposerService() = default;

QuartzComposerService::~QuartzComposerService()
{
    const std::lock_guard lock(mutex_);
    players_.clear();
    avPlayers_.clear();
    sharedContext_.reset();
}

namespace {

template <typename Player>
void Remove(std::vector<Player*>& players, Player* player)
{
    // A player that is not listed is ignored. One listed twice loses a single entry and goes on
    // receiving renderer changes through the other.
    const auto found = std::find(players.begin(), players.end(), player);
    if (found != players.end()) {
        players.erase(found);
    }
}

// A context of its own that shares the renderer's objects, for pictures
// drawn away from the engine's frame.
std::unique_ptr<GPU_OLD::GLContext> MakeSharedContext(GPU_OLD::Renderer* renderer)
{
    // Both casts give null for a null object as well as for one of another type, so the single
    // test below covers a missing service, a missing renderer and a renderer that is not OpenGL.
    auto* service = dynamic_cast<GPU_OLD::ServiceOGL*>(GPU_OLD::Service::Get());
    auto* rendererOGL = dynamic_cast<GPU_OLD::RendererOGL*>(renderer);
    if (service == nullptr || !service->GetPlatform() || rendererOGL == nullptr ||
        rendererOGL->GetMainContext() == nullptr) {
        return nullptr;
    }
    return service->GetPlatform()->CreateContext(nullptr, 16, 16, rendererOGL->GetMainContext());
}

} // namespace

bool QuartzComposerService::Install()
{
    if (installed_) {
        return true;
    }
    // Set before the lookup, so a failed search is not repeated and the message below appears
    // once; later calls return early with the path still empty.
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
    // Done under the same lock as the insertion, so no renderer change can slip between the two
    // and leave the player with an outdated pointer.
    if (renderer_ != nullptr) {
        player->SetRenderer(renderer_);
    }
}

void QuartzComposerService::RemovePlayer(QuartzComposerPlayer* player)
{
    const std::lock_guard lock(mutex_);
    Remove(players_, player);
}

void QuartzComposerService::AddAVPlayer(LinuxAVMoviePlayer* player)
{
    if (player == nullptr) {
        return;
    }
    const std::lock_guard lock(mutex_);
    avPlayers_.push_back(player);
    if (renderer_ != nullptr) {
        player->SetRenderer(renderer_);
        player->SetSharedContext(sharedContext_.get());
    }
}

void QuartzComposerService::RemoveAVPlayer(LinuxAVMoviePlayer* player)
{
    const std::lock_guard lock(mutex_);
    Remove(avPlayers_, player);
}

bool QuartzComposerService::SetRenderer(GPU_OLD::Renderer* renderer)
{
    const std::lock_guard lock(mutex_);
    renderer_ = renderer;
    sharedContext_ = renderer != nullptr ? MakeSharedContext(renderer) : nullptr;
    if (renderer != nullptr && !sharedContext_) {
        // The platform logged the refusal's own error just before.
        ZEL_LOG_ERROR("Creating context for av foundation player %u", 1u);
    }
    for (QuartzComposerPlayer* player : players_) {
        player->SetRenderer(renderer);
    }
    for (LinuxAVMoviePlayer* player : avPlayers_) {
        player->SetRenderer(renderer);
        player->SetSharedContext(sharedContext_.get());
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
    for (LinuxAVMoviePlayer* player : avPlayers_) {
        player->ClearRenderer();
    }
    // Goes last, after the players have been told to drop the renderer.
    sharedContext_.reset();
}

GPU_OLD::Renderer* QuartzComposerService::GetRenderer() const
{
    const std::lock_guard lock(mutex_);
    return renderer_;
}

GPU_OLD::GLContext* QuartzComposerService::GetSharedContext() const
{
    const std::lock_guard lock(mutex_);
    return sharedContext_.get();
}
