#include "Renderer/platform_specific/OGL/MeshOGL.h"

#include <cstring>
#include <memory>

#include "Renderer/platform_specific/OGL/CgRuntime.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"

namespace GPU_OLD {

namespace {
uint32_t ModeOf(int32_t primitive)
{
    static constexpr uint32_t kModes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
                                          GL_TRIANGLE_FAN};
    return primitive >= 0 && primitive <= 5 ? kModes[primitive] : GL_TRIANGLES;
}

// An offset into the bound buffer, as the pointer calls take it.
const void* AtFloat(size_t index)
{
    return reinterpret_cast<const void*>(index * sizeof(float));
}
} // namespace

std::unique_ptr<MeshOGL> MeshOGL::Create(Renderer* renderer, int32_t vertexCount, int32_t primitive,
                                         const VertexFormat& format)
{
    return std::make_unique<MeshOGL>(renderer, vertexCount, 0, primitive, format);
}

std::unique_ptr<MeshOGL> MeshOGL::CreateIndexed(Renderer* renderer, int32_t vertexCount, int32_t indexCount,
                                                int32_t primitive, const VertexFormat& format)
{
    return std::make_unique<MeshOGL>(renderer, vertexCount, indexCount, primitive, format);
}

MeshOGL::MeshOGL(Renderer* renderer, int32_t vertexCount, int32_t indexCount, int32_t primitive,
                 const VertexFormat& format)
    : Mesh(renderer, vertexCount, indexCount, primitive, format)
    , glMode_(ModeOf(primitive))
    , glIndexType_(GetIndexWidth() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT)
{
    if (auto* rendererOGL = dynamic_cast<RendererOGL*>(renderer)) {
        bufferContext_ = rendererOGL->GetMainContext();
        rendererLifetime_ = rendererOGL->GetLifetime();
        // In a compatibility context the object holds the fixed-function
        // arrays the draws use.
        vertexArrays_ = rendererOGL->IsExtensionSupported("GL_ARB_vertex_array_object");
    }
}

MeshOGL::~MeshOGL()
{
    if ((buffer_ == 0 && indexBuffer_ == 0 && vertexArray_ == 0) || rendererLifetime_.expired()) {
        return;
    }
    const ScopedCurrentContext current(bufferContext_);
    if (current.IsCurrent()) {
        if (vertexArray_ != 0) {
            glDeleteVertexArrays(1, &vertexArray_);
        }
        glDeleteBuffers(1, &buffer_);
        if (indexBuffer_ != 0) {
            glDeleteBuffers(1, &indexBuffer_);
        }
    }
}

bool MeshOGL::UpdateBuffer()
{
    if (bufferContext_ == nullptr || !bufferContext_->IsCurrent() || positions_.empty()) {
        return false;
    }
    const std::vector<float>* arrays[3 + VertexFormat::kMaxTexCoordSets] = {&positions_, &normals_, &colours_};
    size_t arrayCount = 3;
    size_t total = positions_.size() + normals_.size() + colours_.size();
    for (const std::vector<float>& coordinates : texCoords_) {
        arrays[arrayCount++] = &coordinates;
        total += coordinates.size();
    }
    // Bit for bit, so a changed sign of zero or a NaN is copied too.
    bool same = held_.size() == total;
    for (size_t i = 0, at = 0; same && i < arrayCount; at += arrays[i]->size(), ++i) {
        same = arrays[i]->empty() ||
               std::memcmp(arrays[i]->data(), held_.data() + at, arrays[i]->size() * sizeof(float)) == 0;
    }
    UpdateIndexBuffer();
    if (same) {
        return true;
    }
    const bool first = buffer_ == 0;
    held_.resize(total);
    for (size_t i = 0, at = 0; i < arrayCount; at += arrays[i]->size(), ++i) {
        if (!arrays[i]->empty()) {
            std::memcpy(held_.data() + at, arrays[i]->data(), arrays[i]->size() * sizeof(float));
        }
    }
    if (first) {
        glGenBuffers(1, &buffer_);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // A mesh copied again is one that changes: the driver may then place it
    // for streaming.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(float)), held_.data(),
                 first ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void MeshOGL::UpdateIndexBuffer()
{
    if (!IsIndexed()) {
        return;
    }
    const auto* indices = GetIndexWidth() == 4 ? reinterpret_cast<const uint8_t*>(longIndices_.data())
                                               : reinterpret_cast<const uint8_t*>(shortIndices_.data());
    const size_t bytes = static_cast<size_t>(GetIndexCount()) * static_cast<size_t>(GetIndexWidth());
    if (heldIndices_.size() == bytes && std::memcmp(heldIndices_.data(), indices, bytes) == 0) {
        return;
    }
    const bool first = indexBuffer_ == 0;
    heldIndices_.assign(indices, indices + bytes);
    if (first) {
        glGenBuffers(1, &indexBuffer_);
    }
    // The element binding belongs to the bound vertex array object: it is
    // set and put back around the copy only.
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), heldIndices_.data(),
                 first ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(bound));
}

