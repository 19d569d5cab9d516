/*
 * Draws moving vertical strips of changing width over the picture or over a cleared target. Each
 * strip has a position, a half width, a target for both and a speed, held in parallel arrays under
 * one index. Process moves these values toward their targets, picks new random targets on arrival,
 * rebuilds the strip's corners through UpdateStrip and draws it in the style chosen by the mode.
 * CreateResources has to run first, since it makes the surfaces and the starting values.
 */
#include "Effects/Strips/StripsProcessor.h"

#include <cmath>
#include <cstdlib>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Speed", 0.2F}, {L"Mode", 0.0F}};

float Random()
{
    return static_cast<float>(std::rand());
}

float NewTargetHalfWidth()
{
    // The added 0.03 keeps a strip from closing to nothing, even when the random draw is 0.
    return Random() * 0.37F * BuiltIn::kRandScale + 0.03F;
}

constexpr Int4 kTextureColour{COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0};
constexpr Int4 kTextureAlpha{COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0};
} // namespace

Strips::Strips()
    : TableEffect(L"Strips", kParameters, L"Mode", 0.0F)
{
}

std::unique_ptr<Processor> Strips::CreateProcessor()
{
    return std::make_unique<StripsProcessor>(renderer_);
}

StripsProcessor::~StripsProcessor() = default;

bool StripsProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    const VertexFormat format = VertexFormat::Make(true, false, {2});
    background_ = std::make_unique<GPUSurface>(renderer, 1, format);
    for (size_t i = 0; i < strips_.size(); ++i) {
        strips_[i] = std::make_unique<GPUSurface>(renderer, 1, format);
        position_[i] = Random() * BuiltIn::kRandScale;
        targetPosition_[i] = std::rand() > 1073741823 ? 1.4F : -0.4F;
        halfWidth_[i] = Random() * 0.4F * BuiltIn::kRandScale;
        targetHalfWidth_[i] = NewTargetHalfWidth();
        speed_[i] = 0.1F;
        // Needs the position and half width set above, as the corners are computed from them.
        UpdateStrip(static_cast<int>(i));
    }
    previousFrameTime_ = frameTime;
    return true;
}

void StripsProcessor::ReleaseResources()
{
    background_.reset();
    for (auto& strip : strips_) {
        strip.reset();
    }
}

void StripsProcessor::UpdateStrip(int index)
{
    const auto i = static_cast<size_t>(index);
    GPUSurface* strip = strips_[i].get();
    if (strip == nullptr || !strip->IsValid()) {
        return;
    }
    // Positions run from 0 at the left edge to 1 at the right, while corners use -1 to 1. The
    // turning points -0.4 and 1.4 become -1.8 and 1.8, so a strip with a half width below 0.8 is
    // fully out of view when it restarts.
    const float x = position_[i] * 2.0F - 1.0F;
    const float w = halfWidth_[i];
    BuiltIn::PlaceCorners(strip->GetMesh(), {Float2{x - w, 1.0F}, Float2{x - w, -1.0F}, Float2{x + w, 1.0F},
                                             Float2{x + w, -1.0F}});
    // The texture coordinates match the strip's place on the target, so it shows the part of the
    // picture it covers. Position 0.5 with half width 0.2 spans -0.2 to 0.2 and maps to 0.4 to
    // 0.6.
    const float left = (x - w + 1.0F) * 0.5F;
    const float right = (x + w + 1.0F) * 0.5F;
    BuiltIn::MapCorners(strip->GetMesh(), {Float2{left, 0.0F}, Float2{left, 1.0F}, Float2{right, 0.0F},
                                           Float2{right, 1.0F}});
}

float StripsProcessor::ShapedSpeed(float speed)
{
    if (speed > 0.8F) {
        // Above 0.8 a cubic boost starts from 0 and so joins without a jump: 0.9 gives 1.8 and 1.0
        // gives 8.8.
        return static_cast<float>(std::pow(static_cast<double>((speed - 0.8F) * 10.0F), 3.0) + 0.800000011920929);
    }
    return speed;
}

bool StripsProcessor::Approach(float& value, float goal, float step)
{
    // True is returned only when the value already equals the goal on entry. The step that reaches
    // it clamps and still returns false, so the strip is drawn once exactly at its goal and gets a
    // new target on the next frame. Without the clamp the value could swing around the goal and
    // never match it.
    if (goal > value) {
        value = static_cast<float>(value + static_cast<double>(step));
        if (value >= goal) {
            value = goal;
        }
        return false;
    }
    if (goal < value) {
        value = static_cast<float>(value - static_cast<double>(step));
        if (value <= goal) {
            value = goal;
        }
        return false;
    }
    return true;
}

