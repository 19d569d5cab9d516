#include "Effects/Processor.h"

bool Processor::Process(GPU_OLD::Renderer* /*renderer*/, GPU_OLD::RenderTarget2D* /*target*/,
                        GPU_OLD::Texture* /*input*/, OutputSize /*size*/, EffectParameterValues /*values*/)
{
    return false;
}

GPU_OLD::Texture* Processor::ProcessToTexture(GPU_OLD::Renderer* /*renderer*/, GPU_OLD::Texture* /*input*/,
                                              OutputSize /*size*/, EffectParameterValues /*values*/)
{
    return nullptr;
}
