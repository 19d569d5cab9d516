#pragma once

#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

namespace GPU_OLD {
class Renderer;
class Shader;
} // namespace GPU_OLD

// A vertex or pixel shader of a shader effect: its Cg code and profile as the
// file gives them, and the shader compiled from them for one renderer.
class FXShader {
public:
    static constexpr int kPixel = 0;
    static constexpr int kVertex = 1;

    FXShader(std::wstring name, std::wstring profile, std::wstring code, int kind);
    // A copy of a compiled shader holds a clone of it.
    FXShader(const FXShader& other);
    FXShader& operator=(const FXShader&) = delete;
    ~FXShader();

    // One "vertex_shader" or "pixel_shader" element (the kind is the list's
    // to set); null after logging the first error.
    static std::unique_ptr<FXShader> Parse(const TiXmlElement& element);

    // Compiles for the renderer (pixel shaders behind the texture-unit
    // prelude); true at once when compiled already. A failure logs the
    // compiler's listing with the shader's name and code, keeps nothing and
    // may be tried again.
    virtual bool Create(GPU_OLD::Renderer* renderer);
    virtual void Release();

    const std::wstring& GetName() const noexcept { return name_; }
    const std::wstring& GetProfile() const noexcept { return profile_; }
    const std::wstring& GetCode() const noexcept { return code_; }
    void SetCode(std::wstring code) { code_ = std::move(code); }
    int GetKind() const noexcept { return kind_; }
    void SetKind(int kind) noexcept { kind_ = kind; }
    GPU_OLD::Shader* GetShader() const noexcept { return shader_.get(); }

private:
    std::wstring name_;
    std::wstring profile_;
    std::wstring code_;
    int kind_;
    std::unique_ptr<GPU_OLD::Shader> shader_;
};

using FXShaderList = std::vector<std::unique_ptr<FXShader>>;

// Every "vertex_shader" child, then every "pixel_shader" child; null when
// one of either fails (both rounds run, so both may log).
std::unique_ptr<FXShaderList> ParseShaderList(const TiXmlElement& element);
FXShaderList CopyShaderList(const FXShaderList& list);
// Exact names; null when none has it.
FXShader* FindShader(const FXShaderList& list, std::wstring_view name);
