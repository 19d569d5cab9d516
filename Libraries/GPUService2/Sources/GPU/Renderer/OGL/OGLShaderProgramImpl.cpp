/*
 * Compiles and links a vertex and a pixel shader, then keeps the uniform values of the program in
 * memory and uploads those that changed. createShader builds the program and has ReadParameters
 * list its uniforms, which gives each number a place in storeB and each sampler a texture unit.
 * ApplyShaderParameters later compares storeB with uploaded, the copy of what OpenGL was last
 * given. The two arrays have the same size and offsets, and anyUploaded tells whether that copy
 * can be relied on yet.
 */
#include "GPU/Renderer/OGL/OGLShaderProgramImpl.h"

#include <cstring>

#include "GPU/Renderer/OGL/GLHeaders.h"
#include "Log/ZelLog.h"

namespace GPU {
namespace {

// Longer compile and link logs are cut off at this size, terminator included.
constexpr GLsizei kInfoLogSize = 1024;

// Sizes a uniform's place in storeB. It must agree with StoredFloats, which gives the size at
// upload: if the two differed, values would overlap or be read from the neighbouring parameter.
int FloatCount(GLenum type)
{
    switch (type) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    case GL_FLOAT_MAT4: return 16;
    default: return 0;
    }
}

// Answers 0 for textures, by which ApplyShaderParameters passes over them.
int StoredFloats(int16_t type)
{
    switch (type) {
    case SHADER_PARAMETER_FLOAT: return 1;
    case SHADER_PARAMETER_FLOAT2: return 2;
    case SHADER_PARAMETER_FLOAT3: return 3;
    case SHADER_PARAMETER_FLOAT4: return 4;
    case SHADER_PARAMETER_MATRIX: return 16;
    default: return 0;
    }
}

// Types without a counterpart, such as integers or 3x3 matrices, give -1, and ReadParameters
// leaves them out. A rectangle sampler counts as a 2D texture.
int16_t ParameterType(GLenum type)
{
    switch (type) {
    case GL_FLOAT: return SHADER_PARAMETER_FLOAT;
    case GL_FLOAT_VEC2: return SHADER_PARAMETER_FLOAT2;
    case GL_FLOAT_VEC3: return SHADER_PARAMETER_FLOAT3;
    case GL_FLOAT_VEC4: return SHADER_PARAMETER_FLOAT4;
    case GL_FLOAT_MAT4: return SHADER_PARAMETER_MATRIX;
    case GL_SAMPLER_1D: return SHADER_PARAMETER_TEXTURE1D;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_RECT: return SHADER_PARAMETER_TEXTURE2D;
    case GL_SAMPLER_3D: return SHADER_PARAMETER_TEXTURE3D;
    default: return -1;
    }
}

std::string ShaderInfoLog(GLuint shader)
{
    char text[kInfoLogSize] = {};
    GLsizei length = 0;
    glGetShaderInfoLog(shader, kInfoLogSize, &length, text);
    return std::string(text, static_cast<size_t>(std::max<GLsizei>(length, 0)));
}

bool Compiled(GLuint shader)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

void Source(GLuint shader, const std::string& text)
{
    const char* strings[] = {text.c_str()};
    // Null lengths make OpenGL read up to the terminator. It copies the text during the call, so
    // the caller may pass a temporary string.
    glShaderSource(shader, 1, strings, nullptr);
}

} // namespace

OGLShaderProgramImpl::~OGLShaderProgramImpl()
{
    if (glProgram != 0) {
        glDeleteProgram(glProgram);
    }
}

std::string OGLShaderProgramImpl::loadShaderSrc(boost::string_ref source, const std::vector<std::string>& defines)
{
    std::string text;
    for (const std::string& define : defines) {
        text += "#define " + define + "\n\r";
    }
    text.append(source.data(), source.size());
    return text;
}

// Gives 0 on success, -73 if the vertex shader fails, -74 for the pixel shader and -71 for
// linking. If both shaders fail, only the vertex error is logged and returned.
int32_t OGLShaderProgramImpl::createShader(Renderer* /*renderer*/, boost::string_ref vertexSource,
                                           boost::string_ref pixelSource, const std::vector<std::string>& defines)
{
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    const GLuint ps = glCreateShader(GL_FRAGMENT_SHADER);
    Source(vs, loadShaderSrc(vertexSource, defines));
    Source(ps, loadShaderSrc(pixelSource, defines));
    glCompileShader(vs);
    glCompileShader(ps);
    if (!Compiled(vs)) {
        ZEL_LOG_INFO("Vertex Shader Compilation Error: %s", ShaderInfoLog(vs).c_str());
        glDeleteShader(vs);
        glDeleteShader(ps);
        return -73;
    }
    if (!Compiled(ps)) {
        ZEL_LOG_INFO("Pixel Shader Compilation Error: %s", ShaderInfoLog(ps).c_str());
        glDeleteShader(vs);
        glDeleteShader(ps);
        return -74;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    glValidateProgram(program);
    // The shaders are attached, so OpenGL merely marks them here and frees them along with the
    // program. This covers the failed link below as well.
    glDeleteShader(vs);
    glDeleteShader(ps);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char text[kInfoLogSize] = {};
        GLsizei length = 0;
        glGetProgramInfoLog(program, kInfoLogSize, &length, text);
        ZEL_LOG_INFO("Shader Compilation Error: %s", std::string(text, static_cast<size_t>(std::max(length, 0))).c_str());
        glDeleteProgram(program);
        return -71;
    }
    // Stored only after a successful link. The program must be in use before ReadParameters, whose
    // glUniform1i calls act on the current program.
    glProgram = program;
    glUseProgram(program);
    ReadParameters();
    return 0;
}

