#pragma once

#include <cstdint>
#include <memory>

#include "Engine/GPU/Displayer.h"
#include "Engine/GPU/FastPreviewDisplayer.h"
#include "Pointers/T_Installable.h"

class wxWindow;
namespace GPU_OLD {
class Renderer;
class Texture2D;
}

// Result codes of the displayers and of present.
namespace DisplayResult {
constexpr int32_t kNoOutputSurface = -2;
constexpr int32_t kNotReady = -10;
constexpr int32_t kNoPreviewTarget = -40;
constexpr int32_t kPreviewDrawing = -100;
constexpr int32_t kSurfaceLost = -110;
} // namespace DisplayResult

// The displays the engine draws on: one displayer of each kind (master
// preview, full-screen window, the whole output shared with other programs,
// each video-mapping render zone shared on its own, the layer previews).
// The platform start-up installs the OpenGL implementation, which makes the
// displayers; this base alone makes none and draws nothing. The main frames
// make the master and fast preview displayers before the engine first
// starts; everything else runs on the engine thread.
class DisplayerService : public T_Installable<DisplayerService> {
public:
    DisplayerService() = default;
    // Deletes the displayers: master, full-screen, virtual full-screen,
    // virtual edit, fast preview.
    ~DisplayerService() override;

    DisplayerService(const DisplayerService&) = delete;
    DisplayerService& operator=(const DisplayerService&) = delete;

    // Initialises the displayers the preferences ask for on the engine's
    // renderer; false when the master or the full-screen displayer cannot be.
    virtual bool CreateDisplayers(GPU_OLD::Renderer* renderer);
    // Every displayer back to its uninitialised state; the objects stay.
    virtual void DestroyDisplayers();
    // User-interface thread, before the engine first starts; kept.
    MasterDisplayer* CreateMasterDisplayer(wxWindow* view);
    FastPreviewDisplayer* CreateFastPreviewDisplayer(wxWindow* view);
    // The renderer the layer previews present with, sharing objects with the
    // main renderer. A panel that has no size yet (its frame just shown) is
    // no failure: the renderer is made when the previews first present after
    // the panel got one.
    virtual bool CreateFastPreviewRenderer(GPU_OLD::Renderer* /*mainRenderer*/) { return true; }
    virtual void DestroyRenderer() {}
    // Presents the layer previews drawn this frame (none drawn: nothing is
    // shown): 0, or -110 when the surface was lost.
    virtual int32_t Present() { return 0; }
    // The previews' renderer, made here when it waited for its panel's size;
    // null while there is none. Engine thread.
    virtual GPU_OLD::Renderer* GetRenderer() { return nullptr; }
    // The texture to bind on the preview renderer for one of the main
    // renderer's: the renderers share their objects, so the same one.
    virtual GPU_OLD::Texture2D* GetSharedTexture(GPU_OLD::Texture2D* texture) { return texture; }
    virtual void ReleaseSharedTexture(GPU_OLD::Texture2D* /*texture*/) {}
    // Whether a window of the previews (the master preview, the layer
    // previews) lost part of its picture since the last call, as when a
    // window that lay over it went: the engine draws it again.
    virtual bool TakePreviewExposures() { return false; }
    // Whether the main renderer draws into a full-screen window.
    virtual bool IsFullscreenRenderer() { return false; }

    // The master preview is made anew at its next draw (the panels changed).
    void InvalidateMainDisplayer();
    void SetEngineRunning(bool running) noexcept { engineRunning_ = running; }
    void EnableMasterPreview(bool enable);

    // Whether the full-screen displayer draws (set by CreateDisplayers).
    bool HasActiveFullscreenOutput() const noexcept { return fullscreenOutputActive_; }
    bool IsVirtualOutputActive() const noexcept { return virtualOutputActive_; }
    // The engine drew into displays of its own at its last start: a renderer
    // was ready and the outputs are not video mapping (set by CreateDisplayers).
    bool HasOwnDisplays() const noexcept { return ownDisplays_; }
    bool IsEngineRunning() const noexcept { return engineRunning_; }
    bool IsMasterPreviewEnabled() const noexcept { return masterPreview_; }

    MasterDisplayer* GetMasterDisplayer() const noexcept { return master_.get(); }
    FullscreenDisplayer* GetFullscreenDisplayer() const noexcept { return fullscreen_.get(); }
    VirtualFullscreenDisplayer* GetVirtualFullscreenDisplayer() const noexcept { return virtualFullscreen_.get(); }
    VirtualMirovaneEditDisplayer* GetVirtualEditDisplayer() const noexcept { return virtualEdit_.get(); }
    FastPreviewDisplayer* GetFastPreviewDisplayer() const noexcept { return fastPreview_.get(); }
    GPU_OLD::Renderer* GetMainRenderer() const noexcept { return mainRenderer_; }

protected:
    // The platform's displayers; the base has none.
    virtual std::unique_ptr<MasterDisplayer> MakeMasterDisplayer(wxWindow* /*view*/) { return nullptr; }

    std::unique_ptr<MasterDisplayer> master_;
    std::unique_ptr<FullscreenDisplayer> fullscreen_;
    std::unique_ptr<VirtualFullscreenDisplayer> virtualFullscreen_;
    std::unique_ptr<VirtualMirovaneEditDisplayer> virtualEdit_;
    GPU_OLD::Renderer* mainRenderer_ = nullptr;
    bool fullscreenOutputActive_ = false;
    bool virtualOutputActive_ = false;
    bool ownDisplays_ = false;
    std::unique_ptr<FastPreviewDisplayer> fastPreview_;

private:
    bool engineRunning_ = false;
    bool masterPreview_ = false;
};
