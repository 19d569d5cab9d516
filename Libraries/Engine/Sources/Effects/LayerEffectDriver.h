#pragma once

#include <memory>
#include <string>

#include "Effects/EffectTypes.h"
#include "Renderer/Texture.h"

class Effect;
class Processor;

// Keeps one layer's processor for the layer's current effect and drives it
// through a frame: a new effect replaces the processor before the frame, the
// processor draws into a pooled target (or its own texture), and the engine's
// stop releases it. Engine thread only.
class LayerEffectDriver {
public:
    LayerEffectDriver() = default;
    ~LayerEffectDriver();

    LayerEffectDriver(const LayerEffectDriver&) = delete;
    LayerEffectDriver& operator=(const LayerEffectDriver&) = delete;

    // When the graph makes its resources: a processor that cannot make its
    // own is dropped. False then.
    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime);
    // Before each frame with the layer's current effect (null for none): a
    // processor made by an effect of another name is released and replaced.
    void BeforeFrame(Effect* effect, GPU_OLD::Renderer* renderer, const double& frameTime);
    // The frame's picture: the processor's output, or input when it drew
    // nothing. A pooled target stays held by output until it is let go.
    GPU_OLD::Texture* Process(GPU_OLD::Renderer* renderer, RenderTargetPool* pool, GPU_OLD::Texture* input,
                              OutputSize size, EffectParameterValues values, GPU_OLD::TextureRef& output);
    void AfterFrame();
    // The engine's stop.
    void Release();

    Processor* GetProcessor() const noexcept { return processor_.get(); }

private:
    std::unique_ptr<Processor> processor_;
    std::wstring effectName_;
};
