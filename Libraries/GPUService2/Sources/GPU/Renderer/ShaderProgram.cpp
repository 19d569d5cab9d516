/*
 * Values travel from callers to the graphics API in two stages: setters find a parameter by name
 * hash and copy floats into CPU-side stores, and a later apply call hands those stores to the API
 * implementation. The outer program object forwards to that implementation and answers with false
 * or -1 when it has none. Creation has to succeed first, because it also works out whether the
 * shader uses any of the standard transform matrices. Applying then refreshes these matrices and
 * the viewport size from the renderer's current state before passing control on.
 */
#include "GPU/Renderer/ShaderProgram.h"

#include <algorithm>
#include <cstddef>

#include "GPU/Renderer/OGL/OGLShaderProgramImpl.h"
#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"

namespace GPU {
namespace {

// Hashed once here rather than on every draw.
constexpr ShaderParameterHash kWorld = shaderParameterHash("g_mWorld");
constexpr ShaderParameterHash kView = shaderParameterHash("g_mView");
constexpr ShaderParameterHash kProjection = shaderParameterHash("g_mProjection");
constexpr ShaderParameterHash kWorldViewProjection = shaderParameterHash("g_mWorldViewProjection");
constexpr ShaderParameterHash kViewportDim = shaderParameterHash("g_vViewportDim");

} // namespace

// Must give the same hash as the compile-time overload for the same name, or lookups would miss.
// It reads exactly name.size() bytes, so the view needs no terminator.
ShaderParameterHash shaderParameterHash(boost::string_ref name) noexcept
{
    return Zel::runtimeMurmur3_32(
        gsl::span<const std::byte>(reinterpret_cast<const std::byte*>(name.data()), name.size()),
        kShaderParameterSeed);
}

Zel::Matrix4x4 Multiply(const Zel::Matrix4x4& a, const Zel::Matrix4x4& b)
{
    Zel::Matrix4x4 product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // For r = 0 and c = 1 this adds a.m[0]*b.m[1], a.m[1]*b.m[5], a.m[2]*b.m[9] and
                // a.m[3]*b.m[13]: along a row of a, down a column of b.
                sum += a.m[r * 4 + k] * b.m[k * 4 + c];
            }
            product.m[r * 4 + c] = sum;
        }
    }
    return product;
}

// Linear scan in which the first entry with the hash wins. The pointer goes into the parameters
// vector, so it is valid only until that vector changes.
const ShaderConstantParameter* ShaderProgramImpl::Find(ShaderParameterHash hash) const
{
    const auto it = std::find_if(parameters.begin(), parameters.end(),
                                 [hash](const ShaderConstantParameter& p) { return p.hash == hash; });
    return it == parameters.end() ? nullptr : &*it;
}

bool ShaderProgramImpl::HasParameter(ShaderParameterHash hash, ShaderParameterType type) const
{
    const ShaderConstantParameter* parameter = Find(hash);
    return parameter != nullptr && parameter->type == type;
}

// Returns true when the parameter exists with exactly this type; an offset of -1 merely skips that
// store. The type check also keeps float setters away from samplers, whose offsetB is a texture
// unit and not a position in store B.
bool ShaderProgramImpl::Write(ShaderParameterHash hash, ShaderParameterType type, const float* values, size_t count)
{
    const ShaderConstantParameter* parameter = Find(hash);
    if (parameter == nullptr || parameter->type != type) {
        return false;
    }
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number. With 64
    // floats in the store, a FLOAT4 at offset 60 fits (60 + 4 = 64) and one at 61 is skipped.
    if (parameter->offsetA >= 0 && static_cast<size_t>(parameter->offsetA) + count <= storeA.size()) {
        std::copy(values, values + count, storeA.begin() + parameter->offsetA);
    }
    if (parameter->offsetB >= 0 && static_cast<size_t>(parameter->offsetB) + count <= storeB.size()) {
        std::copy(values, values + count, storeB.begin() + parameter->offsetB);
    }
    return true;
}

bool ShaderProgramImpl::SetFloat(ShaderParameterHash hash, float value)
{
    return Write(hash, SHADER_PARAMETER_FLOAT, &value, 1);
}

bool ShaderProgramImpl::SetFloat2(ShaderParameterHash hash, const Zel::Vector2D<float>& value)
{
    const float values[] = {value.x, value.y};
    return Write(hash, SHADER_PARAMETER_FLOAT2, values, 2);
}

bool ShaderProgramImpl::SetFloat3(ShaderParameterHash hash, const Zel::Vector3D<float>& value)
{
    const float values[] = {value.x, value.y, value.z};
    return Write(hash, SHADER_PARAMETER_FLOAT3, values, 3);
}

bool ShaderProgramImpl::SetFloat4(ShaderParameterHash hash, const Zel::Vector4D<float>& value)
{
    const float values[] = {value.x, value.y, value.z, value.w};
    return Write(hash, SHADER_PARAMETER_FLOAT4, values, 4);
}

