#pragma once

#include <array>
#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUSurface;
}

// Four vertical strips wander across the picture ("Speed"), each showing
// what lies under it as a window, its negative, black or magnified ("Mode").
class Strips final : public TableEffect {
public:
    Strips();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class StripsProcessor final : public TimedProcessor {
public:
    static constexpr int kStrips = 4;

    using TimedProcessor::TimedProcessor;
    ~StripsProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;

    // Writes the strip's geometry from its position and half width.
    void UpdateStrip(int index);
    // The speed value as the strips use it: sharply faster above 0.8.
    static float ShapedSpeed(float speed);

    float GetPosition(int index) const { return position_[static_cast<size_t>(index)]; }
    float GetHalfWidth(int index) const { return halfWidth_[static_cast<size_t>(index)]; }

private:
    // One step of a value towards its goal, stopping there; true when it
    // had already arrived.
    static bool Approach(float& value, float goal, float step);

    std::unique_ptr<GPU_OLD::GPUSurface> background_;
    std::array<std::unique_ptr<GPU_OLD::GPUSurface>, kStrips> strips_;
    // 0 to 1 across the screen while visible, -0.4 to 1.4 in all.
    std::array<float, kStrips> position_{};
    std::array<float, kStrips> targetPosition_{};
    std::array<float, kStrips> halfWidth_{};
    std::array<float, kStrips> targetHalfWidth_{};
    std::array<float, kStrips> speed_{};
};
