#pragma once

#include "Effects/EffectTypes.h"

struct PictureFold;

// Renders one effect for one user (a layer, the master effect, a generator
// module), one frame at a time, on the engine thread. It owns the GPU
// resources it creates between CreateResources and ReleaseResources.
class Processor {
public:
    explicit Processor(GPU_OLD::Renderer* renderer) noexcept
        : renderer_(renderer)
    {
    }
    virtual ~Processor() = default;

    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // True: drive this processor through ProcessToTexture, not Process.
    virtual bool RendersToOwnTexture() { return false; }
    // True when a Process that returns true has written every pixel of its
    // target, over whatever it held: the target need not be cleared first.
    virtual bool OverwritesTarget() const { return false; }
    // frameTime: the engine's frame time, the reference SetFrameTime receives.
    virtual bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) = 0;
    // Safe when some resources were never created.
    virtual void ReleaseResources() = 0;
    // Once before every frame; seconds since the render graph started.
    virtual void SetFrameTime(const double& time) = 0;
    // True when target now holds the output; false: nothing drawn, the caller
    // uses input unchanged.
    virtual bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                         OutputSize size, EffectParameterValues values);
    // The processor's own output texture, or null (the caller uses input).
    virtual GPU_OLD::Texture* ProcessToTexture(GPU_OLD::Renderer* renderer, GPU_OLD::Texture* input,
                                               OutputSize size, EffectParameterValues values);
    // Once after each frame.
    virtual void AfterFrame() = 0;
    // True when what Process would draw with these values is a function of
    // each input pixel alone, which fold then describes for the layer's
    // blend to apply; false for an effect that must draw a pass of its own.
    virtual bool FoldsIntoBlend(EffectParameterValues /*values*/, PictureFold& /*fold*/) const { return false; }

    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_; }

private:
    GPU_OLD::Renderer* renderer_;
};
