#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Effects/ShaderFXLoader/FXPass.h"
#include "Effects/ShaderFXLoader/FXSampler.h"
#include "Effects/ShaderFXLoader/FXShader.h"
#include "Effects/ShaderFXLoader/FXShape.h"
#include "Effects/ShaderFXLoader/FXTexture.h"
#include "Effects/ShaderFXLoader/FXVariable.h"

class TiXmlElement;

namespace GPU_OLD {
class Renderer;
class ShaderProgram;
} // namespace GPU_OLD

// One parsed shader-effect description: identity, variables, shapes,
// textures, samplers, shaders and passes, and once the engine runs one
// shader program per pass. A copy (one per processor) carries its own
// variable states and programs.
class FXCore {
public:
    static constexpr uint32_t kNoIdentifier = 0xFFFFFFFFU;

    FXCore();
    FXCore(const FXCore& other);
    FXCore& operator=(const FXCore&) = delete;
    ~FXCore();

    // Parses the "shader_fx" element into the target (this core when null);
    // false after logging the first fault.
    bool Parse(const TiXmlElement& root, FXCore* target = nullptr);

    bool CreateShaderPrograms(GPU_OLD::Renderer* renderer);
    void ReleaseShaderPrograms();

    FXShader* GetPassVertexShader(int pass) const;
    FXShader* GetPassPixelShader(int pass) const;
    GPU_OLD::Shader* GetPassVertexShaderObject(int pass) const;
    GPU_OLD::Shader* GetPassPixelShaderObject(int pass) const;
    GPU_OLD::ShaderProgram* GetPassProgram(int pass) const;

    int GetVariableCount() const noexcept { return static_cast<int>(variables_.size()); }
    // Null past the end.
    const wchar_t* GetVariableDisplayName(int i) const;
    // On the parameter's 0..1 scale; 0.5 past the end.
    float GetVariableDefault(int i) const;

    uint32_t GetIdentifier() const noexcept { return identifier_; }
    const std::wstring& GetCategory() const noexcept { return category_; }
    const std::wstring& GetName() const noexcept { return name_; }
    const std::wstring& GetIconName() const noexcept { return iconName_; }
    bool GeneratesAlpha() const noexcept { return generatesAlpha_; }
    int GetRequiredLevel() const noexcept { return requiredLevel_; }

    const FXShapeList& GetShapes() const noexcept { return *shapes_; }
    FXVariableList& GetVariables() noexcept { return variables_; }
    const FXVariableList& GetVariables() const noexcept { return variables_; }
    const FXTextureList& GetTextures() const noexcept { return textures_; }
    const FXSamplerList& GetSamplers() const noexcept { return samplers_; }
    const FXPassList& GetPasses() const noexcept { return passes_; }
    const FXShaderList& GetShaders() const noexcept { return shaders_; }

    // Packs the first four UTF-8 bytes of the text, the first most significant.
    static uint32_t PackIdentifier(std::wstring_view text);

private:
    bool AddDefaultSamplers();
    bool CrossCheck() const;
    void ComputeRequiredLevel();
    FXShader* NamedShader(int pass, bool vertex) const;

    uint32_t identifier_ = kNoIdentifier;
    std::wstring category_;
    std::wstring name_;
    std::wstring iconName_;
    bool generatesAlpha_ = false;
    int requiredLevel_ = 0;
    std::unique_ptr<FXShapeList> shapes_;
    FXVariableList variables_;
    // The variables' display names through the translation catalogue.
    std::vector<std::wstring> variableDisplayNames_;
    FXTextureList textures_;
    FXSamplerList samplers_;
    FXPassList passes_;
    FXShaderList shaders_;
    std::vector<std::unique_ptr<GPU_OLD::ShaderProgram>> programs_;
};

// The textures list: the two audio textures, then the render targets, then
// the pictures.
FXTextureList CreateDefaultTextureList();
// Null when a child fails or is flagged invalid.
std::unique_ptr<FXTextureList> ParseTextureList(const TiXmlElement& element);
FXTextureList CopyTextureList(const FXTextureList& list);
int AddTexture(FXTextureList& list, std::unique_ptr<FXTexture> texture);
FXTexture* GetTextureAt(const FXTextureList& list, size_t i);
FXTexture* FindTexture(const FXTextureList& list, std::wstring_view name);
