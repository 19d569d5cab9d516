/*
 * Splits a shader into an API-neutral part, which holds source, cached parameters and use count,
 * and a ShaderImpl that does the loading, binding and sending. A derived class creates the
 * implementation and supplies Clone. Parameters travel as ShaderParameter values, where the kind
 * says which of the fields counts.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

namespace GPU_OLD {

class Renderer;
class Shader;

// One named parameter value of a shader.
struct ShaderParameter {
    // Tells how much of values is filled from the front: 1 to 4 floats for FLOAT to FLOAT4, all 16
    // for FLOAT_ARRAY, none for STATE_MATRIX.
    enum Kind : int32_t { FLOAT = 0, FLOAT2 = 1, FLOAT3 = 2, FLOAT4 = 3, FLOAT_ARRAY = 4, STATE_MATRIX = 5 };
    // Values of STATE_MATRIX.
    enum Matrix : int32_t { MODELVIEW = 0, PROJECTION = 1, MODELVIEW_PROJECTION = 2 };

    std::string name;
    int32_t kind = FLOAT;
    std::array<float, 16> values{};
    // A Matrix value, written only by SetStateMatrix; the float setters leave it alone.
    int32_t matrix = 0;

    void SetFloat(const std::string& parameterName, float x);
    void SetFloat2(const std::string& parameterName, float x, float y);
    void SetFloat3(const std::string& parameterName, float x, float y, float z);
    void SetFloat4(const std::string& parameterName, float x, float y, float z, float w);
    void SetFloatArray(const std::string& parameterName, const std::array<float, 16>& array);
    void SetStateMatrix(const std::string& parameterName, int32_t which);
};

// The shading runtime's side of a shader.
class ShaderImpl {
public:
    ShaderImpl(Shader* shader, Renderer* renderer)
        : shader_(shader)
        , renderer_(renderer)
    {
    }
    virtual ~ShaderImpl() = default;

    ShaderImpl(const ShaderImpl&) = delete;
    ShaderImpl& operator=(const ShaderImpl&) = delete;

    // Shader asks this once per name, when the name first comes; later values for it go straight
    // to the cache.
    virtual bool HasParameter(const ShaderParameter& parameter) const = 0;
    virtual GPUResultCode Bind() = 0;
    virtual GPUResultCode Unbind() = 0;
    virtual GPUResultCode Compile(const std::wstring& source) = 0;
    // Called when the use count leaves 0, and Unload when it comes back to 0.
    virtual GPUResultCode Load() = 0;
    virtual GPUResultCode Unload() = 0;
    // Gets the full cache, in the order the names were first set, after each successful Bind.
    virtual GPUResultCode ApplyParameters(const std::vector<ShaderParameter>& parameters) = 0;
    virtual std::string GetCompileListing() const = 0;
    // The argument is the shader that will own the copy, not the one being copied.
    virtual std::unique_ptr<ShaderImpl> Clone(Shader* shader) const = 0;

protected:
    // Plain pointers that are not owned; the shader owns this object.
    Shader* shader_;
    Renderer* renderer_;
};

// One compiled program text for one profile. Parameter values are cached and
// sent each time a program using the shader is bound.
class Shader : public Object {
public:
    static constexpr int32_t kKindCg = 2;

    Shader(Renderer* renderer, const std::wstring& source, int32_t kind);
    ~Shader() override;

    virtual std::unique_ptr<Shader> Clone() const = 0;

    GPUResultCode Acquire();
    GPUResultCode Release();
    // -70 when the program does not declare the name.
    GPUResultCode SetParameter(const ShaderParameter& parameter);
    GPUResultCode Bind();
    GPUResultCode Unbind();
    std::string GetCompileListing() const;

    ShaderImpl* GetImplementation() const noexcept { return implementation_.get(); }
    Renderer* GetRenderer() const noexcept { return renderer_; }
    const std::wstring& GetSource() const noexcept { return source_; }
    const std::vector<ShaderParameter>& GetParameters() const noexcept { return parameters_; }
    uint8_t GetUseCount() const noexcept { return useCount_; }

protected:
    // For clones and for the classes that make the implementation.
    void CopyStateFrom(const Shader& other);
    void SetCompileStatus(GPUResultCode result) { SetStatus(result); }

    std::wstring source_;
    std::vector<ShaderParameter> parameters_;
    // Acquires not yet released; Release at 0 returns kShaderUnused and changes nothing.
    uint8_t useCount_ = 0;
    // Null until a derived class sets it. Until then Bind and Unbind return kPlatform, and
    // SetParameter reports the name as not declared.
    std::unique_ptr<ShaderImpl> implementation_;
    int32_t kind_;
    Renderer* renderer_;
};

// Adds nothing to Shader but a type of its own, so vertex and pixel shaders can't be mixed up.
class VertexShader : public Shader {
public:
    using Shader::Shader;
};

class PixelShader : public Shader {
public:
    using Shader::Shader;
};

} // namespace GPU_OLD
