#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/GPU/RenderZoneList.h"
#include "Renderer/GPUObject.h"

class wxWindow;
namespace GPU_OLD {
class Renderer;
class Texture2D;
}

// One place the engine's picture is shown or shared. Init and Uninit follow
// the engine's starts and stops; the object itself lives with the service.
class Displayer : public GPU_OLD::Object {
public:
    Displayer()
        : GPU_OLD::Object("Displayer")
    {
    }
    ~Displayer() override = default;

    // Stores the renderer it draws with (not owned).
    virtual bool Init(GPU_OLD::Renderer* renderer)
    {
        renderer_ = renderer;
        return true;
    }
    virtual void Uninit() {}

    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_; }

protected:
    GPU_OLD::Renderer* renderer_ = nullptr;
};

// The master-preview panel of the main frame.
class MasterDisplayer : public Displayer {
public:
    explicit MasterDisplayer(wxWindow* view)
        : view_(view)
    {
    }

    // Draws the texture (null: black) into the panel; a result code.
    virtual int32_t Draw(GPU_OLD::Texture2D* texture) = 0;

    wxWindow* GetView() const noexcept { return view_; }
    // Written by the user-interface thread, read by the engine thread.
    void RequestRedraw() noexcept { redrawRequested_.store(1); }
    bool IsRedrawRequested() const noexcept { return redrawRequested_.load() != 0; }
    void SetEnabled(bool enabled) noexcept { enabled_.store(enabled ? 1 : 0); }
    bool IsEnabled() const noexcept { return enabled_.load() != 0; }

protected:
    wxWindow* view_;
    std::atomic<uint8_t> redrawRequested_{0};
    std::atomic<uint8_t> enabled_{0};
};

// The engine's own full-screen window.
class FullscreenDisplayer : public Displayer {
public:
    virtual int32_t Draw(GPU_OLD::Texture2D* texture) = 0;
};

// The whole output shared with other programs.
class VirtualFullscreenDisplayer : public Displayer {
public:
    virtual bool HasClients() = 0;
    // Whether a receiver is attached now (it takes every frame).
    virtual bool HasReceivers() { return HasClients(); }
    virtual int32_t Publish(GPU_OLD::Texture2D* texture, int32_t unused) = 0;
};

// Each render zone shared on its own while the video mapping drives the
// outputs.
class VirtualMirovaneEditDisplayer : public Displayer {
public:
    virtual bool HasClients() = 0;
    // Whether a receiver of any zone is attached now (it takes every frame).
    virtual bool HasReceivers() { return HasClients(); }
    virtual int32_t Publish(const RenderZoneList& zones, const bool* blackout) = 0;
    virtual void UpdateOutputs(const RenderZoneList& /*zones*/) {}
};
