#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUSurface;
}

// Shakes the picture at random: "EarthQuake" (amplitude) and "Update Speed".
class EarthQuake final : public TableEffect {
public:
    EarthQuake();
    std::unique_ptr<Processor> CreateProcessor() override;
};

// A shake lasts the first third of its interval, (1 - speed) / 4 seconds;
// the picture stands still for the rest.
class EarthQuakeProcessor final : public Processor {
public:
    using Processor::Processor;
    ~EarthQuakeProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

private:
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
    double frameTime_ = 0.0;
    double lastShakeTime_ = -1.0;
    float shakeX_ = 0.0F;
    float shakeY_ = 0.0F;
    float shakeSize_ = 2.0F;
};
