/*
 * Provides the drawing steps shared by the editor views, as free functions that keep no state of
 * their own. A caller looks up the swap chain, chooses the target, loads the projection and draws;
 * if it drew into the multisampled target, ResolveIntoSwapChain then brings the picture to the
 * swap chain. The view data supplies the targets and the projection, and changes only when a
 * resolve fails.
 */
#include "Engine/Graph/GraphEditorViewDrawing.h"

#include <cstring>

#include <gsl/span>

#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "Engine/Graph/GraphShading.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Log/ZelLog.h"

namespace GraphEditorViewDrawing {

bool ViewIsDrawable(const GPU::RendererPtr& renderer, const GraphEditorViewData* view)
{
    // The order matters: each pointer is tested before it is used, and a negative result from the
    // renderer counts as not ready.
    return view && renderer && view->GetDisplayOutput() &&
           renderer->IsSwapchainReadyForDrawing(view->GetDisplayOutput()) >= 0;
}

std::shared_ptr<GPU::SwapChain> SwapChainOf(GPU::Renderer& renderer, const GraphEditorViewData& view, bool enabledOnly)
{
    const GPU::DisplaySettingsOutputPtr& display = view.GetDisplayOutput();
    // The identifier is optional and is dereferenced below, so a display without one yields no
    // swap chain.
    if (!display || (enabledOnly && !display->enabled_) || !display->uniqueIdentifier_)
        return {};
    return renderer.GetSwapChain(*display->uniqueIdentifier_);
}

void TargetView(GPU::Renderer& renderer, const GraphEditorViewData& view, const std::shared_ptr<GPU::SwapChain>& chain)
{
    if (GPU::RenderTarget2D* multiSampled = view.GetMultiSampledTarget())
        renderer.SetRenderTarget(gsl::span<GPU::RenderTarget2D* const>(&multiSampled, 1), nullptr);
    else
        renderer.SetRenderTarget(chain);
    // The size comes from the swap chain on both paths, so chain must not be null even when the
    // multisampled target is used.
    renderer.SetViewport({0, 0, int32_t(chain->width), int32_t(chain->height)});
}

void LoadViewProjection(GPU::Renderer& renderer, const GraphEditorViewData& view)
{
    // The reset has to come first, as it would otherwise overwrite the projection. With no current
    // render state, the projection is left out.
    GraphShading::ResetMatrices(renderer);
    const auto& state = renderer.GetCurrentRenderState();
    if (!state)
        return;
    Zel::Matrix4x4 projection;
    std::memcpy(projection.m, view.GetProjection().data(), sizeof(projection.m));
    state->projectionMatrix.SetMatrix(projection);
}

void BuildCanvasBorder(AweSome::MeshLineSimple& border, const GraphEditorViewData& view,
                       const Zel::Vector4D<float>& colour)
{
    const Zel::Vector2D<float>& pixel = view.GetOnePixel();
    // Half a pixel to either side of the edge gives a full pixel: a view pixel of 0.004 by 0.002
    // gives half widths of 0.002, 0.001 and 0.002.
    border.halfWidth = {0.5f * pixel.x, 0.5f * pixel.y, 0.5f * pixel.x};
    border.color = colour;
    const Zel::Vector3D<float> corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    border.BeginLineDrawing();
    // The modulo closes the outline: for i = 3 the line runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i)
        border.AddLine(corners[i], corners[(i + 1) % 4]);
    border.EndLineDrawing();
}

bool ResolveIntoSwapChain(const GPU::RendererPtr& renderer, const AweSome::AweSomeRenderer* drawing,
                          GraphEditorViewData& view, const std::shared_ptr<GPU::SwapChain>& chain,
                          AweSome::MeshQuad* identityQuad)
{
    // On failure the swap chain is left untouched, so this frame's drawing does not reach it.
    if (renderer->ResolveResource(view.GetResolveTarget(), view.GetMultiSampledTarget()) < 0) {
        ZEL_LOG_INFO("Failed to resolve multisampled rendertarget, disabling multisampling");
        view.DisableMultiSampling();
        return false;
    }
    // Without blending the resolved picture replaces what is in the swap chain, whatever its
    // alpha.
    renderer->SetBlendState(GraphShading::kNoBlending);
    renderer->SetRenderTarget(chain);
    renderer->SetViewport({0, 0, int32_t(chain->width), int32_t(chain->height)});
    if (auto program = GraphShading::Program(drawing, "shader_ide_textured")) {
        renderer->SetShaderProgram(program);
        renderer->ApplyShaderParameters();
        renderer->SetResource(0, view.GetResolveTarget());
        if (identityQuad)
            identityQuad->Render(renderer);
    }
    return true;
}

} // namespace GraphEditorViewDrawing