uint32_t MeshOGL::EnableArrays(bool fromBuffer)
{
    // The buffer holds the arrays in the order of the members.
    size_t at = 0;
    const auto place = [&](std::vector<float>& array) -> const void* {
        const void* where = fromBuffer ? AtFloat(at) : static_cast<const void*>(array.data());
        at += array.size();
        return where;
    };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, place(positions_));
    if (!normals_.empty()) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, place(normals_));
    }
    if (!colours_.empty()) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, place(colours_));
    }
    uint32_t coordinateSets = 0;
    size_t setAt[VertexFormat::kMaxTexCoordSets] = {};
    for (size_t set = 0; set < texCoords_.size(); ++set) {
        setAt[set] = at;
        at += texCoords_[set].size();
    }
    for (int set = static_cast<int>(GetTexCoordSetCount()) - 1; set >= 0; --set) {
        std::vector<float>& coordinates = texCoords_[static_cast<size_t>(set)];
        if (!coordinates.empty()) {
            glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(set));
            glTexCoordPointer(format_.texCoordSizes[static_cast<size_t>(set)], GL_FLOAT, 0,
                              fromBuffer ? AtFloat(setAt[set]) : static_cast<const void*>(coordinates.data()));
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            coordinateSets |= 1U << static_cast<unsigned>(set);
        }
    }
    return coordinateSets;
}

void MeshOGL::DisableArrays(uint32_t coordinateSets)
{
    for (unsigned set = 0; coordinateSets >> set != 0; ++set) {
        if ((coordinateSets >> set & 1U) != 0) {
            glClientActiveTexture(GL_TEXTURE0 + set);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

GPUResultCode MeshOGL::Draw(int32_t vertexCount)
{
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return Result::kOK;
    }
    // Every draw leaves the arrays off and the first unit's coordinates
    // active, so the next one starts from that without saving the client
    // state: a push and pop of it copies the whole array state each draw.
    // A vertex array object keeps its arrays to itself, and the default one
    // is back when the draw ends.
    uint32_t coordinateSets = 0;
    const bool buffered = UpdateBuffer();
    const bool ownArrays = buffered && (vertexArray_ != 0 || vertexArrays_);
    if (buffered && vertexArray_ == 0 && vertexArrays_) {
        // The arrays sit at fixed offsets of the buffer, so the object is
        // set once; copying new data into the buffer keeps its name.
        glGenVertexArrays(1, &vertexArray_);
        glBindVertexArray(vertexArray_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        EnableArrays(true);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glClientActiveTexture(GL_TEXTURE0);
    } else if (buffered && vertexArray_ != 0) {
        glBindVertexArray(vertexArray_);
    } else if (buffered) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        coordinateSets = EnableArrays(true);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        coordinateSets = EnableArrays(false);
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    // The shader pair bound for this draw (or none) goes in use only now.
    cgGLPrepareDraw();
    if (IsIndexed()) {
        const void* indices = GetIndexWidth() == 4 ? static_cast<const void*>(GetLongIndices())
                                                   : static_cast<const void*>(GetShortIndices());
        // From the start of the index buffer when drawn from buffers.
        glDrawElements(glMode_, GetIndexCount(), glIndexType_, buffered ? nullptr : indices);
    } else {
        // Never more vertices than the arrays hold.
        const int32_t count = vertexCount < 0 || vertexCount > GetVertexCount() ? GetVertexCount() : vertexCount;
        glDrawArrays(glMode_, 0, count);
    }
    if (ownArrays) {
        glBindVertexArray(0);
    } else {
        if (buffered) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        DisableArrays(coordinateSets);
    }
    return Result::kOK;
}

} // namespace GPU_OLD
