#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class Mapping;
}

// Wedges around the centre that each show the same turning triangle of the
// picture, mirrored from one to the next ("Speed", "Divisions").
class Kaleido final : public TableEffect {
public:
    Kaleido();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class KaleidoProcessor final : public TimedProcessor {
public:
    static constexpr size_t kMaxWedges = 36;

    using TimedProcessor::TimedProcessor;
    ~KaleidoProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;

    // The number of wedges drawn for a divisions value.
    static int WedgesFor(float divisions);
    float GetAngle() const noexcept { return angle_; }

private:
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    BuiltIn::QuadSet wedges_;
    // Kept for the processor's life, within one turn.
    float angle_ = 0.0F;
};
