/*
 * Turns a layer's transparency into two weights, one for the picture below and one for the layer,
 * and hands them to BlendTextures. The curve number given to the transition looks up its name and
 * GPU level in a table, then goes to the processor, which picks its formula by it at every blend.
 */
#include "Transitions/TransitionTransparency.h"

#include <cmath>
#include <iterator>

namespace {

struct Curve {
    const wchar_t* name;
    int8_t level;
};

// Indexed by curve number, so the order must match the cases of Weights.
constexpr Curve kCurves[] = {{L"Linear Fade", 0}, {L"Exponential Fade", 2}, {L"Smooth Exponential Fade", 2}};

} // namespace

TransitionTransparency::TransitionTransparency(uint8_t curve)
    : curve_(curve)
{
    if (curve < std::size(kCurves)) {
        SetName(kCurves[curve].name);
        SetRequiredGpuLevel(kCurves[curve].level);
    }
}

std::unique_ptr<Processor> TransitionTransparency::CreateProcessor()
{
    return std::make_unique<TransitionTransparencyProcessor>(renderer_, curve_);
}

bool TransitionTransparencyProcessor::Weights(uint8_t curve, float amount, float scale, float& factorA,
                                              float& factorB)
{
    // With amount 0.5 and scale 0.5, t is 0.25 and the linear weights are 0.75 for A and 0.25 for
    // B.
    const float t = amount * scale;
    const float u = 1.0F - t;
    switch (curve) {
    case 0:
        factorA = u;
        factorB = t;
        return true;
    case 1:
        // These weights do not add up to 1: halfway both are 1 - e^-2.5, about 0.92.
        factorA = static_cast<float>(1.0 - std::exp(-5.0 * u));
        factorB = static_cast<float>(1.0 - std::exp(-5.0 * t));
        return true;
    case 2:
        factorA = static_cast<float>(1.0 - std::exp(-3.0 * u));
        factorB = static_cast<float>(1.0 - std::exp(-3.0 * t));
        return true;
    default:
        return false;
    }
}

bool TransitionTransparencyProcessor::Blend(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target,
                                            GPU_OLD::Texture2D* textureA, GPU_OLD::Texture2D* textureB, float amount,
                                            float scale, const TextureRect& rectA, const TextureRect& rectB,
                                            GPU_OLD::Int2 origin, GPU_OLD::Int2 size)
{
    float factorA = 0.0F;
    float factorB = 0.0F;
    if (!Weights(curve_, amount, scale, factorA, factorB)) {
        return false;
    }
    BlendTextures(renderer, target, textureA, textureB, rectA, factorA, factorB, rectB, origin, size);
    return true;
}
