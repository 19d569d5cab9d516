/*
 * Turns packed blend, depth, rasterizer and sampler values into OpenGL calls, and copies chosen
 * groups of pipeline state from one record to another. The apply overloads unpack bit fields, map
 * the codes to OpenGL names and write straight to the context current on the calling thread, so
 * one must be current. Codes without a mapping fall back to a fixed value or leave the setting as
 * it was. The matrix stack and RenderState::create make no OpenGL calls of their own.
 */
#include "GPU/Renderer/RenderState.h"

#include <cstring>

#include "GPU/Renderer/OGL/GLHeaders.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "GPU/Renderer/Texture.h"

namespace GPU {

// kAlpha (0xA102841) carries operation 1 and gives GL_FUNC_ADD; kOff carries operation 0 and gives
// 0, which names no equation.
uint32_t BlendEquationOf(const BlendState& state)
{
    switch (state.Operation()) {
    case 1:
        return GL_FUNC_ADD;
    case 2:
        return GL_FUNC_SUBTRACT;
    case 3:
        return GL_FUNC_REVERSE_SUBTRACT;
    case 4:
        return GL_MIN;
    case 5:
        return GL_MAX;
    default:
        return 0;
    }
}

uint32_t SourceFactorOf(uint32_t code)
{
    // A factor field holds seven bits, 0 to 127, but only eight codes are mapped. The bound check
    // below keeps larger codes from reading past the table.
    static constexpr uint32_t kFactors[] = {GL_ZERO,      GL_ONE,           GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                            GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    return code < 8 ? kFactors[code] : GL_ZERO;
}

uint32_t DestinationFactorOf(uint32_t code)
{
    // Codes 2 and 3 name the other operand's colour.
    static constexpr uint32_t kFactors[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                            GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    return code < 8 ? kFactors[code] : GL_ZERO;
}

// kAlpha unpacks to the factor codes 4, 5, 4, 5: source alpha and one minus source alpha, for
// colour and alpha alike. GL_BLEND itself is not switched here, so that is left to the caller.
void apply(const BlendState& state)
{
    glBlendEquation(BlendEquationOf(state));
    glBlendFuncSeparate(SourceFactorOf(state.SourceColour()), DestinationFactorOf(state.DestinationColour()),
                        SourceFactorOf(state.SourceAlpha()), DestinationFactorOf(state.DestinationAlpha()));
}

void apply(const DepthStencilState& state)
{
    if (state.value == 1) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// The two bytes are handled independently: 0x0101 gives wireframe with front faces culled, while
// 0x01FF culls the same way but keeps the current fill mode.
void apply(const RasterizerState& state)
{
    switch (state.value & 0xFF) {
    case 0:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    case 1:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    default:
        break;
    }
    switch ((state.value >> 8) & 0xFF) {
    case 0:
        glDisable(GL_CULL_FACE);
        break;
    case 1:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case 2:
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        break;
    }
    // Runs for every value, including those whose two bytes change nothing.
    glEnable(GL_MULTISAMPLE);
}

namespace {

// One row per supported filter code; a code missing from the table leaves the texture's filters
// untouched.
struct Filter {
    uint32_t code;
    GLint minMipmapped;
    GLint min;
    GLint mag;
    float anisotropy;
};

constexpr Filter kFilters[] = {
    {0x00, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_NEAREST, 1},
    {0x01, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_NEAREST, 1},
    {0x04, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_LINEAR, 1},
    {0x05, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_LINEAR, 1},
    {0x10, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_NEAREST, 1},
    {0x11, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_NEAREST, 1},
    {0x14, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_LINEAR, 1},
    {0x15, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR, 1},
    {0x55, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR, 16},
};

// Zero can mean "keep the current wrap mode" because none of the OpenGL names returned here is
// zero.
GLint AddressMode(uint32_t code)
{
    switch (code) {
    case 1:
        return GL_REPEAT;
    case 2:
        return GL_CLAMP_TO_EDGE;
    case 3:
        return GL_MIRRORED_REPEAT;
    default:
        return 0;
    }
}

// Setting the maximum anisotropy where the driver lacks it is an error.
// Each context keeps its extension text for its life: the search runs once per
// text, not for every texture bound.
bool HasAnisotropy()
{
    // Kept per thread, so the cached pair needs no lock.
    thread_local const char* searched = nullptr;
    thread_local bool found = false;
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr) {
        // Nothing is cached on this path, so a later call that does get the text still searches
        // it.
        return false;
    }
    if (extensions != searched) {
        found = std::strstr(extensions, "GL_EXT_texture_filter_anisotropic") != nullptr ||
                std::strstr(extensions, "GL_ARB_texture_filter_anisotropic") != nullptr;
        searched = extensions;
    }
    return found;
}

} // namespace

// A value of 0x010215 selects filter 0x15 (linear throughout), clamps U (code 2) and repeats V
// (code 1). The W byte is not read, as a 2D target has no third coordinate. The parameters are
// stored in the bound texture object, not in the slot.
void apply(const SamplerState& state, const Texture* texture, int /*slot*/)
{
    if (texture == nullptr) {
        return;
    }
    const uint32_t filter = state.value & 0xFF;
    for (const Filter& entry : kFilters) {
        if (entry.code != filter) {
            continue;
        }
        // A texture without mipmaps must not get a mipmapped minifying filter: OpenGL would treat
        // it as incomplete and not sample its image.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        texture->GetDesc().mipmapped ? entry.minMipmapped : entry.min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, entry.mag);
        if (HasAnisotropy()) {
            // Written for the rows with 1 as well, which undoes a 16 left on the same texture by
            // an earlier 0x55.
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, entry.anisotropy);
        }
        break;
    }
    if (const GLint s = AddressMode((state.value >> 8) & 0xFF); s != 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s);
    }
    if (const GLint t = AddressMode((state.value >> 16) & 0xFF); t != 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t);
    }
}

