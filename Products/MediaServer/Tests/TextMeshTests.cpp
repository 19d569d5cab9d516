/*
 * Draws text meshes off screen with the program's own shaders and reads the pixels back to check
 * fill, outline and background box. Other tests count vertices to check the capacity of a mesh,
 * and follow the text program that the meshes share through load, release and reload. The fixture
 * installs the services and the shader alias before it creates the renderer, and takes things down
 * in the opposite direction. Begin() loads the programs when there are none, so a test can still
 * redirect the alias before its first Begin().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Renderer/GPUTextMesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/ShaderProgram.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "Pointers/ZelSingleton.h"
#include "ZelTest/BgraPixels.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/TempDir.h"

namespace {

using namespace GPU_OLD;
using ZelTest::Bgra;

constexpr int kSize = 64;

// The program's text shaders on an off-screen renderer of 64 x 64 pixels,
// and a font page of 16 x 16 texels whose middle 8 x 8 texels are covered.
class TextMeshTest : public testing::Test {
protected:
    void SetUp() override
    {
        ZelTest::KeepGLDriverLoaded();
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        ZelResourcesService::Create();
        Path::SetAlias(L"shaders", std::filesystem::path(std::string(ZEL_PRAVION_RESOURCES_DIR) + "/Shaders/CG").wstring());
        renderer_ = service_.CreateRenderer(nullptr, {kSize, kSize}, RendererOptions{});
        ASSERT_NE(renderer_, nullptr);
        // Coverage sits in the alpha channel while the colour is white throughout. Texels 4 to 11
        // both ways are covered, which leaves a border of 4 texels for an outline to spread into.
        page_ = PixelBuffer::Create(16, 16, 3, true);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = page_->GetData() + y * page_->GetPitch() + 4 * x;
                const bool covered = x >= 4 && x < 12 && y >= 4 && y < 12;
                p[0] = p[1] = p[2] = 255;
                p[3] = covered ? 255 : 0;
            }
        }
        renderer_->BeginFrame();
        texture_ = BitmapTexture2D::CreateFromBitmap(renderer_.get(), page_.get(), 0);
        renderer_->EndFrame();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no renderer.
        if (renderer_) {
            renderer_->BeginFrame();
            // The programs are shared by the class and outlive each mesh, so they are released
            // here while their renderer still exists.
            GPUTextMesh::ReleaseTextPrograms();
            texture_.reset();
            renderer_->EndFrame();
        }
        renderer_.reset();
        ZelResourcesService::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    // One glyph of the whole page over pixels 16 to 48 both ways (two pixels
    // a texel), red with an optional green outline; the pixels, top row first.
    std::vector<Bgra> DrawGlyph(bool outline)
    {
        GPUTextMesh mesh(renderer_.get(), 4, outline);
        renderer_->BeginFrame();
        renderer_->BeginRender(-1);
        renderer_->SetViewport({0, 0}, {kSize, kSize});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 1.0F});
        mesh.Begin({kSize, kSize});
        // The quad spans 32 pixels for the 16 texels of the page, so texel 4 starts at pixel 16 +
        // 4 * 2 = 24.
        AddQuad(mesh, 16.0F, 16.0F, 32.0F);
        mesh.SetTexture(texture_.get());
        mesh.SetFontColor({1.0F, 0.0F, 0.0F, 1.0F});
        mesh.SetOutline(outline, {0.0F, 1.0F, 0.0F, 1.0F});
        mesh.DrawText();
        std::vector<Bgra> rows(static_cast<size_t>(kSize * kSize));
        // OpenGL returns the bottom row first, so the loop below copies the rows in reverse to let
        // At() count y from the top. The read comes before EndRender(), while the target is still
        // current.
        glReadPixels(0, 0, kSize, kSize, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        renderer_->EndRender();
        renderer_->EndFrame();
        std::vector<Bgra> pixels;
        for (int y = kSize - 1; y >= 0; --y) {
            pixels.insert(pixels.end(), rows.begin() + y * kSize, rows.begin() + (y + 1) * kSize);
        }
        return pixels;
    }

    // One character is two triangles of three vertices each, so the corners at the top left and
    // the bottom right are given twice. y grows downwards from the top of the viewport.
    static void AddQuad(GPUTextMesh& mesh, float x, float y, float side)
    {
        mesh.AddVertex(x, y, 0.0F, 0.0F);
        mesh.AddVertex(x, y + side, 0.0F, 1.0F);
        mesh.AddVertex(x + side, y + side, 1.0F, 1.0F);
        mesh.AddVertex(x + side, y + side, 1.0F, 1.0F);
        mesh.AddVertex(x + side, y, 1.0F, 0.0F);
        mesh.AddVertex(x, y, 0.0F, 0.0F);
    }

    static Bgra At(const std::vector<Bgra>& pixels, int x, int y) { return pixels[static_cast<size_t>(y * kSize + x)]; }

    ServiceOGL service_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<PixelBuffer> page_;
    std::unique_ptr<BitmapTexture2D> texture_;
};

TEST_F(TextMeshTest, TheOutlineIsDrawnFirstAroundTheFillAndOnlyWhenItIsOn)
{
    constexpr Bgra kRed{0, 0, 255, 255};
    constexpr Bgra kGreen{0, 255, 0, 255};
    constexpr Bgra kClear{0, 0, 0, 255};
    // The covered texels are pixels 24 to 40; the outline reaches 2 pixels further.
    const std::vector<Bgra> outlined = DrawGlyph(true);
    ASSERT_EQ(outlined.size(), static_cast<size_t>(kSize * kSize));
    EXPECT_EQ(At(outlined, 32, 32), kRed);
    // Pixel 23 lies just left of the fill and pixel 41 is the second one below it, so both fall in
    // the outline. Pixel 20 is four away and stays clear. Red in the middle shows that the fill
    // covers the outline.
    EXPECT_EQ(At(outlined, 23, 32), kGreen);
    EXPECT_EQ(At(outlined, 32, 41), kGreen);
    EXPECT_EQ(At(outlined, 20, 32), kClear);

    const std::vector<Bgra> plain = DrawGlyph(false);
    EXPECT_EQ(At(plain, 32, 32), kRed);
    EXPECT_EQ(At(plain, 23, 32), kClear);
    EXPECT_EQ(At(plain, 32, 41), kClear);
}

TEST_F(TextMeshTest, TheCapacityKeepsTheLowEightBitsAndDropsVerticesBeyondIt)
{
    // 300 is 256 + 44, so 44 characters remain, with room for 44 * 6 = 264 vertices.
    GPUTextMesh mesh(renderer_.get(), 300, false);
    EXPECT_EQ(mesh.GetMaxChars(), 44);
    ASSERT_NE(mesh.GetMesh(), nullptr);
    EXPECT_EQ(mesh.GetMesh()->GetVertexCount(), 44 * 6);
    renderer_->BeginFrame();
    mesh.Begin({kSize, kSize});
    // 45 quads ask for 270 vertices; the last 6 are dropped without an error, and the next Begin()
    // sets the count back to 0.
    for (int i = 0; i < 45; ++i) {
        AddQuad(mesh, 0.0F, 0.0F, 4.0F);
    }
    EXPECT_EQ(mesh.GetVertexCount(), 44 * 6);
    mesh.Begin({kSize, kSize});
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    renderer_->EndFrame();
}

TEST_F(TextMeshTest, MeshesShareOneProgramThatReloadsAfterRelease)
{
    GPUTextMesh first(renderer_.get(), 8, true);
    GPUTextMesh second(renderer_.get(), 8, false);
    renderer_->BeginFrame();
    first.Begin({kSize, kSize});
    ShaderProgram* program = GPUTextMesh::GetTextProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_NE(GPUTextMesh::GetBackgroundProgram(), nullptr);
    // The second mesh has no outline and yet finds the program that the first one loaded.
    second.Begin({kSize, kSize});
    EXPECT_EQ(GPUTextMesh::GetTextProgram(), program);

    GPUTextMesh::ReleaseTextPrograms();
    EXPECT_EQ(GPUTextMesh::GetTextProgram(), nullptr);
    // A mesh made before the release needs no rebuilding: its next Begin() loads the program
    // again.
    second.Begin({kSize, kSize});
    EXPECT_NE(GPUTextMesh::GetTextProgram(), nullptr);
    renderer_->EndFrame();
}

TEST_F(TextMeshTest, WithoutTheProgramFilesBeginKeepsTheCount)
{
    ZelTest::TempDir empty;
    // An empty folder behind the alias makes the load fail. TearDown released the programs of the
    // test before, so none is left to fall back on, and the next SetUp sets the alias anew.
    Path::SetAlias(L"shaders", empty.path().wstring());
    GPUTextMesh mesh(renderer_.get(), 8, false);
    renderer_->BeginFrame();
    mesh.Begin({kSize, kSize});
    AddQuad(mesh, 0.0F, 0.0F, 4.0F);
    // With programs this call would bring the count to 0. Without them it leaves the 6 vertices of
    // the one quad.
    mesh.Begin({kSize, kSize});
    EXPECT_EQ(mesh.GetVertexCount(), 6);
    EXPECT_EQ(GPUTextMesh::GetTextProgram(), nullptr);
    renderer_->EndFrame();
}

TEST_F(TextMeshTest, TheBackgroundBoxIsBlackAtItsOpacity)
{
    GPUTextMesh mesh(renderer_.get(), 4, false);
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    renderer_->SetViewport({0, 0}, {kSize, kSize});
    renderer_->Clear({1.0F, 1.0F, 1.0F, 1.0F});
    mesh.Begin({kSize, kSize});
    AddQuad(mesh, 0.0F, 0.0F, 32.0F);
    mesh.SetBackgroundOpacity(0.5F);
    mesh.DrawBackground();
    uint8_t inside[4] = {};
    uint8_t outside[4] = {};
    // Rows count from the bottom here, so y = 56 is the eighth row from the top, inside the 32 x
    // 32 box in the top left corner. The second point is to the right of the box and below it.
    glReadPixels(8, kSize - 8, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, inside);
    glReadPixels(48, 8, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, outside);
    renderer_->EndRender();
    renderer_->EndFrame();
    // Black at half opacity over white gives 255 * 0.5 = 127.5, and the tolerance takes up the
    // rounding.
    EXPECT_NEAR(inside[2], 128, 2);
    EXPECT_EQ(outside[2], 255);
}

} // namespace
