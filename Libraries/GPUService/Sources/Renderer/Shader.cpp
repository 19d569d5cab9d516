/*
 * Caches a shader's parameter values and counts its users, passing the real work to a ShaderImpl.
 * SetParameter only changes the cache; Bind binds the implementation and then sends it the whole
 * cache. Acquire and Release load and unload the implementation at the first and last use.
 */
#include "Renderer/Shader.h"

#include <algorithm>

namespace GPU_OLD {

void ShaderParameter::SetFloat(const std::string& parameterName, float x)
{
    name = parameterName;
    kind = FLOAT;
    // The list assignment zeroes the other 15 floats, so nothing of an earlier, longer value
    // remains.
    values = {x};
}

void ShaderParameter::SetFloat2(const std::string& parameterName, float x, float y)
{
    name = parameterName;
    kind = FLOAT2;
    values = {x, y};
}

void ShaderParameter::SetFloat3(const std::string& parameterName, float x, float y, float z)
{
    name = parameterName;
    kind = FLOAT3;
    values = {x, y, z};
}

void ShaderParameter::SetFloat4(const std::string& parameterName, float x, float y, float z, float w)
{
    name = parameterName;
    kind = FLOAT4;
    values = {x, y, z, w};
}

void ShaderParameter::SetFloatArray(const std::string& parameterName, const std::array<float, 16>& array)
{
    name = parameterName;
    kind = FLOAT_ARRAY;
    values = array;
}

void ShaderParameter::SetStateMatrix(const std::string& parameterName, int32_t which)
{
    name = parameterName;
    kind = STATE_MATRIX;
    // The floats in values keep what they held; the kind tells that matrix is meant.
    matrix = which;
}

Shader::Shader(Renderer* renderer, const std::wstring& source, int32_t kind)
    : Object("Shader")
    , source_(source)
    , kind_(kind)
    , renderer_(renderer)
{
    parameters_.reserve(10);
}

Shader::~Shader() = default;

void Shader::CopyStateFrom(const Shader& other)
{
    source_ = other.source_;
    parameters_ = other.parameters_;
    useCount_ = other.useCount_;
    kind_ = other.kind_;
    renderer_ = other.renderer_;
    SetStatus(other.GetStatus());
    if (other.implementation_) {
        // The copy gets its own implementation, tied to this shader and not to the other one.
        implementation_ = other.implementation_->Clone(this);
    }
}

GPUResultCode Shader::Acquire()
{
    GPUResultCode result = Result::kOK;
    if (useCount_ == 0 && implementation_) {
        result = implementation_->Load();
    }
    // Counted whatever Load returned. Two calls to Acquire load once, and the second Release
    // unloads.
    ++useCount_;
    return result;
}

GPUResultCode Shader::Release()
{
    if (useCount_ == 0) {
        return Result::kShaderUnused;
    }
    if (--useCount_ == 0 && implementation_) {
        implementation_->Unload();
    }
    return Result::kOK;
}

GPUResultCode Shader::SetParameter(const ShaderParameter& parameter)
{
    if (!implementation_) {
        return Result::kParameterNotDeclared;
    }
    // Names are unique in the cache. A repeated name replaces the whole entry, kind included, and
    // keeps its place in the order.
    auto same = std::find_if(parameters_.begin(), parameters_.end(),
                             [&parameter](const ShaderParameter& cached) { return cached.name == parameter.name; });
    if (same != parameters_.end()) {
        // Declared: it was asked when it came first.
        *same = parameter;
        return Result::kOK;
    }
    if (!implementation_->HasParameter(parameter)) {
        return Result::kParameterNotDeclared;
    }
    parameters_.push_back(parameter);
    return Result::kOK;
}

GPUResultCode Shader::Bind()
{
    if (!implementation_) {
        return Result::kPlatform;
    }
    if (const GPUResultCode result = implementation_->Bind(); result != Result::kOK) {
        return result;
    }
    // A value set while the shader is bound is therefore sent only at the next Bind.
    return implementation_->ApplyParameters(parameters_);
}

GPUResultCode Shader::Unbind()
{
    return implementation_ ? implementation_->Unbind() : Result::kPlatform;
}

std::string Shader::GetCompileListing() const
{
    return implementation_ ? implementation_->GetCompileListing() : std::string();
}

} // namespace GPU_OLD
