/*
 * Adapts the engine's processor calls to an FXProcessor, which holds the effect's state and draws.
 * The renderer arguments of the calls are ignored in favour of the one given at construction, and
 * the pool kept here is passed along with every Process call.
 */
#include "Effects/ShaderFXLoader/ShaderFXProcessor.h"

#include "Effects/ShaderFXLoader/FXProcessor.h"
#include "Renderer/Texture.h"

ShaderFXProcessor::ShaderFXProcessor(GPU_OLD::Renderer* renderer, const FXCore& core, RenderTargetPool* pool)
    : Processor(renderer)
    , processor_(std::make_unique<FXProcessor>(renderer, core))
    , pool_(pool)
{
}

// Defined here, where FXProcessor is a complete type, as the unique_ptr needs that to delete it.
ShaderFXProcessor::~ShaderFXProcessor() = default;

bool ShaderFXProcessor::CreateResources(GPU_OLD::Renderer* /*renderer*/, const double& frameTime)
{
    return processor_->Reset(frameTime);
}

void ShaderFXProcessor::ReleaseResources() { processor_->ReleaseResources(); }

void ShaderFXProcessor::SetFrameTime(const double& time) { processor_->SetTime(time); }

bool ShaderFXProcessor::Process(GPU_OLD::Renderer* /*renderer*/, GPU_OLD::RenderTarget2D* target,
                                GPU_OLD::Texture* input, OutputSize size, EffectParameterValues values)
{
    return processor_->Process(target, input, {size.width, size.height}, pool_, static_cast<int64_t>(values.size()),
                               values.data());
}

void ShaderFXProcessor::AfterFrame() { processor_->EndFrame(); }
