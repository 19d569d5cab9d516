#pragma once

namespace GPU_OLD {
class GLContext;
class Renderer;
} // namespace GPU_OLD

// The movie player that delivers its pictures as textures of its own. It
// draws them in a context that shares the engine renderer's objects, which
// the composition service hands it while the engine runs.
class LinuxAVMoviePlayer {
public:
    LinuxAVMoviePlayer() = default;
    LinuxAVMoviePlayer(const LinuxAVMoviePlayer&) = delete;
    LinuxAVMoviePlayer& operator=(const LinuxAVMoviePlayer&) = delete;
    virtual ~LinuxAVMoviePlayer() = default;

    // Called by the service only, on the engine thread.
    bool SetRenderer(GPU_OLD::Renderer* renderer);
    void SetSharedContext(GPU_OLD::GLContext* context);
    void ClearRenderer();

    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_; }
    GPU_OLD::GLContext* GetSharedContext() const noexcept { return sharedContext_; }

private:
    GPU_OLD::Renderer* renderer_ = nullptr;
    GPU_OLD::GLContext* sharedContext_ = nullptr;
};
