/*
 * Picks shader programs by pass name and prepares matrices and texture bindings for the elements
 * that draw surfaces. The functions keep no state of their own: a missing pool, program, render
 * state or sampler leads to an empty result or to no action, and callers test for it.
 */
#include "Engine/Graph/GraphShading.h"

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"

namespace GraphShading {

std::shared_ptr<GPU::ShaderProgram> Program(const AweSome::AweSomeRenderer* drawing, const char* pass)
{
    if (!drawing || !drawing->shaderProgramPool)
        return {};
    // The pool returns a pointer to its shared pointer, null for an unknown pass; the copy
    // returned here shares ownership with the pool.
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
    // A negative slot means the program has no such sampler, so nothing is bound.
    const int slot = program.GetTextureSlot(sampler, GPU::SHADER_PARAMETER_TEXTURE2D);
    if (slot >= 0)
        renderer.SetResource(slot, texture);
}

std::shared_ptr<GPU::ShaderProgram> SurfaceProgram(const AweSome::AweSomeRenderer* drawing,
                                                   const GraphVirtualScreenData& surface, bool checker, bool flashing)
{
    if (!surface.IsMaskEnabled()) {
        if (flashing)
            return Program(drawing, checker ? "shader_texflashcolargchecker" : "shader_texflashcolarg");
        return Program(drawing, checker ? "shader_texturedchecker" : "shader_textured_texcoparams");
    }
    // Mode 0 selects the transparent mask programs; any other value selects the black ones.
    const bool black = surface.GetMaskMode() != 0;
    if (!flashing) {
        if (black)
            return Program(drawing, checker ? "shader_blackmasktexturedcheck" : "shader_blackmasktextured");
        return Program(drawing, checker ? "shader_transmasktexturedcheck" : "shader_transmasktextured");
    }
    if (black)
        return Program(drawing, checker ? "shader_blackmasktexturedflashcheck" : "shader_blackmasktexturedflash");
    return Program(drawing, checker ? "shader_transmasktexturedcheckflash" : "shader_transmasktexturedflash");
}

Zel::Matrix4x4 ZoneTexcoords(const float* rect, bool fromSecondCorner)
{
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    Zel::Matrix4x4 m = GPU::TransformationMatrix::Identity();
    // An empty zone cannot be stretched over the surface.
    if (x1 == x0 || y0 == y1)
        return m;
    const float sx = 1.0f / (x1 - x0);
    const float sy = 1.0f / (y0 - y1);
    m.m[0] = sx;
    m.m[5] = sy;
    m.m[12] = -x0 * sx;
    m.m[13] = (fromSecondCorner ? -y1 : y0 - 1.0f) * sy;
    return m;
}

} // namespace GraphShading
