/*
 * Data goes from the caller into a buffer's CPU copy and from there to the GPU: create sizes the
 * copy, the caller fills it through GetData, and UpdateBuffer sends it. A mesh holds one vertex
 * buffer and perhaps an index buffer, and render draws them with a given shader program. Buffers
 * and meshes each hold a handle to the renderer, which keeps it alive as long as they live.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <gsl/span>

#include "GPU/Renderer/Texture.h"

// Vertex and index buffers with their CPU copies, and meshes over them.
namespace GPU {

class ShaderProgram;

// One vertex attribute. There is no offset field: an element begins where the ones before it end,
// so the order in the array is the order in memory.
struct INPUT_LAYOUT_DESC {
    const char* semanticName;
    uint16_t semanticIndex;
    uint8_t format;
};

using InputLayout = gsl::span<const INPUT_LAYOUT_DESC>;

// Meshes point into these and never copy them.
extern const std::array<INPUT_LAYOUT_DESC, 3> layoutNormalTexCoord;
extern const std::array<INPUT_LAYOUT_DESC, 2> layoutTexCoord;
extern const std::array<INPUT_LAYOUT_DESC, 2> layoutColor;
extern const std::array<INPUT_LAYOUT_DESC, 3> layoutColorTexCoord;
extern const std::array<INPUT_LAYOUT_DESC, 3> layoutDoubleTexCoord;

// Bytes of one element; nothing for a format outside 1 to 9.
uint64_t ElementSize(const INPUT_LAYOUT_DESC& element);
uint64_t LayoutStride(InputLayout layout);

struct ZEL_GPU_DESC_VERTEXBUFFER {
    uint64_t vertexCount = 0;
    // Only the lowest bit counts: 1 and 3 mean dynamic, 0 and 2 do not.
    uint8_t dynamic = 0;
};

struct ZEL_GPU_DESC_INDEXBUFFER {
    uint64_t indexCount = 0;
    uint8_t dynamic = 0;
    // 2: 16-bit indices; anything else 32-bit.
    uint8_t indexFormat = 2;
};

class VertexBuffer {
public:
    VertexBuffer() = default;
    virtual ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    virtual int32_t create(const RendererPtr& renderer, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER desc) = 0;
    virtual int32_t UpdateBuffer() = 0;

    // Null before create. Another create replaces the array, so a pointer kept from before then
    // dangles.
    uint8_t* GetData() { return data.get(); }
    uint64_t GetStride() const { return stride; }
    uint64_t GetVertexCount() const { return vertexCount; }
    bool IsDynamic() const { return dynamic; }

protected:
    // Call it after stride and vertexCount are set, since it reports their product to the renderer
    // and the destructor takes the same product back.
    void internalInit(const RendererPtr& owner);

    std::unique_ptr<uint8_t[]> data;
    uint64_t stride = 0;
    uint64_t vertexCount = 0;
    bool dynamic = false;
    RendererPtr renderer;
};

class IndexBuffer {
public:
    IndexBuffer() = default;
    virtual ~IndexBuffer();
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    // Allocates only the zeroed CPU copy and counts its bytes; the GPU side is left to
    // UpdateBuffer.
    virtual int32_t create(const RendererPtr& owner, ZEL_GPU_DESC_INDEXBUFFER desc);
    virtual int32_t UpdateBuffer() = 0;

    uint8_t* GetData() { return data.get(); }
    uint64_t GetIndexCount() const { return indexCount; }
    uint64_t GetByteSize() const { return byteSize; }
    uint64_t GetIndexSize() const { return indexFormat == 2 ? 2 : 4; }
    uint8_t GetIndexFormat() const { return indexFormat; }
    bool IsDynamic() const { return dynamic; }

protected:
    std::unique_ptr<uint8_t[]> data;
    uint64_t indexCount = 0;
    uint64_t byteSize = 0;
    bool dynamic = false;
    uint8_t indexFormat = 2;
    RendererPtr renderer;
};

class GPUMesh {
public:
    GPUMesh() = default;
    virtual ~GPUMesh();
    GPUMesh(const GPUMesh&) = delete;
    GPUMesh& operator=(const GPUMesh&) = delete;

    virtual int32_t create(const RendererPtr& owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc);
    virtual int32_t create(const RendererPtr& owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                           ZEL_GPU_DESC_INDEXBUFFER indexDesc);
    // Count in triangles; a negative count draws everything.
    virtual int32_t render(Renderer* owner, const std::shared_ptr<ShaderProgram>& program, int first, int count) = 0;

    const std::shared_ptr<VertexBuffer>& GetVertexBuffer() const { return vertexBuffer; }
    const std::shared_ptr<IndexBuffer>& GetIndexBuffer() const { return indexBuffer; }
    InputLayout GetInputLayout() const { return inputLayout; }

protected:
    // Shared, so a caller that took a buffer from a getter can keep it after the mesh is gone.
    std::shared_ptr<VertexBuffer> vertexBuffer;
    std::shared_ptr<IndexBuffer> indexBuffer;
    // A span that does not own its elements: the array passed to create must outlive the mesh, as
    // the global layouts do.
    InputLayout inputLayout;
    RendererPtr renderer;
};

} // namespace GPU
