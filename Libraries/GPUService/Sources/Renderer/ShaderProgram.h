#pragma once

#include <memory>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/platform_specific/OGL/CgRuntime.h"

namespace GPU_OLD {

class PixelShader;
class Renderer;
class VertexShader;

// A vertex and a pixel shader bound together (either may be absent); each
// holds one use of its shader. The renderer binds and unbinds it and hands
// the mapping's textures to its samplers.
class ShaderProgram : public Object {
public:
    ShaderProgram(VertexShader* vertex, PixelShader* pixel);
    // A program deleted while bound is forgotten by its renderer.
    ~ShaderProgram() override;

    GPUResultCode Init();
    virtual GPUResultCode Bind();
    virtual GPUResultCode Unbind();

    Renderer* GetRenderer() const noexcept { return renderer_; }
    VertexShader* GetVertexShader() const noexcept { return vertex_; }
    PixelShader* GetPixelShader() const noexcept { return pixel_; }
    // The shading runtime's programs of the two stages; null for a stage without one.
    virtual CGprogram GetVertexProgram() const { return nullptr; }
    virtual CGprogram GetPixelProgram() const { return nullptr; }

protected:
    // For programs without shaders of this layer (tests, outside programs).
    explicit ShaderProgram(Renderer* renderer);

private:
    VertexShader* vertex_ = nullptr;
    PixelShader* pixel_ = nullptr;
    Renderer* renderer_ = nullptr;
    std::weak_ptr<const void> rendererLifetime_;
    bool vertexAcquired_ = false;
    bool pixelAcquired_ = false;
};

} // namespace GPU_OLD
