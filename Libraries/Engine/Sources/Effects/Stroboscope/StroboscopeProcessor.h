#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUSurface;
}

// Flashes the picture to black, to white or to its negative ("Mode") with a
// pulse ("Speed") that is a cosine or on and off ("Hard/soft").
class Stroboscope final : public TableEffect {
public:
    Stroboscope();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class StroboscopeProcessor final : public TimedProcessor {
public:
    using TimedProcessor::TimedProcessor;
    ~StroboscopeProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;

    // The flash level at a phase: the cosine, or 0 and 1 when hard.
    static float LevelAt(float phase, bool soft);
    float GetPhase() const noexcept { return phase_; }

private:
    // Within 0..1: whole pulses change nothing, and the phase keeps its
    // precision however long the show runs.
    float phase_ = 0.0F;
    std::unique_ptr<GPU_OLD::GPUSurface> base_;
    std::unique_ptr<GPU_OLD::GPUSurface> flash_;
};