bool StripsProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                              EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    // Leaves before any strip moves, so a frame without a usable picture does not advance the
    // animation.
    if (picture == nullptr || background_ == nullptr || !background_->IsValid()) {
        return false;
    }
    const float speed = ShapedSpeed(BuiltIn::Value(values, 0));
    const float mode = BuiltIn::Value(values, 1);
    const bool cleared = mode < 0.25F;
    return BuiltIn::RenderInto(renderer, target, "StripsProcessor", [&] {
        if (cleared) {
            renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        } else {
            // The two middle modes set no blend mode of their own and draw their strips with this
            // one.
            renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
            background_->SetTexture(0, picture);
            background_->GetMapping()->SetColorOperation(0, kTextureColour);
            background_->GetMapping()->SetAlphaOperation(0, kTextureAlpha);
            renderer->Draw(background_.get());
        }
        for (size_t i = 0; i < strips_.size(); ++i) {
            GPUSurface* strip = strips_[i].get();
            if (strip == nullptr || !strip->IsValid()) {
                continue;
            }
            // At the default speed 0.2 a fresh strip gets 0.1 * 5 * 0.2 = 0.1 positions a second,
            // so the full path of 1.8 takes 18 seconds. A speed of 0 freezes both position and
            // width.
            const float rate = speed_[i] * 5.0F * speed;
            if (Approach(position_[i], targetPosition_[i], static_cast<float>(rate * frameDelta_))) {
                // A new pass from one side, mostly from the left.
                const bool fromLeft = std::rand() > 429496729;
                position_[i] = fromLeft ? -0.4F : 1.4F;
                targetPosition_[i] = fromLeft ? 1.4F : -0.4F;
                speed_[i] = Random() * 0.1F * BuiltIn::kRandScale + 0.05F;
            }
            // The half width changes at a fifth of the rate of the position (0.4 * 0.5).
            const auto widthStep = static_cast<float>(rate * frameDelta_ * 0.4000000059604645 * 0.5);
            if (Approach(halfWidth_[i], targetHalfWidth_[i], widthStep)) {
                targetHalfWidth_[i] = NewTargetHalfWidth();
            }
            // Also sets the unmagnified texture coordinates again, which the last mode then
            // replaces. Leaving that mode therefore needs no reset.
            UpdateStrip(static_cast<int>(i));
            renderer->SetRenderState(STATE_BLEND, true);
            Mapping* mapping = strip->GetMapping();
            if (cleared) {
                renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
                mapping->SetColorOperation(0, kTextureColour);
                mapping->SetAlphaOperation(0, kTextureAlpha);
            } else if (mode < 0.5F) {
                strip->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
                // White minus the picture gives its negative: a channel of 0.3 becomes 0.7. The
                // alpha still comes from the picture.
                mapping->SetColorOperation(0, {COMBINE_SUBTRACT, OPERAND_PREVIOUS_COLOR, OPERAND_TEXTURE_COLOR, 0});
                mapping->SetAlphaOperation(0, kTextureAlpha);
            } else if (mode < 0.75F) {
                // The strip's own black replaces the picture's colour, while the picture's alpha
                // keeps its outline.
                strip->SetColor({0.0F, 0.0F, 0.0F, 1.0F});
                mapping->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_PREVIOUS_COLOR, 0, 0});
                mapping->SetAlphaOperation(0, kTextureAlpha);
            } else {
                // Strip i magnifies the picture 1.25^i around the centre.
                const auto zoom = static_cast<float>(std::pow(0.800000011920929, static_cast<double>(i)));
                const float x = position_[i] * 2.0F - 1.0F;
                // Scaling around x = 0 samples a smaller part of the picture across the same
                // strip. For i = 2 zoom is 0.64, so a centred strip of half width 0.2 reads 0.436
                // to 0.564 across and 0.18 to 0.82 down; strip 0 has zoom 1 and is unchanged.
                const float left = ((x - halfWidth_[i]) * zoom + 1.0F) * 0.5F;
                const float right = ((x + halfWidth_[i]) * zoom + 1.0F) * 0.5F;
                const float top = (1.0F - zoom) * 0.5F;
                const float bottom = (zoom + 1.0F) * 0.5F;
                BuiltIn::MapCorners(strip->GetMesh(), {Float2{left, top}, Float2{left, bottom}, Float2{right, top},
                                                       Float2{right, bottom}});
                renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
                mapping->SetColorOperation(0, kTextureColour);
                mapping->SetAlphaOperation(0, kTextureAlpha);
            }
            strip->SetTexture(0, picture);
            renderer->Draw(strip);
        }
    });
}
