#pragma once

#include <memory>

#include "Effects/Processor.h"

class FXCore;
class FXProcessor;

// The processor the engine drives for a layer whose effect is a shader
// effect; each frame is its FXProcessor's.
class ShaderFXProcessor : public Processor {
public:
    ShaderFXProcessor(GPU_OLD::Renderer* renderer, const FXCore& core, RenderTargetPool* pool);
    ~ShaderFXProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override;
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override;

    FXProcessor& GetFXProcessor() const noexcept { return *processor_; }

private:
    std::unique_ptr<FXProcessor> processor_;
    RenderTargetPool* pool_;
};
