#pragma once

#include <utility>

#include "Model/RenderLayers/GraphRenderLayers.h"
#include "GPU/RenderTargetPool.h"
#include "Graph/Base/TexturePins.h"

// One drawing pass of a layer element: the input picture drawn into a pooled
// target of the layer's output size, which goes to the output pin. The
// input goes on instead (drawing nothing) when there is none, when the
// element passes it through, when the layer has no output or an output of no
// pixels, or when no target can be had.
template <typename Draw>
void RunOutputTargetPass(const InputTexturePin& input, OutputTexturePin& output, GraphOutputRecord* const* record,
                         RenderTargetPool* pool, bool passThrough, Draw&& draw)
{
    GPU_OLD::Texture2D* picture = input.GetTexture();
    GraphOutputRecord* current = record != nullptr ? *record : nullptr;
    if (picture == nullptr || passThrough || current == nullptr || pool == nullptr || current->size.x <= 0 ||
        current->size.y <= 0) {
        output.SetTexture(picture);
        return;
    }
    GPU_OLD::TextureRef target = pool->Allocate(current->size);
    auto* texture = static_cast<GPU_OLD::Texture2D*>(target.Get());
    if (texture == nullptr) {
        output.SetTexture(picture);
        return;
    }
    std::forward<Draw>(draw)(picture, texture);
    output.SetTexture(texture);
}
