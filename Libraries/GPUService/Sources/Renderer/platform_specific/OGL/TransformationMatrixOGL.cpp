/*
 * Applies matrix operations directly to OpenGL's fixed-function modelview or projection stack; no
 * copy of the matrix is kept here. The constructor maps the mode to a GL matrix mode, and each
 * operation goes through Select, which makes that stack current first. GL calls therefore act on
 * whichever context is current, and the selected mode stays set afterwards.
 */
#include "Renderer/platform_specific/OGL/TransformationMatrixOGL.h"

#include <cmath>

#include "Renderer/platform_specific/OGL/GLHeaders.h"

namespace GPU_OLD {

namespace {
constexpr TransformationMatrix::Values kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

TransformationMatrixOGL::TransformationMatrixOGL(Renderer* renderer, int32_t mode)
    : TransformationMatrix(renderer, mode)
{
    if (mode == MATRIX_MODELVIEW) {
        glMode_ = GL_MODELVIEW;
    } else if (mode == MATRIX_PROJECTION) {
        glMode_ = GL_PROJECTION;
    } else {
        // glMode_ is not set here, and Select returns false while it is 0, turning every operation
        // into a no-op.
        SetStatus(Result::kBadMatrixMode);
    }
}

bool TransformationMatrixOGL::Select() const
{
    if (glMode_ == 0) {
        return false;
    }
    glMatrixMode(glMode_);
    return true;
}

TransformationMatrix::Values TransformationMatrixOGL::Get()
{
    // An object with a bad mode returns this identity.
    Values values = kIdentity;
    if (Select()) {
        glGetFloatv(glMode_ == GL_MODELVIEW ? GL_MODELVIEW_MATRIX : GL_PROJECTION_MATRIX, values.data());
    }
    return values;
}

void TransformationMatrixOGL::Load(const Values& values)
{
    if (Select()) {
        glLoadMatrixf(values.data());
    }
}

void TransformationMatrixOGL::LoadIdentity()
{
    // Loaded as values, not as the identity: the driver compares loaded
    // values with the matrix it has and, when equal, has nothing to redo at
    // the next draw; every pass starts with identity matrices.
    if (Select()) {
        glLoadMatrixf(kIdentity.data());
    }
}

void TransformationMatrixOGL::Translate(float x, float y, float z)
{
    if (Select()) {
        glTranslatef(x, y, z);
    }
}

void TransformationMatrixOGL::Rotate(float x, float y, float z, float degrees)
{
    if (Select()) {
        // GL takes the angle first, while this method takes it last.
        glRotatef(degrees, x, y, z);
    }
}

void TransformationMatrixOGL::Scale(float x, float y, float z)
{
    if (Select()) {
        glScalef(x, y, z);
    }
}

void TransformationMatrixOGL::Multiply(const Values& values)
{
    if (Select()) {
        glMultMatrixf(values.data());
    }
}

void TransformationMatrixOGL::Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    // The perspective of the GL utility library: field of view in degrees, vertically.
    const double radians = static_cast<double>(fieldOfView) / 2.0 * M_PI / 180.0;
    const double depth = static_cast<double>(farPlane) - nearPlane;
    const double sine = std::sin(radians);
    // Each zero would end in a division by zero, so the matrix is left unchanged. Select comes
    // last and switches the mode only when there is something to multiply.
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0F || !Select()) {
        return;
    }
    const double cotangent = std::cos(radians) / sine;
    double m[16] = {};
    // Column-major order: 90 degrees, aspect 2, near 1 and far 3 give m[0] 0.5, m[5] 1, m[10] -2
    // and m[14] -3. Depth z = -1 then maps to -1 and z = -3 to 3 / 3 = 1.
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(static_cast<double>(farPlane) + nearPlane) / depth;
    m[11] = -1.0;
    m[14] = -2.0 * nearPlane * farPlane / depth;
    glMultMatrixd(m);
}

void TransformationMatrixOGL::Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    if (Select()) {
        glOrtho(left, right, bottom, top, nearPlane, farPlane);
    }
}

void TransformationMatrixOGL::Push()
{
    if (Select()) {
        glPushMatrix();
    }
}

void TransformationMatrixOGL::Pop()
{
    if (Select()) {
        glPopMatrix();
    }
}

} // namespace GPU_OLD
