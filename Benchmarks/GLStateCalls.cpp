/*
 * Stands in front of the driver's OpenGL state functions: a call is compared with what the program
 * last set, then passed on to the driver unchanged. Each definition turns its call into a text key
 * naming the state plus a list of values, and Note does the counting and comparing. What is bound
 * at the moment (texture unit, program, vertex array, draw framebuffer) is kept in the same shared
 * Count, because some keys are built from it. Nothing is noted before Begin, and the shared Count
 * expects GL calls from one thread at a time.
 */
#include "GLStateCalls.h"

#include <dlfcn.h>

#include <map>
#include <utility>

#include "GPU/Renderer/OGL/GLHeaders.h"

namespace {

struct Count {
    bool on = false;
    size_t calls = 0;
    std::vector<std::string> redundant;
    // By state: the values last set.
    std::map<std::string, std::vector<double>> states;
    // The enum as glActiveTexture received it, so GL_TEXTURE0 is held as 33984, not as index 0. It
    // is 0 until the first glActiveTexture after Begin.
    GLuint textureUnit = 0;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint drawFramebuffer = 0;
    std::map<std::pair<GLuint, GLenum>, GLuint> boundTextures;
};

// A local static is built on first use, so a GL call made while other globals are still being
// constructed finds it ready.
Count& Counted()
{
    static Count count;
    return count;
}

// Checked before a call's state is described: the program runs through
// these definitions all the time.
bool Counting() { return Counted().on; }

// Notes a call setting a state to values.
void Note(const std::string& state, std::vector<double> values)
{
    Count& count = Counted();
    ++count.calls;
    auto found = count.states.find(state);
    // The first setting of a state is never redundant, even when it equals the GL default, as only
    // values seen here are known. Two glViewport calls with 0 0 1920 1080 give two calls and one
    // redundant.
    if (found != count.states.end() && found->second == values) {
        std::string call = state;
        for (double value : values) {
            call += ' ';
            call += std::to_string(value);
        }
        count.redundant.push_back(call);
        return;
    }
    count.states[state] = std::move(values);
}

// The driver's own function of the name.
template <typename Function>
Function Driver(const char* name)
{
    // RTLD_NEXT searches the libraries loaded after this one. An ordinary lookup could return the
    // definition below, which would then call itself without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The static makes the lookup happen once per function, at its first call. The type comes from the
// GL declaration, so driver takes exactly the same arguments.
#define ZEL_DRIVER(name) static const auto driver = Driver<decltype(&name)>(#name)

// A double holds every 32-bit enum or object name exactly. Key("glPolygonMode", 1032) gives
// "glPolygonMode(1032.000000)".
std::string Key(const char* name, double a) { return std::string(name) + "(" + std::to_string(a) + ")"; }

} // namespace

namespace GLStateCalls {

void Begin()
{
    Count& count = Counted();
    // Clears the states, the tracked bindings and the totals together, and also on, which is why
    // on is set afterwards.
    count = Count();
    count.on = true;
}

// A value set before this call and set again after it still counts as redundant, so a warm-up
// frame can teach the states first.
void Restart()
{
    Count& count = Counted();
    count.calls = 0;
    count.redundant.clear();
}

// Only stops the noting; the totals and the list stay readable until the next Begin or Restart.
void End() { Counted().on = false; }
size_t Calls() { return Counted().calls; }
size_t Redundant() { return Counted().redundant.size(); }
const std::vector<std::string>& RedundantCalls() { return Counted().redundant; }

} // namespace GLStateCalls

extern "C" {

void glEnable(GLenum cap)
{
    ZEL_DRIVER(glEnable);
    // Enabling and disabling share one key with the values 1 and 0. Enabling twice is redundant,
    // while enable, disable, enable is not.
    if (Counting())
        Note(Key("glEnable/glDisable", cap), {1});
    driver(cap);
}

void glDisable(GLenum cap)
{
    ZEL_DRIVER(glDisable);
    if (Counting())
        Note(Key("glEnable/glDisable", cap), {0});
    driver(cap);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    ZEL_DRIVER(glViewport);
    if (Counting())
        Note("glViewport", {double(x), double(y), double(width), double(height)});
    driver(x, y, width, height);
}

void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    ZEL_DRIVER(glClearColor);
    if (Counting())
        Note("glClearColor", {r, g, b, a});
    driver(r, g, b, a);
}

void glClearDepth(GLclampd depth)
{
    ZEL_DRIVER(glClearDepth);
    if (Counting())
        Note("glClearDepth", {depth});
    driver(depth);
}

void glCullFace(GLenum mode)
{
    ZEL_DRIVER(glCullFace);
    if (Counting())
        Note("glCullFace", {double(mode)});
    driver(mode);
}

void glPolygonMode(GLenum face, GLenum mode)
{
    ZEL_DRIVER(glPolygonMode);
    if (Counting())
        Note(Key("glPolygonMode", face), {double(mode)});
    // The face is part of the key, so modes set for different faces are not compared with each
    // other.
    driver(face, mode);
}

void glBlendEquation(GLenum mode)
{
    ZEL_DRIVER(glBlendEquation);
    if (Counting())
        Note("glBlendEquation", {double(mode)});
    driver(mode);
}

void glBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d)
{
    ZEL_DRIVER(glBlendFuncSeparate);
    if (Counting())
        Note("glBlendFuncSeparate", {double(a), double(b), double(c), double(d)});
    driver(a, b, c, d);
}

