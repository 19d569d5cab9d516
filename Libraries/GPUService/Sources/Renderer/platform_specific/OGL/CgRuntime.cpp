#include "Renderer/platform_specific/OGL/CgRuntime.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <GL/gl.h>

// The runtime's own records. A program lists the parameters its source
// declares; the shader layer fills them.
struct _CGcontext {
    std::vector<_CGprogram*> programs;
};

struct _CGparameter {
    std::string name;
    uint32_t texture = 0;
    bool textureEnabled = false;
    CGGLenum stateMatrix = CG_GL_MATRIX_IDENTITY;
    CGGLenum stateTransform = CG_GL_MATRIX_IDENTITY;
};

struct _CGprogram {
    std::vector<_CGparameter> parameters;
};

CGcontext cgCreateContext()
{
    return new _CGcontext();
}

void cgDestroyContext(CGcontext context)
{
    delete context;
}

CGbool cgGLIsProfileSupported(CGprofile profile)
{
    if (profile != CG_PROFILE_ARBVP1 && profile != CG_PROFILE_ARBFP1) {
        return 0;
    }
    // Both profiles run as GLSL programs, which OpenGL 2.0 brings.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version != nullptr && std::atoi(version) >= 2 ? 1 : 0;
}

CGparameter cgGetNamedParameter(CGprogram program, const char* name)
{
    if (program == nullptr || name == nullptr) {
        return nullptr;
    }
    for (_CGparameter& parameter : program->parameters) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

void cgGLSetTextureParameter(CGparameter parameter, uint32_t texture)
{
    if (parameter != nullptr) {
        parameter->texture = texture;
    }
}

void cgGLEnableTextureParameter(CGparameter parameter)
{
    if (parameter != nullptr) {
        parameter->textureEnabled = true;
    }
}

void cgGLDisableTextureParameter(CGparameter parameter)
{
    if (parameter != nullptr) {
        parameter->textureEnabled = false;
    }
}

void cgGLSetStateMatrixParameter(CGparameter parameter, CGGLenum matrix, CGGLenum transform)
{
    if (parameter != nullptr) {
        parameter->stateMatrix = matrix;
        parameter->stateTransform = transform;
    }
}
