/*
 * Checks how textures and render targets are created, filled, bound and deleted, partly through
 * the renderer's classes and partly by asking OpenGL directly. Bitmap textures answer a bad
 * request with a null pointer, whereas render targets and volume textures come back as objects
 * whose status tells the fault. Tests that call OpenGL themselves hold a RendererContext for that
 * time, because those calls act on whichever context is current. NameOf gives them the OpenGL name
 * behind a texture.
 */
#include <gtest/gtest.h>

#include "GPUTestSupport.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/FrameBufferObject.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;

class TextureTest : public GPUTest::OffscreenRendererTest {
protected:
    static uint32_t NameOf(const Texture& texture)
    {
        // The cast is unchecked. It holds because the fixture's renderer creates OpenGL
        // implementations.
        return static_cast<TextureImplOGL*>(texture.GetImplementation())->GetName();
    }
};

TEST_F(TextureTest, BitmapTexturesAreRefusedForEmptySizesAndRefusedFormats)
{
    auto empty = PixelBuffer::Create(0, 0, 3, false);
    // An empty bitmap and a missing one are answered alike, with a null pointer.
    EXPECT_EQ(BitmapTexture2D::CreateFromBitmap(renderer_.get(), empty.get(), 0), nullptr);
    EXPECT_EQ(BitmapTexture2D::CreateFromBitmap(renderer_.get(), nullptr, 0), nullptr);
    // Bitmap formats 1 and 5 give texture formats 5 and 4, which are refused.
    for (const int32_t format : {1, 5}) {
        auto bitmap = PixelBuffer::Create(8, 8, format, true);
        EXPECT_EQ(BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0), nullptr) << format;
    }
    auto bgra = PixelBuffer::Create(8, 8, 3, true);
    // The bitmap itself is acceptable here, as the next creation shows. It is the requested
    // texture format 4 that is refused, so naming a format does not get round the check made for
    // derived ones.
    EXPECT_EQ(BitmapTexture2D::Create(renderer_.get(), bgra.get(), 4, 0), nullptr);
    auto texture = BitmapTexture2D::Create(renderer_.get(), bgra.get(), TEXTURE_BGRA8, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), "Texture2D");
    EXPECT_EQ(texture->GetDimension(), 2);
}

TEST_F(TextureTest, ThePowerOfTwoFlagFollowsTheSize)
{
    struct Case {
        int width;
        int height;
        bool powerOfTwo;
    };
    // Both sides have to be powers of two: 256 x 100 fails on its height alone, while 1 x 64
    // passes because 1 is 2 to the power 0.
    for (const Case& c : {Case{256, 256, true}, Case{640, 480, false}, Case{256, 100, false}, Case{1, 64, true}}) {
        auto bitmap = PixelBuffer::Create(c.width, c.height, 3, true);
        // The flag is passed in for every size, and creation drops it where the size does not fit.
        // The render target below is given no flag and still gets the right one, so the size
        // decides.
        auto texture = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), TEXTURE_POWER_OF_TWO);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->HasFlag(TEXTURE_POWER_OF_TWO), c.powerOfTwo) << c.width << " x " << c.height;
        auto target = RenderTarget2D::Create(renderer_.get(), {c.width, c.height}, TEXTURE_BGRA8, "t");
        EXPECT_EQ(target->HasFlag(TEXTURE_POWER_OF_TWO), c.powerOfTwo);
    }
}

TEST_F(TextureTest, RenderTargetsKeepTheirNameAndAnswerTheirFaultInTheStatus)
{
    auto empty = RenderTarget2D::Create(renderer_.get(), {0, 100}, TEXTURE_BGRA8, "empty");
    // The object exists although its size is empty, so a null check is not enough for render
    // targets.
    EXPECT_EQ(empty->GetStatus(), Result::kEmptySize);
    auto yuv = RenderTarget2D::Create(renderer_.get(), {16, 16}, TEXTURE_YCBCR_422, "yuv");
    EXPECT_EQ(yuv->GetStatus(), Result::kFormatRefused);
    auto alpha = RenderTarget2D::Create(renderer_.get(), {16, 16}, TEXTURE_ALPHA8, "alpha");
    EXPECT_EQ(alpha->GetStatus(), Result::kFormatRefused);
    auto named = RenderTarget2D::Create(renderer_.get(), {16, 16}, TEXTURE_BGRX8,
                                        "a name longer than thirty-two characters", true);
    EXPECT_EQ(named->GetStatus(), 0);
    // The name is cut after 32 characters, in the middle of the last word.
    EXPECT_EQ(named->GetName(), "a name longer than thirty-two ch");
    EXPECT_TRUE(named->HasFlag(TEXTURE_FLIP_VERTICAL));
    EXPECT_TRUE(named->HasFlag(TEXTURE_SECOND_OPTION));
    auto* implementation = static_cast<TextureImplOGL*>(named->GetImplementation());
    ASSERT_NE(implementation->GetFrameBuffer(), nullptr);
    // TEXTURE_BGRX8 has no alpha, so its frame buffer gets a colour format without one.
    EXPECT_EQ(implementation->GetFrameBuffer()->GetColourFormat(), static_cast<uint32_t>(GL_RGB));
    // Drawing into an invalid target is refused.
    renderer_->BeginFrame();
    // The target's own status comes back and no pass is opened. That is why the frame is ended
    // without a call to EndRender.
    EXPECT_EQ(renderer_->BeginRenderToTexture(empty.get()), Result::kEmptySize);
    EXPECT_FALSE(renderer_->IsRendering());
    renderer_->EndFrame();
}

