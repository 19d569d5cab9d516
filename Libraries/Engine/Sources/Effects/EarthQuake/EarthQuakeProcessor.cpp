/*
 * Jolts the picture to a random place and size at regular intervals, then puts it back. Process
 * picks a new shake once the interval has passed and keeps it in members, so the frames in between
 * repeat the same displacement. Everything is timed by the value last given to SetFrameTime.
 */
#include "Effects/EarthQuake/EarthQuakeProcessor.h"

#include <cstdlib>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"EarthQuake", 0.5F}, {L"Update Speed", 0.5F}};
}

EarthQuake::EarthQuake()
    : TableEffect(L"EarthQuake", kParameters, nullptr, 0.0F)
{
}

std::unique_ptr<Processor> EarthQuake::CreateProcessor()
{
    return std::make_unique<EarthQuakeProcessor>(renderer_);
}

EarthQuakeProcessor::~EarthQuakeProcessor() = default;

bool EarthQuakeProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    // With frame times from 0 up, at least one second seems to have passed, more than the longest
    // interval of 0.25 seconds at speed 0, so the first frame shakes.
    lastShakeTime_ = -1.0;
    surface_ = std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(false, false, {2}));
    if (!surface_->IsValid()) {
        surface_.reset();
        return false;
    }
    surface_->GetMapping()->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0});
    surface_->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    return true;
}

void EarthQuakeProcessor::ReleaseResources()
{
    surface_.reset();
}

bool EarthQuakeProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                                  EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || surface_ == nullptr) {
        return false;
    }
    const float amplitude = BuiltIn::Value(values, 0);
    const float speed = BuiltIn::Value(values, 1);
    // Speed 0.5 gives 0.125 seconds. Speed 1 gives 0, so every frame with a later time picks a new
    // shake.
    const float interval = (1.0F - speed) * 0.25F;
    return BuiltIn::RenderInto(renderer, target, "EarthQuakeProcessor", [&] {
        if (frameTime_ - lastShakeTime_ > interval) {
            lastShakeTime_ = frameTime_;
            const float reach = amplitude * 0.25F;
            const float q1 = static_cast<float>(std::rand()) * BuiltIn::kRandScale;
            const float q2 = static_cast<float>(std::rand()) * BuiltIn::kRandScale;
            const float q3 = static_cast<float>(std::rand()) * BuiltIn::kRandScale;
            // For q1 from 0 to 1 the shift runs from -reach to +reach: amplitude 0.5 makes reach
            // 0.125, and q1 0.75 shifts by 0.0625. The side runs from 2 - reach to 2, where 2
            // spans the whole target.
            shakeX_ = (2.0F * q1 - 1.0F) * reach;
            shakeY_ = (2.0F * q2 - 1.0F) * reach;
            shakeSize_ = reach * (q3 - 1.0F) + 2.0F;
        }
        // A shifted or shrunken picture leaves edges uncovered; they show this black.
        renderer->Clear({0.0F, 0.0F, 0.0F, 1.0F});
        renderer->SetRenderState(STATE_BLEND, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        surface_->SetTexture(0, picture);
        if (interval / 3.0F >= frameTime_ - lastShakeTime_) {
            const float h = shakeSize_ * 0.5F;
            BuiltIn::PlaceCorners(surface_->GetMesh(), {Float2{shakeX_ - h, shakeY_ + h}, Float2{shakeX_ - h, shakeY_ - h},
                                                        Float2{shakeX_ + h, shakeY_ + h}, Float2{shakeX_ + h, shakeY_ - h}});
        } else {
            // The mesh still holds the last shake's corners, so the full-target ones have to be
            // written back.
            BuiltIn::PlaceCorners(surface_->GetMesh(), {Float2{-1, 1}, Float2{-1, -1}, Float2{1, 1}, Float2{1, -1}});
        }
        renderer->Draw(surface_.get());
    });
}
