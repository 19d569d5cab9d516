/*
 * Puts meshes and their buffers on OpenGL. The first UpdateBuffer of a buffer creates its GL
 * object, and the first render with a program builds a vertex array that records the buffer names,
 * strides and offsets for it; later draws only bind that array. Both buffers must therefore have
 * been uploaded before the first render, or the array records name 0 for them. The GL calls here,
 * those in the destructors included, need the context to be current. The functions at the end
 * build the objects and hand them out only on success.
 */
#include "GPU/Renderer/OGL/OGLMesh.h"

#include <string>

#include "GPU/Renderer/OGL/GLHeaders.h"
// After the extension prototypes.
#include <GL/glu.h>

#include "GPU/Renderer/OGL/OGLShaderProgramImpl.h"
#include "GPU/Renderer/Renderer.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "Log/ZelLog.h"

namespace GPU {
namespace {

// Kept apart from 0, which GetOGLVAO returns for a null program; render gives up only on this
// value.
constexpr uint32_t kNoVertexArray = static_cast<uint32_t>(-3);

// The first call creates the buffer object and fixes its size and usage hint. Later calls
// overwrite the contents from byte 0 under the same name, so vertex arrays that recorded the name
// stay valid. glBufferSubData cannot enlarge the store, so size must not exceed that of the first
// call.
void Upload(GLenum target, GLuint& buffer, GLsizeiptr size, const void* data, bool dynamic)
{
    if (buffer == 0) {
        glGenBuffers(1, &buffer);
        glBindBuffer(target, buffer);
        glBufferData(target, size, data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        return;
    }
    glBindBuffer(target, buffer);
    glGetError();
    glBufferSubData(target, 0, size, data);
    glGetError();
}

} // namespace

// Runs before the base destructor, so the renderer is still held while the GL buffer is deleted.
OGLVertexBuffer::~OGLVertexBuffer()
{
    if (glBuffer != 0) {
        glDeleteBuffers(1, &glBuffer);
    }
}

int32_t OGLVertexBuffer::create(const RendererPtr& owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER desc)
{
    // The old bytes are taken back before stride and vertexCount change, because the amount is
    // computed from them.
    if (renderer) {
        renderer->internal_memory_VertexBufferRemove(static_cast<uint32_t>(vertexCount * stride));
    }
    stride = LayoutStride(layout);
    vertexCount = desc.vertexCount;
    dynamic = (desc.dynamic & 1) != 0;
    data = std::make_unique<uint8_t[]>(stride * vertexCount);
    // Must follow the new stride and count, which it reports: 24 vertices of layoutNormalTexCoord
    // make 24 * 32 = 768 bytes.
    internalInit(owner);
    return 0;
}

// No vertex array has to be unbound here: the GL_ARRAY_BUFFER binding is not part of its state,
// unlike the index buffer's.
int32_t OGLVertexBuffer::UpdateBuffer()
{
    Upload(GL_ARRAY_BUFFER, glBuffer, static_cast<GLsizeiptr>(vertexCount * stride), data.get(), dynamic);
    return 0;
}

OGLIndexBuffer::~OGLIndexBuffer()
{
    if (glBuffer != 0) {
        glDeleteBuffers(1, &glBuffer);
    }
}

int32_t OGLIndexBuffer::UpdateBuffer()
{
    // The element-array binding belongs to the bound vertex array.
    glBindVertexArray(0);
    Upload(GL_ELEMENT_ARRAY_BUFFER, glBuffer, static_cast<GLsizeiptr>(byteSize), data.get(), dynamic);
    return 0;
}

OGLMesh::~OGLMesh()
{
    for (auto& [id, vao] : vaoByProgram) {
        glDeleteVertexArrays(1, &vao);
    }
    vaoByProgram.clear();
    // Buffers are let go before the renderer. Left to the implicit order, the reverse of
    // declaration, this mesh's renderer handle would go first.
    indexBuffer.reset();
    vertexBuffer.reset();
    renderer.reset();
}

int32_t OGLMesh::render(Renderer* /*owner*/, const std::shared_ptr<ShaderProgram>& program, int first, int count)
{
    const uint32_t vao = GetOGLVAO(program.get(), inputLayout);
    if (vao == kNoVertexArray) {
        return -3;
    }
    glBindVertexArray(vao);
    // Count is in triangles and n in indices or vertices, so 2 gives 6. It is widened to 64 bits
    // first, so that the multiplication cannot overflow. A negative count, or one beyond the
    // buffer, becomes the whole count.
    int64_t n = int64_t{count} * 3;
    if (indexBuffer) {
        const auto indexCount = static_cast<int64_t>(indexBuffer->GetIndexCount());
        if (count < 0 || n > indexCount) {
            n = indexCount;
        }
        const uint64_t indexSize = indexBuffer->GetIndexSize();
        // The range ends at the last vertex: indices past it would leave the draw undefined.
        const GLuint last = vertexBuffer && vertexBuffer->GetVertexCount() > 0
                                ? static_cast<GLuint>(vertexBuffer->GetVertexCount() - 1)
                                : 0;
        // The last argument is a byte offset into the bound index buffer, passed as a pointer.
        // First counts indices, not triangles: 6 with 16-bit indices gives byte 12.
        glDrawRangeElements(GL_TRIANGLES, 0, last, static_cast<GLsizei>(n),
                            indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(int64_t{first} * indexSize)));
    } else {
        const auto vertexCount = vertexBuffer ? static_cast<int64_t>(vertexBuffer->GetVertexCount()) : 0;
        if (count < 0 || n > vertexCount) {
            n = vertexCount;
        }
        glDrawArrays(GL_TRIANGLES, first, static_cast<GLsizei>(n));
    }
    glBindVertexArray(0);
    return 0;
}

// Vertex arrays are cached per program, because each program may place the same attribute at
// another location. The last id and array are remembered apart, so repeated draws with one program
// skip the map lookup.
uint32_t OGLMesh::GetOGLVAO(const ShaderProgram* program, InputLayout layout)
{
    if (program == nullptr) {
        ZEL_LOG_INFO("Mesh: No Shader bounded!!");
        return 0;
    }
    const uint64_t id = program->GetUniqueId();
    if (id == lastProgramId) {
        return lastVAO;
    }
    if (const auto found = vaoByProgram.find(id); found != vaoByProgram.end()) {
        lastProgramId = id;
        lastVAO = found->second;
        return lastVAO;
    }
    GLuint name = static_cast<GLuint>(-1);
    glGenVertexArrays(1, &name);
    if (name == static_cast<GLuint>(-1) || name == 0) {
        ZEL_LOG_INFO("Renderer: VAO Creation: error, failed to generate vallid VAO");
        return kNoVertexArray;
    }
    const auto* oglIndex = dynamic_cast<const OGLIndexBuffer*>(indexBuffer.get());
    const auto* oglVertex = dynamic_cast<const OGLVertexBuffer*>(vertexBuffer.get());
    const GLuint vertexName = oglVertex != nullptr ? oglVertex->GetGLBuffer() : 0;
    const auto* impl = dynamic_cast<const OGLShaderProgramImpl*>(program->GetImpl());
    const GLuint glProgram = impl != nullptr ? impl->GetGLProgram() : 0;
    const auto stride = static_cast<GLsizei>(vertexBuffer ? vertexBuffer->GetStride() : 0);
    glBindVertexArray(name);
    // The bound vertex array records this index buffer, so it must be bound after the array;
    // render then needs no index binding of its own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, oglIndex != nullptr ? oglIndex->GetGLBuffer() : 0);
    glBindBuffer(GL_ARRAY_BUFFER, vertexName);
    uint64_t offset = 0;
    for (const INPUT_LAYOUT_DESC& element : layout) {
        std::string attribute = element.semanticName;
        if (element.semanticIndex != 0) {
            attribute += std::to_string(element.semanticIndex);
        }
        // Attributes are found by name, so the shader's inputs must be spelled as the semantics
        // are, such as POSITION or TEXCOORD1. An input the program lacks, or that its linker
        // dropped, gives -1 and is skipped.
        const GLint location = glProgram != 0 ? glGetAttribLocation(glProgram, attribute.c_str()) : -1;
        if (location != -1) {
            glEnableVertexAttribArray(static_cast<GLuint>(location));
            // glVertexAttribPointer takes its source from the buffer bound to GL_ARRAY_BUFFER at
            // that moment and records it for the attribute.
            glBindBuffer(GL_ARRAY_BUFFER, vertexName);
            const bool floats = element.format >= 1 && element.format <= 4;
            glVertexAttribPointer(static_cast<GLuint>(location), static_cast<GLint>(FormatComponents(element.format)),
                                  floats ? GL_FLOAT : GL_UNSIGNED_BYTE, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
            if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
                ZEL_LOG_INFO("Renderer: FBO Creation: error: %s", reinterpret_cast<const char*>(gluErrorString(error)));
                // The failed array is not entered in the map, so the next render with this program
                // tries again.
                glBindVertexArray(0);
                glDeleteVertexArrays(1, &name);
                return kNoVertexArray;
            }
        }
        // Advances for skipped attributes too, since their bytes are still in the vertex: without
        // NORMAL in the shader, TEXCOORD of layoutNormalTexCoord still starts at 24.
        offset += ElementSize(element);
    }
    glBindVertexArray(0);
    vaoByProgram.emplace(id, name);
    lastProgramId = id;
    lastVAO = name;
    return name;
}

} // namespace GPU

