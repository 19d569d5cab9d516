/*
 * Declares the trail effect and the processor that holds its state: an accumulator kept from one
 * Process call to the next, and the surfaces that draw into it and into the target.
 */
#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUSurface;
}

// A fading trail of past frames ("Blur level"), optionally burnt in ("Burn").
class MotionBlur final : public TableEffect {
public:
    MotionBlur();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class MotionBlurProcessor final : public Processor {
public:
    using Processor::Processor;
    // Out of line because GPUSurface is incomplete here and unique_ptr must see the whole type to
    // delete it.
    ~MotionBlurProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::GPUSurface> input_;
    std::unique_ptr<GPU_OLD::GPUSurface> copy_;
    std::unique_ptr<GPU_OLD::GPUSurface> inputBurn_;
    std::unique_ptr<GPU_OLD::GPUSurface> trailBurn_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> accumulator_;
    // Set again by CreateResources and cleared by the first accumulator pass.
    bool firstFrame_ = true;
};