// The first entry has to exist from the start, since Current and the setters index the stack
// without a check.
TransformationMatrix::TransformationMatrix() { stack_.push_back(Identity()); }

Zel::Matrix4x4 TransformationMatrix::Identity()
{
    Zel::Matrix4x4 matrix;
    // Only the diagonal is written, so this counts on a default-constructed matrix being zero
    // elsewhere.
    matrix.m[0] = matrix.m[5] = matrix.m[10] = matrix.m[15] = 1.0f;
    return matrix;
}

// Maps the box to -1..1 on each axis, with the translation in elements 12 to 14. For left 0 and
// right 1920, m[0] is 2/1920 and m[12] is -1, so x = 0 lands on -1 and x = 1920 on 1. Opposite
// bounds must differ, or the divisions are by zero. The current entry is replaced, not multiplied.
void TransformationMatrix::Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    Zel::Matrix4x4 matrix = Identity();
    matrix.m[0] = 2.0f / (right - left);
    matrix.m[5] = 2.0f / (top - bottom);
    matrix.m[10] = 2.0f / (farZ - nearZ);
    matrix.m[12] = -(left + right) / (right - left);
    matrix.m[13] = -(bottom + top) / (top - bottom);
    matrix.m[14] = -(nearZ + farZ) / (farZ - nearZ);
    matrix.m[15] = 1.0f;
    stack_[depth_] = matrix;
}

// Unlike glPushMatrix, this does not copy the parent: a depth reached for the first time starts as
// identity, and a revisited one still holds its old matrix. Callers that need a known start must
// set it after pushing.
void TransformationMatrix::Push()
{
    ++depth_;
    while (stack_.size() <= depth_) {
        stack_.push_back(Identity());
    }
}

void TransformationMatrix::Pop()
{
    // Popping at depth 0 is ignored, so the unsigned depth cannot wrap round and index outside the
    // stack.
    if (depth_ > 0) {
        --depth_;
    }
}

RenderState::RenderState() = default;
RenderState::~RenderState() = default;

int32_t RenderState::create(uint64_t include, uint64_t exclude, const RenderState& source)
{
    // Exclude wins over include: 0x1FF without 0x100 leaves 0xFF, everything but the matrices. The
    // result is stored because SetRenderState later reads it to know which fields are meaningful;
    // groups left out are not cleared.
    flags = include & ~exclude;
    if ((flags & kOutputBinding) != 0) {
        // Copying the smart pointers keeps the bound objects alive as long as this record exists.
        renderTargets = source.renderTargets;
        renderTargetCount = source.renderTargetCount;
        depthBuffer = source.depthBuffer;
        swapChain = source.swapChain;
    }
    if ((flags & kTextures) != 0) {
        textures = source.textures;
    }
    if ((flags & kSamplers) != 0) {
        samplerStates = source.samplerStates;
    }
    if ((flags & kDepthStencil) != 0) {
        depthStencilState = source.depthStencilState;
    }
    if ((flags & kBlend) != 0) {
        blendState = source.blendState;
    }
    if ((flags & kRasterizer) != 0) {
        rasterizerState = source.rasterizerState;
    }
    if ((flags & kViewport) != 0) {
        viewport = source.viewport;
    }
    if ((flags & kShader) != 0) {
        shaderProgram = source.shaderProgram;
    }
    if ((flags & kMatrices) != 0) {
        // The whole stacks are copied, depth included, not just the current matrices.
        worldMatrix = source.worldMatrix;
        viewMatrix = source.viewMatrix;
        projectionMatrix = source.projectionMatrix;
    }
    return 0;
}

} // namespace GPU
