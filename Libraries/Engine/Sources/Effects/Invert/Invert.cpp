/*
 * Inverts a picture with one textured surface whose colour stage subtracts the texture from white.
 * CreateResources sets that stage up once, so Process only binds the input and draws.
 * FoldsIntoBlend offers the same result as a named program, for a caller that can do the inversion
 * while blending instead of in a pass of its own.
 */
#include "Effects/Invert/Invert.h"

#include "Effects/PictureFold.h"
#include "Graph/Base/GuardedCall.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"

using namespace GPU_OLD;

Invert::Invert()
    : GPUEffect(L"Invert")
{
    // Level 0 still excludes an unsupported GPU, which counts as -1 when the library compares
    // levels.
    SetRequiredGpuLevel(0);
}

std::unique_ptr<Processor> Invert::CreateProcessor()
{
    return std::make_unique<InvertProcessor>(renderer_);
}

InvertProcessor::~InvertProcessor() = default;

bool InvertProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    if (renderer == nullptr) {
        return false;
    }
    surface_ = std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(true, false, {2}));
    if (!surface_->IsValid()) {
        return false;
    }
    surface_->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    // The order of the operands matters: white minus a texture value of 0.25 gives 0.75, while the
    // reverse would go below zero.
    surface_->GetMapping()->SetColorOperation(0, {COMBINE_SUBTRACT, OPERAND_PREVIOUS_COLOR, OPERAND_TEXTURE_COLOR, 0});
    // Alpha is passed through, since subtracting it too would turn opaque pixels transparent.
    surface_->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    return true;
}

void InvertProcessor::ReleaseResources()
{
    surface_.reset();
}

bool InvertProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                              EffectParameterValues /*values*/)
{
    // The cast yields null for a null input as well as for another kind of texture.
    auto* picture = dynamic_cast<Texture2D*>(input);
    if (picture == nullptr || !picture->IsValid() || surface_ == nullptr) {
        return false;
    }
    if (renderer->BeginRenderToTexture(target) != Result::kOK) {
        return false;
    }
    GuardedCall("InvertProcessor", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        surface_->SetTexture(0, picture);
        renderer->Draw(surface_.get());
    });
    // Pairs with the successful begin above; a failed begin returns before reaching it.
    renderer->EndRender();
    return true;
}

bool InvertProcessor::FoldsIntoBlend(EffectParameterValues /*values*/, PictureFold& fold) const
{
    // Without its surface Process draws nothing.
    if (surface_ == nullptr) {
        return false;
    }
    fold.program = L"invert_fold";
    fold.values = {};
    return true;
}
