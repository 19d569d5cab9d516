#pragma once

#include <array>
#include <memory>

#include "Renderer/GraphicalObject.h"

namespace GPU_OLD {

class Mapping;
class Texture2D;

// A drawable that owns its mapping: each unit's alpha operation is given at
// construction and textures are bound by unit.
class MappedObject : public GraphicalObject {
public:
    MappedObject(Renderer* renderer, int unitCount, const VertexFormat& format, Int4 alphaOperation);
    ~MappedObject() override;

    GPUResultCode SetTexture(int unit, Texture2D* texture);
    void SetColor(const Float4& colour);
    int GetUnitCount() const noexcept { return unitCount_; }

protected:
    // Texture coordinates of a vertex for every unit of up to 3 floats.
    void SetTexCoordAllUnits(int32_t vertex, float u, float v, float w = 1.0F);

    std::unique_ptr<Mapping> ownedMapping_;
    int unitCount_;
    VertexFormat format_;
};

// A quad over the whole target (half size (1, 1)) in device coordinates,
// texture row 0 at the top.
class GPUSurface : public MappedObject {
public:
    GPUSurface(Renderer* renderer, int unitCount, const VertexFormat& format, Float2 halfSize = {1.0F, 1.0F},
               Float2 offsetFactor = {1.0F, 1.0F});

    GPUResultCode Draw() override;
    GPUResultCode DrawFitted();
    GPUResultCode RenderSecond() override { return DrawFitted(); }

    Float2 GetOffset() const noexcept { return offset_; }

private:
    void WritePositions();
    void Refresh();

    Float2 halfSize_;
    Float2 offset_;
    Float2 offsetFactor_;
};

// A quadrilateral of four corners (0..1, y downwards) that shows exactly its
// own part of the texture; drawn as a fan around the corners' centre.
class GPUCropSurface : public MappedObject {
public:
    using Corners = std::array<Float2, 4>;

    GPUCropSurface(Renderer* renderer, int unitCount, const VertexFormat& format);

    // Takes the corners and depth (a depth above 0 gives the centre a third
    // coordinate of 1 / depth) and draws.
    GPUResultCode DrawFitted(const Corners& corners, float depth = -1.0F);
    GPUResultCode RenderSecond() override { return DrawFitted(corners_, depth_); }

private:
    void WriteVertices();

    Float2 offset_;
    Corners corners_{Float2{0, 0}, Float2{1, 0}, Float2{1, 1}, Float2{0, 1}};
    float depth_ = -1.0F;
};

// A regular grid whose vertices warp code may move one by one through the mesh.
class GPUGrid : public MappedObject {
public:
    GPUGrid(Renderer* renderer, int unitCount, const VertexFormat& format, Float2 halfSize, Int2 gridSize);

    GPUResultCode Draw() override;

    Int2 GetGridSize() const noexcept { return {columns_, rows_}; }

private:
    int32_t columns_;
    int32_t rows_;
    Float2 halfSize_;
    Float2 offset_;
};

} // namespace GPU_OLD
