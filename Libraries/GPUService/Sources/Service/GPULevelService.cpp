/*
 * Measures the GPU by making a small off-screen renderer, copying its capabilities into a record
 * and reducing that record to one level. DetectLevel drives the chain, and Evaluate does the
 * reduction: shader versions become short texts, each text becomes a level, and the vertex and
 * pixel levels are merged. The record stays behind for ClampTextureSize, which uses permissive
 * defaults until Evaluate has run. The Cg profile lookup goes through the same text-to-level
 * functions, so a change to them also shifts the level a profile reports.
 */
#include "Service/GPULevelService.h"

#include <exception>
#include <memory>

#include "Breakpad/ReportingGuard.h"
#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/CgProfiles.h"
#include "Service/GPUService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

namespace {

GPUCapabilities FromRenderer(const GPU_OLD::RendererCapabilities& r)
{
    GPUCapabilities c;
    // Render targets are frame-buffer objects here; any-size textures are
    // plain 2D textures of any size.
    c.RenderTargetSupport = r.frameBufferObjects;
    c.TextureSizeMax = r.maxTextureSize;
    // Either kind of support is enough, and Evaluate refuses a GPU that has neither.
    c.NpotTextureSupport = r.nonPowerOfTwoTextures || r.rectangleTextures;
    c.VolumeTextureSupport = r.depthTextures;
    c.MultitextureUnits = r.textureUnits;
    c.MultitextureAddSupport = r.textureEnvAdd;
    c.MultitextureDot3Support = r.dot3;
    c.BlendSubtractSupport = r.blendSubtract;
    c.BlendMinMaxSupport = r.blendMinMax;
    c.PixelShaderMinorVersion = r.pixelShaderMinor;
    c.PixelShaderMajorVersion = r.pixelShaderMajor;
    // PixelVersionText compares this count with 511 to tell pixel version 2.x from 2.0.
    c.PixelShader20NumInstruction = r.value512;
    c.VertexShaderMinorVersion = r.vertexShaderMinor;
    c.VertexShaderMajorVersion = r.vertexShaderMajor;
    // Both limit arrays are read in the order bool, float, int.
    c.VertexShaderConstantBoolCount = r.vertexLimits[0];
    c.VertexShaderConstantFloatCount = r.vertexLimits[1];
    c.VertexShaderConstantIntCount = r.vertexLimits[2];
    c.PixelShaderConstantBoolCount = r.pixelLimits[0];
    c.PixelShaderConstantFloatCount = r.pixelLimits[1];
    c.PixelShaderConstantIntCount = r.pixelLimits[2];
    c.Last = r.last;
    return c;
}

const char* Flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// The two early failures differ: without a service the level keeps its earlier value, forced or
// measured, while an unusable renderer sets it to 255. A GPU that lacks only the blend modes still
// returns true.
bool GPULevelService::DetectLevel(DisplayProperties* displayProperties)
{
    ZEL_LOG_INFO("Getting GPU service & creating test renderer");
    GPU_OLD::Service* service = GPU_OLD::Service::Get();
    if (service == nullptr) {
        ZEL_LOG_ERROR("Failred to create GPU Service");
        return false;
    }
    // The test draws off screen, whatever window the display has: a
    // description without a window, keeping the display's refresh rate.
    int refreshRate = 0;
    // The cast gives null for a null display as well as for another display type, and the refresh
    // rate then stays 0.
    if (const auto* properties = dynamic_cast<const LinuxDisplayProperties*>(displayProperties)) {
        refreshRate = properties->refreshRate;
    }
    LinuxDisplayProperties noWindow(refreshRate);
    std::unique_ptr<GPU_OLD::Renderer> renderer;
    // If creation throws, the assignment through the captured reference never happens, so renderer
    // is still null at the check below.
    RunReportingExceptions(
        [&] { renderer = service->CreateRenderer(&noWindow, {320, 240}, GPU_OLD::RendererOptions{}); });
    ZEL_LOG_INFO("Renderer=%p", static_cast<void*>(renderer.get()));
    if (!renderer || !renderer->IsValid()) {
        ZEL_LOG_INFO("Invalid renderer");
        level_ = kNotSupported;
        return false;
    }
    ZEL_LOG_INFO("Got renderer");
    const GPUCapabilities capabilities = FromRenderer(renderer->GetCapabilities());
    // Evaluate has to come first, because Dump prints the stored record and not the local one.
    Evaluate(capabilities);
    Dump();
    if (level_ == kNotSupported) {
        ZEL_LOG_INFO("GPU Level : not supported GPU");
    } else if (fullySupported_) {
        ZEL_LOG_INFO("GPU Level : %d", static_cast<int>(level_));
    } else {
        ZEL_LOG_INFO("GPU Level : not fully supported GPU");
    }
    return level_ != kNotSupported;
}

// Example: vertex 2.0 and pixel 2.0 with 512 instructions read "2.0" and "2.x", which give levels
// 2 and 3, and these combine to 3.
void GPULevelService::Evaluate(const GPUCapabilities& c)
{
    capabilities_ = c;
    tested_ = true;
    // These three are hard requirements: if one is missing the level is 255, however good the
    // shaders are.
    if (c.RenderTargetSupport && c.MultitextureUnits >= 2 && c.NpotTextureSupport) {
        const int vertex = VertexShaderLevel(VertexVersionText(c));
        const int pixel = PixelShaderLevel(PixelVersionText(c));
        level_ = static_cast<uint8_t>(CombineLevels(static_cast<int8_t>(vertex), pixel));
        // Missing blend modes do not lower the level; they only clear this flag.
        fullySupported_ = c.BlendSubtractSupport && c.BlendMinMaxSupport;
    } else {
        level_ = kNotSupported;
    }
}

void GPULevelService::Dump() const
{
    const GPUCapabilities& c = capabilities_;
    ZEL_LOG_INFO("*Dumping GPU capabilities*");
    ZEL_LOG_INFO("   %s=%s", "RenderTargetSupport", Flag(c.RenderTargetSupport));
    ZEL_LOG_INFO("   %s=%d", "TextureSizeMax", c.TextureSizeMax);
    ZEL_LOG_INFO("   %s=%s", "NpotTextureSupport", Flag(c.NpotTextureSupport));
    ZEL_LOG_INFO("   %s=%s", "VolumeTextureSupport", Flag(c.VolumeTextureSupport));
    ZEL_LOG_INFO("   %s=%d", "MultitextureUnits", c.MultitextureUnits);
    ZEL_LOG_INFO("   %s=%s", "MultitextureAddSupport", Flag(c.MultitextureAddSupport));
    ZEL_LOG_INFO("   %s=%s", "MultitextureDot3Support", Flag(c.MultitextureDot3Support));
    ZEL_LOG_INFO("   %s=%s", "BlendSubtractSupport", Flag(c.BlendSubtractSupport));
    ZEL_LOG_INFO("   %s=%s", "BlendMinMaxSupport", Flag(c.BlendMinMaxSupport));
    ZEL_LOG_INFO("   %s=%d", "PixelShaderMinorVersion", c.PixelShaderMinorVersion);
    ZEL_LOG_INFO("   %s=%d", "PixelShaderMajorVersion", c.PixelShaderMajorVersion);
    ZEL_LOG_INFO("   %s=%d", "PixelShader20NumInstruction", c.PixelShader20NumInstruction);
    ZEL_LOG_INFO("   %s=%d", "VertexShaderMinorVersion", c.VertexShaderMinorVersion);
    ZEL_LOG_INFO("   %s=%d", "VertexShaderMajorVersion", c.VertexShaderMajorVersion);
    ZEL_LOG_INFO("   %s=%d", "VertexShaderConstantBoolCount", c.VertexShaderConstantBoolCount);
    ZEL_LOG_INFO("   %s=%d", "VertexShaderConstantFloatCount", c.VertexShaderConstantFloatCount);
    ZEL_LOG_INFO("   %s=%d", "VertexShaderConstantIntCount", c.VertexShaderConstantIntCount);
    ZEL_LOG_INFO("   %s=%d", "PixelShaderConstantBoolCount", c.PixelShaderConstantBoolCount);
    ZEL_LOG_INFO("   %s=%d", "PixelShaderConstantFloatCount", c.PixelShaderConstantFloatCount);
    ZEL_LOG_INFO("   %s=%d", "PixelShaderConstantIntCount", c.PixelShaderConstantIntCount);
}

int32_t GPULevelService::ClampTextureSize(int32_t n) const
{
    // Before the test the record is empty: a side of 0 would refuse every texture.
    const bool npot = tested_ ? capabilities_.NpotTextureSupport : true;
    const int32_t maximum = tested_ && capabilities_.TextureSizeMax > 0 ? capabilities_.TextureSizeMax
                                                                        : kUntestedTextureSizeMax;
    if (!npot) {
        // Finds the largest power of two not above n. Comparing with n / 2 stops before a doubling
        // could pass n, so power cannot overflow. For 1920 the half is 960: 512 is doubled to
        // 1024, and 1024 ends the loop. With n at 0 or below the loop is skipped and the side is
        // 1.
        uint32_t power = 1;
        while (n > 0 && power <= static_cast<uint32_t>(n) / 2) {
            power *= 2;
        }
        n = static_cast<int32_t>(power);
    }
    // The comparison is unsigned, so a negative n counts as huge and gives the maximum. This
    // happens only with any-size textures, as the rounding above has already turned it into 1
    // otherwise.
    return static_cast<uint32_t>(n) < static_cast<uint32_t>(maximum) ? n : maximum;
}

// The result has exactly three characters, the length VertexShaderLevel insists on. Each number
// outside its range becomes 0 on its own: 7.9 reads "0.0", and 2.7 reads "2.0".
std::string GPULevelService::VertexVersionText(const GPUCapabilities& c)
{
    const int major = c.VertexShaderMajorVersion >= 1 && c.VertexShaderMajorVersion <= 3 ? c.VertexShaderMajorVersion : 0;
    const int minor = c.VertexShaderMinorVersion >= 1 && c.VertexShaderMinorVersion <= 5 ? c.VertexShaderMinorVersion : 0;
    return {static_cast<char>('0' + major), '.', static_cast<char>('0' + minor)};
}

std::string GPULevelService::PixelVersionText(const GPUCapabilities& c)
{
    const int major = c.PixelShaderMajorVersion >= 1 && c.PixelShaderMajorVersion <= 3 ? c.PixelShaderMajorVersion : 0;
    char minor = '0';
    // A minor version from 1 to 5 wins over the instruction count: 2.3 with 512 instructions reads
    // "2.3", not "2.x".
    if (c.PixelShaderMinorVersion >= 1 && c.PixelShaderMinorVersion <= 5) {
        minor = static_cast<char>('0' + c.PixelShaderMinorVersion);
    } else if (c.PixelShaderMinorVersion == 0 && c.PixelShaderMajorVersion == 2 &&
               static_cast<uint32_t>(c.PixelShader20NumInstruction) > 511) {
        // The count is compared unsigned, so -1 also passes as more than 511.
        minor = 'x';
    }
    return {static_cast<char>('0' + major), '.', minor};
}

// Gives -1 for a text that is not three characters long. Level 3 is never returned: vertex
// versions go from 2 straight to 4, and "2.x" counts the same as "2.0".
int GPULevelService::VertexShaderLevel(const std::string& version)
{
    if (version.size() != 3) {
        return -1;
    }
    switch (version[0]) {
    case '3':
        return 4;
    case '2':
        return 2;
    case '1':
        // Digits are compared as characters, so "1.1" gives 1 and "1.0" gives 0.
        return version[2] > '0' ? 1 : 0;
    default:
        return 0;
    }
}

int GPULevelService::PixelShaderLevel(const std::string& version)
{
    if (version.size() != 3) {
        return -1;
    }
    switch (version[0]) {
    case '3':
        return 4;
    case '2':
        // Only pixel shaders tell 2.x from 2.0, which makes this the one source of level 3.
        return version[2] == 'x' ? 3 : 2;
    case '1':
        // Pixel versions 1.0 to 1.2 count as level 0; 1.3 is the first that reaches 1.
        return version[2] > '2' ? 1 : 0;
    default:
        return 0;
    }
}

// For pixel levels 1 to 4 the pixel level is the ceiling, and a weak vertex level pulls the result
// down. The result may still exceed the vertex level: vertex 2 with pixel 3 gives 3. Pixel 0 or -1
// gives 0 whatever the vertex level, so a malformed text never yields a negative result.
int GPULevelService::CombineLevels(int8_t vertex, int pixel)
{
    switch (pixel) {
    case 1:
        return vertex > 0 ? 1 : 0;
    case 2:
        return vertex >= 2 ? 2 : (vertex == 1 ? 1 : 0);
    case 3:
        return vertex >= 2 ? 3 : (vertex == 1 ? 1 : 0);
    case 4:
        if (vertex >= 4) {
            return 4;
        }
        // Vertex level 1 falls to 0 here, although it gives 1 beside pixel level 2 or 3.
        return vertex == 3 ? 3 : (vertex == 2 ? 2 : 0);
    default:
        return 0;
    }
}

namespace GPU_OLD {

// Each profile is mapped to a version text and then rated like a GPU's own version, so both are on
// one scale. CG_PROFILE_ARBFP1 stands as "2.x" and needs pixel level 3; CG_PROFILE_ARBVP1 stands
// as "2.0" and needs vertex level 2.
bool CheckCgProfileShaderModel(const char* profileName, int& level)
{
    struct Row {
        CGprofile profile;
        bool vertex;
        const char* version;
    };
    static constexpr Row kRows[] = {
        {CG_PROFILE_VP20, true, "2.0"},    {CG_PROFILE_VP30, true, "2.x"},    {CG_PROFILE_VP40, true, "3.0"},
        {CG_PROFILE_ARBVP1, true, "2.0"},  {CG_PROFILE_GLSLV, true, "2.0"},   {CG_PROFILE_VS_1_1, true, "1.1"},
        {CG_PROFILE_VS_2_0, true, "2.0"},  {CG_PROFILE_VS_2_X, true, "2.x"},  {CG_PROFILE_FP20, false, "2.0"},
        {CG_PROFILE_FP30, false, "2.x"},   {CG_PROFILE_FP40, false, "3.0"},   {CG_PROFILE_ARBFP1, false, "2.x"},
        {CG_PROFILE_GLSLF, false, "2.x"},  {CG_PROFILE_PS_1_1, false, "1.1"}, {CG_PROFILE_PS_1_2, false, "1.2"},
        {CG_PROFILE_PS_1_3, false, "1.3"}, {CG_PROFILE_PS_2_0, false, "2.0"}, {CG_PROFILE_PS_2_X, false, "2.x"},
    };
    const CGprofile profile = ParseCgProfile(profileName);
    for (const Row& row : kRows) {
        if (row.profile == profile) {
            level = row.vertex ? GPULevelService::VertexShaderLevel(row.version)
                               : GPULevelService::PixelShaderLevel(row.version);
            return true;
        }
    }
    return false;
}

int GetShaderLanguage()
{
    return 1;
}

} // namespace GPU_OLD
