#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUGrid;
class GPUSurface;
} // namespace GPU_OLD

// Blends the previous output back under each frame, slightly turned
// ("Rotation") and enlarged, weighted by "Blur level": swirling trails.
class TwirlFeedback final : public TableEffect {
public:
    TwirlFeedback();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class TwirlFeedbackProcessor final : public Processor {
public:
    using Processor::Processor;
    ~TwirlFeedbackProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override;
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

    // The weights of the new frame, the near trail and the far trail.
    struct Alphas {
        float input;
        float nearTrail;
        float farTrail;
    };
    static Alphas AlphasFor(float blur);

private:
    double previousFrameTime_ = 0.0;
    double smoothedDelta_ = 0.04;
    std::unique_ptr<GPU_OLD::GPUSurface> input_;
    std::unique_ptr<GPU_OLD::GPUSurface> output_;
    std::unique_ptr<GPU_OLD::GPUGrid> near_;
    std::unique_ptr<GPU_OLD::GPUGrid> far_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> current_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> previous_;
    bool firstFrame_ = true;
};
