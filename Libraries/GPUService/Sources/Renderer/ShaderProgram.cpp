#include "Renderer/ShaderProgram.h"

#include "Renderer/Renderer.h"
#include "Renderer/Shader.h"

namespace GPU_OLD {

ShaderProgram::ShaderProgram(VertexShader* vertex, PixelShader* pixel)
    : Object("ShaderProgram")
    , vertex_(vertex)
    , pixel_(pixel)
{
}

ShaderProgram::ShaderProgram(Renderer* renderer)
    : Object("ShaderProgram")
    , renderer_(renderer)
    , rendererLifetime_(renderer != nullptr ? renderer->GetLifetime() : std::weak_ptr<const void>())
{
}

ShaderProgram::~ShaderProgram()
{
    if (!rendererLifetime_.expired()) {
        renderer_->ForgetShaderProgram(this);
    }
    // Only the uses this program took.
    if (vertexAcquired_) {
        vertex_->Release();
    }
    if (pixelAcquired_) {
        pixel_->Release();
    }
}

GPUResultCode ShaderProgram::Init()
{
    if (vertex_ != nullptr) {
        if (!vertex_->IsValid()) {
            return Result::kBadVertexShader;
        }
        renderer_ = vertex_->GetRenderer();
    }
    if (pixel_ != nullptr) {
        if (!pixel_->IsValid()) {
            return Result::kBadPixelShader;
        }
        if (vertex_ == nullptr) {
            renderer_ = pixel_->GetRenderer();
        } else if (pixel_->GetRenderer() != renderer_) {
            return Result::kOtherRenderer;
        }
    }
    if (renderer_ != nullptr) {
        rendererLifetime_ = renderer_->GetLifetime();
    }
    if (vertex_ != nullptr) {
        const GPUResultCode result = vertex_->Acquire();
        vertexAcquired_ = true;
        if (result != Result::kOK) {
            return result;
        }
    }
    if (pixel_ != nullptr) {
        const GPUResultCode result = pixel_->Acquire();
        pixelAcquired_ = true;
        if (result != Result::kOK) {
            return result;
        }
    }
    return Result::kOK;
}

GPUResultCode ShaderProgram::Bind()
{
    GPUResultCode result = Result::kOK;
    if (vertex_ != nullptr) {
        result = vertex_->Bind();
    }
    if (pixel_ != nullptr) {
        const GPUResultCode pixelResult = pixel_->Bind();
        if (result == Result::kOK) {
            result = pixelResult;
        }
    }
    return result;
}

GPUResultCode ShaderProgram::Unbind()
{
    GPUResultCode result = Result::kOK;
    if (vertex_ != nullptr) {
        result = vertex_->Unbind();
    }
    if (pixel_ != nullptr) {
        const GPUResultCode pixelResult = pixel_->Unbind();
        if (result == Result::kOK) {
            result = pixelResult;
        }
    }
    return result;
}

} // namespace GPU_OLD
