#pragma once

#include <memory>

#include "GPU/Renderer/Renderer.h"
#include "Math/ZelVector.h"

namespace AweSome {
class AweSomeRenderer;
class MeshLineSimple;
class MeshQuad;
}

class GraphEditorViewData;

// What the editor views' elements share: whether the view can be drawn, its
// target and projection, the canvas border and the multisampling resolve.
namespace GraphEditorViewDrawing {

// The view (editor data, renderer, display output) exists and its swap chain
// is ready for drawing.
bool ViewIsDrawable(const GPU::RendererPtr& renderer, const GraphEditorViewData* view);
// The view's swap chain; none without a display output (or, with
// enabledOnly, a disabled one).
std::shared_ptr<GPU::SwapChain> SwapChainOf(GPU::Renderer& renderer, const GraphEditorViewData& view,
                                            bool enabledOnly);
// Draws into the view's multisampled target when it has one, else into the
// swap chain; the viewport is the swap chain's.
void TargetView(GPU::Renderer& renderer, const GraphEditorViewData& view, const std::shared_ptr<GPU::SwapChain>& chain);
// Identity matrices, then the view's projection.
void LoadViewProjection(GPU::Renderer& renderer, const GraphEditorViewData& view);
// The four canvas edges, one view pixel wide.
void BuildCanvasBorder(AweSome::MeshLineSimple& border, const GraphEditorViewData& view,
                       const Zel::Vector4D<float>& colour);
// Resolves the multisampled target and shows the result in the swap chain; a
// failed resolve switches the view's multisampling off. False on failure.
bool ResolveIntoSwapChain(const GPU::RendererPtr& renderer, const AweSome::AweSomeRenderer* drawing,
                          GraphEditorViewData& view, const std::shared_ptr<GPU::SwapChain>& chain,
                          AweSome::MeshQuad* identityQuad);

} // namespace GraphEditorViewDrawing
