#pragma once

#include <cstdint>
#include <memory>

#include "GPU/Renderer/Mesh.h"
#include "GPU/Renderer/Texture.h"
#include "Math/ZelVector.h"

namespace AweSome {

// Thick lines, each a rectangle of two triangles around its segment, widened
// across the plane of `normal` by `halfWidth`.
class MeshLineSimple {
public:
    struct Vertex {
        float x, y, z;
        float r, g, b, a;
    };

    MeshLineSimple() = default;
    ~MeshLineSimple() { Destroy(); }
    MeshLineSimple(const MeshLineSimple&) = delete;
    MeshLineSimple& operator=(const MeshLineSimple&) = delete;

    int32_t Create(const GPU::RendererPtr& renderer, uint32_t capacity);
    void BeginLineDrawing() { lineCount_ = 0; }
    // Lines written as they stand are not sent again: the editor rewrites
    // every surface's lines at each resynchronisation, mostly unchanged.
    void AddLine(const Zel::Vector3D<float>& p0, const Zel::Vector3D<float>& p1);
    void AddLine(const Zel::Vector3D<float>& p0, const Zel::Vector4D<float>& c0, const Zel::Vector3D<float>& p1,
                 const Zel::Vector4D<float>& c1);
    // Sends the lines to the GPU when any differs from what it holds.
    int32_t EndLineDrawing();
    int32_t Render(const GPU::RendererPtr& renderer);
    int32_t Render(const GPU::RendererPtr& renderer, uint32_t n);
    void Destroy();

    uint32_t GetLineCount() const { return lineCount_; }
    uint32_t GetCapacity() const { return capacity_; }
    const Vertex* GetVertexData() const { return vertices_; }

    Zel::Vector3D<float> halfWidth{5.5f, 5.5f, 5.5f};
    Zel::Vector3D<float> normal{0, 0, 0};
    Zel::Vector4D<float> color{0, 0, 0, 0};

private:
    std::shared_ptr<GPU::GPUMesh> mesh_;
    std::shared_ptr<GPU::VertexBuffer> vertexBuffer_;
    uint32_t capacity_ = 0;
    uint32_t lineCount_ = 0;
    Vertex* vertices_ = nullptr;
    // Whether the vertices differ from the buffer's on the GPU.
    bool changed_ = true;
};

} // namespace AweSome
