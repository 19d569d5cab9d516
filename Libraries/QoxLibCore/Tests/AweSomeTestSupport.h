#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AweSome/Shaders/ShaderProgramPool.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/GPU2Draw.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/ZipArchive.h"

namespace AweSomeTest {

using GPU2Test::ContextRenderer;

using Files = ZelTest::ZipEntries;

// The shader files of the tree, by entry name ("glsl/<file>").
inline Files TreeShaders()
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(QOX_GLSL_DIR)) {
        files["glsl/" + entry.path().filename().string()] = ZelTest::ReadFileText(entry.path());
    }
    return files;
}

// A zip archive holding exactly these entries.
inline void WriteArchive(const std::filesystem::path& path, const Files& files) { ZelTest::WriteZipArchive(path, files); }

// A renderer on the suite's X server and a render target bound for drawing,
// read back after the draw.
class AweSomeMesaTest : public GPU2Test::MesaTest {
protected:
    void SetUp() override
    {
        MesaTest::SetUp();
        ASSERT_EQ(GPU2Test::CreateContextRenderer(renderer_), 0);
    }
    void TearDown() override
    {
        if (target_ != nullptr) {
            renderer_->UnBindRenderTargets();
            target_->Release();
            target_ = nullptr;
        }
        if (renderer_) {
            renderer_->Shutdown();
        }
        renderer_.reset();
        MesaTest::TearDown();
    }

    GPU::RendererPtr Renderer() const { return GPU::RendererPtr(renderer_.get()); }

    // The built archive's folder, with its separator.
    static std::wstring BuiltFolder() { return std::filesystem::path(QOX_SHADER_ARCHIVE_DIR).wstring(); }
    std::wstring Folder() const { return (dir_.path() / "").wstring(); }
    void WriteFolderArchive(const Files& files) { WriteArchive(dir_.path() / "shaders.dat", files); }

    // A cleared target of width x height bound with the whole viewport.
    void BindTarget(uint32_t width, uint32_t height)
    {
        width_ = width;
        height_ = height;
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        desc.width = width;
        desc.height = height;
        ASSERT_EQ(renderer_->CreateRenderTarget(desc, &target_), 0);
        std::array<GPU::RenderTarget2D*, 1> targets{target_};
        ASSERT_EQ(renderer_->SetRenderTarget(targets, nullptr), 0);
        renderer_->SetViewport({0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
        renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    }

    // Rows from the bottom, RGBA.
    std::vector<uint8_t> ReadPixels() const
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
        // The renderer binds the draw framebuffer only.
        GLint drawn = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        return pixels;
    }
    std::array<int, 4> Pixel(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) const
    {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width_ + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Draws the mesh with the pool's program, its parameters applied.
    void Use(const std::shared_ptr<GPU::ShaderProgram>& program)
    {
        ASSERT_TRUE(program);
        renderer_->SetShaderProgram(program);
        renderer_->ApplyShaderParameters();
    }

    ZelTest::TempDir dir_;
    boost::intrusive_ptr<ContextRenderer> renderer_;
    GPU::RenderTarget2D* target_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

// The same with the shader program pool compiled from the built archive.
class AweSomePoolTest : public AweSomeMesaTest {
protected:
    void SetUp() override
    {
        AweSomeMesaTest::SetUp();
        ASSERT_EQ(pool_.init(Renderer(), BuiltFolder()), 0);
    }
    void TearDown() override
    {
        pool_.Destroy();
        AweSomeMesaTest::TearDown();
    }

    AweSome::ShaderProgramPool pool_;
};

} // namespace AweSomeTest
