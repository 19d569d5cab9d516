#pragma once

#include <memory>

#include "Renderer/GPUSurface.h"

namespace GPU_OLD {

// A rectangle placed in pixels of the target, origin at the top left.
class GPUScreenSurface : public MappedObject {
public:
    GPUScreenSurface(Renderer* renderer, int unitCount, const VertexFormat& format);

    void SetRect(Int2 position, Int2 size, Int2 targetSize);
    void SetTexCoords(Float2 topLeft, Float2 bottomRight);
    GPUResultCode Draw() override;

private:
    Int2 targetSize_;
};

// The bands between and around a grid of screen cells, and an outline
// around one selected cell.
class GPUScreenGrid : public GraphicalObject {
public:
    explicit GPUScreenGrid(Renderer* renderer);
    ~GPUScreenGrid() override;

    // Nothing for an empty target or an unchanged layout.
    void SetLayout(Int2 origin, Int2 size, int32_t rows, int32_t columns, int32_t bandWidth, Int2 targetSize,
                   const Float4& bandColour);
    // -1 removes the outline.
    void SetSelection(int32_t cell, const Float4& colour);
    GPUResultCode Draw() override;

    int32_t GetSelection() const noexcept { return selection_; }
    Mesh* GetHighlightMesh() const noexcept { return highlight_.get(); }

private:
    void AddQuad(Mesh& mesh, int32_t& vertex, int32_t left, int32_t top, int32_t width, int32_t height);
    void BuildHighlight();
    void PushPixelMapping();

    int32_t selection_ = -1;
    Float4 highlightColour_{};
    Int2 origin_{};
    Int2 size_{};
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    int32_t bandWidth_ = 1;
    Int2 targetSize_{};
    std::unique_ptr<Mapping> ownedMapping_;
    std::unique_ptr<Mesh> highlight_;
};

} // namespace GPU_OLD
