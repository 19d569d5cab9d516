#pragma once

#include <cstdint>

#include "Pointers/T_Installable.h"

namespace GPU_OLD {
class Renderer;
}

// The displays the engine draws on: full-screen outputs, previews and
// virtual outputs. The platform start-up installs the one implementation;
// the displayers join it with the GPU layer, so far it makes and presents
// nothing.
class DisplayerService : public T_Installable<DisplayerService> {
public:
    ~DisplayerService() override = default;

    // The main displayer is made anew at its next use (the main window's
    // size changed). Nothing while there is no main displayer.
    virtual void InvalidateMainDisplayer() {}

    // Engine set-up, on the engine thread.
    virtual bool CreateFastPreviewRenderer(GPU_OLD::Renderer* /*renderer*/) { return true; }
    virtual bool CreateDisplayers(GPU_OLD::Renderer* /*renderer*/) { return true; }
    virtual void SetEngineRunning(bool running) { engineRunning_ = running; }
    virtual void EnableMasterPreview(bool enable) { masterPreview_ = enable; }
    // Engine teardown (engine thread) and stop (user-interface thread).
    virtual void DestroyDisplayers() {}
    virtual void DestroyRenderer() {}

    // Whether a full-screen output is shown.
    virtual bool HasActiveFullscreenOutput() const { return false; }
    // Once per frame: 0, or -110 when a drawing surface was lost.
    virtual int32_t Present() { return 0; }

    bool IsEngineRunning() const noexcept { return engineRunning_; }
    bool IsMasterPreviewEnabled() const noexcept { return masterPreview_; }

private:
    bool engineRunning_ = false;
    bool masterPreview_ = false;
};
