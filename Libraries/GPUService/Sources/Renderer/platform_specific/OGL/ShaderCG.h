#pragma once

#include <memory>
#include <string>

#include "Renderer/Shader.h"
#include "Renderer/ShaderProgram.h"
#include "Renderer/platform_specific/OGL/CgRuntime.h"

namespace GPU_OLD {

// A shader compiled by the Cg runtime for one profile. Clones share the
// compiled program, which goes with its last holder.
class ShaderImplCG final : public ShaderImpl {
public:
    ShaderImplCG(Shader* shader, Renderer* renderer, CGprofile profile);

    bool HasParameter(const ShaderParameter& parameter) const override;
    GPUResultCode Bind() override;
    GPUResultCode Unbind() override;
    GPUResultCode Compile(const std::wstring& source) override;
    GPUResultCode Load() override;
    GPUResultCode Unload() override { return Result::kOK; }
    GPUResultCode ApplyParameters(const std::vector<ShaderParameter>& parameters) override;
    std::string GetCompileListing() const override { return listing_; }
    std::unique_ptr<ShaderImpl> Clone(Shader* shader) const override;

    CGprogram GetProgram() const noexcept { return program_.get(); }
    CGprofile GetProfile() const noexcept { return profile_; }

private:
    CGprofile profile_;
    std::shared_ptr<_CGprogram> program_;
    std::string listing_;
    // The program's parameter of each record ApplyParameters was given, by
    // index: a shader's records keep their order and names.
    std::vector<CGparameter> applied_;
};

// A vertex or pixel shader compiled by the Cg runtime; returned by Create
// whatever its status: -100 when the source does not compile.
template <typename Stage>
class ShaderCGOf final : public Stage {
public:
    static std::unique_ptr<ShaderCGOf> Create(Renderer* renderer, const std::wstring& source, CGprofile profile);
    ShaderCGOf(Renderer* renderer, const std::wstring& source, CGprofile profile);
    std::unique_ptr<Shader> Clone() const override;

private:
    ShaderCGOf(const ShaderCGOf& other);
};

using VertexShaderCG = ShaderCGOf<VertexShader>;
using PixelShaderCG = ShaderCGOf<PixelShader>;
extern template class ShaderCGOf<VertexShader>;
extern template class ShaderCGOf<PixelShader>;

// A program of Cg shaders.
class ShaderProgramCG final : public ShaderProgram {
public:
    static std::unique_ptr<ShaderProgramCG> Create(VertexShader* vertex, PixelShader* pixel);
    static std::unique_ptr<ShaderProgramCG> Create(VertexShader* vertex);
    static std::unique_ptr<ShaderProgramCG> Create(PixelShader* pixel);

    CGprogram GetVertexProgram() const override;
    CGprogram GetPixelProgram() const override;

private:
    ShaderProgramCG(VertexShader* vertex, PixelShader* pixel, bool pixelOnly);

    // The stages' runtime sides, found once: every draw asks for them.
    ShaderImplCG* vertexImplementation_ = nullptr;
    ShaderImplCG* pixelImplementation_ = nullptr;
};

// The Cg context of the renderer's GPU service.
CGcontext CgContextOf(Renderer* renderer);

} // namespace GPU_OLD
