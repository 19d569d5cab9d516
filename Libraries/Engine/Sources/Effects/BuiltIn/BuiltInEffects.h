#pragma once

#include <memory>
#include <string_view>

#include "Effects/EarthQuake/EarthQuakeProcessor.h"
#include "Effects/Effect.h"
#include "Effects/FishEye/FishEyeProcessor.h"
#include "Effects/Irisation/IrisationProcessor.h"
#include "Effects/Kaleido/KaleidoProcessor.h"
#include "Effects/LarsenSimple/LarsenSimpleProcessor.h"
#include "Effects/Mirror/MirrorProcessor.h"
#include "Effects/MotionBlur/MotionBlurProcessor.h"
#include "Effects/Processor.h"
#include "Effects/RGBCycle/RGBCycleProcessor.h"
#include "Effects/RotoZoom/RotoZoomProcessor.h"
#include "Effects/SplitScrolling/SplitScrollingProcessor.h"
#include "Effects/Stroboscope/StroboscopeProcessor.h"
#include "Effects/Strips/StripsProcessor.h"
#include "Effects/Tiling/TilingProcessor.h"
#include "Effects/TwirlFeedback/TwirlFeedbackProcessor.h"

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

ZEL_BUILT_IN_EFFECT(Comic, L"Comic");

#undef ZEL_BUILT_IN_EFFECT