bool ShaderProgramImpl::SetMatrix(ShaderParameterHash hash, const Zel::Matrix4x4& value)
{
    return Write(hash, SHADER_PARAMETER_MATRIX, value.m, 16);
}

// Types below TEXTURE1D are refused even when they match the table, because for them offsetB is a
// float index that would be mistaken for a texture unit.
int ShaderProgramImpl::GetTextureSlot(ShaderParameterHash hash, ShaderParameterType type) const
{
    const ShaderConstantParameter* parameter = Find(hash);
    if (parameter == nullptr || parameter->type != type || type < SHADER_PARAMETER_TEXTURE1D) {
        return -1;
    }
    return parameter->offsetB;
}

ShaderProgram::ShaderProgram(SZELGPUAPI api) : uniqueId(++shaderUniqueIdGenerator_)
{
    if (api == kApiOpenGL) {
        impl = std::make_shared<OGLShaderProgramImpl>();
    }
}

// Gives the implementation's non-negative result on success and -71 for each failure, including a
// missing implementation. The name is settled first because the failure log prints it; an empty
// one becomes, for example, "Shader 7" for id 7.
int32_t ShaderProgram::create(Renderer* renderer, boost::string_ref vertexSource, boost::string_ref pixelSource,
                              boost::string_ref programName, const std::vector<std::string>& defines)
{
    name = programName.empty() ? "Shader " + std::to_string(uniqueId) : std::string(programName);
    const int32_t result = impl ? impl->createShader(renderer, vertexSource, pixelSource, defines) : -3;
    if (result >= 0) {
        initDefaultShaderParameters();
        return result;
    }
    ZEL_LOG_INFO("Shader (%s): Failure compiling shader", name.c_str());
    return -71;
}

void ShaderProgram::initDefaultShaderParameters()
{
    // One matching matrix is enough to set the flag. It depends on the parameter table, so it has
    // to be worked out again whenever that table is rebuilt.
    hasTransformParameters = impl && (impl->HasParameter(kWorld, SHADER_PARAMETER_MATRIX) ||
                                      impl->HasParameter(kView, SHADER_PARAMETER_MATRIX) ||
                                      impl->HasParameter(kProjection, SHADER_PARAMETER_MATRIX) ||
                                      impl->HasParameter(kWorldViewProjection, SHADER_PARAMETER_MATRIX));
}

bool ShaderProgram::SetFloat(ShaderParameterHash hash, float value) { return impl && impl->SetFloat(hash, value); }
bool ShaderProgram::SetFloat2(ShaderParameterHash hash, const Zel::Vector2D<float>& value)
{
    return impl && impl->SetFloat2(hash, value);
}
bool ShaderProgram::SetFloat3(ShaderParameterHash hash, const Zel::Vector3D<float>& value)
{
    return impl && impl->SetFloat3(hash, value);
}
bool ShaderProgram::SetFloat4(ShaderParameterHash hash, const Zel::Vector4D<float>& value)
{
    return impl && impl->SetFloat4(hash, value);
}
bool ShaderProgram::SetMatrix(ShaderParameterHash hash, const Zel::Matrix4x4& value)
{
    return impl && impl->SetMatrix(hash, value);
}
int ShaderProgram::GetTextureSlot(ShaderParameterHash hash, ShaderParameterType type) const
{
    return impl ? impl->GetTextureSlot(hash, type) : -1;
}

void ShaderProgram::ApplyShaderParameters(Renderer* renderer)
{
    if (!impl) {
        return;
    }
    // The nullptr branch makes the conditional yield a temporary shared_ptr, and the const
    // reference extends its life to the end of the function.
    const std::shared_ptr<RenderState>& state = renderer != nullptr ? renderer->GetCurrentRenderState() : nullptr;
    if (state) {
        if (hasTransformParameters) {
            const Zel::Matrix4x4& world = state->worldMatrix.Current();
            const Zel::Matrix4x4& view = state->viewMatrix.Current();
            const Zel::Matrix4x4& projection = state->projectionMatrix.Current();
            // A shader may declare just some of these four; setting an absent one finds no table
            // entry and returns false, which is ignored here.
            impl->SetMatrix(kWorld, world);
            impl->SetMatrix(kView, view);
            impl->SetMatrix(kProjection, projection);
            // With row vectors this order applies world first, then view, then projection. Matrix
            // products do not commute, so the arguments cannot be swapped.
            impl->SetMatrix(kWorldViewProjection, Multiply(Multiply(world, view), projection));
        }
        const auto width = static_cast<float>(state->viewport.width);
        const auto height = static_cast<float>(state->viewport.height);
        // Holds the size and its reciprocals: 800 by 600 gives 800, 600, 0.00125 and about
        // 0.00167. A zero dimension gets a reciprocal of 1 to avoid dividing by zero.
        impl->SetFloat4(kViewportDim,
                        {width, height, width == 0.0f ? 1.0f : 1.0f / width, height == 0.0f ? 1.0f : 1.0f / height});
    }
    impl->ApplyShaderParameters();
}

} // namespace GPU