TEST_F(TextureTest, TheFirstBindingOfATargetAllocatesItsStorageOnce)
{
    auto target = RenderTarget2D::Create(renderer_.get(), {24, 12}, TEXTURE_BGRA8, "t");
    auto* implementation = static_cast<TextureImplOGL*>(target->GetImplementation());
    FrameBufferObject* frameBuffer = implementation->GetFrameBuffer();
    ASSERT_NE(frameBuffer, nullptr);
    EXPECT_TRUE(frameBuffer->NeedsStorage());
    const GPUTest::RendererContext context(*renderer_);
    // Starts at -1 so that the 0 expected below must have been written by OpenGL. A width of 0
    // means that level 0 has no storage yet.
    GLint width = -1;
    glBindTexture(GL_TEXTURE_2D, implementation->GetName());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
    // Binding is what allocates the 24 x 12 texels. The frame buffer can only be complete once its
    // attached texture has storage.
    ASSERT_EQ(frameBuffer->bindFrameBufferTexture(implementation->GetName()), 0);
    EXPECT_FALSE(frameBuffer->NeedsStorage());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    frameBuffer->unbindFrameBufferTexture();
    // The level queries act on the texture bound at that moment, so it is bound again instead of
    // relying on what the frame-buffer calls left behind.
    glBindTexture(GL_TEXTURE_2D, implementation->GetName());
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(format, GL_RGBA8);
    // A texture without a name changes no frame-buffer state.
    GLint bound = -1;
    EXPECT_EQ(frameBuffer->bindFrameBufferTexture(0), Result::kTextureWithoutName);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // The refused call must also leave the earlier attachment alone, not just the binding.
    EXPECT_EQ(frameBuffer->GetAttachedTexture(), implementation->GetName());
}

TEST_F(TextureTest, UploadsReplaceThePixelsOfTheTexture)
{
    auto bitmap = GPUTest::QuadrantBitmap(6, 4);
    auto texture = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0);
    ASSERT_NE(texture, nullptr);
    // Row 3, column 5 is the last pixel of the 6 x 4 bitmap. Read back without padding it is
    // element 3 * 6 + 5 = 23.
    uint8_t* last = bitmap->GetData() + 3 * bitmap->GetPitch() + 5 * 4;
    last[0] = 77;
    last[1] = 88;
    last[2] = 99;
    // Upload takes no pixels. It reads the bitmap the texture was created from, so that bitmap has
    // to be alive and already changed when it is called.
    texture->Upload();
    EXPECT_EQ(texture->GetLastUploadResult(), 0);
    const GPUTest::RendererContext context(*renderer_);
    const std::vector<Bgra> pixels = GPUTest::ReadTexture(NameOf(*texture), 6, 4);
    // Texture rows are stored in the bitmap's order, so element 0 is the top-left pixel and no
    // flip is needed, unlike with pixels read from the screen.
    EXPECT_EQ(pixels[0], GPUTest::PixelOf(*bitmap, 0, 0));
    EXPECT_EQ(pixels[23], (Bgra{77, 88, 99, 255}));
}

TEST_F(TextureTest, RowsAreReadByTheBitmapPitchAndNeverPastTheirEnd)
{
    // One-byte pixels, 5 wide, in rows of 7 bytes.
    auto alphaBitmap = PixelBuffer::CreateEmpty();
    std::vector<uint8_t> alpha(7 * 3);
    for (size_t i = 0; i < alpha.size(); ++i) {
        // Each byte holds its own offset, so a misread row shows up. If the pitch were ignored,
        // the second row would start with 5, a padding byte, instead of 7.
        alpha[i] = static_cast<uint8_t>(i);
    }
    alphaBitmap->SetData(5, 3, alpha.data(), 0, 7, false);
    // A pitch that is not a multiple of 4 needs NO_CLIENT_STORAGE.
    EXPECT_EQ(BitmapTexture2D::Create(renderer_.get(), alphaBitmap.get(), TEXTURE_ALPHA8, 0), nullptr);
    auto texture = BitmapTexture2D::Create(renderer_.get(), alphaBitmap.get(), TEXTURE_ALPHA8, TEXTURE_NO_CLIENT_STORAGE);
    ASSERT_NE(texture, nullptr);
    const GPUTest::RendererContext context(*renderer_);
    std::vector<uint8_t> read(15);
    glBindTexture(GL_TEXTURE_2D, NameOf(*texture));
    // Under the default alignment of 4, rows of 5 bytes would be written 8 bytes apart. Three rows
    // would then need 8 + 8 + 5 = 21 bytes and overrun the 15 of the vector. The setting belongs
    // to the context, so it is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, read.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(read[static_cast<size_t>(y * 5 + x)], alpha[static_cast<size_t>(y * 7 + x)]);
        }
    }
    // A pitch shorter than a row is refused.
    auto shortRows = PixelBuffer::CreateEmpty();
    // The pitch of 4 meets the multiple-of-4 rule, but a row of 8 one-byte pixels needs 8 bytes.
    shortRows->SetData(8, 2, alpha.data(), 0, 4, false);
    EXPECT_EQ(BitmapTexture2D::Create(renderer_.get(), shortRows.get(), TEXTURE_ALPHA8, 0), nullptr);
    shortRows->ReleaseData();
    // The vector owns the bytes and, being declared after this bitmap, is destroyed before it. The
    // bitmap therefore lets go of them here.
    alphaBitmap->ReleaseData();
}

