#pragma once

// The next names of the OpenGL object kinds a frame could make: a frame that
// makes none leaves the sum where it was.

#include "Renderer/platform_specific/OGL/GLHeaders.h"

namespace BenchmarkGL {

inline double NextNames()
{
    GLuint texture = 0;
    GLuint buffer = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glDeleteTextures(1, &texture);
    glGenBuffers(1, &buffer);
    glDeleteBuffers(1, &buffer);
    glGenFramebuffers(1, &framebuffer);
    glDeleteFramebuffers(1, &framebuffer);
    return double(texture) + double(buffer) + double(framebuffer);
}

} // namespace BenchmarkGL
