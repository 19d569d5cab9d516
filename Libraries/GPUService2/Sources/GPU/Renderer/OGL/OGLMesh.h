#pragma once

#include <map>

#include "GPU/Renderer/Mesh.h"

namespace GPU {

class OGLVertexBuffer final : public VertexBuffer {
public:
    ~OGLVertexBuffer() override;
    int32_t create(const RendererPtr& owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER desc) override;
    // The whole CPU copy, every time.
    int32_t UpdateBuffer() override;
    uint32_t GetGLBuffer() const { return glBuffer; }

private:
    uint32_t glBuffer = 0;
};

class OGLIndexBuffer final : public IndexBuffer {
public:
    ~OGLIndexBuffer() override;
    int32_t UpdateBuffer() override;
    uint32_t GetGLBuffer() const { return glBuffer; }

private:
    uint32_t glBuffer = 0;
};

// Attribute locations belong to the linked program: one vertex array per
// program that draws the mesh.
class OGLMesh final : public GPUMesh {
public:
    ~OGLMesh() override;
    int32_t render(Renderer* owner, const std::shared_ptr<ShaderProgram>& program, int first, int count) override;
    // 0 without a program, -3 (all bits of a GL name) when none can be made.
    uint32_t GetOGLVAO(const ShaderProgram* program, InputLayout layout);

    size_t GetVertexArrayCount() const { return vaoByProgram.size(); }

private:
    uint64_t lastProgramId = 0;
    uint32_t lastVAO = 0;
    std::map<uint64_t, uint32_t> vaoByProgram;
};

} // namespace GPU

namespace GPU {

// The OpenGL renderers' buffer and mesh creation: the object is handed out
// only when its creation succeeds.
int32_t CreateOGLVertexBuffer(Renderer* owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER desc,
                              std::shared_ptr<VertexBuffer>& out);
int32_t CreateOGLIndexBuffer(Renderer* owner, ZEL_GPU_DESC_INDEXBUFFER desc, std::shared_ptr<IndexBuffer>& out);
int32_t CreateOGLMesh(Renderer* owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                      const ZEL_GPU_DESC_INDEXBUFFER* indexDesc, std::shared_ptr<GPUMesh>& out);

} // namespace GPU
