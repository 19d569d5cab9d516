/*
 * Checks the texture cache, the built-in textures and the size limits of the GPU services with a
 * renderer made by ServiceOGL. The fixture points the alias "pictures" at a temporary directory,
 * so a test writes files there and reads them back through the service. The GPU level is shared
 * state held by the GPULevelService singleton: a test evaluates a set of capabilities first, and
 * both the resources made by CreateResources and the sizes the preferences service allows depend
 * on it.
 */
#include <gtest/gtest.h>

#include <wx/image.h>

#include "GPU/GPUEnginePreferencesService.h"
#include "GPU/GPUResourceService.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Service/GPULevelService.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/TempDir.h"

namespace {

using namespace GPU_OLD;

// A fixed set of shader model 2 capabilities in which just the support for textures of any size
// varies. Tests that need a weaker GPU change fields of the returned copy.
GPUCapabilities Capable(bool npot)
{
    GPUCapabilities c;
    c.RenderTargetSupport = true;
    c.TextureSizeMax = 4096;
    c.NpotTextureSupport = npot;
    c.MultitextureUnits = 8;
    c.VertexShaderMajorVersion = 2;
    c.PixelShaderMajorVersion = 2;
    c.PixelShader20NumInstruction = 512;
    return c;
}

class GPUResourceServiceTest : public testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which therefore has to cope
    // with pointers that were never set.
    void SetUp() override
    {
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        ZelResourcesService::Create();
        ZelTest::AddPngHandler();
        renderer_ = service_.CreateRenderer(nullptr, {16, 16}, RendererOptions{});
        ASSERT_NE(renderer_, nullptr);
        Path::SetAlias(L"pictures", dir_.path().wstring());
        GPULevelService::Instance()->Evaluate(Capable(true));
    }
    // The resources were created with the renderer, so they go first. Both are reset by hand
    // because the fixture's members are otherwise destroyed after TearDown, when the services and
    // singletons are already gone.
    void TearDown() override
    {
        resources_.reset();
        renderer_.reset();
        ZelResourcesService::Release();
        SysFileSystem::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    // Each pixel tells its own position: red is fixed at 200, green is ten times the row and blue
    // ten times the column. The steps stay distinct up to row or column 25, after which the byte
    // wraps.
    void WritePng(const char* name, int width, int height)
    {
        wxImage image(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.SetRGB(x, y, 200, static_cast<unsigned char>(10 * y), static_cast<unsigned char>(10 * x));
            }
        }
        ZelTest::WriteFileBytes(dir_.path() / name, ZelTest::PngBytes(image));
    }

    // Kept out of SetUp so that a test can choose the GPU level before the resources are made.
    void Make()
    {
        resources_ = std::make_unique<GPUResourceService>();
        resources_->CreateResources(renderer_.get());
    }

    ZelTest::TempDir dir_;
    ServiceOGL service_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<GPUResourceService> resources_;
};

TEST_F(GPUResourceServiceTest, TexturesAreCachedByTheirResolvedPath)
{
    WritePng("a.png", 3, 2);
    Make();
    BitmapTexture2D* aliased = resources_->GetTexture(Path(L"pictures:a.png"));
    ASSERT_NE(aliased, nullptr);
    EXPECT_EQ(aliased->GetWidth(), 3);
    // The full path and the alias lead to one file, so the same pointer comes back and the cache
    // still holds one entry.
    EXPECT_EQ(resources_->GetTexture(Path((dir_.path() / "a.png").wstring())), aliased);
    EXPECT_EQ(resources_->GetCachedTextureCount(), 1u);
    // The bitmap keeps the picture top row first, blue, green, red, alpha.
    const uint8_t* pixel = aliased->GetBitmap()->GetData() + aliased->GetBitmap()->GetPitch() + 4 * 2;
    // The pointer skips one row by the pitch and then two pixels of four bytes, to column 2 of row
    // 1: blue 10 * 2 = 20, green 10 * 1 = 10.
    EXPECT_EQ(pixel[0], 20);
    EXPECT_EQ(pixel[1], 10);
    EXPECT_EQ(pixel[2], 200);
    EXPECT_EQ(pixel[3], 255);
    // Another case is another file name.
    EXPECT_EQ(resources_->GetTexture(Path(L"pictures:A.png")), nullptr);
}

TEST_F(GPUResourceServiceTest, MissingFilesAreTriedAgainAndCorruptOnesGiveAPlaceholder)
{
    Make();
    EXPECT_EQ(resources_->GetTexture(Path(L"pictures:missing.png")), nullptr);
    EXPECT_EQ(resources_->GetTexture(Path(L"pictures:missing.png")), nullptr);
    // A missing file leaves nothing in the cache, so it can still be found once it exists.
    EXPECT_EQ(resources_->GetCachedTextureCount(), 0u);
    // A hundred letters x are no PNG, so this file opens but cannot be decoded. Unlike a missing
    // one it takes a cache entry: a texture 4 pixels wide whose first pixel has alpha 0.
    ZelTest::WriteFileBytes(dir_.path() / "corrupt.png", std::string(100, 'x'));
    ZelTest::CapturedLog log;
    BitmapTexture2D* placeholder = resources_->GetTexture(Path(L"pictures:corrupt.png"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetWidth(), 4);
    EXPECT_EQ(placeholder->GetBitmap()->GetData()[3], 0);
    EXPECT_EQ(resources_->GetCachedTextureCount(), 1u);
    EXPECT_NE(log.Text().find("corrupt.png\" failed loading"), std::string::npos);
    // LoadTexture reports the same file differently: the texture object exists but has no bitmap,
    // so a caller must test GetBitmap as well as the pointer.
    auto owned = resources_->LoadTexture(Path(L"pictures:corrupt.png"), renderer_.get());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetBitmap(), nullptr);
}

