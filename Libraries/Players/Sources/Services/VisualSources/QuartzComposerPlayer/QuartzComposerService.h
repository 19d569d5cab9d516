#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "System/T_Singleton.h"

namespace GPU_OLD {
class Renderer;
}

class QuartzComposerPlayer;

// Knows the engine's renderer and hands it to every composition player that
// registers, and whether the composition helper is installed at all.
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

    // Engine thread: the renderer while the engine runs. Always true.
    bool SetRenderer(GPU_OLD::Renderer* renderer);
    void ReleaseRenderer();
    GPU_OLD::Renderer* GetRenderer() const;

private:
    friend class T_Singleton<QuartzComposerService>;
    QuartzComposerService() = default;

    mutable std::mutex mutex_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    std::vector<QuartzComposerPlayer*> players_;
    std::wstring helperPath_;
    bool installed_ = false;
};
