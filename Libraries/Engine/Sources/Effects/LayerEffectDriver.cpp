/*
 * Runs the processor of one layer through each frame: BeforeFrame matches it to the current
 * effect, Process lets it draw, and AfterFrame closes the frame. Where the processor has nothing
 * to show, Process hands the input picture back, so a missing or failing effect leaves the layer's
 * picture as it was.
 */
#include "Effects/LayerEffectDriver.h"

#include "Effects/Effect.h"
#include "Effects/Processor.h"
#include "GPU/RenderTargetPool.h"

LayerEffectDriver::~LayerEffectDriver()
{
    Release();
}

bool LayerEffectDriver::CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime)
{
    // Having no processor counts as success, because there is nothing to prepare.
    if (processor_ == nullptr || processor_->CreateResources(renderer, frameTime)) {
        return true;
    }
    processor_->ReleaseResources();
    processor_.reset();
    effectName_.clear();
    return false;
}

void LayerEffectDriver::BeforeFrame(Effect* effect, GPU_OLD::Renderer* renderer, const double& frameTime)
{
    if (effect == nullptr) {
        Release();
        return;
    }
    // A processor whose resources failed stays in place under its name, so creation is not tried
    // again on every frame. One that could not be made at all is asked for again next frame.
    if (processor_ == nullptr || effectName_ != effect->GetName()) {
        Release();
        processor_ = effect->CreateProcessor();
        if (processor_ != nullptr) {
            effectName_ = effect->GetName();
            // A processor short of resources draws nothing; the layer shows
            // its picture unchanged.
            processor_->CreateResources(renderer, frameTime);
        }
    }
    if (processor_ != nullptr) {
        processor_->SetFrameTime(frameTime);
    }
}

GPU_OLD::Texture* LayerEffectDriver::Process(GPU_OLD::Renderer* renderer, RenderTargetPool* pool,
                                             GPU_OLD::Texture* input, OutputSize size,
                                             EffectParameterValues values, GPU_OLD::TextureRef& output)
{
    if (processor_ == nullptr) {
        return input;
    }
    // This path needs no pool and leaves output untouched.
    if (processor_->RendersToOwnTexture()) {
        GPU_OLD::Texture* own = processor_->ProcessToTexture(renderer, input, size, values);
        return own != nullptr ? own : input;
    }
    if (pool == nullptr) {
        return input;
    }
    GPU_OLD::TextureRef target = pool->Allocate({size.width, size.height});
    // The cast also gives null when the allocation returned no texture.
    auto* renderTarget = dynamic_cast<GPU_OLD::RenderTarget2D*>(target.Get());
    if (renderTarget == nullptr || !processor_->Process(renderer, renderTarget, input, size, values)) {
        return input;
    }
    // Handed over only after a successful draw; on the failure path the local reference lets the
    // target go.
    output = std::move(target);
    return output.Get();
}

void LayerEffectDriver::AfterFrame()
{
    if (processor_ != nullptr) {
        processor_->AfterFrame();
    }
}

void LayerEffectDriver::Release()
{
    if (processor_ != nullptr) {
        processor_->ReleaseResources();
        processor_.reset();
    }
    effectName_.clear();
}