TEST_F(GPUResourceServiceTest, BlackAndClearTexturesAndColourCubesFollowTheLevel)
{
    GPUCapabilities levelOne = Capable(true);
    levelOne.PixelShaderMajorVersion = 1;
    levelOne.PixelShaderMinorVersion = 4;
    levelOne.VertexShaderMajorVersion = 1;
    levelOne.VertexShaderMinorVersion = 1;
    // The level must be evaluated before Make, since CreateResources decides by it whether the
    // colour cubes become textures.
    GPULevelService::Instance()->Evaluate(levelOne);
    ASSERT_EQ(GPULevelService::Instance()->GetLevel(), 1);
    Make();
    EXPECT_EQ(resources_->GetColourCubeTexture(0), nullptr);
    ASSERT_NE(resources_->GetColourCubeBitmap(0), nullptr);
    // The 32 slices of the cube lie one below the other, 32 rows each, which makes 1024 rows.
    EXPECT_EQ(resources_->GetColourCubeBitmap(0)->GetHeight(), 32 * 32);
    ASSERT_NE(resources_->GetBlackTexture(), nullptr);
    ASSERT_NE(resources_->GetClearTexture(), nullptr);
    const uint8_t* black = resources_->GetBlackTexture()->GetBitmap()->GetData();
    EXPECT_EQ(black[3], 255);
    // The bytes are added as int, so the sum is 0 only when all three are 0.
    EXPECT_EQ(black[0] + black[1] + black[2], 0);
    EXPECT_EQ(resources_->GetClearTexture()->GetBitmap()->GetData()[3], 0);
    resources_->ReleaseResources();
    EXPECT_EQ(resources_->GetBlackTexture(), nullptr);
    // Releasing drops the textures, while the cube bitmaps in main memory stay available.
    EXPECT_NE(resources_->GetColourCubeBitmap(1), nullptr);

    GPULevelService::Instance()->Evaluate(Capable(true));
    // The same service is filled a second time, now at a level that allows volume textures.
    resources_->CreateResources(renderer_.get());
    ASSERT_NE(resources_->GetColourCubeTexture(1), nullptr);
    EXPECT_EQ(resources_->GetColourCubeTexture(1)->GetStatus(), 0);
    EXPECT_EQ(resources_->GetColourCubeTexture(1)->GetDepth(), 32);
    // The RGB-to-HSV cube: white has full value, no saturation and hue 0;
    // the HSV-to-RGB cube: hue 0 at full saturation and value is red.
    const auto* toHSV = reinterpret_cast<const uint32_t*>(resources_->GetColourCubeBitmap(0)->GetData());
    // The last texel stands for full red, green and blue. The value lands in the lowest byte, with
    // saturation and hue above it at 0.
    EXPECT_EQ(toHSV[32 * 32 * 32 - 1], 0x000000FFU);
    EXPECT_EQ(toHSV[0], 0U);
    const auto* toRGB = reinterpret_cast<const uint32_t*>(resources_->GetColourCubeBitmap(1)->GetData());
    // Index 31 * 32 + 31 = 1023 is the last texel of the first slice: hue 0, with the other two
    // coordinates at their maximum of 31.
    EXPECT_EQ(toRGB[31 * 32 + 31], 0x00FF0000U);
}

TEST_F(GPUResourceServiceTest, VisualSizesAreLimitedByTheMaximumAndTheGPU)
{
    GPUEnginePreferencesService* sizes = GPUEnginePreferencesService::Instance();
    const auto limited = sizes->LimitVisualSize({1920, 1080});
    EXPECT_EQ(limited.width, 800);
    EXPECT_EQ(limited.height, 600);
    GPULevelService::Instance()->Evaluate(Capable(false));
    const auto powerOfTwo = sizes->LimitVisualSize({1920, 1080});
    // Without support for other sizes each side falls to a power of two: 800 and 600 both become
    // 512.
    EXPECT_EQ(powerOfTwo.width, 512);
    EXPECT_EQ(powerOfTwo.height, 512);
    // ClampTextureSize is not bound by the 800 by 600 maximum: 1920 goes down to 1024, the next
    // lower power of two.
    EXPECT_EQ(sizes->ClampTextureSize({1920, 1080}).width, 1024);
    EXPECT_EQ(sizes->GetMaxVisualSize().height, 512);
    EXPECT_EQ(GPUEnginePreferencesService::GetRenderSize(*renderer_).width, 16);
}

} // namespace
