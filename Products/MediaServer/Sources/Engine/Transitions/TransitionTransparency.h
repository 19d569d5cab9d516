#pragma once

#include <memory>

#include "Engine/Effects/BuiltIn/BuiltInEffects.h"
#include "Engine/Transitions/Transition.h"

// The cross-fade between a layer's old and new picture. Curve 0 is the
// linear fade; the blending joins it with the transitions.
class TransitionTransparency final : public Transition {
public:
    explicit TransitionTransparency(int curve);

    bool Initialize(GPU_OLD::Renderer*, RenderTargetPool*) override { return true; }
    void Uninitialize() override {}
    std::unique_ptr<Processor> CreateProcessor() override { return std::make_unique<PassThroughProcessor>(nullptr); }
    int GetParameterCount() override { return 0; }
    const wchar_t* GetParameterName(int) override { return L""; }
    float GetParameterDefault(int) override { return 0.0f; }

    int GetCurve() const noexcept { return curve_; }

private:
    int curve_;
};
