/*
 * Defines the shared vertex layouts, works out their sizes and builds buffers and meshes from
 * them. Each buffer reports its bytes to the renderer when it is set up and takes them back in its
 * destructor, so the renderer's totals stay balanced only if size and count do not change in
 * between. A mesh asks the renderer for its buffers, so the renderer decides their concrete type.
 */
#include "GPU/Renderer/Mesh.h"

#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"

namespace GPU {

// The elements lie packed in this order: position at byte 0, normal at 12, texture coordinates at
// 24, with a stride of 32.
const std::array<INPUT_LAYOUT_DESC, 3> layoutNormalTexCoord = {{
    {"POSITION", 0, FORMAT_R32G32B32_FLOAT},
    {"NORMAL", 0, FORMAT_R32G32B32_FLOAT},
    {"TEXCOORD", 0, FORMAT_R32G32_FLOAT},
}};
const std::array<INPUT_LAYOUT_DESC, 2> layoutTexCoord = {{
    {"POSITION", 0, FORMAT_R32G32B32_FLOAT},
    {"TEXCOORD", 0, FORMAT_R32G32_FLOAT},
}};
const std::array<INPUT_LAYOUT_DESC, 2> layoutColor = {{
    {"POSITION", 0, FORMAT_R32G32B32_FLOAT},
    {"COLOR", 0, FORMAT_R32G32B32A32_FLOAT},
}};
const std::array<INPUT_LAYOUT_DESC, 3> layoutColorTexCoord = {{
    {"POSITION", 0, FORMAT_R32G32B32_FLOAT},
    {"COLOR", 0, FORMAT_R32G32B32A32_FLOAT},
    {"TEXCOORD", 0, FORMAT_R32G32_FLOAT},
}};
// The two TEXCOORD entries differ only in their semantic index, which the attribute lookup appends
// when it is not zero: TEXCOORD and TEXCOORD1.
const std::array<INPUT_LAYOUT_DESC, 3> layoutDoubleTexCoord = {{
    {"POSITION", 0, FORMAT_R32G32B32_FLOAT},
    {"TEXCOORD", 0, FORMAT_R32G32_FLOAT},
    {"TEXCOORD", 1, FORMAT_R32G32_FLOAT},
}};

uint64_t ElementSize(const INPUT_LAYOUT_DESC& element)
{
    if (element.format == 0 || element.format > 9) {
        return 0;
    }
    return uint64_t{FormatComponents(element.format)} * FormatComponentBytes(element.format);
}

uint64_t LayoutStride(InputLayout layout)
{
    uint64_t stride = 0;
    for (const INPUT_LAYOUT_DESC& element : layout) {
        stride += ElementSize(element);
    }
    return stride;
}

// A buffer without a renderer was never counted, so nothing is taken back.
VertexBuffer::~VertexBuffer()
{
    if (renderer) {
        renderer->internal_memory_VertexBufferRemove(static_cast<uint32_t>(vertexCount * stride));
    }
}

void VertexBuffer::internalInit(const RendererPtr& owner)
{
    renderer = owner;
    if (renderer) {
        renderer->internal_memory_VertexBufferAdd(static_cast<uint32_t>(stride * vertexCount));
    }
}

IndexBuffer::~IndexBuffer()
{
    if (renderer) {
        renderer->internal_memory_IndexBufferRemove(static_cast<uint32_t>(byteSize));
    }
}

int32_t IndexBuffer::create(const RendererPtr& owner, ZEL_GPU_DESC_INDEXBUFFER desc)
{
    // A repeated create first takes back the old size from the old renderer, while byteSize and
    // renderer still hold them.
    if (renderer) {
        renderer->internal_memory_IndexBufferRemove(static_cast<uint32_t>(byteSize));
    }
    renderer = owner;
    indexFormat = desc.indexFormat;
    indexCount = desc.indexCount;
    dynamic = (desc.dynamic & 1) != 0;
    // GetIndexSize reads indexFormat, so the format must be set first. 36 indices take 72 bytes in
    // format 2 and 144 in any other.
    byteSize = indexCount * GetIndexSize();
    data = std::make_unique<uint8_t[]>(byteSize);
    if (renderer) {
        renderer->internal_memory_IndexBufferAdd(static_cast<uint32_t>(byteSize));
    }
    return 0;
}

GPUMesh::~GPUMesh() = default;

// The layout is stored only once the vertex buffer exists. The renderer is stored even on failure.
int32_t GPUMesh::create(const RendererPtr& owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc)
{
    renderer = owner;
    if (!renderer) {
        return -3;
    }
    const int32_t result = renderer->CreateVertexBuffer(layout, vertexDesc, vertexBuffer);
    if (result < 0) {
        ZEL_LOG_INFO("Mesh: Failed to create vertex buffer");
        return result;
    }
    inputLayout = layout;
    return 0;
}

int32_t GPUMesh::create(const RendererPtr& owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                        ZEL_GPU_DESC_INDEXBUFFER indexDesc)
{
    const int32_t result = create(owner, layout, vertexDesc);
    if (result < 0) {
        return result;
    }
    // The first overload has returned -3 for a null renderer, so the pointer is valid here. If
    // this call fails the mesh keeps its vertex buffer, and the caller has to drop the mesh.
    return renderer->CreateIndexBuffer(indexDesc, indexBuffer);
}

} // namespace GPU