namespace GPU {

// On failure out keeps its former value, and the new buffer is freed on return.
int32_t CreateOGLVertexBuffer(Renderer* owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER desc,
                              std::shared_ptr<VertexBuffer>& out)
{
    auto buffer = std::make_shared<OGLVertexBuffer>();
    const int32_t result = buffer->create(RendererPtr(owner), layout, desc);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateVertexBuffer: Failure!");
        return result;
    }
    out = std::move(buffer);
    return result;
}

int32_t CreateOGLIndexBuffer(Renderer* owner, ZEL_GPU_DESC_INDEXBUFFER desc, std::shared_ptr<IndexBuffer>& out)
{
    auto buffer = std::make_shared<OGLIndexBuffer>();
    const int32_t result = buffer->create(RendererPtr(owner), desc);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateIndexBuffer: Failure!");
        return result;
    }
    out = std::move(buffer);
    return result;
}

// A null indexDesc makes a mesh without an index buffer, which render draws with glDrawArrays in
// vertex order.
int32_t CreateOGLMesh(Renderer* owner, InputLayout layout, ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                      const ZEL_GPU_DESC_INDEXBUFFER* indexDesc, std::shared_ptr<GPUMesh>& out)
{
    auto mesh = std::make_shared<OGLMesh>();
    const int32_t result = indexDesc != nullptr ? mesh->create(RendererPtr(owner), layout, vertexDesc, *indexDesc)
                                                : mesh->create(RendererPtr(owner), layout, vertexDesc);
    if (result < 0) {
        ZEL_LOG_INFO("Renderer: CreateMesh: Failure!");
        return result;
    }
    out = std::move(mesh);
    return result;
}

} // namespace GPU
