/*
 * Runs Cg programs as GLSL. cgCreateProgram translates the source at once, but compiling and
 * linking wait until a vertex and pixel pair is first needed. Binding and unbinding just mark the
 * context dirty; cgGLPrepareDraw, called before a draw, lets UseBound find or link the pair's
 * program, put it in use and upload the values set. Linked programs are cached by both stages and
 * the OpenGL context, and parameters remember what they last sent. Nothing is locked, so calls
 * must not overlap across threads.
 */
#include "Renderer/platform_specific/OGL/CgRuntime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Log/ZelLog.h"
#include "Renderer/platform_specific/OGL/CgTranslator.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"

// One parameter of one program; a CGparameter handle is a pointer to it. The mutable members are a
// cache of what OpenGL holds, which Upload refreshes through const references.
struct _CGparameter {
    _CGprogram* program = nullptr;
    GPU_OLD::CgDeclaredParameter declared;
    // Components times elements floats, at least one element: a float3 array of 4 holds 12. Empty
    // until the first value is set.
    std::vector<float> values;
    // While false nothing is uploaded, and the uniform keeps the value it got at linking.
    bool valueSet = false;
    uint32_t texture = 0;
    bool textureEnabled = false;
    // The uniform's location in the linked program last uploaded to: found
    // by name once, not at every upload.
    mutable GLuint locationProgram = 0;
    mutable const GPU_OLD::GLContext* locationContext = nullptr;
    mutable GLint location = -1;
    // What the uniform at location holds in that program: a value sent
    // again unchanged is not sent (every bind sends every value).
    mutable std::vector<float> sent;
    mutable bool sentValid = false;
};

// One translated stage. It belongs to its context, which deletes it if cgDestroyProgram has not
// done so before.
struct _CGprogram {
    _CGcontext* context = nullptr;
    CGprofile profile = CG_PROFILE_UNKNOWN;
    bool vertex = false;
    std::string glsl;
    // Filled in cgCreateProgram and not resized afterwards: CGparameter handles and unitParameters
    // point into this vector, and growing it would leave them dangling.
    std::vector<_CGparameter> parameters;
    // cgGetUnitParameter's answers by kind and unit, once looked up.
    std::array<std::array<CGparameter, kCgUnitCount>, 3> unitParameters{};
    // Needed beside the pointers because null is an answer too: the program has no such parameter.
    std::array<std::array<bool, kCgUnitCount>, 3> unitLookedUp{};
};

// Owns its programs and the state of the bound pair. The keys hold plain program addresses, so
// entries must go before their program is deleted.
struct _CGcontext {
    using Key = std::tuple<const _CGprogram*, const _CGprogram*, const GPU_OLD::GLContext*>;

    std::vector<_CGprogram*> programs;
    std::string lastListing;
    _CGprogram* boundVertex = nullptr;
    _CGprogram* boundPixel = nullptr;
    // Linked programs of the pairs used so far; 0 for a pair that failed to link.
    std::map<Key, GLuint> linked;
    // The entry of linked found last: draw after draw uses the same pair.
    Key lastKey{};
    GLuint lastLinked = 0;
    bool lastValid = false;
    // Also 0 when nothing is bound or the pair failed to link.
    GLuint inUse = 0;
    // inUse and the values sent stand for the bound pair on flushedIn.
    bool dirty = true;
    // The program in use belongs to one OpenGL context, so a switch to another calls for a new
    // flush even when dirty is false.
    const GPU_OLD::GLContext* flushedIn = nullptr;
};

