/*
 * Declares the OpenGL form of the renderer's abstract matrix: callers work through the
 * TransformationMatrix interface, and the mode given to the constructor is fixed for the object's
 * life, since no member declared here takes another one.
 */
#pragma once

#include "Renderer/TransformationMatrix.h"

namespace GPU_OLD {

// A matrix on OpenGL's matrix stacks; a mode other than 0 or 1 leaves status -24.
class TransformationMatrixOGL final : public TransformationMatrix {
public:
    TransformationMatrixOGL(Renderer* renderer, int32_t mode);

    Values Get() override;
    void Load(const Values& values) override;
    void LoadIdentity() override;
    void Translate(float x, float y, float z) override;
    void Rotate(float x, float y, float z, float degrees) override;
    void Scale(float x, float y, float z) override;
    void Multiply(const Values& values) override;
    void Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane) override;
    void Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) override;
    void Push() override;
    void Pop() override;

private:
    bool Select() const;

    // Zero is none of OpenGL's matrix modes (GL_MODELVIEW is 0x1700), so the initial value names
    // no stack.
    uint32_t glMode_ = 0;
};

} // namespace GPU_OLD
