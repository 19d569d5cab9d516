/*
 * Drives OpenGL light 0 from a stored direction and colour. Enable and Disable change only that
 * light and the colour-material state; GL_LIGHTING is left to the caller.
 */
#include "Renderer/platform_specific/OGL/DirectionnalLightOGL.h"

#include "Renderer/platform_specific/OGL/GLHeaders.h"

namespace GPU_OLD {

std::unique_ptr<DirectionnalLightOGL> DirectionnalLightOGL::Create(Renderer* renderer, Float3 direction,
                                                                   Float4 colour)
{
    if (renderer == nullptr) {
        return nullptr;
    }
    return std::make_unique<DirectionnalLightOGL>(renderer, direction, colour);
}

DirectionnalLightOGL::DirectionnalLightOGL(Renderer* renderer, Float3 direction, Float4 colour)
    : GraphicalObject(renderer, nullptr)
    , direction_(direction)
    , colour_(colour)
{
}

GPUResultCode DirectionnalLightOGL::Enable()
{
    const GLfloat position[4] = {direction_.x, direction_.y, -direction_.z, 0.0F};
    const GLfloat colour[4] = {colour_.x, colour_.y, colour_.z, colour_.w};
    // Light 0 starts with a white specular term in OpenGL, so black is set explicitly, leaving the
    // diffuse term as this light's only contribution.
    const GLfloat none[4] = {0.0F, 0.0F, 0.0F, 1.0F};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    // Chosen before tracking is enabled, since enabling at once copies the current colour into the
    // material properties selected then.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    return Result::kOK;
}

GPUResultCode DirectionnalLightOGL::Disable()
{
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    return Result::kOK;
}

} // namespace GPU_OLD
