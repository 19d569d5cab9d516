#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "System/T_Singleton.h"

namespace GPU_OLD {
class GLContext;
class Renderer;
} // namespace GPU_OLD

class LinuxAVMoviePlayer;
class QuartzComposerPlayer;

// Knows the engine's renderer and hands it to every composition player that
// registers, and to every texture-delivering movie player together with one
// context sharing the renderer's objects; knows whether the composition
// helper is installed at all.
// Registration runs on the threads that open and close sources, the renderer
// changes on the engine thread: the player list is guarded.
class QuartzComposerService : public T_Singleton<QuartzComposerService> {
public:
    ~QuartzComposerService() override;

    // Looks for the helper "bin:QuartzCLI" once; without it logs once that
    // compositions are not supported. Always true.
    bool Install();
    void Uninstall() {}

    // The helper's path, empty when none is installed (or before Install).
    const std::wstring& GetHelperPath() const noexcept { return helperPath_; }
    bool HasHelper() const noexcept { return !helperPath_.empty(); }

    // Gives the player the renderer at once when one is known.
    void AddPlayer(QuartzComposerPlayer* player);
    // Removes the first entry holding the player.
    void RemovePlayer(QuartzComposerPlayer* player);

    // The same for the movie players that draw into their own textures: they
    // get the renderer and the shared context.
    void AddAVPlayer(LinuxAVMoviePlayer* player);
    void RemoveAVPlayer(LinuxAVMoviePlayer* player);

    // Engine thread: the renderer while the engine runs; makes the shared
    // context (logged and left out when refused). Always true.
    bool SetRenderer(GPU_OLD::Renderer* renderer);
    void ReleaseRenderer();
    GPU_OLD::Renderer* GetRenderer() const;
    GPU_OLD::GLContext* GetSharedContext() const;

private:
    friend class T_Singleton<QuartzComposerService>;
    QuartzComposerService();

    mutable std::mutex mutex_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    std::unique_ptr<GPU_OLD::GLContext> sharedContext_;
    std::vector<QuartzComposerPlayer*> players_;
    std::vector<LinuxAVMoviePlayer*> avPlayers_;
    std::wstring helperPath_;
    bool installed_ = false;
};
