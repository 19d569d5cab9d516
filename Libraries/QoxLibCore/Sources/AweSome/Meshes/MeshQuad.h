#pragma once

#include <cstdint>
#include <memory>

#include "GPU/Renderer/Mesh.h"
#include "GPU/Renderer/Texture.h"
#include "Math/ZelVector.h"

namespace AweSome {

// The square from (-1, -1) to (1, 1) as two triangles, v = 0 at its top.
class MeshQuad {
public:
    MeshQuad() = default;
    ~MeshQuad() { Destroy(); }
    MeshQuad(const MeshQuad&) = delete;
    MeshQuad& operator=(const MeshQuad&) = delete;

    int32_t Create(const GPU::RendererPtr& renderer);
    int32_t Render(const GPU::RendererPtr& renderer);
    void Destroy() { mesh_.reset(); }

    const std::shared_ptr<GPU::GPUMesh>& GetMesh() const { return mesh_; }

private:
    std::shared_ptr<GPU::GPUMesh> mesh_;
};

// The unit quad showing a window of its texture; the second texture
// coordinates are the quad's own.
class MeshQuadGrid {
public:
    MeshQuadGrid() = default;
    ~MeshQuadGrid() { Destroy(); }
    MeshQuadGrid(const MeshQuadGrid&) = delete;
    MeshQuadGrid& operator=(const MeshQuadGrid&) = delete;

    int32_t Create(const GPU::RendererPtr& renderer);
    int32_t UpdateTextureCoords(const Zel::Vector2D<float>& origin, const Zel::Vector2D<float>& size);
    int32_t Render(const GPU::RendererPtr& renderer);
    void Destroy() { mesh_.reset(); }

    const std::shared_ptr<GPU::GPUMesh>& GetMesh() const { return mesh_; }

private:
    std::shared_ptr<GPU::GPUMesh> mesh_;
};

} // namespace AweSome
