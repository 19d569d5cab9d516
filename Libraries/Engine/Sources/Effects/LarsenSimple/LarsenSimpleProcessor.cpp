/*
 * Builds a video feedback trail from two accumulators that trade places. Process draws the new
 * picture into front_, lays the previous result from back_ over it, shrunk and turned, copies
 * front_ to the target and swaps the two. What is drawn in one frame is thus the feedback source
 * of the next, so each older picture appears smaller and turned further.
 */
#include "Effects/LarsenSimple/LarsenSimpleProcessor.h"

#include <cmath>
#include <utility>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Size", 0.2F}, {L"Rotation", 0.5F}};
}

LarsenSimple::LarsenSimple()
    : TableEffect(L"Larsen", kParameters, nullptr, 0.0F)
{
}

std::unique_ptr<Processor> LarsenSimple::CreateProcessor()
{
    return std::make_unique<LarsenSimpleProcessor>(renderer_);
}

LarsenSimpleProcessor::~LarsenSimpleProcessor() = default;

bool LarsenSimpleProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    front_ = BuiltIn::MakeAccumulator(renderer, "Larsen accumulator front");
    back_ = BuiltIn::MakeAccumulator(renderer, "Larson accumulator back");
    if (front_ == nullptr || back_ == nullptr) {
        return false;
    }
    const VertexFormat format = VertexFormat::Make(true, false, {2});
    feedback_ = std::make_unique<GPUSurface>(renderer, 1, format);
    feedback_->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    copy_ = std::make_unique<GPUSurface>(renderer, 1, format);
    // New accumulators hold no earlier output, so the next frame must go without feedback.
    firstFrame_ = true;
    return feedback_->IsValid() && copy_->IsValid();
}

void LarsenSimpleProcessor::ReleaseResources()
{
    front_.reset();
    back_.reset();
    feedback_.reset();
    copy_.reset();
}

bool LarsenSimpleProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                                    EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    // Returning here leaves both accumulators unswapped, so the trail resumes from the last drawn
    // frame.
    if (picture == nullptr || front_ == nullptr || back_ == nullptr || feedback_ == nullptr || copy_ == nullptr) {
        return false;
    }
    const float shrink = BuiltIn::Value(values, 0);
    const float rotation = BuiltIn::Value(values, 1);
    BuiltIn::RenderInto(renderer, front_.get(), "LarsenSimpleProcessor", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        copy_->SetTexture(0, picture);
        renderer->Draw(copy_.get());
        // This return leaves only the lambda: the copy to the target and the swap still happen,
        // which gives the second frame its feedback.
        if (firstFrame_) {
            firstFrame_ = false;
            return;
        }
        feedback_->SetTexture(0, back_.get());
        // The old output covers the new picture by its own alpha, so the picture shows around the
        // shrunk quad and through transparent parts.
        renderer->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA});
        // Size 0.2 puts the corners at 0.8, so the old frame fills 80 percent of the width and
        // height.
        const float k = 1.0F - shrink;
        // Rotation 0.5 means no turn; 0 and 1 are a quarter turn either way.
        const auto theta = static_cast<float>(static_cast<double>(rotation - 0.5F) * 3.1415926);
        const auto s = static_cast<float>(std::sin(static_cast<double>(theta)));
        const auto c = static_cast<float>(std::cos(static_cast<double>(theta)));
        const auto turn = [&](float x, float y) { return Float2{x * c + y * s, -x * s + y * c}; };
        BuiltIn::PlaceCorners(feedback_->GetMesh(), {turn(-k, k), turn(-k, -k), turn(k, k), turn(k, -k)});
        renderer->Draw(feedback_.get());
    });
    // The target is only handed in for this call, so the result is kept in front_ and copied out.
    BuiltIn::RenderInto(renderer, target, "LarsenSimpleProcessor", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        copy_->SetTexture(0, front_.get());
        renderer->Draw(copy_.get());
    });
    std::swap(front_, back_);
    return true;
}
