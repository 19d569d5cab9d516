#pragma once

// The shader runtime the GPU layer calls, with the calls and words of the
// Cg runtime. Programs are compiled by the shader layer; what is here is the
// context, the profile answers and the parameters the renderer binds
// textures and matrices to.

#include <cstdint>

struct _CGcontext;
struct _CGprogram;
struct _CGparameter;
using CGcontext = _CGcontext*;
using CGprogram = _CGprogram*;
using CGparameter = _CGparameter*;
using CGbool = int;

enum CGprofile : int32_t {
    CG_PROFILE_UNKNOWN = 6145,
    CG_PROFILE_VP20 = 6146,
    CG_PROFILE_FP20 = 6147,
    CG_PROFILE_VP30 = 6148,
    CG_PROFILE_FP30 = 6149,
    CG_PROFILE_ARBVP1 = 6150,
    CG_PROFILE_FP40 = 6151,
    CG_PROFILE_ARBFP1 = 7000,
    CG_PROFILE_VP40 = 7001,
    CG_PROFILE_GLSLV = 7007,
    CG_PROFILE_GLSLF = 7008,
    CG_PROFILE_VS_1_1 = 6153,
    CG_PROFILE_VS_2_0 = 6154,
    CG_PROFILE_VS_2_X = 6155,
    CG_PROFILE_PS_1_1 = 6159,
    CG_PROFILE_PS_1_2 = 6160,
    CG_PROFILE_PS_1_3 = 6161,
    CG_PROFILE_PS_2_0 = 6162,
    CG_PROFILE_PS_2_X = 6163,
};

enum CGGLenum : int32_t {
    CG_GL_MATRIX_IDENTITY = 0,
    CG_GL_MATRIX_TRANSPOSE = 1,
    CG_GL_MATRIX_INVERSE = 2,
    CG_GL_MATRIX_INVERSE_TRANSPOSE = 3,
    CG_GL_MODELVIEW_MATRIX = 4,
    CG_GL_PROJECTION_MATRIX = 5,
    CG_GL_TEXTURE_MATRIX = 6,
    CG_GL_MODELVIEW_PROJECTION_MATRIX = 7,
};

CGcontext cgCreateContext();
void cgDestroyContext(CGcontext context);

// Whether the current OpenGL context runs programs of the profile.
CGbool cgGLIsProfileSupported(CGprofile profile);

// Null when the program does not declare the name.
CGparameter cgGetNamedParameter(CGprogram program, const char* name);

void cgGLSetTextureParameter(CGparameter parameter, uint32_t texture);
void cgGLEnableTextureParameter(CGparameter parameter);
void cgGLDisableTextureParameter(CGparameter parameter);
void cgGLSetStateMatrixParameter(CGparameter parameter, CGGLenum matrix, CGGLenum transform);
