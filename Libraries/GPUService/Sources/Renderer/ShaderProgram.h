#pragma once

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/platform_specific/OGL/CgRuntime.h"

namespace GPU_OLD {

class Renderer;

// A vertex and a pixel program bound together. The renderer binds and
// unbinds it and hands the mapping's textures to its samplers; the shader
// layer gives it its programs.
class ShaderProgram : public Object {
public:
    explicit ShaderProgram(Renderer* renderer)
        : Object("ShaderProgram")
        , renderer_(renderer)
    {
    }
    // A program deleted while bound is forgotten by its renderer; the
    // programs unbind their stages themselves first.
    ~ShaderProgram() override;

    Renderer* GetRenderer() const noexcept { return renderer_; }

    virtual GPUResultCode Bind() = 0;
    virtual GPUResultCode Unbind() = 0;
    // Null for a program without that stage.
    virtual CGprogram GetVertexProgram() const { return nullptr; }
    virtual CGprogram GetPixelProgram() const { return nullptr; }

private:
    Renderer* renderer_;
};

} // namespace GPU_OLD
