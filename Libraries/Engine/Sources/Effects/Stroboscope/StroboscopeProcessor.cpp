/*
 * Draws the picture as a base and, except in the darkening mode, a second surface over it as the
 * flash. Each Process call moves phase_ on, turns it into a level through LevelAt, and lets the
 * mode value choose how that level reaches the pixels. CreateResources must have made both
 * surfaces first: without them, or without a usable picture, Process returns false and the phase
 * stands still.
 */
#include "Effects/Stroboscope/StroboscopeProcessor.h"

#include <cmath>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Speed", 0.4F}, {L"Mode", 0.0F}, {L"Hard/soft", 1.0F}};
constexpr Int4 kTextureColour{COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0};
constexpr Int4 kTextureAlpha{COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0};
} // namespace

Stroboscope::Stroboscope()
    : TableEffect(L"Stroboscope", kParameters, nullptr, 0.0F)
{
}

std::unique_ptr<Processor> Stroboscope::CreateProcessor()
{
    return std::make_unique<StroboscopeProcessor>(renderer_);
}

// Defined here because the header only forward-declares GPUSurface, and unique_ptr needs the
// complete type to delete one.
StroboscopeProcessor::~StroboscopeProcessor() = default;

bool StroboscopeProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    const VertexFormat format = VertexFormat::Make(true, false, {2});
    base_ = std::make_unique<GPUSurface>(renderer, 1, format);
    flash_ = std::make_unique<GPUSurface>(renderer, 1, format);
    previousFrameTime_ = frameTime;
    phase_ = 0.0F;
    return true;
}

void StroboscopeProcessor::ReleaseResources()
{
    base_.reset();
    flash_.reset();
}

float StroboscopeProcessor::LevelAt(float phase, bool soft)
{
    // Phase 0 gives cosine 1 and level 1, phase 0.5 gives a level of about 0. The hard pulse is
    // therefore on in the first and last quarter of the phase and off between them.
    const double c = std::cos(std::fmod(static_cast<double>(phase), 1.0) * 3.141590118408203 * 2.0);
    const auto level = static_cast<float>((c + 1.0) * 0.5);
    if (soft) {
        return level;
    }
    return level >= 0.5F ? 1.0F : 0.0F;
}

bool StroboscopeProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                                   EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || base_ == nullptr || flash_ == nullptr || !base_->IsValid() || !flash_->IsValid()) {
        return false;
    }
    const float speed = BuiltIn::Value(values, 0);
    const double mode = BuiltIn::Value(values, 1);
    const bool soft = BuiltIn::Value(values, 2) >= 0.5F;
    // The 0.1 is added per call whatever the speed, so at speed 0 a pulse still takes about ten
    // calls. Speed 0.4 with a frameDelta_ of 0.04 adds 0.16 + 0.1 = 0.26.
    phase_ = static_cast<float>(
        std::fmod(phase_ + static_cast<double>(speed) * (frameDelta_ * 10.0) + 0.10000000149011612, 1.0));
    // The phase feeds its own next value, so a NaN left here would stay for good.
    if (!std::isfinite(phase_)) {
        phase_ = 0.0F;
    }
    const float level = LevelAt(phase_, soft);
    Mapping* base = base_->GetMapping();
    Mapping* flash = flash_->GetMapping();
    return BuiltIn::RenderInto(renderer, target, "StroboscopeProcessor", [&] {
        base_->SetTexture(0, picture);
        flash_->SetTexture(0, picture);
        // The comparison is in double: a value of 0.33F widens to slightly more than 0.33 and
        // takes the second branch.
        if (mode < 0.33) {
            // The picture multiplied by the level.
            renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
            renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
            base_->SetColor({level, level, level, 1.0F});
            base->SetColorOperation(0, {COMBINE_MULTIPLY, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0});
            base->SetAlphaOperation(0, kTextureAlpha);
            renderer->Draw(base_.get());
        } else if (mode < 0.66) {
            // The level added to every colour channel.
            renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
            // Replacing with the texture colour ignores the surface colour, so a level left on
            // base_ by the multiplying mode does not tint the picture.
            base->SetColorOperation(0, kTextureColour);
            base->SetAlphaOperation(0, kTextureAlpha);
            renderer->Draw(base_.get());
            renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ONE});
            // Alpha 0 in an additive pass leaves the alpha of the base draw as it was.
            flash_->SetColor({level, level, level, 0.0F});
            flash->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_PREVIOUS_COLOR, 0, 0});
            flash->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_PREVIOUS_ALPHA, 0, 0});
            renderer->Draw(flash_.get());
        } else {
            // The negative over the picture, as opaque as the level.
            renderer->SetRenderState(STATE_DEPTH_TEST, false);
            renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
            base->SetColorOperation(0, kTextureColour);
            base->SetAlphaOperation(0, kTextureAlpha);
            renderer->Draw(base_.get());
            // For an opaque pixel a channel of 0.2 becomes 0.8 at level 1, and at level 0.5 every
            // channel meets at 0.5, a flat grey.
            renderer->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA});
            flash->SetColorOperation(0, {COMBINE_SUBTRACT, OPERAND_PREVIOUS_COLOR, OPERAND_TEXTURE_COLOR, 0});
            flash->SetAlphaOperation(0,
                                     {COMBINE_MULTIPLY, ALPHA_OPERAND_PREVIOUS_ALPHA, ALPHA_OPERAND_TEXTURE_ALPHA, 0});
            flash_->SetColor({1.0F, 1.0F, 1.0F, level});
            renderer->Draw(flash_.get());
        }
    });
}
