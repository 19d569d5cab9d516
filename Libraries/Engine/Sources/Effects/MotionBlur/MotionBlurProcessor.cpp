/*
 * Blends each new picture into an accumulator and shows that accumulator, so earlier frames linger
 * and fade. CreateResources makes the accumulator and four surfaces; Process then runs two passes,
 * first picture into accumulator, then accumulator into target with two additive draws on top. The
 * accumulator's contents must survive between frames, and firstFrame_ marks that it holds no
 * picture yet.
 */
#include "Effects/MotionBlur/MotionBlurProcessor.h"

#include "Renderer/GPUSurface.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Blur level", 0.5F}, {L"Burn", 0.0F}};
}

MotionBlur::MotionBlur()
    : TableEffect(L"Motion Blur", kParameters, nullptr, 0.0F)
{
}

std::unique_ptr<Processor> MotionBlur::CreateProcessor()
{
    return std::make_unique<MotionBlurProcessor>(renderer_);
}

MotionBlurProcessor::~MotionBlurProcessor() = default;

bool MotionBlurProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    accumulator_ = BuiltIn::MakeAccumulator(renderer, "Blur accumulator");
    if (accumulator_ == nullptr) {
        return false;
    }
    const VertexFormat format = VertexFormat::Make(true, false, {2});
    for (auto* surface : {&input_, &copy_, &inputBurn_, &trailBurn_}) {
        *surface = std::make_unique<GPUSurface>(renderer, 1, format);
        if (!(*surface)->IsValid()) {
            return false;
        }
    }
    // A new accumulator has no earlier frames to blend with, so the next Process clears it and
    // takes its picture at full weight.
    firstFrame_ = true;
    return true;
}

void MotionBlurProcessor::ReleaseResources()
{
    accumulator_.reset();
    input_.reset();
    copy_.reset();
    inputBurn_.reset();
    trailBurn_.reset();
}

bool MotionBlurProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                                  EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    // trailBurn_ is the last surface the creation loop makes, so a null here also catches a loop
    // that stopped before reaching it.
    if (picture == nullptr || accumulator_ == nullptr || trailBurn_ == nullptr) {
        return false;
    }
    const float level = BuiltIn::Value(values, 0);
    const float burn = BuiltIn::Value(values, 1);
    // The accumulator: input x a + accumulator x (1 - a).
    BuiltIn::RenderInto(renderer, accumulator_.get(), "MotionBlurProcessor", [&] {
        // Level 0 gives 0.51, level 0.5 gives 0.26 and level 1 gives 0.01. The added 0.01 lets the
        // new picture in even at full blur, where the trail would otherwise never change.
        float weight = (1.0F - level) * 0.5F + 0.01F;
        if (firstFrame_) {
            firstFrame_ = false;
            renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
            weight = 1.0F;
        }
        renderer->SetBlendModeSeparate({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLEND_ONE, BLEND_ONE});
        input_->SetColor({1.0F, 1.0F, 1.0F, weight});
        input_->SetTexture(0, picture);
        renderer->Draw(input_.get());
    });
    BuiltIn::RenderInto(renderer, target, "MotionBlurProcessor", [&] {
        renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer->ClearDepth(1.0F);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        copy_->SetTexture(0, accumulator_.get());
        renderer->Draw(copy_.get());
        // Adds light over the plain copy. With level 0.8 and burn 0.5 the trail is added at 0.4
        // and the current picture at 0.1; with burn 0 neither adds colour.
        const BlendModeSeparate burnIn{BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE, BLEND_ONE, BLEND_ONE};
        renderer->SetBlendModeSeparate(burnIn);
        trailBurn_->SetColor({1.0F, 1.0F, 1.0F, level * burn});
        trailBurn_->SetTexture(0, accumulator_.get());
        renderer->Draw(trailBurn_.get());
        renderer->SetBlendModeSeparate(burnIn);
        inputBurn_->SetColor({1.0F, 1.0F, 1.0F, level * 0.25F * burn});
        inputBurn_->SetTexture(0, picture);
        renderer->Draw(inputBurn_.get());
    });
    return true;
}
