#pragma once

#include <memory>

#include "Effects/GPUEffect.h"
#include "Effects/Processor.h"

namespace GPU_OLD {
class GPUSurface;
}

// Inverts the picture's colours, keeping its alpha. No parameters.
class Invert final : public GPUEffect {
public:
    Invert();

    std::unique_ptr<Processor> CreateProcessor() override;
    int GetParameterCount() override { return 0; }
    const wchar_t* GetParameterName(int) override { return nullptr; }
    float GetParameterDefault(int) override { return 0.5F; }
};

// White vertices minus the texture colour: (1 - r, 1 - g, 1 - b, a).
class InvertProcessor final : public Processor {
public:
    using Processor::Processor;
    ~InvertProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}
    // Per pixel: folded into the blend as "shaders:invert_fold.psh".
    bool FoldsIntoBlend(EffectParameterValues values, PictureFold& fold) const override;

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
};
