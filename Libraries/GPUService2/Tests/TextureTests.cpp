/*
 * Checks how textures, render targets, depth buffers and framebuffer objects are created,
 * measured, read back and destroyed. The first two tests cover plain functions for memory size and
 * status text, and the rest run against Mesa so that the driver's own answers count. Creation goes
 * through the renderer, which corrects the description, uploads the pixels and adds the size to
 * its memory counters; destroying the object takes it off again. Textures and render targets come
 * back as raw pointers holding one reference that the test must release, whereas depth buffers
 * come back in a shared_ptr.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GPU/Renderer/Texture.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/CapturedLog.h"

namespace {

using GPU::ZEL_GPU_DESC_TEXTURE;

// Fills in size and format and leaves the other fields at their defaults, so a test sets just the
// flags it is about.
ZEL_GPU_DESC_TEXTURE Desc(uint32_t width, uint32_t height, uint8_t format = GPU::FORMAT_R8G8B8A8_UNORM)
{
    ZEL_GPU_DESC_TEXTURE desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    return desc;
}

TEST(TextureMemoryTest, FiguresCountMipmapsDownToOnePixelAndSamples)
{
    ZEL_GPU_DESC_TEXTURE plain = Desc(256, 256);
    // 256 * 256 * 4 bytes. The sample count of 8 has no effect because the description is not
    // multisampled.
    EXPECT_EQ(GPU::TextureMemorySize(plain, 8), 262144u);
    ZEL_GPU_DESC_TEXTURE mipmapped = plain;
    mipmapped.mipmapped = 1;
    // Nine levels from 256 x 256 down to 1 x 1 hold 87381 pixels, at 4 bytes each.
    EXPECT_EQ(GPU::TextureMemorySize(mipmapped, 8), 349524u);
    ZEL_GPU_DESC_TEXTURE depth = Desc(100, 100, GPU::FORMAT_D24_UNORM_S8_UINT);
    depth.multisampled = 1;
    // 100 * 100 * 4 bytes * 8 samples.
    EXPECT_EQ(GPU::TextureMemorySize(depth, 8), 320000u);
    // Format 42 has no pixel size here, so it counts as 0 bytes instead of failing.
    EXPECT_EQ(GPU::TextureMemorySize(Desc(10, 10, 42), 8), 0u);
}

TEST(FramebufferStatusTest, EveryStatusHasItsMessageWithFourUpperCaseDigits)
{
    EXPECT_EQ(GPU::FramebufferStatusText(0x8CD6), "ERROR: FBO: Check the status of each attachment (0x8CD6)");
    EXPECT_EQ(GPU::FramebufferStatusText(0x8CDD), "ERROR: FBO: Unsupported (0x8CDD)");
    EXPECT_EQ(GPU::FramebufferStatusText(0x8DA9),
              "ERROR: FBO: Make sure the number of samples for each attachment is the same (0x8DA9)");
    // A status without a message of its own gets the general text, and short values are padded
    // with zeros to four digits.
    EXPECT_EQ(GPU::FramebufferStatusText(0xAB), "ERROR: FBO: error generating FBO (0x00AB)");
}

// Gives each test a fresh renderer within the lifetime of the base fixture. The base is set up
// first and torn down last, so the renderer is gone before what it runs on.
class MesaTextureTest : public GPU2Test::MesaTest {
protected:
    void SetUp() override
    {
        MesaTest::SetUp();
        renderer_ = GPU2Test::MakeRecordingRenderer(true);
    }
    void TearDown() override
    {
        renderer_.reset();
        MesaTest::TearDown();
    }

    // Reads level 0 as RGBA bytes. The buffer is sized from the description, so that must match
    // the real texture, or GL would write past the end. A pack alignment of 1 keeps the rows free
    // of padding. The texture stays bound afterwards.
    static std::vector<uint8_t> ReadBack(const GPU::Texture& texture)
    {
        const auto& desc = texture.GetDesc();
        std::vector<uint8_t> pixels(static_cast<size_t>(desc.width) * desc.height * 4);
        glBindTexture(GL_TEXTURE_2D, texture.GetOGLImpl()->glTexture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    boost::intrusive_ptr<GPU2Test::RecordingRenderer> renderer_;
};

TEST_F(MesaTextureTest, PixelsAreUploadedWithRedAndBlueExchangedAndTheirMemoryCounted)
{
    // Two rows of two, with a row pitch wider than the pixels.
    const uint8_t source[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99, 99},
                                   {9, 10, 11, 12, 13, 14, 15, 16, 99, 99, 99, 99}};
    // The pitch of 12 is 8 bytes of pixels and 4 of padding. If the upload ignored it, the 99s
    // would show up in the second row.
    GPU::ZEL_GPU_DESC_TEXTURE_DATA data{12, source};
    GPU::Texture2D* texture = nullptr;
    ASSERT_EQ(renderer_->CreateTexture2D(Desc(2, 2), &data, &texture), 0);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(texture->GetDesc().renderTarget, 0);
    // The first and third bytes of a pixel change places, so 1, 2, 3, 4 comes back as 3, 2, 1, 4.
    EXPECT_EQ(ReadBack(*texture), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));
    EXPECT_EQ(renderer_->GetMemory().textures.count, 1u);
    EXPECT_EQ(renderer_->GetMemory().textures.bytes, 16u);
    // Drops the sole reference, which destroys the texture and takes its 2 * 2 * 4 = 16 bytes off
    // the counters.
    texture->Release();
    EXPECT_EQ(renderer_->GetMemory().textures.count, 0u);
    EXPECT_EQ(renderer_->GetMemory().textures.bytes, 0u);
}

TEST_F(MesaTextureTest, ATooWideTextureIsCroppedUnshearedAndCountedAtItsCroppedSize)
{
    // The first figure is the largest side a texture may have, the second the number of samples
    // used for multisampling.
    renderer_->SetCapabilities(4, 4);
    // Six pixels a row, two rows; each pixel's first byte is its column.
    std::vector<uint8_t> source(6 * 4 * 2);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = &source[static_cast<size_t>((row * 6 + x) * 4)];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(row);
            p[3] = 255;
        }
    }
    ZelTest::CapturedLog log;
    // The pitch describes the source rows, 24 bytes, and stays so after cropping. Stepping by the
    // cropped 16 bytes would start row 1 at column 4 of row 0 and shear the picture.
    GPU::ZEL_GPU_DESC_TEXTURE_DATA data{6 * 4, source.data()};
    GPU::Texture2D* texture = nullptr;
    ASSERT_EQ(renderer_->CreateTexture2D(Desc(6, 2), &data, &texture), 0);
    EXPECT_EQ(texture->GetDesc().width, 4u);
    EXPECT_EQ(texture->GetMemorySize(), 4u * 2 * 4);
    const std::vector<uint8_t> pixels = ReadBack(*texture);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 4; ++x) {
            // The column was written to byte 0 and is found in byte 2 because of the red and blue
            // exchange. The row in byte 1 is not moved.
            EXPECT_EQ(pixels[static_cast<size_t>((row * 4 + x) * 4 + 2)], x) << row << "," << x;
            EXPECT_EQ(pixels[static_cast<size_t>((row * 4 + x) * 4 + 1)], row) << row << "," << x;
        }
    }
    texture->Release();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Texture2D: Error: You have passed invalid parameters, cropping (width > maxWidth) (6 > 4)"),
              std::string::npos);
    // The height of 2 is within the limit, and each side is checked and reported separately.
    EXPECT_EQ(text.find("maxHeight"), std::string::npos);
}

TEST_F(MesaTextureTest, MipmappedTexturesAndRenderTargetsKeepTheirDescriptions)
{
    ZEL_GPU_DESC_TEXTURE desc = Desc(256, 256);
    desc.mipmapped = 1;
    desc.renderTarget = 1;
    GPU::Texture2D* texture = nullptr;
    ASSERT_EQ(renderer_->CreateTexture2D(desc, nullptr, &texture), 0);
    EXPECT_EQ(texture->GetMemorySize(), 349524u);
    // The method called decides this flag, not the caller: CreateTexture2D clears the 1 set above,
    // and CreateRenderTarget below reports 1.
    EXPECT_EQ(texture->GetDesc().renderTarget, 0);
    texture->Release();

    GPU::RenderTarget2D* target = nullptr;
    ASSERT_EQ(renderer_->CreateRenderTarget(Desc(64, 32), &target), 0);
    EXPECT_EQ(target->GetDesc().renderTarget, 1);
    EXPECT_EQ(target->GetMemorySize(), 64u * 32 * 4);
    renderer_->calls.clear();
    target->Release();
    // A render target announces its end to the renderer, so the renderer can drop what it keeps
    // for it.
    EXPECT_EQ(renderer_->calls, std::vector<std::string>{"internalEraseRenderTarget"});
}

TEST_F(MesaTextureTest, AShellNeverDeletesTheTextureMadeElsewhere)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // A generated name becomes a texture object when it is first bound. Without this, glIsTexture
    // would be false whatever the shell did.
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    auto* shell = new GPU::Texture2D(GPU::kApiOpenGL, false);
    EXPECT_EQ(shell->createOGLTextureShell(renderer_, Desc(4, 4), name, GL_TEXTURE_2D), 0);
    EXPECT_EQ(shell->GetOGLImpl()->glTexture, name);
    EXPECT_FALSE(shell->GetOGLImpl()->ownsTexture);
    shell->Release();
    // The shell merely borrows the name, so the texture outlives it and the test has to delete it.
    EXPECT_TRUE(glIsTexture(name));
    glDeleteTextures(1, &name);

    auto* other = new GPU::Texture2D(GPU::kApiNone, false);
    // An object made for no API refuses both ways of creation, each with its own code.
    EXPECT_EQ(other->createOGLTextureShell(renderer_, Desc(4, 4), 1, GL_TEXTURE_2D), -10);
    EXPECT_EQ(other->createOGL(renderer_, Desc(4, 4), nullptr, GL_TEXTURE_2D), -3);
    other->Release();
}

TEST_F(MesaTextureTest, RawUploadsKeepTheirByteOrderOnTheGivenTarget)
{
    const uint8_t source[4] = {1, 2, 3, 4};
    GPU::ZEL_GPU_DESC_TEXTURE_DATA data{4, source};
    auto* texture = new GPU::Texture2D(GPU::kApiOpenGL, false);
    // Calling createOGL directly skips the exchange of red and blue that CreateTexture2D makes, so
    // the bytes return in their source order.
    ASSERT_EQ(texture->createOGL(renderer_, Desc(1, 1), &data, GL_TEXTURE_2D), 0);
    EXPECT_EQ(ReadBack(*texture), (std::vector<uint8_t>{1, 2, 3, 4}));
    texture->Release();
}

TEST_F(MesaTextureTest, AnEarlierUnrelatedErrorDoesNotFailATexture)
{
    // GL keeps an error until someone reads it. Creation has to discard old ones before its own
    // calls, or it would take this one for a failed upload.
    glEnable(0xFFFF); // GL_INVALID_ENUM, left pending
    GPU::Texture2D* texture = nullptr;
    EXPECT_EQ(renderer_->CreateTexture2D(Desc(4, 4), nullptr, &texture), 0);
    ASSERT_NE(texture, nullptr);
    texture->Release();
}

TEST_F(MesaTextureTest, AnUploadOrStorageTheDriverRefusesFailsTheCreation)
{
    ZelTest::CapturedLog log;
    // A depth format with colour pixels: the upload raises an error.
    GPU::Texture2D* texture = nullptr;
    EXPECT_EQ(renderer_->CreateTexture2D(Desc(4, 4, GPU::FORMAT_D24_UNORM_S8_UINT), nullptr, &texture), -3);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(renderer_->GetMemory().textures.count, 0u);
    // More samples than the driver has.
    renderer_->SetCapabilities(4096, 4096);
    ZEL_GPU_DESC_TEXTURE multisampled = Desc(8, 8, GPU::FORMAT_D24_UNORM_S8_UINT);
    multisampled.multisampled = 1;
    std::shared_ptr<GPU::DepthBuffer> depth;
    // The renderer now believes in 4096 samples and asks for them, and the driver's refusal has to
    // surface as a failed creation with nothing left in the counters.
    EXPECT_EQ(renderer_->CreateDepthBuffer(multisampled, depth), -3);
    EXPECT_FALSE(depth);
    EXPECT_EQ(renderer_->GetMemory().depthBuffers.count, 0u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Texture2D: glTexImage2D: error: "), std::string::npos);
    EXPECT_NE(text.find("DepthBuffer: glRenderbufferStorage: error: "), std::string::npos);
}

TEST_F(MesaTextureTest, DepthBuffersRefuseMipmapsBeforeDynamicAndCountTheirSamples)
{
    ZelTest::CapturedLog log;
    ZEL_GPU_DESC_TEXTURE both = Desc(16, 16, GPU::FORMAT_D24_UNORM_S8_UINT);
    both.mipmapped = 1;
    both.dynamic = 1;
    std::shared_ptr<GPU::DepthBuffer> depth;
    EXPECT_EQ(renderer_->CreateDepthBuffer(both, depth), -3);
    EXPECT_FALSE(depth);
    const std::string text = log.TakeNew();
    EXPECT_NE(text.find("DepthBuffer: A Depth Buffer can not be mipmapped!"), std::string::npos);
    // Both flags are refused, but the mipmap check comes first and ends the creation, so the
    // message about the second never appears.
    EXPECT_EQ(text.find("dynamic"), std::string::npos);

    renderer_->SetCapabilities(4096, 4);
    ZEL_GPU_DESC_TEXTURE multisampled = Desc(100, 100, GPU::FORMAT_D24_UNORM_S8_UINT);
    multisampled.multisampled = 1;
    ASSERT_EQ(renderer_->CreateDepthBuffer(multisampled, depth), 0);
    ASSERT_TRUE(depth);
    // 100 * 100 * 4 bytes * 4 samples, taken from the capability set above.
    EXPECT_EQ(depth->GetMemorySize(), 160000u);
    GLint samples = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, depth->GetOGLImpl()->glRenderbuffer);
    // Asks the driver how many samples the storage really has, so the size above is not just the
    // renderer's own figure.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(renderer_->GetMemory().depthBuffers.bytes, 160000u);
    renderer_->calls.clear();
    // The last shared owner goes, which tells the renderer to forget the buffer and takes its
    // bytes off the counters.
    depth.reset();
    EXPECT_EQ(renderer_->calls, std::vector<std::string>{"internalEraseDepthBuffer"});
    EXPECT_EQ(renderer_->GetMemory().depthBuffers.count, 0u);
}

TEST_F(MesaTextureTest, FramebuffersBindTheirTargetsAndReportIncompleteOnes)
{
    GPU::RenderTarget2D* target = nullptr;
    ASSERT_EQ(renderer_->CreateRenderTarget(Desc(8, 8), &target), 0);
    std::shared_ptr<GPU::DepthBuffer> depth;
    ASSERT_EQ(renderer_->CreateDepthBuffer(Desc(8, 8, GPU::FORMAT_D24_UNORM_S8_UINT), depth), 0);
    {
        GPU::OGLFBO fbo;
        fbo.colorTargetCount = 1;
        fbo.colorTargets[0] = target;
        // A plain pointer that does not keep the buffer alive, so the shared_ptr must outlive the
        // framebuffer object.
        fbo.depthBuffer = depth.get();
        EXPECT_EQ(fbo.Create(), 0);
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        // Create leaves the new framebuffer bound for drawing, which the clear below relies on.
        EXPECT_EQ(bound, static_cast<GLint>(fbo.glFramebuffer));
        // Drawn into, read back through the target's texture.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Byte 1 is green, the channel cleared to 1, so the drawing really ended up in the
        // target's own texture.
        EXPECT_EQ(ReadBack(*target)[1], 255);
    }
    ZelTest::CapturedLog log;
    {
        GPU::OGLFBO empty;
        // With no colour targets and no depth buffer the driver reports a missing attachment,
        // which Create logs and turns into -3.
        EXPECT_EQ(empty.Create(), -3);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    EXPECT_NE(log.Text().find("ERROR: FBO: Attach at least one buffer to the FBO (0x8CD7)"), std::string::npos);
    target->Release();
}

} // namespace
