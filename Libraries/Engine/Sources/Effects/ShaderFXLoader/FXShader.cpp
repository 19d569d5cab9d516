/*
 * Loads shader source from XML, compiles it on demand and keeps the result beside the text. Parse
 * picks the code element for the renderer's shader language, ParseShaderList assigns the kind, and
 * Create needs that kind to choose between the vertex and the pixel compiler. Release drops only
 * the compiled shader, so Create can build it again from the kept text.
 */
#include "Effects/ShaderFXLoader/FXShader.h"

#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"
#include "Renderer/Shader.h"
#include "Renderer/platform_specific/OGL/ShaderCreation.h"
#include "Service/GPULevelService.h"
#include "System/WideText.h"

namespace {

// A shader element needs the code element of the language in use; Parse rejects it even if code
// for another language is there.
const char* CodeElementName()
{
    switch (GPU_OLD::GetShaderLanguage()) {
    case 0:
        return "HLSL_code";
    case 1:
        return "CG_code";
    default:
        return "GLSL_code";
    }
}

} // namespace

FXShader::FXShader(std::wstring name, std::wstring profile, std::wstring code, int kind)
    : name_(std::move(name))
    , profile_(std::move(profile))
    , code_(std::move(code))
    , kind_(kind)
{
}

FXShader::FXShader(const FXShader& other)
    : name_(other.name_)
    , profile_(other.profile_)
    , code_(other.code_)
    , kind_(other.kind_)
    , shader_(other.shader_ != nullptr ? other.shader_->Clone() : nullptr)
{
}

FXShader::~FXShader() = default;

std::unique_ptr<FXShader> FXShader::Parse(const TiXmlElement& element)
{
    const std::optional<std::wstring> name = FXParsing::Attribute(element, "name");
    if (!name) {
        ZEL_LOG_INFO("Shader name not defined");
        return nullptr;
    }
    const TiXmlElement* code = element.FirstChildElement(CodeElementName());
    if (code == nullptr) {
        ZEL_LOG_INFO("Shader code not defined for shader \"%ls\"", name->c_str());
        return nullptr;
    }
    // The profile belongs to the code element, not to the shader element, as it may differ between
    // languages.
    const std::optional<std::wstring> profile = FXParsing::Attribute(*code, "profile");
    if (!profile) {
        ZEL_LOG_INFO("Shader profile not defined for shader \"%ls\"", name->c_str());
        return nullptr;
    }
    const TiXmlNode* content = code->FirstChild();
    // Only the first child is looked at and it must be text, so an XML comment placed before the
    // code makes the shader fail.
    if (content == nullptr || content->Value() == nullptr || (content->ToText() == nullptr)) {
        ZEL_LOG_INFO("Could not read the shader code for shader \"%ls\"", name->c_str());
        return nullptr;
    }
    // kPixel is provisional; ParseShaderList replaces it with the kind of the element's tag.
    return std::make_unique<FXShader>(*name, *profile, Utf8ToWide(content->Value()), kPixel);
}

bool FXShader::Create(GPU_OLD::Renderer* renderer)
{
    // Repeated calls are cheap and keep the existing shader until Release.
    if (shader_ != nullptr) {
        return true;
    }
    std::unique_ptr<GPU_OLD::Shader> made;
    if (kind_ == kVertex) {
        made = GPU_OLD::CreateVertexShaderCG(renderer, code_, profile_);
    } else {
        made = GPU_OLD::CreatePixelShaderCG(renderer, code_, profile_);
    }
    // On failure shader_ stays null, so the next call compiles again. The listing can be read only
    // if an object came back.
    if (made == nullptr || !made->IsValid()) {
        ZEL_LOG_ERROR("Compiling shader: %ls, Compilation message:", name_.c_str());
        if (made != nullptr) {
            ZEL_LOG_INFO("  %s", made->GetCompileListing().c_str());
            ZEL_LOG_INFO("shader name: %ls", name_.c_str());
            ZEL_LOG_INFO("shader code:\n%ls", code_.c_str());
        }
        return false;
    }
    shader_ = std::move(made);
    return true;
}

void FXShader::Release() { shader_.reset(); }

std::unique_ptr<FXShaderList> ParseShaderList(const TiXmlElement& element)
{
    auto list = std::make_unique<FXShaderList>();
    bool failed = false;
    // Vertex shaders come first in the list, whatever their order in the document.
    const std::pair<const char*, int> rounds[] = {{"vertex_shader", FXShader::kVertex},
                                                  {"pixel_shader", FXShader::kPixel}};
    for (const auto& [name, kind] : rounds) {
        for (const TiXmlElement* child = element.FirstChildElement(name); child != nullptr;
             child = child->NextSiblingElement(name)) {
            std::unique_ptr<FXShader> shader = FXShader::Parse(*child);
            if (shader == nullptr) {
                failed = true;
                // Leaves the inner loop only: after a bad vertex shader the pixel shaders are
                // still parsed, so their first error is logged too before the whole list is
                // refused.
                break;
            }
            shader->SetKind(kind);
            list->push_back(std::move(shader));
        }
    }
    if (failed) {
        return nullptr;
    }
    return list;
}

FXShaderList CopyShaderList(const FXShaderList& list)
{
    FXShaderList copy;
    for (const std::unique_ptr<FXShader>& shader : list) {
        copy.push_back(std::make_unique<FXShader>(*shader));
    }
    return copy;
}

FXShader* FindShader(const FXShaderList& list, std::wstring_view name)
{
    for (const std::unique_ptr<FXShader>& shader : list) {
        // The first match wins, so a vertex shader hides a pixel shader of the same name in a
        // parsed list.
        if (shader->GetName() == name) {
            return shader.get();
        }
    }
    return nullptr;
}