TEST_F(TextureTest, FourTwoTwoPicturesArriveAsOpaqueColours)
{
    // Cb Y0 Cr Y1: white, black, then a red pair (video-range BT.601).
    const uint8_t row[] = {128, 235, 128, 16, 90, 81, 240, 81};
    std::vector<uint8_t> bytes(sizeof(row) * 2);
    std::copy(row, row + sizeof(row), bytes.begin());
    std::copy(row, row + sizeof(row), bytes.begin() + sizeof(row));
    auto bitmap = PixelBuffer::CreateEmpty();
    bitmap->SetData(4, 2, bytes.data(), 4, 8, false);
    auto texture = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetPixelFormat(), TEXTURE_YCBCR_422);
    const GPUTest::RendererContext context(*renderer_);
    const std::vector<Bgra> pixels = GPUTest::ReadTexture(NameOf(*texture), 4, 2);
    EXPECT_EQ(pixels[0], (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(pixels[1], (Bgra{0, 0, 0, 255}));
    // By BT.601 the red pair gives about 254 for red and slightly negative values for green and
    // blue, which clamp to 0. The margins leave room for rounding in the conversion.
    EXPECT_LE(pixels[2].b, 2);
    EXPECT_LE(pixels[2].g, 2);
    EXPECT_GE(pixels[2].r, 253);
    EXPECT_EQ(pixels[2], pixels[3]);
    // Element 4 starts the second row, a copy of the first, so this fails if rows are not stepped
    // by 8 bytes.
    EXPECT_EQ(pixels[4], pixels[0]);
    bitmap->ReleaseData();
}

TEST_F(TextureTest, VolumeTexturesNeedABitmapOfEveryLayer)
{
    auto bitmap = PixelBuffer::Create(4, 8, 3, true);
    // Layers lie below one another in the bitmap. Its 8 rows hold two layers of 4 x 4, while three
    // would need 12.
    auto wrong = BitmapTexture3D::Create(renderer_.get(), bitmap.get(), {4, 4, 3}, TEXTURE_BGRA8, 0);
    EXPECT_EQ(wrong->GetStatus(), Result::kEmptySize);
    auto zero = BitmapTexture3D::Create(renderer_.get(), bitmap.get(), {0, 0, 0}, TEXTURE_BGRA8, 0);
    EXPECT_EQ(zero->GetStatus(), Result::kEmptySize);
    auto volume = BitmapTexture3D::Create(renderer_.get(), bitmap.get(), {4, 4, 2}, TEXTURE_BGRA8, 0);
    EXPECT_EQ(volume->GetStatus(), 0);
    EXPECT_EQ(volume->GetDimension(), 3);
    EXPECT_TRUE(volume->HasFlag(TEXTURE_POWER_OF_TWO));
    EXPECT_EQ(static_cast<TextureImplOGL*>(volume->GetImplementation())->GetTarget(),
              static_cast<uint32_t>(GL_TEXTURE_3D));
    // Update3D answers kPlatform for this volume even when given the very bitmap it was created
    // from.
    EXPECT_EQ(volume->GetImplementation()->Update3D(*bitmap), Result::kPlatform);
}

TEST_F(TextureTest, DeletingATextureFreesItsNameInItsRenderersContext)
{
    auto bitmap = PixelBuffer::Create(4, 4, 3, true);
    auto texture = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0);
    auto target = RenderTarget2D::Create(renderer_.get(), {4, 4}, TEXTURE_BGRA8, "t");
    // The names are noted now because they can no longer be asked for once the textures are gone.
    const uint32_t textureName = NameOf(*texture);
    const uint32_t targetName = NameOf(*target);
    renderer_->BeginFrame();
    // Nothing is drawn, but the pass binds the target. OpenGL does not count a name as a texture
    // until it has been bound, so for an unused target the last check would prove nothing.
    renderer_->BeginRenderToTexture(target.get());
    renderer_->EndRender();
    renderer_->EndFrame();
    // Deleted outside any frame: each makes its context current for itself.
    texture.reset();
    target.reset();
    const GPUTest::RendererContext context(*renderer_);
    EXPECT_FALSE(glIsTexture(textureName));
    EXPECT_FALSE(glIsTexture(targetName));
}

} // namespace
