#include "Renderer/platform_specific/OGL/MeshOGL.h"

#include <memory>

#include "Renderer/platform_specific/OGL/CgRuntime.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"

namespace GPU_OLD {

namespace {
uint32_t ModeOf(int32_t primitive)
{
    static constexpr uint32_t kModes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
                                          GL_TRIANGLE_FAN};
    return primitive >= 0 && primitive <= 5 ? kModes[primitive] : GL_TRIANGLES;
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
}

GPUResultCode MeshOGL::Draw(int32_t vertexCount)
{
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return Result::kOK;
    }
    // Every draw leaves the arrays off and the first unit's coordinates
    // active, so the next one starts from that without saving the client
    // state: a push and pop of it copies the whole array state each draw.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, GetPositions());
    if (float* normals = GetNormals()) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals);
    }
    if (float* colours = GetColours()) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colours);
    }
    uint32_t coordinateSets = 0;
    for (int set = static_cast<int>(GetTexCoordSetCount()) - 1; set >= 0; --set) {
        if (float* coordinates = GetTexCoords(set)) {
            glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(set));
            glTexCoordPointer(format_.texCoordSizes[static_cast<size_t>(set)], GL_FLOAT, 0, coordinates);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            coordinateSets |= 1U << static_cast<unsigned>(set);
        }
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    // The shader pair bound for this draw (or none) goes in use only now.
    cgGLPrepareDraw();
    if (IsIndexed()) {
        const void* indices = GetIndexWidth() == 4 ? static_cast<const void*>(GetLongIndices())
                                                   : static_cast<const void*>(GetShortIndices());
        glDrawElements(glMode_, GetIndexCount(), glIndexType_, indices);
    } else {
        // Never more vertices than the arrays hold.
        const int32_t count = vertexCount < 0 || vertexCount > GetVertexCount() ? GetVertexCount() : vertexCount;
        glDrawArrays(glMode_, 0, count);
    }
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
    return Result::kOK;
}

} // namespace GPU_OLD
