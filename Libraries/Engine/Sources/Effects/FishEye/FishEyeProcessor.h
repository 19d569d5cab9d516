#pragma once

#include <array>
#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUGrid;
}

// Bends the picture radially ("Level") with an undistorted centre out to
// the "Focal" radius.
class FishEye final : public TableEffect {
public:
    FishEye();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class FishEyeProcessor final : public Processor {
public:
    static constexpr int kTableSize = 512;
    using RadialTable = std::array<float, kTableSize>;

    using Processor::Processor;
    ~FishEyeProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

    // The sampling radius for each of 512 steps of the radius.
    static void BuildTable(float level, float focal, RadialTable& table);

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::GPUGrid> grid_;
};
