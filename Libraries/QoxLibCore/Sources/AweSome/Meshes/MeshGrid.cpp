/*
 * Builds and draws two kinds of mesh over the same vertex layout: a grid whose index buffer joins
 * neighbouring vertices into triangles, and a plain list with three vertices per triangle. Create
 * first drops the old mesh and stores the new one only once it is complete, so a failure leaves
 * the object empty. While empty, updating and rendering answer -3 and the vertex pointer is null.
 */
#include "AweSome/Meshes/MeshGrid.h"

#include <algorithm>
#include <cstring>

#include "GPU/Renderer/Renderer.h"

namespace AweSome {

namespace {

// Copies what fits of the vertices and uploads them.
int32_t CopyVertices(const std::shared_ptr<GPU::VertexBuffer>& buffer, const std::vector<GPU::VERTEX_3P2T2T>& vertices)
{
    if (!buffer) {
        return -3;
    }
    // With 10 vertices for a buffer of 8, the first 8 are copied; with fewer than the buffer
    // holds, the remaining ones keep their earlier contents.
    const size_t count = std::min<size_t>(vertices.size(), buffer->GetVertexCount());
    if (count > 0) {
        std::memcpy(buffer->GetData(), vertices.data(), count * sizeof(GPU::VERTEX_3P2T2T));
    }
    buffer->UpdateBuffer();
    return 0;
}

GPU::VERTEX_3P2T2T* Vertices(const std::shared_ptr<GPU::VertexBuffer>& buffer)
{
    return buffer ? reinterpret_cast<GPU::VERTEX_3P2T2T*>(buffer->GetData()) : nullptr;
}

} // namespace

int32_t MeshGrid::Create(const GPU::RendererPtr& renderer, const Zel::Vector2D<int>& size, bool dynamic)
{
    Destroy();
    if (size.x < 2 || size.y < 2) {
        return -3;
    }
    const auto columns = static_cast<uint64_t>(size.x);
    const auto rows = static_cast<uint64_t>(size.y);
    GPU::ZEL_GPU_DESC_INDEXBUFFER indexDesc;
    // Each cell between four neighbouring vertices takes two triangles: 4 columns by 3 rows make 3
    // * 2 cells and 36 indices.
    indexDesc.indexCount = 6 * (columns - 1) * (rows - 1);
    indexDesc.dynamic = 0;
    indexDesc.indexFormat = 2;
    std::shared_ptr<GPU::GPUMesh> mesh;
    if (renderer->CreateMesh(GPU::layoutDoubleTexCoord, {columns * rows, static_cast<uint8_t>(dynamic ? 1 : 0)},
                             indexDesc, mesh) < 0 ||
        !mesh) {
        return -80;
    }
    // Indices are stored in 16 bits, so vertex numbers must not pass 65535, which a grid of 256 by
    // 256 just reaches.
    auto* index = reinterpret_cast<uint16_t*>(mesh->GetIndexBuffer()->GetData());
    for (uint64_t r = 0; r + 1 < rows; ++r) {
        for (uint64_t j = 0; j + 1 < columns; ++j) {
            // c is the cell's first corner. With 4 columns, r = 1 and j = 2 give c = 6 and the
            // triangles 6, 10, 11 and 6, 11, 7, which share the diagonal from 6 to 11.
            const uint64_t c = r * columns + j;
            for (const uint64_t value : {c, c + columns, c + columns + 1, c, c + columns + 1, c + 1}) {
                *index++ = static_cast<uint16_t>(value);
            }
        }
    }
    mesh->GetIndexBuffer()->UpdateBuffer();
    mesh_ = std::move(mesh);
    vertexBuffer_ = mesh_->GetVertexBuffer();
    columns_ = size.x;
    rows_ = size.y;
    return 0;
}

int32_t MeshGrid::UpdateVertexBuffer(const std::vector<GPU::VERTEX_3P2T2T>& vertices)
{
    return CopyVertices(vertexBuffer_, vertices);
}

// The pointer does not keep the buffer alive, so fetch it again after Create or Destroy.
GPU::VERTEX_3P2T2T* MeshGrid::GetVertexData() const { return Vertices(vertexBuffer_); }

int32_t MeshGrid::Render(const GPU::RendererPtr& renderer) { return mesh_ ? renderer->DrawMesh(mesh_.get(), -1) : -3; }

void MeshGrid::Destroy()
{
    vertexBuffer_.reset();
    mesh_.reset();
    columns_ = 0;
    rows_ = 0;
}

int32_t MeshTriangles::Create(const GPU::RendererPtr& renderer, int32_t count, bool dynamic)
{
    Destroy();
    if (count < 1) {
        return -3;
    }
    std::shared_ptr<GPU::GPUMesh> mesh;
    if (renderer->CreateMesh(GPU::layoutDoubleTexCoord,
                             {3 * static_cast<uint64_t>(count), static_cast<uint8_t>(dynamic ? 1 : 0)}, mesh) < 0 ||
        !mesh) {
        return -80;
    }
    mesh_ = std::move(mesh);
    vertexBuffer_ = mesh_->GetVertexBuffer();
    triangleCount_ = count;
    return 0;
}

int32_t MeshTriangles::UpdateVertexBuffer(const std::vector<GPU::VERTEX_3P2T2T>& vertices)
{
    return CopyVertices(vertexBuffer_, vertices);
}

GPU::VERTEX_3P2T2T* MeshTriangles::GetVertexData() const { return Vertices(vertexBuffer_); }

int32_t MeshTriangles::Render(const GPU::RendererPtr& renderer) { return mesh_ ? renderer->DrawMesh(mesh_.get(), -1) : -3; }

void MeshTriangles::Destroy()
{
    vertexBuffer_.reset();
    mesh_.reset();
    triangleCount_ = 0;
}

} // namespace AweSome