void glActiveTexture(GLenum unit)
{
    ZEL_DRIVER(glActiveTexture);
    if (Counting())
        Note("glActiveTexture", {double(unit)});
    Counted().textureUnit = unit;
    driver(unit);
}

void glBindTexture(GLenum target, GLuint texture)
{
    ZEL_DRIVER(glBindTexture);
    Count& count = Counted();
    if (Counting())
        Note(Key("glBindTexture unit", count.textureUnit) + Key(" target", target), {double(texture)});
    // Remembered by unit and target, since glTexParameteri is given only a target and must find
    // the texture behind it.
    count.boundTextures[{count.textureUnit, target}] = texture;
    driver(target, texture);
}

// A texture's parameters belong to the texture object.
void glTexParameteri(GLenum target, GLenum name, GLint value)
{
    ZEL_DRIVER(glTexParameteri);
    // The lookup below yields 0, and adds that entry, where no bind to this unit and target was
    // seen since Begin.
    Count& count = Counted();
    if (Counting())
        Note(Key("glTexParameteri texture", count.boundTextures[{count.textureUnit, target}]) + Key(" name", name),
             {double(value)});
    driver(target, name, value);
}

void glUseProgram(GLuint program)
{
    ZEL_DRIVER(glUseProgram);
    if (Counting())
        Note("glUseProgram", {double(program)});
    // Updated after the note; the uniform calls that follow put this program into their keys.
    Counted().program = program;
    driver(program);
}

// The element buffer binding belongs to the vertex array.
void glBindVertexArray(GLuint array)
{
    ZEL_DRIVER(glBindVertexArray);
    if (Counting())
        Note("glBindVertexArray", {double(array)});
    Counted().vertexArray = array;
    driver(array);
}

void glBindBuffer(GLenum target, GLuint buffer)
{
    ZEL_DRIVER(glBindBuffer);
    if (Counting()) {
        std::string state = Key("glBindBuffer target", target);
        // Without the vertex array in the key, binding the same element buffer under a second
        // array would wrongly look redundant.
        if (target == GL_ELEMENT_ARRAY_BUFFER) {
            state += Key(" vertex array", Counted().vertexArray);
        }
        Note(state, {double(buffer)});
    }
    driver(target, buffer);
}

void glBindFramebuffer(GLenum target, GLuint framebuffer)
{
    ZEL_DRIVER(glBindFramebuffer);
    Count& count = Counted();
    if (Counting())
        Note(Key("glBindFramebuffer", target), {double(framebuffer)});
    // GL_FRAMEBUFFER binds for both reading and drawing, so only a pure read binding leaves the
    // draw framebuffer as it was.
    if (target != GL_READ_FRAMEBUFFER) {
        count.drawFramebuffer = framebuffer;
    }
    driver(target, framebuffer);
}

// The draw buffers belong to the framebuffer.
void glDrawBuffers(GLsizei n, const GLenum* buffers)
{
    ZEL_DRIVER(glDrawBuffers);
    if (Counting()) {
        // The length is compared too: one buffer after two is a change even if the first is the
        // same.
        std::vector<double> values(buffers, buffers + n);
        Note(Key("glDrawBuffers framebuffer", Counted().drawFramebuffer), std::move(values));
    }
    driver(n, buffers);
}

// Uniforms belong to the program.
void glUniform1i(GLint location, GLint value)
{
    ZEL_DRIVER(glUniform1i);
    // The same location number in two programs names two different uniforms, hence the program in
    // the key.
    if (Counting())
        Note(Key("glUniform program", Counted().program) + Key(" location", location), {double(value)});
    driver(location, value);
}

void glUniform1f(GLint location, GLfloat value)
{
    ZEL_DRIVER(glUniform1f);
    if (Counting())
        Note(Key("glUniform program", Counted().program) + Key(" location", location), {value});
    driver(location, value);
}

// count is in vectors, not floats: glUniform3fv with a count of 2 compares 6 values. An array is
// noted as a whole under its first location.
#define ZEL_UNIFORM_VECTOR(name, size)                                                                                \
    void name(GLint location, GLsizei count, const GLfloat* value)                                                   \
    {                                                                                                                 \
        ZEL_DRIVER(name);                                                                                             \
        if (Counting())                                                                                               \
            Note(Key("glUniform program", Counted().program) + Key(" location", location),                           \
                 std::vector<double>(value, value + static_cast<size_t>(count) * (size)));                            \
        driver(location, count, value);                                                                               \
    }

ZEL_UNIFORM_VECTOR(glUniform2fv, 2)
ZEL_UNIFORM_VECTOR(glUniform3fv, 3)
ZEL_UNIFORM_VECTOR(glUniform4fv, 4)

void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    ZEL_DRIVER(glUniformMatrix4fv);
    if (Counting())
        Note(Key("glUniform program", Counted().program) + Key(" location", location),
             std::vector<double>(value, value + static_cast<size_t>(count) * 16));
    driver(location, count, transpose, value);
}

} // extern "C"
