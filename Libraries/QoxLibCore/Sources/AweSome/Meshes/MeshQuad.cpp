/*
 * Fills vertex buffers with one constant square of two triangles. The plain quad copies it once at
 * creation, while the grid quad rewrites its first texture coordinates whenever
 * UpdateTextureCoords is called. Create has to succeed before either can render; until then Render
 * returns -3.
 */
#include "AweSome/Meshes/MeshQuad.h"

#include <array>
#include <cstring>

#include "GPU/Renderer/Renderer.h"
#include "GPU/Vertices.h"

namespace AweSome {

namespace {

// Each row is x, y, z, u, v. There is no index buffer, so the corners (-1, -1) and (1, 1), which
// both triangles use, are listed twice.
constexpr std::array<GPU::VERTEX_3P2T, 6> kUnitQuad = {{
    {-1, -1, 0, 0, 1},
    {1, 1, 0, 1, 0},
    {-1, 1, 0, 0, 0},
    {-1, -1, 0, 0, 1},
    {1, -1, 0, 1, 1},
    {1, 1, 0, 1, 0},
}};

} // namespace

int32_t MeshQuad::Create(const GPU::RendererPtr& renderer)
{
    Destroy();
    std::shared_ptr<GPU::GPUMesh> mesh;
    const int32_t result = renderer->CreateMesh(GPU::layoutTexCoord, {kUnitQuad.size(), 0}, mesh);
    // A call that reports success but yields no mesh still counts as a failure, with -80.
    if (result < 0 || !mesh) {
        return result < 0 ? result : -80;
    }
    std::memcpy(mesh->GetVertexBuffer()->GetData(), kUnitQuad.data(), sizeof(kUnitQuad));
    mesh->GetVertexBuffer()->UpdateBuffer();
    mesh_ = std::move(mesh);
    return 0;
}

int32_t MeshQuad::Render(const GPU::RendererPtr& renderer) { return mesh_ ? renderer->DrawMesh(mesh_.get(), -1) : -3; }

int32_t MeshQuadGrid::Create(const GPU::RendererPtr& renderer)
{
    Destroy();
    std::shared_ptr<GPU::GPUMesh> mesh;
    // The 1 asks for a dynamic vertex buffer, since UpdateTextureCoords writes it again later.
    if (renderer->CreateMesh(GPU::layoutDoubleTexCoord, {kUnitQuad.size(), 1}, mesh) < 0 || !mesh) {
        return -80;
    }
    mesh_ = std::move(mesh);
    return UpdateTextureCoords({0, 0}, {1, 1});
}

int32_t MeshQuadGrid::UpdateTextureCoords(const Zel::Vector2D<float>& origin, const Zel::Vector2D<float>& size)
{
    if (!mesh_) {
        return -3;
    }
    auto* vertices = reinterpret_cast<GPU::VERTEX_3P2T2T*>(mesh_->GetVertexBuffer()->GetData());
    for (size_t i = 0; i < kUnitQuad.size(); ++i) {
        const GPU::VERTEX_3P2T& unit = kUnitQuad[i];
        // Origin (0.25, 0.5) and size (0.5, 0.5) turn the top right corner's (1, 0) into (0.75,
        // 0.5) and the bottom left's (0, 1) into (0.25, 1).
        vertices[i] = {unit.x,        unit.y, unit.z, origin.x + unit.u * size.x, origin.y + unit.v * size.y,
                       unit.u,        unit.v};
    }
    return mesh_->GetVertexBuffer()->UpdateBuffer();
}

int32_t MeshQuadGrid::Render(const GPU::RendererPtr& renderer) { return mesh_ ? renderer->DrawMesh(mesh_.get(), -1) : -3; }

} // namespace AweSome
