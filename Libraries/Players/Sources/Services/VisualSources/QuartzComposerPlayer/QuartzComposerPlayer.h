#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Services/VisualSources/VisualSource.h"
#include "System/Path.h"

class PixelBuffer;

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

    bool IsLoaded() const noexcept { return loaded_; }
    const Path& GetComposition() const noexcept { return composition_; }

    // Nothing runs on the main thread for compositions.
    static void ProcessMainThreadWork() {}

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

    bool Load();
    void Unload();

    Path composition_;
    Inputs inputs_;
    double time_ = 0.0;
    int32_t renderWidth_ = 320;
    int32_t renderHeight_ = 240;
    bool loaded_ = false;
    std::atomic<GPU_OLD::Renderer*> renderer_{nullptr};
    std::unique_ptr<PixelBuffer> snapshot_;
    std::atomic<bool> suspended_{false};
};
