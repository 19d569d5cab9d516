#pragma once

#include <cstdint>
#include <string>

#include "System/T_Singleton.h"

class DisplayProperties;

// The capability record of the test renderer, in the names its dump prints.
struct GPUCapabilities {
    bool RenderTargetSupport = false;
    int32_t TextureSizeMax = 0;
    bool NpotTextureSupport = false;
    bool VolumeTextureSupport = false;
    int32_t MultitextureUnits = 0;
    bool MultitextureAddSupport = false;
    bool MultitextureDot3Support = false;
    bool BlendSubtractSupport = false;
    bool BlendMinMaxSupport = false;
    int32_t PixelShaderMinorVersion = 0;
    int32_t PixelShaderMajorVersion = 0;
    int32_t PixelShader20NumInstruction = 0;
    int32_t VertexShaderMinorVersion = 0;
    int32_t VertexShaderMajorVersion = 0;
    int32_t VertexShaderConstantBoolCount = 0;
    int32_t VertexShaderConstantFloatCount = 0;
    int32_t VertexShaderConstantIntCount = 0;
    int32_t PixelShaderConstantBoolCount = 0;
    int32_t PixelShaderConstantFloatCount = 0;
    int32_t PixelShaderConstantIntCount = 0;
    int32_t Last = 0;
};

// The one number that tells how capable the GPU is: 0 to 4, 255 for a GPU
// that cannot run the program. Effects, sources and texture sizes choose by
// it. Tested once at start-up with a small off-screen renderer.
class GPULevelService : public T_Singleton<GPULevelService> {
public:
    static constexpr uint8_t kNotSupported = 255;
    // The largest side ClampTextureSize allows before the test has run.
    static constexpr int32_t kUntestedTextureSizeMax = 4096;

    ~GPULevelService() override = default;

    // True when a level was determined.
    bool DetectLevel(DisplayProperties* displayProperties);
    uint8_t GetLevel() const noexcept { return level_; }
    bool IsFullySupported() const noexcept { return fullySupported_; }
    // A level given at start replaces the measured one.
    void ForceLevel(uint8_t level) noexcept { level_ = level; }
    void GetCapabilities(GPUCapabilities& capabilities) const { capabilities = capabilities_; }
    // Takes the capabilities and the level they give (255 for a GPU that
    // cannot run the program), as DetectLevel does with the test renderer's.
    void Evaluate(const GPUCapabilities& capabilities);

    // The side a texture of n pixels may have on this GPU.
    int32_t ClampTextureSize(int32_t n) const;

    static std::string VertexVersionText(const GPUCapabilities& capabilities);
    static std::string PixelVersionText(const GPUCapabilities& capabilities);
    static int VertexShaderLevel(const std::string& version);
    static int PixelShaderLevel(const std::string& version);
    static int CombineLevels(int8_t vertex, int pixel);

private:
    friend class T_Singleton<GPULevelService>;
    GPULevelService() = default;

    void Dump() const;

    GPUCapabilities capabilities_;
    uint8_t level_ = kNotSupported;
    bool fullySupported_ = false;
    bool tested_ = false;
};

namespace GPU_OLD {

// The shader level a Cg profile needs; false (level untouched) for a name
// that is not a profile.
bool CheckCgProfileShaderModel(const char* profileName, int& level);
// 0 HLSL, 1 Cg, 2 GLSL: shader files keep a block per language.
int GetShaderLanguage();

} // namespace GPU_OLD
