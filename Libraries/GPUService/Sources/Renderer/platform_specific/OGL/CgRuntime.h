#pragma once

// The shader runtime the GPU layer calls, with the calls and words of the
// Cg runtime, over OpenGL programs: Cg source is translated to GLSL
// (CgTranslator), the bound vertex and pixel programs are linked together
// into one OpenGL program per pair and context, and parameter values are kept
// in the runtime and sent whenever the program pair in use changes. Named
// parameters are the uniforms the source declares; "texture_N" samplers read
// texture unit N. Every call is made on the thread of the current context.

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

enum CGenum : int32_t {
    CG_SOURCE = 4112,
};

CGcontext cgCreateContext();
void cgDestroyContext(CGcontext context);

// Null when the source does not compile; cgGetLastListing then tells why.
CGprogram cgCreateProgram(CGcontext context, CGenum type, const char* source, CGprofile profile, const char* entry,
                          const char** arguments);
void cgDestroyProgram(CGprogram program);
// The messages of the last failed compile, or null.
const char* cgGetLastListing(CGcontext context);
// True for the vertex profiles.
bool cgIsVertexProfile(CGprofile profile);

void cgGLLoadProgram(CGprogram program);
void cgGLEnableProfile(CGprofile profile);
void cgGLDisableProfile(CGprofile profile);
// Binding and unbinding choose the pair a draw uses; the OpenGL program is
// put in use (and the values sent) by cgGLPrepareDraw, so a pair bound stage
// by stage links and uses no half of it.
void cgGLBindProgram(CGprogram program);
void cgGLUnbindProgram(CGprofile profile);
// Before every draw: puts the bound pair's program in use on the current
// context with the values set since, or no program when none is bound.
void cgGLPrepareDraw();
// The OpenGL program in use for the bound pair on the current context; 0 for none.
uint32_t cgGLGetBoundProgramName(CGcontext context);

// Whether the current OpenGL context runs programs of the profile.
CGbool cgGLIsProfileSupported(CGprofile profile);

// Null when the program does not declare the name.
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
// The parameters a texture unit feeds, named by the unit tables: its
// sampler, its texture matrix and its size. Like cgGetNamedParameter, but
// the answer for a (kind, unit) is kept in the program, so a draw compares
// no names; name must be the same for a (kind, unit) at every call.
enum class CgUnitParameter : int32_t { kSampler = 0, kMatrix = 1, kExtent = 2 };
constexpr int kCgUnitCount = 8;
CGparameter cgGetUnitParameter(CGprogram program, CgUnitParameter kind, int unit, const char* name);

void cgGLSetParameter1f(CGparameter parameter, float x);
void cgGLSetParameter2f(CGparameter parameter, float x, float y);
void cgGLSetParameter3f(CGparameter parameter, float x, float y, float z);
void cgGLSetParameter4f(CGparameter parameter, float x, float y, float z, float w);
void cgGLSetParameterArray1f(CGparameter parameter, long offset, long count, const float* values);
void cgGLSetTextureParameter(CGparameter parameter, uint32_t texture);
void cgGLEnableTextureParameter(CGparameter parameter);
void cgGLDisableTextureParameter(CGparameter parameter);
void cgGLSetStateMatrixParameter(CGparameter parameter, CGGLenum matrix, CGGLenum transform);
