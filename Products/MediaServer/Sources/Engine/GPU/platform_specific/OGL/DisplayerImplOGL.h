#pragma once

#include <cstdint>
#include <memory>

class DisplayProperties;
class wxWindow;
namespace GPU_OLD {
class GPUSurface;
class Renderer;
class Texture2D;
}

// How every OpenGL displayer draws: one unit quad whose colour and alpha
// come from the texture unchanged, drawn into a renderer's own surface and
// presented. The master displayer's holder also owns a renderer of its own.
class DisplayerImplOGL {
public:
    DisplayerImplOGL();
    ~DisplayerImplOGL();

    DisplayerImplOGL(const DisplayerImplOGL&) = delete;
    DisplayerImplOGL& operator=(const DisplayerImplOGL&) = delete;

    // The output surface on the holder's renderer: 0, or -2.
    int32_t CreateSurface();
    void DeleteSurface();
    // Draws the texture (null or invalid: opaque black) into the renderer's
    // own surface and presents it: the present result (-110 surface lost).
    int32_t DrawTexture(GPU_OLD::Texture2D* texture, bool setViewport);
    // A renderer of its own for the view, sharing objects with share: 0, or
    // -10 when none in a valid state came back.
    int32_t CreateOwnRenderer(wxWindow* view, GPU_OLD::Renderer* share);
    void DeleteOwnRenderer();
    // Whether the own renderer's window lost part of its picture since the
    // last call (it was uncovered).
    bool TakeOwnRendererExposure();

    GPU_OLD::Renderer* GetImplRenderer() const noexcept { return implRenderer_; }
    void SetImplRenderer(GPU_OLD::Renderer* renderer) noexcept { implRenderer_ = renderer; }
    bool OwnsRenderer() const noexcept { return ownRenderer_ != nullptr; }
    GPU_OLD::GPUSurface* GetSurface() const noexcept { return surface_.get(); }

private:
    std::unique_ptr<DisplayProperties> displayProperties_;
    GPU_OLD::Renderer* implRenderer_ = nullptr;
    std::unique_ptr<GPU_OLD::Renderer> ownRenderer_;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
};
