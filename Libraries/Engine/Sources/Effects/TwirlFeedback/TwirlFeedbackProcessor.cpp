/*
 * Keeps a feedback loop between two accumulators: each frame is composed into current_ from the
 * new picture and warped copies of previous_, copied to the target, and then the two are swapped.
 * SetFrameTime supplies the smoothed interval that scales the rotation, so the turn follows time
 * and not the number of frames. AlphasFor sets the weights of the layers and Twirl writes the warp
 * into the texture coordinates of the two grids. CreateResources restarts the loop, whose first
 * frame is a plain copy.
 */
#include "Effects/TwirlFeedback/TwirlFeedbackProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Renderer/GPUSurface.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Blur level", 0.7F}, {L"Rotation", 0.8F}};
constexpr int kCells = 30;

// Each vertex samples the previous output turned by the angle and a little
// farther out, more so towards the corners.
void Twirl(GPUGrid& grid, float angle, float growth)
{
    Mesh* mesh = grid.GetMesh();
    const float* positions = mesh->GetPositions();
    const float s = std::sin(angle);
    const float co = std::cos(angle);
    for (int32_t v = 0; v < mesh->GetVertexCount(); ++v) {
        // Positions become offsets from the picture's middle, with y flipped because texture
        // coordinates run downwards.
        const float px = 0.5F * positions[3 * v];
        const float py = -0.5F * positions[3 * v + 1];
        const float r = std::sqrt(px * px + py * py);
        // The distance 0.7071 is that of a corner, where the full growth applies. At angle 0 and
        // growth 0.03 the corner (1, 1) samples (1.015, -0.015), just outside the picture.
        // Sampling farther out draws the old content inwards a little on every pass.
        const float k = static_cast<float>(r / 0.7071067811865476) * growth + 1.0F;
        const float qx = px * k;
        const float qy = py * k;
        mesh->SetTexCoord(0, v, co * qx + s * qy + 0.5F, -s * qx + co * qy + 0.5F);
    }
    mesh->CommitTexCoords(0);
}
} // namespace

TwirlFeedback::TwirlFeedback()
    : TableEffect(L"Twirl Feedback", kParameters, nullptr, 0.8F)
{
}

std::unique_ptr<Processor> TwirlFeedback::CreateProcessor()
{
    return std::make_unique<TwirlFeedbackProcessor>(renderer_);
}

TwirlFeedbackProcessor::~TwirlFeedbackProcessor() = default;

bool TwirlFeedbackProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    current_ = BuiltIn::MakeAccumulator(renderer, "Blur accumulator");
    previous_ = BuiltIn::MakeAccumulator(renderer, "Blur accumulator");
    if (current_ == nullptr || previous_ == nullptr) {
        return false;
    }
    const VertexFormat format = VertexFormat::Make(true, false, {2});
    input_ = std::make_unique<GPUSurface>(renderer, 1, format);
    output_ = std::make_unique<GPUSurface>(renderer, 1, format);
    near_ = std::make_unique<GPUGrid>(renderer, 1, format, Float2{1.0F, 1.0F}, Int2{kCells, kCells});
    far_ = std::make_unique<GPUGrid>(renderer, 1, format, Float2{1.0F, 1.0F}, Int2{kCells, kCells});
    smoothedDelta_ = 0.03999999910593033;
    previousFrameTime_ = frameTime;
    // The accumulators hold no earlier output yet, so the next Process call must not sample
    // previous_.
    firstFrame_ = true;
    return input_->IsValid() && output_->IsValid() && near_->IsValid() && far_->IsValid();
}

void TwirlFeedbackProcessor::ReleaseResources()
{
    input_.reset();
    output_.reset();
    near_.reset();
    far_.reset();
    current_.reset();
    previous_.reset();
}

void TwirlFeedbackProcessor::SetFrameTime(const double& time)
{
    // A moving average that takes a tenth of each new interval, so one late frame does not jerk
    // the rotation: from 0.04, an interval of 0.02 gives 0.038.
    smoothedDelta_ = smoothedDelta_ * 0.8999999761581421 + (time - previousFrameTime_) * 0.10000000149011612;
    previousFrameTime_ = time;
}

TwirlFeedbackProcessor::Alphas TwirlFeedbackProcessor::AlphasFor(float blur)
{
    // Up to 0.6 the new frame keeps full weight and farTrail is zero or negative, which Process
    // takes as no far trail. Blur 0.7 gives about 0.9, 0.593 and 0.0625.
    const float input = blur > 0.6F ? 1.0F - (blur - 0.6F) : 1.0F;
    const auto nearTrail =
        std::min(1.0F, static_cast<float>(static_cast<double>(blur / 0.8F / 1.5F) + 0.009999999776482582));
    const auto farTrail = static_cast<float>(static_cast<double>(blur - 0.6F) * 0.25 / 0.3999999761581421);
    return {input, nearTrail, farTrail};
}

bool TwirlFeedbackProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                                     EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || current_ == nullptr || previous_ == nullptr || near_ == nullptr || far_ == nullptr ||
        !far_->IsValid()) {
        return false;
    }
    const float blur = BuiltIn::Value(values, 0);
    const float rotation = BuiltIn::Value(values, 1);
    // Rotation 0.5 means no turn, and lower values turn the other way. Rotation 0.8 with a
    // smoothed interval of 0.04 gives 0.9 * 0.04 = 0.036 radians per frame.
    const auto angle = static_cast<float>(static_cast<double>((rotation - 0.5F) * 3.0F) * smoothedDelta_);
    Twirl(*near_, angle, 0.029999999329447746F);
    Twirl(*far_, angle * 0.5F, 0.03149999678134918F);
    const Alphas alphas = AlphasFor(blur);
    BuiltIn::RenderInto(renderer, current_.get(), "TwirlFeedbackProcessor", [&] {
        if (firstFrame_) {
            firstFrame_ = false;
            renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
            input_->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
            input_->SetTexture(0, picture);
            renderer->Draw(input_.get());
            // Leaves only the lambda: the copy to the target and the swap below still happen.
            return;
        }
        // The zero destination factor overwrites whatever older frame current_ still holds, so no
        // clear is needed.
        renderer->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ZERO});
        input_->SetColor({1.0F, 1.0F, 1.0F, alphas.input});
        input_->SetTexture(0, picture);
        renderer->Draw(input_.get());
        // The near trail also dims the new frame beneath it. At blur 0.7 an opaque picture keeps
        // 0.9 * 0.407, about 0.37, beside 0.59 of the trail.
        renderer->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA});
        near_->SetTexture(0, previous_.get());
        near_->SetColor({1.0F, 1.0F, 1.0F, alphas.nearTrail});
        renderer->Draw(near_.get());
        if (alphas.farTrail > 0.0F) {
            renderer->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE});
            far_->SetTexture(0, previous_.get());
            far_->SetColor({1.0F, 1.0F, 1.0F, alphas.farTrail});
            renderer->Draw(far_.get());
        }
    });
    BuiltIn::RenderInto(renderer, target, "TwirlFeedbackProcessor", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        output_->SetTexture(0, current_.get());
        renderer->Draw(output_.get());
    });
    // Only the pointers change places: this output becomes the next call's previous_ without
    // copying pixels. It must come after the copy to the target, which reads current_.
    std::swap(current_, previous_);
    return true;
}
