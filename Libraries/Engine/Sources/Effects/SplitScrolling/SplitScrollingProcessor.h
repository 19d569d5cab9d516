#pragma once

#include <array>
#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class Mapping;
}

// Three bands of tiles that scroll at different speeds and directions
// ("Speed"; "Mode": the layout, horizontal below 0.5, vertical above).
class SplitScrolling final : public TableEffect {
public:
    SplitScrolling();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class SplitScrollingProcessor final : public TimedProcessor {
public:
    static constexpr int kBands = 3;
    static constexpr int kTilesPerBand = 10;

    // The band borders from the bottom (or left) and each band's tile count.
    struct Layout {
        std::array<float, kBands + 1> borders;
        std::array<int, kBands> counts;
    };

    using TimedProcessor::TimedProcessor;
    ~SplitScrollingProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;

    static Layout LayoutFor(float mode);
    // Units a second that band 0 moves at a speed value.
    static double RateFor(float speed);
    const std::array<float, kBands>& GetOffsets() const noexcept { return offsets_; }

private:
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    BuiltIn::QuadSet tiles_;
    std::array<float, kBands> offsets_{};
};
