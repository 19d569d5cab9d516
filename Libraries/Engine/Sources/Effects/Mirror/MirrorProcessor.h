/*
 * Declares the effect object and the processor it hands out, which keeps one mapping and four
 * quads as members from one frame to the next.
 */
#pragma once

#include <array>
#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class Mapping;
class Quad;
} // namespace GPU_OLD

// Folds the picture into four mirrored copies around a movable centre
// ("X", "Y").
class Mirror final : public TableEffect {
public:
    Mirror();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class MirrorProcessor final : public Processor {
public:
    using Processor::Processor;
    // Defined out of line because Mapping and Quad are only forward-declared here, and unique_ptr
    // needs their complete types to delete them.
    ~MirrorProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    std::array<std::unique_ptr<GPU_OLD::Quad>, 4> quads_;
};
