#include "Engine/Graph/GraphShading.h"

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Shaders/ShaderProgramPool.h"

namespace GraphShading {

std::shared_ptr<GPU::ShaderProgram> Program(const AweSome::AweSomeRenderer* drawing, const char* pass)
{
    if (!drawing || !drawing->shaderProgramPool)
        return {};
    const auto* slot = drawing->shaderProgramPool->Find(pass);
    return slot ? *slot : nullptr;
}

void ResetMatrices(GPU::Renderer& renderer)
{
    const auto& state = renderer.GetCurrentRenderState();
    if (!state)
        return;
    state->worldMatrix.LoadIdentity();
    state->viewMatrix.LoadIdentity();
    state->projectionMatrix.LoadIdentity();
}

void BindTexture(GPU::Renderer& renderer, const GPU::ShaderProgram& program, GPU::ShaderParameterHash sampler,
                 GPU::Texture2D* texture)
{
    const int slot = program.GetTextureSlot(sampler, GPU::SHADER_PARAMETER_TEXTURE2D);
    if (slot >= 0)
        renderer.SetResource(slot, texture);
}

} // namespace GraphShading
