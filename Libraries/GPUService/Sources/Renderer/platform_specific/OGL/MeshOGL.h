#pragma once

#include <memory>

#include "Renderer/Mesh.h"

namespace GPU_OLD {

// Drawn straight from client memory, so the commits do nothing.
class MeshOGL final : public Mesh {
public:
    static std::unique_ptr<MeshOGL> Create(Renderer* renderer, int32_t vertexCount, int32_t primitive,
                                           const VertexFormat& format);
    static std::unique_ptr<MeshOGL> CreateIndexed(Renderer* renderer, int32_t vertexCount, int32_t indexCount,
                                                  int32_t primitive, const VertexFormat& format);

    MeshOGL(Renderer* renderer, int32_t vertexCount, int32_t indexCount, int32_t primitive,
            const VertexFormat& format);

    // Draws nothing into an incomplete frame buffer.
    GPUResultCode Draw(int32_t vertexCount) override;

    uint32_t GetGLMode() const noexcept { return glMode_; }
    uint32_t GetGLIndexType() const noexcept { return glIndexType_; }

private:
    uint32_t glMode_;
    uint32_t glIndexType_;
};

} // namespace GPU_OLD
