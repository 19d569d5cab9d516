#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUSurface;
}

// Shifts the picture's red and blue apart ("Offset") in a direction
// ("Rotation"), green in place.
class Irisation final : public TableEffect {
public:
    Irisation();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class IrisationProcessor final : public Processor {
public:
    using Processor::Processor;
    ~IrisationProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

    // How far red moves (blue the opposite way), in device units.
    static GPU_OLD::Float2 RedShift(float offset, float rotation);

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::GPUSurface> red_;
    std::unique_ptr<GPU_OLD::GPUSurface> green_;
    std::unique_ptr<GPU_OLD::GPUSurface> blue_;
};
