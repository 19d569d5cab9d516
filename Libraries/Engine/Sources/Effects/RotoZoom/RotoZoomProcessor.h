#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class Mapping;
}

// A turning grid of tiles that zooms without end ("Rotation Speed", "Zoom
// Speed"; 0.5 stands still).
class RotoZoom final : public TableEffect {
public:
    RotoZoom();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class RotoZoomProcessor final : public TimedProcessor {
public:
    static constexpr int kSide = 17;

    using TimedProcessor::TimedProcessor;
    ~RotoZoomProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;

    // The tile size at a zoom phase.
    static float TileSize(float phase);
    float GetAngle() const noexcept { return angle_; }
    float GetPhase() const noexcept { return phase_; }

private:
    // One layer of tiles, drawn in one call; its corners are rewritten only
    // when its tiling (tile size, angle) changed since they were placed.
    struct Layer {
        BuiltIn::QuadBatch tiles;
        float tile = 0.0F;
        float angle = 0.0F;
        bool placed = false;
    };

    // One layer of tiles turned by the angle.
    void DrawLayer(GPU_OLD::Renderer* renderer, Layer& layer, float tile);

    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    Layer main_;
    Layer crossFading_;
    // The cross-fading layer's vertex opacity as last written; NaN before.
    float opacity_ = 0.0F;
    // Within one turn, so a show running for days keeps its precision.
    float angle_ = 0.0F;
    float phase_ = 0.0F;
};
