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

// The objects made from its construction to Made(). A driver that does not
// hand a deleted name out again moves the next names on by each probe's
// own: that step, measured between two probes in a row, is left out.
class MadeObjects {
public:
    MadeObjects()
    {
        NextNames(); // settles the name tables
        const double first = NextNames();
        start_ = NextNames();
        probe_ = start_ - first;
    }
    double Made() const { return NextNames() - start_ - probe_; }

private:
    double start_ = 0.0;
    double probe_ = 0.0;
};

} // namespace BenchmarkGL
