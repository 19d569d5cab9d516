#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/utility/string_ref.hpp>

#include "GPU/GPUObject.h"
#include "Hash/ZelMurmurHash3.h"
#include "Math/ZelVector.h"

namespace GPU {

class Renderer;

// Parameter names are hashed with one seed everywhere: callers at compile
// time, the program's table at link time.
using ShaderParameterHash = uint32_t;
inline constexpr uint32_t kShaderParameterSeed = 0x4A2B7949;

template <size_t N>
constexpr ShaderParameterHash shaderParameterHash(const char (&name)[N]) noexcept
{
    return Zel::compileTimeMurmur3_32(name, kShaderParameterSeed);
}
ShaderParameterHash shaderParameterHash(boost::string_ref name) noexcept;

enum ShaderParameterType : int16_t {
    SHADER_PARAMETER_FLOAT = 0,
    SHADER_PARAMETER_FLOAT2 = 1,
    SHADER_PARAMETER_FLOAT3 = 2,
    SHADER_PARAMETER_FLOAT4 = 3,
    SHADER_PARAMETER_MATRIX = 4,
    SHADER_PARAMETER_TEXTURE1D = 5,
    SHADER_PARAMETER_TEXTURE2D = 6,
    SHADER_PARAMETER_TEXTURE3D = 7,
};

struct ShaderConstantParameter {
    uint32_t hash = 0;
    int32_t location = -1;
    int16_t offsetA = -1;
    // The first float in store B, or a sampler's texture unit.
    int16_t offsetB = -1;
    int16_t type = SHADER_PARAMETER_FLOAT;
};

// The parameter table and the values waiting to be uploaded.
class ShaderProgramImpl {
public:
    using Store = boost::container::small_vector<float, 64>;

    virtual ~ShaderProgramImpl() = default;
    virtual int32_t createShader(Renderer* renderer, boost::string_ref vertexSource, boost::string_ref pixelSource,
                                 const std::vector<std::string>& defines) = 0;
    virtual void ApplyShaderParameters() = 0;

    bool HasParameter(ShaderParameterHash hash, ShaderParameterType type) const;
    bool SetFloat(ShaderParameterHash hash, float value);
    bool SetFloat2(ShaderParameterHash hash, const Zel::Vector2D<float>& value);
    bool SetFloat3(ShaderParameterHash hash, const Zel::Vector3D<float>& value);
    bool SetFloat4(ShaderParameterHash hash, const Zel::Vector4D<float>& value);
    bool SetMatrix(ShaderParameterHash hash, const Zel::Matrix4x4& value);
    int GetTextureSlot(ShaderParameterHash hash, ShaderParameterType type) const;

    const std::vector<ShaderConstantParameter>& GetParameters() const { return parameters; }
    const Store& GetStoreB() const { return storeB; }

protected:
    Store storeA;
    Store storeB;
    std::vector<ShaderConstantParameter> parameters;

private:
    const ShaderConstantParameter* Find(ShaderParameterHash hash) const;
    bool Write(ShaderParameterHash hash, ShaderParameterType type, const float* values, size_t count);
};

// One vertex and one pixel shader linked together, addressed by hashed
// parameter names. Virtual only so that tests can stand in for one.
class ShaderProgram {
public:
    explicit ShaderProgram(SZELGPUAPI api);
    virtual ~ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    int32_t create(Renderer* renderer, boost::string_ref vertexSource, boost::string_ref pixelSource,
                   boost::string_ref name, const std::vector<std::string>& defines);
    void initDefaultShaderParameters();

    bool SetFloat(ShaderParameterHash hash, float value);
    bool SetFloat2(ShaderParameterHash hash, const Zel::Vector2D<float>& value);
    bool SetFloat3(ShaderParameterHash hash, const Zel::Vector3D<float>& value);
    bool SetFloat4(ShaderParameterHash hash, const Zel::Vector4D<float>& value);
    bool SetMatrix(ShaderParameterHash hash, const Zel::Matrix4x4& value);
    int GetTextureSlot(ShaderParameterHash hash, ShaderParameterType type) const;

    // The current matrices and viewport of the renderer, then every value.
    virtual void ApplyShaderParameters(Renderer* renderer);

    const std::string& GetName() const { return name; }
    uint64_t GetUniqueId() const { return uniqueId; }
    bool HasTransformParameters() const { return hasTransformParameters; }
    ShaderProgramImpl* GetImpl() const { return impl.get(); }

private:
    static inline uint64_t shaderUniqueIdGenerator_ = 0;

    std::shared_ptr<ShaderProgramImpl> impl;
    std::string name;
    bool hasTransformParameters = false;
    uint64_t uniqueId;
};

// Rows first: element (r, c) is the sum over k of a(r, k) * b(k, c).
Zel::Matrix4x4 Multiply(const Zel::Matrix4x4& a, const Zel::Matrix4x4& b);

} // namespace GPU
