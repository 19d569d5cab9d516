#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUSurface;
}

// Tints the picture with a colour that cycles over time ("Speed"), from soft
// mixed hues through a table of saturated ones to the primaries ("Pattern").
class RGBCycle final : public TableEffect {
public:
    RGBCycle();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class RGBCycleProcessor final : public TimedProcessor {
public:
    using TimedProcessor::TimedProcessor;
    ~RGBCycleProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;

    // The tint at a phase and pattern, each channel within 0..1.
    static GPU_OLD::Float4 ColourAt(float phase, float pattern);
    float GetPhase() const noexcept { return phase_; }

private:
    float phase_ = 0.0F;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
};
