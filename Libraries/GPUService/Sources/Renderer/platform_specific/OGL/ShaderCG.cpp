/*
 * Compiles Cg source into programs for one profile, binds them to OpenGL and feeds them their
 * parameter values. The shader classes own a runtime side that holds the compiled program, and a
 * shader program object only borrows the runtime sides of its two stages. A program has to be
 * compiled, then loaded, before it is bound, and parameter values go to the program by handles
 * looked up by name. Failures travel as result codes and a listing text, not as exceptions.
 */
#include "Renderer/platform_specific/OGL/ShaderCG.h"

#include "Renderer/platform_specific/OGL/CgSamplerTables.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "System/WideText.h"

namespace GPU_OLD {

CGcontext CgContextOf(Renderer* renderer)
{
    // The cast gives null for a null renderer as well as for one of another kind, so both end in a
    // null context.
    auto* rendererOGL = dynamic_cast<RendererOGL*>(renderer);
    return rendererOGL != nullptr ? rendererOGL->GetCgContext() : nullptr;
}

ShaderImplCG::ShaderImplCG(Shader* shader, Renderer* renderer, CGprofile profile)
    : ShaderImpl(shader, renderer)
    , profile_(profile)
{
}

GPUResultCode ShaderImplCG::Compile(const std::wstring& source)
{
    // Without a context this returns early and leaves an earlier program and its handles as they
    // were.
    CGcontext context = CgContextOf(renderer_);
    if (context == nullptr) {
        listing_ = "no shader context";
        return Result::kPlatform;
    }
    const std::string text = WideToUtf8(source);
    // The handles belong to the program about to be replaced, so they must not outlive it here.
    applied_.clear();
    CGprogram program = cgCreateProgram(context, CG_SOURCE, text.c_str(), profile_, "main", nullptr);
    if (program == nullptr) {
        const char* listing = cgGetLastListing(context);
        listing_ = listing != nullptr ? listing : "";
        program_.reset();
        return Result::kPlatform;
    }
    // The deleter destroys the program when its last holder goes. Compiling again only drops this
    // object's share, so clones keep the program they had.
    program_ = std::shared_ptr<_CGprogram>(program, [](CGprogram made) { cgDestroyProgram(made); });
    listing_.clear();
    return Result::kOK;
}

bool ShaderImplCG::HasParameter(const ShaderParameter& parameter) const
{
    return cgGetNamedParameter(program_.get(), parameter.name.c_str()) != nullptr;
}

// Cg needs a program loaded before cgGLBindProgram can take it.
GPUResultCode ShaderImplCG::Load()
{
    cgGLLoadProgram(program_.get());
    return Result::kOK;
}

GPUResultCode ShaderImplCG::Bind()
{
    // A failed compile leaves no program, and the profile then stays disabled.
    if (!program_) {
        return Result::kPlatform;
    }
    cgGLEnableProfile(profile_);
    cgGLBindProgram(program_.get());
    return Result::kOK;
}

GPUResultCode ShaderImplCG::Unbind()
{
    cgGLUnbindProgram(profile_);
    cgGLDisableProfile(profile_);
    return Result::kOK;
}

GPUResultCode ShaderImplCG::ApplyParameters(const std::vector<ShaderParameter>& parameters)
{
    static constexpr CGGLenum kMatrices[] = {CG_GL_MODELVIEW_MATRIX, CG_GL_PROJECTION_MATRIX,
                                             CG_GL_MODELVIEW_PROJECTION_MATRIX};
    // Looks up only records not seen before: with 2 handles kept and 3 records given, only index 2
    // is looked up. A name that isn't found is kept as null and not searched again, so records may
    // be added at the end but not reordered or renamed.
    while (applied_.size() < parameters.size()) {
        applied_.push_back(cgGetNamedParameter(program_.get(), parameters[applied_.size()].name.c_str()));
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ShaderParameter& record = parameters[i];
        CGparameter parameter = applied_[i];
        const auto& v = record.values;
        switch (record.kind) {
        case ShaderParameter::FLOAT:
            cgGLSetParameter1f(parameter, v[0]);
            break;
        case ShaderParameter::FLOAT2:
            cgGLSetParameter2f(parameter, v[0], v[1]);
            break;
        case ShaderParameter::FLOAT3:
            cgGLSetParameter3f(parameter, v[0], v[1], v[2]);
            break;
        case ShaderParameter::FLOAT4:
            cgGLSetParameter4f(parameter, v[0], v[1], v[2], v[3]);
            break;
        case ShaderParameter::FLOAT_ARRAY:
            cgGLSetParameterArray1f(parameter, 0, 16, v.data());
            break;
        case ShaderParameter::STATE_MATRIX:
            // The index picks from kMatrices: 2 sends the modelview-projection matrix as GL holds
            // it at this moment, while -1 or 3 sends nothing.
            if (record.matrix >= 0 && record.matrix <= 2) {
                cgGLSetStateMatrixParameter(parameter, kMatrices[record.matrix], CG_GL_MATRIX_IDENTITY);
            }
            break;
        default:
            break;
        }
    }
    return Result::kOK;
}

std::unique_ptr<ShaderImpl> ShaderImplCG::Clone(Shader* shader) const
{
    // The clone starts with no handles and finds them at its first ApplyParameters. Parameter
    // values live in the shared program, so clones overwrite each other's.
    auto clone = std::make_unique<ShaderImplCG>(shader, renderer_, profile_);
    clone->program_ = program_;
    clone->listing_ = listing_;
    return clone;
}

template <typename Stage>
ShaderCGOf<Stage>::ShaderCGOf(Renderer* renderer, const std::wstring& source, CGprofile profile)
    : Stage(renderer, source, Shader::kKindCg)
{
    // The base depends on Stage, so its members need this-> to be found.
    this->implementation_ = std::make_unique<ShaderImplCG>(this, renderer, profile);
    this->SetCompileStatus(this->implementation_->Compile(source));
}

template <typename Stage>
ShaderCGOf<Stage>::ShaderCGOf(const ShaderCGOf& other)
    : Stage(other.GetRenderer(), other.GetSource(), Shader::kKindCg)
{
    this->CopyStateFrom(other);
}

template <typename Stage>
std::unique_ptr<ShaderCGOf<Stage>> ShaderCGOf<Stage>::Create(Renderer* renderer, const std::wstring& source,
                                                             CGprofile profile)
{
    return std::make_unique<ShaderCGOf>(renderer, source, profile);
}

template <typename Stage>
std::unique_ptr<Shader> ShaderCGOf<Stage>::Clone() const
{
    // The copy constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<Shader>(new ShaderCGOf(*this));
}

// The template's members are defined only in this source, and the header declares these two
// instances extern. A further stage needs a line in both places.
template class ShaderCGOf<VertexShader>;
template class ShaderCGOf<PixelShader>;

// A missing stage, or one whose implementation isn't a Cg one, leaves a null pointer, and its
// getter then returns null. The pointers are not owned, so the shaders must outlive this object.
ShaderProgramCG::ShaderProgramCG(VertexShader* vertex, PixelShader* pixel, bool pixelOnly)
    : ShaderProgram(vertex, pixel)
    , vertexImplementation_(vertex != nullptr ? dynamic_cast<ShaderImplCG*>(vertex->GetImplementation()) : nullptr)
    , pixelImplementation_(pixel != nullptr ? dynamic_cast<ShaderImplCG*>(pixel->GetImplementation()) : nullptr)
{
    const GPUResultCode result = Init();
    if (result != Result::kOK) {
        // A failed Init keeps its own code only for a pixel shader alone; with a vertex shader,
        // kPlatform would become kEmptySize.
        SetStatus(pixelOnly ? result : Result::kEmptySize);
    }
}

std::unique_ptr<ShaderProgramCG> ShaderProgramCG::Create(VertexShader* vertex, PixelShader* pixel)
{
    return std::unique_ptr<ShaderProgramCG>(new ShaderProgramCG(vertex, pixel, false));
}

std::unique_ptr<ShaderProgramCG> ShaderProgramCG::Create(VertexShader* vertex)
{
    return std::unique_ptr<ShaderProgramCG>(new ShaderProgramCG(vertex, nullptr, false));
}

std::unique_ptr<ShaderProgramCG> ShaderProgramCG::Create(PixelShader* pixel)
{
    return std::unique_ptr<ShaderProgramCG>(new ShaderProgramCG(nullptr, pixel, true));
}

CGprogram ShaderProgramCG::GetVertexProgram() const
{
    return vertexImplementation_ != nullptr ? vertexImplementation_->GetProgram() : nullptr;
}

CGprogram ShaderProgramCG::GetPixelProgram() const
{
    return pixelImplementation_ != nullptr ? pixelImplementation_->GetProgram() : nullptr;
}

} // namespace GPU_OLD
