/*
 * Tests the level service in three ways: a whole detection through an OpenGL service, hand-made
 * capability records given to Evaluate, and direct calls of the static text and level functions.
 * The GPU service and the singletons are process-wide, so the fixture clears both after each test
 * to keep a forced or measured level from reaching the next one.
 */
#include <gtest/gtest.h>

#include "GPUTestSupport.h"
#include "Service/GPULevelService.h"
#include "ZelTest/CapturedLog.h"

namespace {

// Whether every part stands in the text, each after the one before.
bool InOrder(const std::string& text, std::initializer_list<const char*> parts)
{
    size_t at = 0;
    for (const char* part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) {
            return false;
        }
    }
    return true;
}

class GPULevelTest : public testing::Test {
protected:
    void TearDown() override
    {
        GPU_OLD::Service::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    // A GPU able to run the program, with shader versions to set.
    static GPUCapabilities Capable(int vertexMajor, int vertexMinor, int pixelMajor, int pixelMinor,
                                   int instructions = 512)
    {
        // This record meets the hard requirements and has both blend modes, so the shader versions
        // alone decide the level. With the default of 512 instructions pixel version 2.0 reads
        // "2.x"; a test that wants plain "2.0" must pass a count from 0 to 511.
        GPUCapabilities c;
        c.RenderTargetSupport = true;
        c.TextureSizeMax = 8192;
        c.NpotTextureSupport = true;
        c.MultitextureUnits = 8;
        c.BlendSubtractSupport = true;
        c.BlendMinMaxSupport = true;
        c.VertexShaderMajorVersion = vertexMajor;
        c.VertexShaderMinorVersion = vertexMinor;
        c.PixelShaderMajorVersion = pixelMajor;
        c.PixelShaderMinorVersion = pixelMinor;
        c.PixelShader20NumInstruction = instructions;
        return c;
    }
};

TEST_F(GPULevelTest, TheSoftwareRendererGetsASupportedLevelAndTheTestIsLogged)
{
    ZelTest::CapturedLog log;
    bool a = false;
    bool b = false;
    bool c = false;
    ASSERT_EQ(CreateGPUService(a, b, c), 0);
    GPULevelService* levels = GPULevelService::Instance();
    EXPECT_EQ(levels->GetLevel(), GPULevelService::kNotSupported);
    // A null display is enough, since detection draws off screen and takes only a refresh rate
    // from it.
    EXPECT_TRUE(levels->DetectLevel(nullptr));
    // Pixel programs of model 2 with 512 instructions read "2.x", vertex "2.0".
    EXPECT_EQ(levels->GetLevel(), 3);
    EXPECT_TRUE(levels->IsFullySupported());
    GPUCapabilities capabilities;
    levels->GetCapabilities(capabilities);
    EXPECT_TRUE(capabilities.RenderTargetSupport);
    EXPECT_GE(capabilities.TextureSizeMax, 4096);
    const std::string text = log.Text();
    // The integer pixel constants are the last line of the dump, so finding them before the level
    // shows that the dump came first. The newline after the 3 makes sure the number ends there.
    EXPECT_TRUE(InOrder(text, {"Getting GPU service & creating test renderer", "Renderer=0x", "Got renderer",
                                        "*Dumping GPU capabilities*", "   RenderTargetSupport=true",
                                        "   TextureSizeMax=", "   PixelShader20NumInstruction=512",
                                        "   PixelShaderConstantIntCount=0", "GPU Level : 3\n"}))
        << text;
}

TEST_F(GPULevelTest, WithoutTheServiceTheLevelStaysAsItWas)
{
    GPULevelService* levels = GPULevelService::Instance();
    // The forced 2 differs from the initial 255, so the check can tell an untouched level from a
    // reset one.
    levels->ForceLevel(2);
    EXPECT_FALSE(levels->DetectLevel(nullptr));
    EXPECT_EQ(levels->GetLevel(), 2);
}

TEST_F(GPULevelTest, LevelsFollowTheShaderVersions)
{
    struct Case {
        GPUCapabilities capabilities;
        uint8_t level;
    };
    // Each of the next three records breaks one hard requirement while its shaders alone would
    // earn level 4, so a result of 255 can come only from that requirement.
    GPUCapabilities oneUnit = Capable(3, 0, 3, 0);
    oneUnit.MultitextureUnits = 1;
    GPUCapabilities noTargets = Capable(3, 0, 3, 0);
    noTargets.RenderTargetSupport = false;
    GPUCapabilities powerOfTwoOnly = Capable(3, 0, 3, 0);
    powerOfTwoOnly.NpotTextureSupport = false;
    // The counts 1024 and 511 lie on either side of the limit between "2.x" and "2.0", giving 3
    // and 2. Vertex 1.1 brings even pixel 3.0 down to 0, yet reaches 1 beside pixel 1.4.
    const Case cases[] = {
        {Capable(3, 0, 3, 0), 4},
        {Capable(2, 0, 2, 0, 1024), 3},
        {Capable(2, 0, 2, 0, 511), 2},
        {Capable(1, 1, 3, 0), 0},
        {Capable(1, 1, 1, 4), 1},
        {Capable(1, 0, 1, 4), 0},
        {Capable(0, 0, 0, 0), 0},
        {oneUnit, 255},
        {noTargets, 255},
        {powerOfTwoOnly, 255},
    };
    GPULevelService* levels = GPULevelService::Instance();
    for (const Case& c : cases) {
        levels->Evaluate(c.capabilities);
        EXPECT_EQ(levels->GetLevel(), c.level) << GPULevelService::VertexVersionText(c.capabilities) << " "
                                               << GPULevelService::PixelVersionText(c.capabilities);
    }
    // Losing one blend mode leaves the level at 4 and takes away only full support.
    GPUCapabilities noMinMax = Capable(3, 0, 3, 0);
    noMinMax.BlendMinMaxSupport = false;
    levels->Evaluate(noMinMax);
    EXPECT_EQ(levels->GetLevel(), 4);
    EXPECT_FALSE(levels->IsFullySupported());
}

TEST_F(GPULevelTest, VersionTextsAndShaderLevels)
{
    EXPECT_EQ(GPULevelService::VertexVersionText(Capable(7, 9, 0, 0)), "0.0");
    EXPECT_EQ(GPULevelService::PixelVersionText(Capable(0, 0, 2, 0, 512)), "2.x");
    EXPECT_EQ(GPULevelService::PixelVersionText(Capable(0, 0, 2, 3, 512)), "2.3");
    // As an unsigned number -1 is 4294967295, well above 511.
    EXPECT_EQ(GPULevelService::PixelVersionText(Capable(0, 0, 2, 0, -1)), "2.x");
    EXPECT_EQ(GPULevelService::PixelShaderLevel("1.3"), 1);
    EXPECT_EQ(GPULevelService::PixelShaderLevel("1.2"), 0);
    EXPECT_EQ(GPULevelService::VertexShaderLevel("2.x"), 2);
    // The trailing blank makes the text four characters long, which counts as malformed.
    EXPECT_EQ(GPULevelService::VertexShaderLevel("2.0 "), -1);
    // VertexShaderLevel never gives 3, so only a direct call reaches this branch.
    EXPECT_EQ(GPULevelService::CombineLevels(3, 4), 3);
    EXPECT_EQ(GPULevelService::CombineLevels(1, 4), 0);
    EXPECT_EQ(GPULevelService::CombineLevels(-1, 2), 0);
    EXPECT_EQ(GPULevelService::CombineLevels(4, -1), 0);
}

TEST_F(GPULevelTest, TextureSizesAreClampedToTheGPU)
{
    GPULevelService* levels = GPULevelService::Instance();
    // Before the test no texture is refused.
    EXPECT_EQ(levels->ClampTextureSize(1920), 1920);
    EXPECT_EQ(levels->ClampTextureSize(100000), GPULevelService::kUntestedTextureSizeMax);
    GPUCapabilities c = Capable(3, 0, 3, 0);
    c.NpotTextureSupport = false;
    c.TextureSizeMax = 2048;
    levels->Evaluate(c);
    // Power-of-two rounding comes before the maximum: 1920 becomes 1024, and 4096 stays a power of
    // two but is then cut to 2048.
    EXPECT_EQ(levels->ClampTextureSize(1920), 1024);
    EXPECT_EQ(levels->ClampTextureSize(1000), 512);
    EXPECT_EQ(levels->ClampTextureSize(1024), 1024);
    // Zero still yields a usable side of 1.
    EXPECT_EQ(levels->ClampTextureSize(0), 1);
    EXPECT_EQ(levels->ClampTextureSize(4096), 2048);
    c.NpotTextureSupport = true;
    levels->Evaluate(c);
    EXPECT_EQ(levels->ClampTextureSize(9000), 2048);
    EXPECT_EQ(levels->ClampTextureSize(1920), 1920);
    // With any-size textures the negative side is not rounded, so the unsigned comparison turns it
    // into the maximum.
    EXPECT_EQ(levels->ClampTextureSize(-5), 2048);
}

TEST_F(GPULevelTest, CgProfilesGiveTheirShaderLevels)
{
    struct Case {
        const char* profile;
        int level;
    };
    for (const Case& c : {Case{"CG_PROFILE_ARBFP1", 3}, Case{"CG_PROFILE_ARBVP1", 2}, Case{"CG_PROFILE_FP40", 4},
                          Case{"CG_PROFILE_PS_1_3", 1}, Case{"CG_PROFILE_PS_1_1", 0}, Case{"CG_PROFILE_VP40", 4}}) {
        // No level function returns -7, so a value that was never written would show.
        int level = -7;
        EXPECT_TRUE(GPU_OLD::CheckCgProfileShaderModel(c.profile, level)) << c.profile;
        EXPECT_EQ(level, c.level) << c.profile;
    }
    int untouched = -7;
    // Neither this name nor null matches a row of the profile table, and the level must come
    // through both calls unchanged.
    EXPECT_FALSE(GPU_OLD::CheckCgProfileShaderModel("CG_PROFILE_GP4FP", untouched));
    EXPECT_FALSE(GPU_OLD::CheckCgProfileShaderModel(nullptr, untouched));
    EXPECT_EQ(untouched, -7);
    EXPECT_EQ(GPU_OLD::GetShaderLanguage(), 1);
}

} // namespace