namespace {

// Puts the program in use on the current context unless it is in use there:
// the driver checks its state again after every glUseProgram.
void UseProgram(GLuint program)
{
    // Without a current GLContext there is no record to compare with, and glUseProgram is called
    // each time.
    GPU_OLD::GLContext* current = GPU_OLD::GLContext::Current();
    if (current != nullptr && current->GetProgramInUse() == program) {
        return;
    }
    glUseProgram(program);
    if (current != nullptr) {
        current->SetProgramInUse(program);
    }
}

// The runtime's registry of its contexts (the process has one): unbinding
// names only a profile.
std::vector<_CGcontext*>& Contexts()
{
    // Built on first call, so it exists however early a context is created.
    static std::vector<_CGcontext*> contexts;
    return contexts;
}

// Returns a shader the caller must delete, or 0 with the compiler's message added to log.
GLuint CompileStage(const _CGprogram& program, std::string& log)
{
    const GLuint shader = glCreateShader(program.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = program.glsl.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // Zeroed so that the text is a valid empty string even if OpenGL writes nothing; longer
        // messages are cut.
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
        log += buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links one or two stages for the current OpenGL context; a null stage is left out. On failure it
// returns 0, with the message in lastListing. UseBound caches that 0 as well, so a broken pair is
// not compiled and logged again at every draw.
GLuint Link(_CGcontext& context, const _CGprogram* vertex, const _CGprogram* pixel)
{
    std::string log;
    const GLuint program = glCreateProgram();
    std::vector<GLuint> shaders;
    for (const _CGprogram* stage : {vertex, pixel}) {
        if (stage == nullptr) {
            continue;
        }
        const GLuint shader = CompileStage(*stage, log);
        if (shader == 0) {
            for (const GLuint made : shaders) {
                glDeleteShader(made);
            }
            glDeleteProgram(program);
            context.lastListing = log;
            ZEL_LOG_ERROR("Shader stage does not compile: %s", log.c_str());
            return 0;
        }
        glAttachShader(program, shader);
        shaders.push_back(shader);
    }
    glLinkProgram(program);
    // Deleting an attached shader only marks it; OpenGL frees it together with the program.
    for (const GLuint shader : shaders) {
        glDeleteShader(shader);
    }
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char buffer[2048] = {};
        glGetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
        context.lastListing = buffer;
        ZEL_LOG_ERROR("Shader programs do not link: %s", buffer);
        glDeleteProgram(program);
        return 0;
    }
    // A name given again after a program was deleted: no location found in
    // the old one stays in use.
    for (_CGprogram* made : context.programs) {
        for (_CGparameter& parameter : made->parameters) {
            if (parameter.locationProgram == program && parameter.locationContext == GPU_OLD::GLContext::Current()) {
                parameter.locationProgram = 0;
                parameter.sentValid = false;
            }
        }
    }
    // Samplers read the texture unit of their name.
    UseProgram(program);
    for (const _CGprogram* stage : {vertex, pixel}) {
        if (stage == nullptr) {
            continue;
        }
        for (const _CGparameter& parameter : stage->parameters) {
            if (parameter.declared.kind != GPU_OLD::CgDeclaredParameter::Kind::Sampler) {
                continue;
            }
            const GLint location = glGetUniformLocation(program, parameter.declared.uniform.c_str());
            const std::string& name = parameter.declared.name;
            // "texture_3" reads unit 3; a name without that prefix reads unit 0.
            const int unit = name.rfind("texture_", 0) == 0 ? std::atoi(name.c_str() + 8) : 0;
            if (location >= 0) {
                glUniform1i(location, unit);
            }
        }
    }
    return program;
}

// Sends one parameter's values to the program, which must be the one in use because glUniform
// calls act on that. Samplers, values not set yet and a failed link (program 0) are passed over.
void Upload(const _CGparameter& parameter, GLuint program)
{
    if (!parameter.valueSet || program == 0 ||
        parameter.declared.kind == GPU_OLD::CgDeclaredParameter::Kind::Sampler) {
        return;
    }
    const GPU_OLD::GLContext* current = GPU_OLD::GLContext::Current();
    // Just the last program is remembered. A vertex program drawn in turn with two pixel programs
    // looks its locations up and sends its values again at each change.
    if (parameter.locationProgram != program || parameter.locationContext != current) {
        parameter.location = glGetUniformLocation(program, parameter.declared.uniform.c_str());
        parameter.locationProgram = program;
        parameter.locationContext = current;
        // What was sent went to another program's uniform and says nothing about this one.
        parameter.sentValid = false;
    }
    const GLint location = parameter.location;
    if (location < 0) {
        // The linker dropped a parameter the program does not use.
        return;
    }
    // A uniform keeps its value in the linked program while other programs are in use, so an equal
    // value can be left out. NaN equals nothing and is sent again.
    if (parameter.sentValid && parameter.sent == parameter.values) {
        return;
    }
    parameter.sent = parameter.values;
    parameter.sentValid = true;
    const float* values = parameter.values.data();
    const GLsizei elements = parameter.declared.elements;
    if (parameter.declared.kind == GPU_OLD::CgDeclaredParameter::Kind::Matrix) {
        if (parameter.declared.components == 16) {
            // GL_FALSE: the values are column-major already.
            glUniformMatrix4fv(location, elements, GL_FALSE, values);
        }
        return;
    }
    // OpenGL counts in elements here, not floats: a float3 array of 4 goes out as glUniform3fv
    // with count 4, reading 12 floats.
    switch (parameter.declared.components) {
    case 1:
        glUniform1fv(location, elements, values);
        break;
    case 2:
        glUniform2fv(location, elements, values);
        break;
    case 3:
        glUniform3fv(location, elements, values);
        break;
    default:
        glUniform4fv(location, elements, values);
        break;
    }
}

// Puts the bound pair's program in use and sends every value set so far.
void UseBound(_CGcontext& context)
{
    context.dirty = false;
    context.flushedIn = GPU_OLD::GLContext::Current();
    // With no stage bound, program 0 gives drawing back to OpenGL's fixed pipeline.
    if (context.boundVertex == nullptr && context.boundPixel == nullptr) {
        context.inUse = 0;
        UseProgram(0);
        return;
    }
    const _CGcontext::Key key{context.boundVertex, context.boundPixel, GPU_OLD::GLContext::Current()};
    // Skips the map search while the pair and the OpenGL context stay the same.
    if (!context.lastValid || context.lastKey != key) {
        auto found = context.linked.find(key);
        if (found == context.linked.end()) {
            found = context.linked.emplace(key, Link(context, context.boundVertex, context.boundPixel)).first;
        }
        context.lastKey = key;
        context.lastLinked = found->second;
        context.lastValid = true;
    }
    context.inUse = context.lastLinked;
    UseProgram(context.inUse);
    // Values set while a program was unbound or the context dirty go out here; Upload drops those
    // the program already has.
    for (const _CGprogram* stage : {context.boundVertex, context.boundPixel}) {
        if (stage != nullptr) {
            for (const _CGparameter& parameter : stage->parameters) {
                Upload(parameter, context.inUse);
            }
        }
    }
}

bool IsBound(const _CGprogram* program)
{
    return program != nullptr && program->context != nullptr &&
           (program->context->boundVertex == program || program->context->boundPixel == program);
}

// A value set on a bound program: sent now when the pair is in use here,
// else with the pair at the next draw.
void Send(const _CGparameter& parameter)
{
    // The value stays in the parameter. Binding marks the context dirty, and the next flush sends
    // it.
    if (!IsBound(parameter.program)) {
        return;
    }
    _CGcontext& context = *parameter.program->context;
    // inUse is a name in the flushedIn context, so it must not be written to from another one.
    if (!context.dirty && context.flushedIn == GPU_OLD::GLContext::Current()) {
        Upload(parameter, context.inUse);
    } else {
        context.dirty = true;
    }
}

void Store(CGparameter parameter, std::initializer_list<float> values)
{
    if (parameter == nullptr) {
        return;
    }
    const size_t size = static_cast<size_t>(parameter->declared.components) *
                        static_cast<size_t>(std::max(1, parameter->declared.elements));
    // Surplus values are cut and missing ones become 0: two values for a float4 give x, y, 0, 0,
    // and four for a float2 keep x and y.
    const size_t given = std::min(values.size(), size);
    std::vector<float>& held = parameter->values;
    // The same value again, bit for bit, is sent or waits for the next draw
    // already: nothing to do. Every pass sets its values anew.
    if (parameter->valueSet && held.size() == size &&
        (given == 0 || std::memcmp(held.data(), values.begin(), given * sizeof(float)) == 0) &&
        std::all_of(held.begin() + static_cast<std::ptrdiff_t>(given), held.end(),
                    [](float v) { return !std::signbit(v) && v == 0.0F; })) {
        return;
    }
    // Zeroes all of it first, so nothing of an earlier value remains behind the given ones.
    held.assign(size, 0.0F);
    std::copy_n(values.begin(), given, held.begin());
    parameter->valueSet = true;
    Send(*parameter);
}

} // namespace

// Registered so that cgGLUnbindProgram and cgGLPrepareDraw, which are given no context, can reach
// it.
CGcontext cgCreateContext()
{
    auto* context = new _CGcontext();
    Contexts().push_back(context);
    return context;
}

// Deletes the context's programs too, so CGprogram and CGparameter handles from it must not be
// used afterwards. No OpenGL call is made; linked programs go with their OpenGL context.
void cgDestroyContext(CGcontext context)
{
    if (context == nullptr) {
        return;
    }
    for (_CGprogram* program : context->programs) {
        delete program;
    }
    Contexts().erase(std::remove(Contexts().begin(), Contexts().end(), context), Contexts().end());
    delete context;
}

// Any profile not listed counts as a pixel profile, CG_PROFILE_UNKNOWN included. The answer picks
// both the shader stage and the slot for binding and unbinding.
bool cgIsVertexProfile(CGprofile profile)
{
    switch (profile) {
    case CG_PROFILE_VP20:
    case CG_PROFILE_VP30:
    case CG_PROFILE_VP40:
    case CG_PROFILE_ARBVP1:
    case CG_PROFILE_GLSLV:
    case CG_PROFILE_VS_1_1:
    case CG_PROFILE_VS_2_0:
    case CG_PROFILE_VS_2_X:
        return true;
    default:
        return false;
    }
}

// Makes no OpenGL call, so a returned program is translated but not yet compiled: errors from the
// GLSL compiler show up when its pair is first linked. A null entry stands for "main".
CGprogram cgCreateProgram(CGcontext context, CGenum type, const char* source, CGprofile profile, const char* entry,
                          const char**)
{
    if (context == nullptr || type != CG_SOURCE || source == nullptr || profile == CG_PROFILE_UNKNOWN ||
        (entry != nullptr && std::strcmp(entry, "main") != 0)) {
        if (context != nullptr) {
            context->lastListing = "program refused: only Cg source with the entry \"main\" is compiled";
        }
        return nullptr;
    }
    const bool vertex = cgIsVertexProfile(profile);
    GPU_OLD::CgTranslation translation = GPU_OLD::TranslateCg(source, vertex);
    if (!translation.ok) {
        context->lastListing = translation.listing;
        return nullptr;
    }
    auto* program = new _CGprogram();
    program->context = context;
    program->profile = profile;
    program->vertex = vertex;
    program->glsl = std::move(translation.glsl);
    for (GPU_OLD::CgDeclaredParameter& declared : translation.parameters) {
        _CGparameter parameter;
        // Points to the program on the heap, so it stays right when the parameter is moved into
        // the vector.
        parameter.program = program;
        parameter.declared = std::move(declared);
        program->parameters.push_back(std::move(parameter));
    }
    context->programs.push_back(program);
    // Makes cgGetLastListing return null after a success, instead of an older message.
    context->lastListing.clear();
    return program;
}

void cgDestroyProgram(CGprogram program)
{
    if (program == nullptr) {
        return;
    }
    _CGcontext* context = program->context;
    if (context->boundVertex == program || context->boundPixel == program) {
        if (context->boundVertex == program) {
            context->boundVertex = nullptr;
        }
        if (context->boundPixel == program) {
            context->boundPixel = nullptr;
        }
        // Takes the pair's program out of use before it is deleted below. A partner still bound
        // goes on alone, which can link a new program here.
        UseBound(*context);
    }
    // Programs of the current context can go now; the others go with their context.
    for (auto it = context->linked.begin(); it != context->linked.end();) {
        // Entries go for either stage, even those of other OpenGL contexts: a later program may
        // get the same address, and an old key would then find the wrong linked program.
        if (std::get<0>(it->first) == program || std::get<1>(it->first) == program) {
            GPU_OLD::GLContext* current = GPU_OLD::GLContext::Current();
            if (std::get<2>(it->first) == current && it->second != 0) {
                glDeleteProgram(it->second);
                // Its name may come back for another program.
                if (current != nullptr && current->GetProgramInUse() == it->second) {
                    // Happens for a program unbound without a draw since. If the record stayed,
                    // UseProgram would take a new program of the same name for the one in use and
                    // skip glUseProgram.
                    current->ForgetProgramInUse();
                }
            }
            it = context->linked.erase(it);
            // lastKey may hold the address about to be freed.
            context->lastValid = false;
        } else {
            ++it;
        }
    }
    context->programs.erase(std::remove(context->programs.begin(), context->programs.end(), program),
                            context->programs.end());
    delete program;
}

// The pointer leads into the context and holds until the listing next changes. The text can come
// from a refused source or from a link that failed at a draw.
const char* cgGetLastListing(CGcontext context)
{
    return context != nullptr && !context->lastListing.empty() ? context->lastListing.c_str() : nullptr;
}

CGbool cgGLIsProfileSupported(CGprofile profile)
{
    if (profile != CG_PROFILE_ARBVP1 && profile != CG_PROFILE_ARBFP1 && profile != CG_PROFILE_GLSLV &&
        profile != CG_PROFILE_GLSLF) {
        return 0;
    }
    // Both profiles run as GLSL programs, which OpenGL 2.0 brings.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // atoi stops at the dot: "2.1" gives 2 and passes, "1.5" gives 1 and does not. glGetString
    // returns null without a current context, which counts as unsupported.
    return version != nullptr && std::atoi(version) >= 2 ? 1 : 0;
}

void cgGLLoadProgram(CGprogram)
{
    // Programs are linked with their partner when first bound.
}

// Nothing to switch on by profile: the program UseBound puts in use decides which stages run.
void cgGLEnableProfile(CGprofile)
{
}

void cgGLDisableProfile(CGprofile)
{
}

// Replaces the program in its own stage's slot and leaves the other stage alone. OpenGL sees the
// change at the next flush.
void cgGLBindProgram(CGprogram program)
{
    if (program == nullptr) {
        return;
    }
    _CGcontext& context = *program->context;
    (program->vertex ? context.boundVertex : context.boundPixel) = program;
    context.dirty = true;
}

void cgGLUnbindProgram(CGprofile profile)
{
    const bool vertex = cgIsVertexProfile(profile);
    for (_CGcontext* context : Contexts()) {
        // A reference to the slot, so that setting it to null unbinds the stage.
        _CGprogram*& bound = vertex ? context->boundVertex : context->boundPixel;
        if (bound != nullptr) {
            bound = nullptr;
            // Set just where something was bound, to spare the other contexts a flush.
            context->dirty = true;
        }
    }
}

// Must run after the last bind and value change and before the draw; without it the draw uses the
// previous program or values.
void cgGLPrepareDraw()
{
    const GPU_OLD::GLContext* current = GPU_OLD::GLContext::Current();
    for (_CGcontext* context : Contexts()) {
        if (context->dirty || context->flushedIn != current) {
            UseBound(*context);
        }
    }
}

uint32_t cgGLGetBoundProgramName(CGcontext context)
{
    if (context == nullptr) {
        return 0;
    }
    // Flushes first, so the name belongs to the pair bound now and not to the one drawn last. This
    // can compile and link.
    if (context->dirty || context->flushedIn != GPU_OLD::GLContext::Current()) {
        UseBound(*context);
    }
    return context->inUse;
}

// Compares names exactly, one after the other. The handle is good until the program is destroyed;
// null means the program declares no such parameter.
CGparameter cgGetNamedParameter(CGprogram program, const char* name)
{
    if (program == nullptr || name == nullptr) {
        return nullptr;
    }
    for (_CGparameter& parameter : program->parameters) {
        if (parameter.declared.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

CGparameter cgGetUnitParameter(CGprogram program, CgUnitParameter kind, int unit, const char* name)
{
    const auto k = static_cast<size_t>(kind);
    // k indexes three kinds, 0 to 2; a negative kind becomes a huge size_t and is refused too.
    if (program == nullptr || k > 2 || unit < 0 || unit >= kCgUnitCount) {
        return nullptr;
    }
    const auto u = static_cast<size_t>(unit);
    // The name counts at the first lookup only, so a kind and unit must come with the same name
    // each time.
    if (!program->unitLookedUp[k][u]) {
        program->unitParameters[k][u] = cgGetNamedParameter(program, name);
        program->unitLookedUp[k][u] = true;
    }
    return program->unitParameters[k][u];
}

void cgGLSetParameter1f(CGparameter parameter, float x)
{
    Store(parameter, {x});
}

void cgGLSetParameter2f(CGparameter parameter, float x, float y)
{
    Store(parameter, {x, y});
}

void cgGLSetParameter3f(CGparameter parameter, float x, float y, float z)
{
    Store(parameter, {x, y, z});
}

void cgGLSetParameter4f(CGparameter parameter, float x, float y, float z, float w)
{
    Store(parameter, {x, y, z, w});
}

// Offset and count are in floats, not elements. Floats outside the range keep their earlier
// values, where Store would zero them. For 8 floats held, offset 6 and count 4 set numbers 6 and 7
// and drop the rest.
void cgGLSetParameterArray1f(CGparameter parameter, long offset, long count, const float* values)
{
    if (parameter == nullptr || values == nullptr || offset < 0 || count < 0) {
        return;
    }
    const size_t size = static_cast<size_t>(parameter->declared.components) *
                        static_cast<size_t>(std::max(1, parameter->declared.elements));
    // The first call finds the vector empty; floats not given start as 0.
    if (parameter->values.size() != size) {
        parameter->values.assign(size, 0.0F);
    }
    for (long i = 0; i < count && static_cast<size_t>(offset + i) < size; ++i) {
        parameter->values[static_cast<size_t>(offset + i)] = values[i];
    }
    parameter->valueSet = true;
    Send(*parameter);
}

// Records the name without binding the texture; the sampler's unit was fixed at linking.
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

// Copies the matrix as it is at this moment. Later changes to OpenGL's matrices do not reach the
// parameter, so it has to be set again after them. Transforms other than identity leave the
// parameter unchanged.
void cgGLSetStateMatrixParameter(CGparameter parameter, CGGLenum matrix, CGGLenum transform)
{
    if (parameter == nullptr || transform != CG_GL_MATRIX_IDENTITY) {
        return;
    }
    // Only the matrices asked for are read: a query costs the driver work at every draw.
    float result[16];
    switch (matrix) {
    case CG_GL_MODELVIEW_MATRIX:
        glGetFloatv(GL_MODELVIEW_MATRIX, result);
        break;
    case CG_GL_PROJECTION_MATRIX:
        glGetFloatv(GL_PROJECTION_MATRIX, result);
        break;
    case CG_GL_TEXTURE_MATRIX:
        glGetFloatv(GL_TEXTURE_MATRIX, result);
        break;
    case CG_GL_MODELVIEW_PROJECTION_MATRIX: {
        float modelView[16];
        float projection[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // Column-major P x MV.
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                float sum = 0.0F;
                for (int k = 0; k < 4; ++k) {
                    // For column 3, row 0 this sums projection[0], [4], [8] and [12] times
                    // modelView[12] to [15], giving result[12].
                    sum += projection[k * 4 + row] * modelView[column * 4 + k];
                }
                result[column * 4 + row] = sum;
            }
        }
        break;
    }
    default:
        return;
    }
    cgGLSetParameterArray1f(parameter, 0, 16, result);
}
