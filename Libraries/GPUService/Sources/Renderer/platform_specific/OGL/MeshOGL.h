#pragma once

#include <memory>
#include <vector>

#include "Renderer/Mesh.h"

namespace GPU_OLD {

class GLContext;

// Drawn in the renderer's main context from a vertex buffer (with a vertex
// array object where the context has them) that follows the client arrays:
// each draw compares the arrays with what the buffer holds and copies them
// only when they changed, so producers need not commit. Other contexts may
// not share the buffer, so there the arrays are drawn from client memory.
class MeshOGL final : public Mesh {
public:
    static std::unique_ptr<MeshOGL> Create(Renderer* renderer, int32_t vertexCount, int32_t primitive,
                                           const VertexFormat& format);
    static std::unique_ptr<MeshOGL> CreateIndexed(Renderer* renderer, int32_t vertexCount, int32_t indexCount,
                                                  int32_t primitive, const VertexFormat& format);

    MeshOGL(Renderer* renderer, int32_t vertexCount, int32_t indexCount, int32_t primitive,
            const VertexFormat& format);
    ~MeshOGL() override;

    // Draws nothing into an incomplete frame buffer.
    GPUResultCode Draw(int32_t vertexCount) override;

    uint32_t GetGLMode() const noexcept { return glMode_; }
    uint32_t GetGLIndexType() const noexcept { return glIndexType_; }

private:
    // Makes the buffer and brings it up to the arrays; false when the
    // arrays are to be drawn from client memory.
    bool UpdateBuffer();
    void UpdateIndexBuffer();
    // Points the arrays at their offsets in the bound buffer or at client
    // memory, and enables them; the bits of the coordinate sets enabled.
    uint32_t EnableArrays(bool fromBuffer);
    static void DisableArrays(uint32_t coordinateSets);

    uint32_t glMode_;
    uint32_t glIndexType_;
    // The context the buffer and vertex array live in: the renderer's main
    // one, which lives as long as the renderer.
    GLContext* bufferContext_ = nullptr;
    // A mesh may outlive its renderer (one held by a library of generators
    // that ends with the program's static objects): its names then went
    // with the context, which must not be touched.
    std::weak_ptr<const void> rendererLifetime_;
    uint32_t buffer_ = 0;
    // The indices' buffer, 0 for a mesh without indices.
    uint32_t indexBuffer_ = 0;
    uint32_t vertexArray_ = 0;
    // Whether the context has vertex array objects.
    bool vertexArrays_ = false;
    // What the buffer holds: every array one after the other.
    std::vector<float> held_;
    // What the index buffer holds, whatever the width.
    std::vector<uint8_t> heldIndices_;
};

} // namespace GPU_OLD
