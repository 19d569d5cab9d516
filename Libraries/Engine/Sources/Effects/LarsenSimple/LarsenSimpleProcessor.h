/*
 * Gives the feedback effect a processor with memory: unlike one that works from the current
 * picture alone, it holds its last output in a pair of render targets between frames.
 */
#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUSurface;
}

// "Larsen": each output fed back into the next frame, shrunk ("Size") and
// turned ("Rotation").
class LarsenSimple final : public TableEffect {
public:
    LarsenSimple();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class LarsenSimpleProcessor final : public Processor {
public:
    using Processor::Processor;
    ~LarsenSimpleProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::GPUSurface> feedback_;
    std::unique_ptr<GPU_OLD::GPUSurface> copy_;
    // Receives the current frame. Process swaps it with back_ at its end, so between frames back_
    // holds the newest output.
    std::unique_ptr<GPU_OLD::RenderTarget2D> front_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> back_;
    // Set again by CreateResources and cleared by the first draw after it.
    bool firstFrame_ = true;
};
