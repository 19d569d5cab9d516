#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class Mapping;
}

// Repeats the picture in a centred grid of tiles ("Level": 1 to 18 across).
class Tiling final : public TableEffect {
public:
    Tiling();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class TilingProcessor final : public Processor {
public:
    static constexpr int kTableSide = 20;

    using Processor::Processor;
    ~TilingProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

    // Tiles across the target for a level, and the columns (and rows) drawn.
    struct Layout {
        float across;
        int count;
    };
    static Layout LayoutFor(float level);

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    BuiltIn::QuadSet tiles_;
};