// Lays out the parameters in the order OpenGL lists them. For vec4, mat4, sampler2D and float, the
// offsets are 0, 4, unit 0 and 20, and storeB gets 4 + 16 + 1 = 21 floats.
void OGLShaderProgramImpl::ReadParameters()
{
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(glProgram, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(glProgram, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    boost::container::small_vector<char, 1024> nameBuffer(static_cast<size_t>(std::max(maxLength, 1)) + 1, '\0');
    int floats = 0;
    int units = 0;
    parameters.clear();
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(glProgram, static_cast<GLuint>(i), static_cast<GLsizei>(nameBuffer.size()), &length, &size,
                           &type, nameBuffer.data());
        const char* uniformName = nameBuffer.data();
        const GLint location = glGetUniformLocation(glProgram, uniformName);
        // A uniform can be active and still have no location, as built-in ones and members of
        // uniform blocks do.
        if (location < 0) {
            ZEL_LOG_INFO("Shader: Failed to get unfirom location of %s", uniformName);
            continue;
        }
        // Arrays of more than one element are left out, since a parameter has room for a single
        // value.
        if (size != 1) {
            ZEL_LOG_INFO("Shader: Invalid unfirom size %d of %s", size, uniformName);
            continue;
        }
        const int16_t parameterType = ParameterType(type);
        if (parameterType < 0) {
            continue;
        }
        ShaderConstantParameter parameter;
        parameter.hash = shaderParameterHash(boost::string_ref(uniformName, std::strlen(uniformName)));
        parameter.location = location;
        parameter.type = parameterType;
        // Relies on the texture constants coming after the numeric ones. For a texture offsetB is
        // its unit, for a number its index in storeB, so the type must be checked before offsetB
        // is used.
        if (parameterType >= SHADER_PARAMETER_TEXTURE1D) {
            glUniform1i(location, units);
            parameter.offsetB = static_cast<int16_t>(units);
            ++units;
        } else {
            parameter.offsetB = static_cast<int16_t>(floats);
            floats += FloatCount(type);
        }
        parameters.push_back(parameter);
    }
    storeB.assign(static_cast<size_t>(floats), 0.0f);
    uploaded = storeB;
    // The zeros in uploaded were never sent, so they must not count as OpenGL's values. The first
    // ApplyShaderParameters thus uploads all numbers, even those still zero.
    anyUploaded = false;
}

// Uniform values stay with their program while others are in use, which is why one record per
// program is enough. Samplers are not touched here, as their units were set once in
// ReadParameters.
void OGLShaderProgramImpl::ApplyShaderParameters()
{
    glUseProgram(glProgram);
    for (const ShaderConstantParameter& parameter : parameters) {
        const auto offset = static_cast<size_t>(std::max<int16_t>(parameter.offsetB, 0));
        const float* values = storeB.data() + offset;
        const int count = StoredFloats(parameter.type);
        // Skips textures and anything that would reach past the store: in a store of 21 floats, a
        // matrix at offset 4 ends at 20 and passes.
        if (count == 0 || offset + static_cast<size_t>(count) > storeB.size()) {
            continue;
        }
        float* held = uploaded.data() + offset;
        // Compares bytes, not numbers: an unchanged NaN is not sent again, while a change from 0
        // to -0 is.
        if (anyUploaded && std::memcmp(held, values, sizeof(float) * static_cast<size_t>(count)) == 0) {
            continue;
        }
        std::memcpy(held, values, sizeof(float) * static_cast<size_t>(count));
        switch (parameter.type) {
        case SHADER_PARAMETER_FLOAT: glUniform1f(parameter.location, *values); break;
        case SHADER_PARAMETER_FLOAT2: glUniform2fv(parameter.location, 1, values); break;
        case SHADER_PARAMETER_FLOAT3: glUniform3fv(parameter.location, 1, values); break;
        case SHADER_PARAMETER_FLOAT4: glUniform4fv(parameter.location, 1, values); break;
        // Memory order as OpenGL reads it: a translation in elements 12 to 14, and
        // world x view x projection applying the world first.
        case SHADER_PARAMETER_MATRIX: glUniformMatrix4fv(parameter.location, 1, GL_FALSE, values); break;
        default: break;
        }
    }
    // Set after the loop, so that the first pass sends all its parameters and not just the first
    // one.
    anyUploaded = true;
}

} // namespace GPU
