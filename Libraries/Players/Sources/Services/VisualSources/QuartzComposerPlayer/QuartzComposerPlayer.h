#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "Services/VisualSources/VisualSource.h"
#include "System/Path.h"

class PixelBuffer;
class ZelQuartzClient;

namespace GPU_OLD {
class GLContext;
class RendererOGL;
class Texture2DOGL;
} // namespace GPU_OLD

// A composition played as a live source: rendered by a helper process at the
// renderer's output size, once per trigger, on the source's worker thread.
class QuartzComposerPlayer : public VisualSource {
public:
    QuartzComposerPlayer(const Path& composition, const FileDigest& digest);
    ~QuartzComposerPlayer() override;

    void SetSuspended(bool suspended) override { suspended_.store(suspended); }
    bool IsSuspended() const noexcept { return suspended_.load(); }
    int GetWidth() override;
    int GetHeight() override;
    bool HasAlpha() override { return true; }
    bool IsMemoryManaged() override { return false; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    // The latest frame; none before the first or without a renderer at loading.
    GPU_OLD::Texture2D* GetTexture(GPU_OLD::Renderer* renderer) override;
    int GetKind() override { return kLive; }
    bool UsesWorkerThread() override { return true; }
    // Made once and kept for the player's life; the position is ignored.
    PixelBuffer* GetSnapshot(float position) override;
    const wchar_t* GetInfoText() override;
    const wchar_t* GetTypeName() override { return L"Quartz Composer Player"; }
    bool SetText(const wchar_t* text) override;
    bool AcceptsText() override { return inputs_.trackInfo || inputs_.url; }
    // Given by the composition service while the engine runs.
    void SetRenderer(GPU_OLD::Renderer* const& renderer) override { renderer_.store(renderer); }
    void ClearRenderer() noexcept { renderer_.store(nullptr); }
    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_.load(); }

    bool IsLoaded() const noexcept { return client_ != nullptr; }
    const Path& GetComposition() const noexcept { return composition_; }

    // Nothing runs on the main thread for compositions.
    static void ProcessMainThreadWork() {}

    // Around synchronous worker commands: the engine thread inside a frame
    // holds the renderer's context, which loading on the worker must not
    // wait for.
    void ReleaseGLContext() override;
    void AcquireGLContext() override;

protected:
    void DoTrigger(const double& time, bool flag) override;
    bool Init() override;
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override;

private:
    // Which of the inputs the player feeds the composition has.
    struct Inputs {
        bool peak = false;
        bool spectrum = false;
        bool trackInfo = false;
        bool trackSignal = false;
        bool url = false;
    };

    struct ClientDeleter {
        void operator()(ZelQuartzClient* client) const;
    };

    // With the renderer the frames become textures at its size; without one
    // (a snapshot only) the client renders at 320 x 240 and only its pixels
    // are read.
    void Load(GPU_OLD::Renderer* renderer);
    void Unload();
    void SendAudioInputs();
    // The wrapper of the client's latest frame, none when none holds it.
    void PickCurrentTexture();
    void CopyLatestFrame(PixelBuffer& bitmap);

    Path composition_;
    Inputs inputs_;
    double time_ = 0.0;
    int32_t renderWidth_ = 320;
    int32_t renderHeight_ = 240;
    std::unique_ptr<ZelQuartzClient, ClientDeleter> client_;
    // The renderer's context the client shares with, while loaded with one.
    GPU_OLD::GLContext* sharedContext_ = nullptr;
    std::array<std::unique_ptr<GPU_OLD::Texture2DOGL>, 3> textures_;
    // The texture name each wrapper holds.
    std::array<uint32_t, 3> names_{};
    std::atomic<GPU_OLD::Texture2D*> current_{nullptr};
    std::atomic<GPU_OLD::Renderer*> renderer_{nullptr};
    std::unique_ptr<PixelBuffer> snapshot_;
    std::atomic<bool> suspended_{false};
    // The renderer whose frame context a synchronous command let go; the
    // pair runs on the thread that posts the command.
    GPU_OLD::RendererOGL* released_ = nullptr;
};
