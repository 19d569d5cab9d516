/*
 * Tints the picture with a colour that changes over time. Process advances phase_ by speed and
 * frame time, ColourAt turns phase and pattern into one colour, and a single surface draws the
 * picture multiplied by it. CreateResources sets up that multiplication once, so each frame only
 * changes the texture and the colour. phase_ carries over between frames and restarts at 0 when
 * resources are created.
 */
#include "Effects/RGBCycle/RGBCycleProcessor.h"

#include <algorithm>
#include <cmath>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Speed", 0.5F}, {L"Pattern", 0.0F}};

struct Rgb {
    float r;
    float g;
    float b;
};
// Walked with a period of 8, so each entry lasts one unit of phase, as does each of the three
// primaries with period 3.
constexpr Rgb kHard[8] = {{1, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 1}, {0, 1, 1}};
constexpr Rgb kPrimaries[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// An index into a table of count entries walked once per period of phase.
size_t Step(float phase, double period, int count)
{
    // Phase 10 with period 8 and 8 entries leaves 0.25, which is entry 2. Converting NaN or
    // infinity to int is undefined, hence the test; the clamp catches negative phases and a
    // fraction rounded up to 1.
    const auto fraction = static_cast<float>(std::fmod(static_cast<double>(phase) / period, 1.0));
    if (!std::isfinite(fraction)) {
        return 0;
    }
    return static_cast<size_t>(std::clamp(static_cast<int>(fraction * static_cast<float>(count)), 0, count - 1));
}

float Mix(float a, float b, float weightOfA)
{
    return a * weightOfA + b * (1.0F - weightOfA);
}

float Channel(float value)
{
    return std::min(std::max(value, 0.0F), 1.0F);
}
} // namespace

RGBCycle::RGBCycle()
    : TableEffect(L"RGB Cycle", kParameters, nullptr, 0.0F)
{
}

std::unique_ptr<Processor> RGBCycle::CreateProcessor()
{
    return std::make_unique<RGBCycleProcessor>(renderer_);
}

RGBCycleProcessor::~RGBCycleProcessor() = default;

bool RGBCycleProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    surface_ = std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(true, false, {2}));
    if (!surface_->IsValid()) {
        // Dropping the invalid surface lets the null test in Process turn the effect off.
        surface_.reset();
        return false;
    }
    surface_->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    surface_->GetMapping()->SetColorOperation(0, {COMBINE_MULTIPLY, OPERAND_PREVIOUS_COLOR, OPERAND_TEXTURE_COLOR, 0});
    // Alpha comes from the texture alone, so the tint leaves the picture's transparency as it was.
    surface_->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    previousFrameTime_ = frameTime;
    phase_ = 0.0F;
    return true;
}

void RGBCycleProcessor::ReleaseResources()
{
    surface_.reset();
}

Float4 RGBCycleProcessor::ColourAt(float phase, float pattern)
{
    const double p = phase;
    float a = static_cast<float>(std::cos(p) * 0.5 + 0.5);
    float b = static_cast<float>(std::cos(1.2 * p) * 0.5 + 0.5);
    float c = static_cast<float>(std::cos(1.44 * p) * 0.5 + 0.5);
    // The weights add up to 3, so brightness is at most 1. The gain lifts darker mixes to 1: three
    // waves at 0.5 all become 1. A single channel may pass 1, which Channel cuts off at the end.
    const float brightness = (1.5F * b + a + 0.5F * c) / 3.0F;
    if (brightness < 1.0F) {
        const float gain = 1.0F / brightness;
        a *= gain;
        b *= gain;
        c *= gain;
    }
    const Rgb& hard = kHard[Step(phase, 8.0, 8)];
    const Rgb& primary = kPrimaries[Step(phase, 3.0, 3)];
    Rgb mixed{};
    // Pattern 0 is the smooth waves, 0.5 the hard table and 1 the primaries, with blends between:
    // 0.25 is half waves, half hard. Both branches give the hard colour at 0.5, so there is no
    // jump.
    if (pattern < 0.5F) {
        const float w = 2.0F * pattern;
        mixed = {Mix(hard.r, a, w), Mix(hard.g, b, w), Mix(hard.b, c, w)};
    } else {
        const float w = (pattern - 0.5F) * 2.0F;
        mixed = {Mix(primary.r, hard.r, w), Mix(primary.g, hard.g, w), Mix(primary.b, hard.b, w)};
    }
    return {Channel(mixed.r), Channel(mixed.g), Channel(mixed.b), 1.0F};
}

bool RGBCycleProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                                EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || surface_ == nullptr) {
        return false;
    }
    // Adding to the phase, rather than computing it from the time, keeps the colour from jumping
    // when the speed changes. Speed 0.5 with a frameDelta_ of 0.02 adds 0.1.
    phase_ = static_cast<float>(phase_ + static_cast<double>(BuiltIn::Value(values, 0)) * frameDelta_ * 10.0);
    const Float4 colour = ColourAt(phase_, BuiltIn::Value(values, 1));
    return BuiltIn::RenderInto(renderer, target, "RGBCycleProcessor", [&] {
        // With blending off the tinted picture replaces what the target held, alpha included,
        // wherever it is drawn.
        renderer->SetRenderState(STATE_BLEND, false);
        surface_->SetTexture(0, picture);
        surface_->SetColor(colour);
        renderer->Draw(surface_.get());
    });
}
