#pragma once

namespace GPU {

class Renderer;

// What the renderer needs of a shader program: that it hands its parameters
// to the pipeline before drawing.
class ShaderProgram {
public:
    virtual ~ShaderProgram() = default;
    virtual void ApplyShaderParameters(Renderer* renderer) = 0;
};

} // namespace GPU
