/*
 * Draws a 16 x 16 surface through the frameblend.psh pixel shader with two solid textures bound
 * and checks the colour of one pixel read back from the renderer. ReadShader supplies the shader
 * source as wide text and Solid the pixels of the two textures. The GL objects live in an inner
 * block of the test, so that they are gone before the singleton registry is emptied.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Renderer/ShaderPrelude.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/ShaderCreation.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "System/WideText.h"
#include "ZelTest/GLDriver.h"

namespace {

using namespace GPU_OLD;

// A file that cannot be opened adds nothing to the stream, so the result is empty text; the test
// asserts on that before it compiles anything.
std::wstring ReadShader(const char* name)
{
    std::ifstream file(std::string(ZEL_PRAVION_RESOURCES_DIR) + "/Shaders/CG/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return Utf8ToWide(text.str());
}

std::unique_ptr<PixelBuffer> Solid(uint8_t b, uint8_t g, uint8_t r)
{
    auto bitmap = PixelBuffer::Create(16, 16, 3, true);
    // The pixels are walked as one run of 4-byte BGRA values without asking for the pitch, so a
    // row has to take exactly 16 * 4 = 64 bytes.
    for (int i = 0; i < 16 * 16; ++i) {
        uint8_t* p = bitmap->GetData() + 4 * i;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
    }
    return bitmap;
}

TEST(SystemShaderTest, TheFrameBlendMixesTwoFramesByItsFactor)
{
    ZelTest::KeepGLDriverLoaded();
    const std::wstring source = ReadShader("frameblend.psh");
    ASSERT_FALSE(source.empty());
    {
        ServiceOGL service;
        auto renderer = service.CreateRenderer(nullptr, {16, 16}, RendererOptions{});
        ASSERT_NE(renderer, nullptr);
        auto pixel = CreatePixelShaderCG(renderer.get(), source, kDefaultPixelProfile);
        ASSERT_NE(pixel, nullptr);
        ASSERT_EQ(pixel->GetStatus(), 0) << pixel->GetCompileListing();
        auto program = ShaderProgramCG::Create(pixel.get());
        ASSERT_EQ(program->GetStatus(), 0);
        auto first = Solid(0, 0, 200);
        auto second = Solid(200, 100, 0);
        auto firstTexture = BitmapTexture2D::CreateFromBitmap(renderer.get(), first.get(), 0);
        auto secondTexture = BitmapTexture2D::CreateFromBitmap(renderer.get(), second.get(), 0);
        GPUSurface surface(renderer.get(), 2, VertexFormat::Make(false, false, {2, 2}));
        surface.SetTexture(0, firstTexture.get());
        surface.SetTexture(1, secondTexture.get());
        ShaderParameter factor;
        factor.SetFloat("factor", 0.25F);
        ASSERT_EQ(pixel->SetParameter(factor), 0);
        renderer->BeginFrame();
        renderer->BeginRender(-1);
        renderer->SetViewport({0, 0}, {16, 16});
        ASSERT_EQ(renderer->SetShaderProgram(program.get()), 0);
        renderer->Draw(&surface);
        uint8_t bgra[4] = {};
        glReadPixels(8, 8, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
        renderer->EndRender();
        renderer->EndFrame();
        // The factor is the share of the second texture: blue 200 * 0.25 = 50, green 100 * 0.25 =
        // 25, and red 200 * 0.75 = 150 from the first.
        EXPECT_NEAR(bgra[0], 50, 1);
        EXPECT_NEAR(bgra[1], 25, 1);
        EXPECT_NEAR(bgra[2], 150, 1);
        EXPECT_EQ(bgra[3], 255);
    }
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

} // namespace
