#pragma once

#include <cstdint>
#include <memory>

#include "Transitions/Transition.h"
#include "Transitions/TransitionProcessor.h"

// The cross-fade of a layer over what lies below: curve 0 "Linear Fade"
// (level 0), 1 "Exponential Fade" and 2 "Smooth Exponential Fade" (level 2).
// Other curves keep the base defaults and blend nothing.
class TransitionTransparency final : public Transition {
public:
    explicit TransitionTransparency(uint8_t curve);

    bool Initialize(GPU_OLD::Renderer* renderer, RenderTargetPool*) override
    {
        renderer_ = renderer;
        return true;
    }
    void Uninitialize() override { renderer_ = nullptr; }
    std::unique_ptr<Processor> CreateProcessor() override;
    int GetParameterCount() override { return 0; }
    const wchar_t* GetParameterName(int) override { return L""; }
    float GetParameterDefault(int) override { return 0.0f; }

    uint8_t GetCurve() const noexcept { return curve_; }

private:
    GPU_OLD::Renderer* renderer_ = nullptr;
    uint8_t curve_;
};

class TransitionTransparencyProcessor final : public TransitionProcessor {
public:
    TransitionTransparencyProcessor(GPU_OLD::Renderer* renderer, uint8_t curve) noexcept
        : TransitionProcessor(renderer)
        , curve_(curve)
    {
    }

    bool CreateResources(GPU_OLD::Renderer*, const double&) override { return true; }
    void ReleaseResources() override {}
    void SetFrameTime(const double&) override {}
    void AfterFrame() override {}

    bool Blend(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture2D* textureA,
               GPU_OLD::Texture2D* textureB, float amount, float scale, const TextureRect& rectA,
               const TextureRect& rectB, GPU_OLD::Int2 origin, GPU_OLD::Int2 size) override;

    // The weights of A and B for a transparency; false for an unknown curve.
    static bool Weights(uint8_t curve, float amount, float scale, float& factorA, float& factorB);

private:
    uint8_t curve_;
};
