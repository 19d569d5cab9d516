/*
 * Declares the operations on a renderer's matrix and leaves carrying them out to a subclass. The
 * base stores just the mode and a renderer pointer it does not own; it keeps no copy of the
 * matrix, so Get has to obtain the values through the subclass.
 */
#pragma once

#include <array>
#include <cstdint>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

namespace GPU_OLD {

class Renderer;

// Plain indices, not OpenGL's own GL_MODELVIEW and GL_PROJECTION values, so they need translating
// before glMatrixMode.
enum MatrixMode : int32_t {
    MATRIX_MODELVIEW = 0,
    MATRIX_PROJECTION = 1,
};

// One of the renderer's two matrices; every operation selects its mode first.
class TransformationMatrix : public Object {
public:
    using Values = std::array<float, 16>;

    TransformationMatrix(Renderer* renderer, int32_t mode)
        : Object("TransformationMatrix")
        , renderer_(renderer)
        , mode_(mode)
    {
    }

    Renderer* GetRenderer() const noexcept { return renderer_; }
    int32_t GetMode() const noexcept { return mode_; }

    // Column-major, as OpenGL keeps them.
    virtual Values Get() = 0;
    // Row r of column c is values[c * 4 + r]: a translation lies at 12, 13 and 14.
    virtual void Load(const Values& values) = 0;
    virtual void LoadIdentity() = 0;
    virtual void Translate(float x, float y, float z) = 0;
    // Angle in degrees about the axis.
    virtual void Rotate(float x, float y, float z, float degrees) = 0;
    virtual void Scale(float x, float y, float z) = 0;
    virtual void Multiply(const Values& values) = 0;
    virtual void Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane) = 0;
    virtual void Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) = 0;
    virtual void Push() = 0;
    virtual void Pop() = 0;

protected:
    Renderer* renderer_;
    int32_t mode_;
};

} // namespace GPU_OLD
