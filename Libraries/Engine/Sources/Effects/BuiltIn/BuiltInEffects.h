#pragma once

#include <memory>
#include <string_view>

#include "Effects/EarthQuake/EarthQuakeProcessor.h"
#include "Effects/Effect.h"
#include "Effects/LarsenSimple/LarsenSimpleProcessor.h"
#include "Effects/Mirror/MirrorProcessor.h"
#include "Effects/MotionBlur/MotionBlurProcessor.h"
#include "Effects/Processor.h"

class EffectLibrary;

// Registers the seventeen built-in effects under their categories, in the
// library order every show file's effect positions count on.
void AddBuiltInEffects(EffectLibrary& library);

// A processor that draws nothing: the layer shows its picture unchanged.
class PassThroughProcessor final : public Processor {
public:
    using Processor::Processor;

    bool CreateResources(GPU_OLD::Renderer*, const double&) override { return true; }
    void ReleaseResources() override {}
    void SetFrameTime(const double&) override {}
    void AfterFrame() override {}
};

// The effects built into the program, under their display names. Their
// shaders and parameters join each class with the effects; until then they
// pass the picture through.
class BuiltInEffect : public Effect {
public:
    explicit BuiltInEffect(std::wstring_view name)
        : Effect(name)
    {
    }

    bool Initialize(GPU_OLD::Renderer*, RenderTargetPool*) override { return true; }
    void Uninitialize() override {}
    std::unique_ptr<Processor> CreateProcessor() override { return std::make_unique<PassThroughProcessor>(nullptr); }
    int GetParameterCount() override { return 0; }
    const wchar_t* GetParameterName(int) override { return L""; }
    float GetParameterDefault(int) override { return 0.0f; }
};

#define ZEL_BUILT_IN_EFFECT(ClassName, DisplayName)                                                                    \
    class ClassName final : public BuiltInEffect {                                                                     \
    public:                                                                                                            \
        ClassName()                                                                                                    \
            : BuiltInEffect(DisplayName)                                                                               \
        {                                                                                                              \
        }                                                                                                              \
    }

ZEL_BUILT_IN_EFFECT(Strips, L"Strips");
ZEL_BUILT_IN_EFFECT(RGBCycle, L"RGB Cycle");
ZEL_BUILT_IN_EFFECT(Stroboscope, L"Stroboscope");
ZEL_BUILT_IN_EFFECT(Tiling, L"Tiling");
ZEL_BUILT_IN_EFFECT(TwirlFeedback, L"Twirl Feedback");
ZEL_BUILT_IN_EFFECT(RotoZoom, L"RotoZoom");
ZEL_BUILT_IN_EFFECT(Kaleido, L"Kaleido");
ZEL_BUILT_IN_EFFECT(SplitScrolling, L"Split Scrolling");
ZEL_BUILT_IN_EFFECT(Irisation, L"Irisation");
ZEL_BUILT_IN_EFFECT(FishEye, L"Fish Eye");
ZEL_BUILT_IN_EFFECT(Comic, L"Comic");

#undef ZEL_BUILT_IN_EFFECT
