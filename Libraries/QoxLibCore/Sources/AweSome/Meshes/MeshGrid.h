/*
 * Two owners of GPU meshes that share one vertex format, a position and two sets of texture
 * coordinates. One keeps a column and a row count, the other a triangle count. Each holds its mesh
 * and vertex buffer through shared pointers, cannot be copied, and runs Destroy when it goes.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GPU/Renderer/Mesh.h"
#include "GPU/Renderer/Texture.h"
#include "GPU/Vertices.h"
#include "Math/ZelVector.h"

namespace AweSome {

// Columns x rows vertices joined into triangles; the vertices come from the caller.
class MeshGrid {
public:
    MeshGrid() = default;
    ~MeshGrid() { Destroy(); }
    MeshGrid(const MeshGrid&) = delete;
    MeshGrid& operator=(const MeshGrid&) = delete;

    int32_t Create(const GPU::RendererPtr& renderer, const Zel::Vector2D<int>& size, bool dynamic);
    int32_t UpdateVertexBuffer(const std::vector<GPU::VERTEX_3P2T2T>& vertices);
    GPU::VERTEX_3P2T2T* GetVertexData() const;
    int32_t Render(const GPU::RendererPtr& renderer);
    void Destroy();

    // Null in a newly constructed grid. The reference is to the member itself, so a caller that
    // needs the mesh for longer than this object copies the shared pointer.
    const std::shared_ptr<GPU::GPUMesh>& GetMesh() const { return mesh_; }

private:
    std::shared_ptr<GPU::GPUMesh> mesh_;
    std::shared_ptr<GPU::VertexBuffer> vertexBuffer_;
    // Both counts start at zero, which together with the null pointers above is the state before
    // Create.
    int32_t columns_ = 0;
    int32_t rows_ = 0;
};

// Free triangles, three vertices each, without indices.
class MeshTriangles {
public:
    MeshTriangles() = default;
    ~MeshTriangles() { Destroy(); }
    MeshTriangles(const MeshTriangles&) = delete;
    MeshTriangles& operator=(const MeshTriangles&) = delete;

    int32_t Create(const GPU::RendererPtr& renderer, int32_t count, bool dynamic);
    int32_t UpdateVertexBuffer(const std::vector<GPU::VERTEX_3P2T2T>& vertices);
    GPU::VERTEX_3P2T2T* GetVertexData() const;
    int32_t Render(const GPU::RendererPtr& renderer);
    void Destroy();

    const std::shared_ptr<GPU::GPUMesh>& GetMesh() const { return mesh_; }

private:
    std::shared_ptr<GPU::GPUMesh> mesh_;
    std::shared_ptr<GPU::VertexBuffer> vertexBuffer_;
    int32_t triangleCount_ = 0;
};

} // namespace AweSome
