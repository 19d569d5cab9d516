/*
 * Checks the wrappers that let the renderer use OpenGL textures and frame buffers it did not
 * create. The fixture makes a texture with plain OpenGL calls and can draw any texture into a
 * target and read the pixels back. The tests wrap such objects, draw from or into them, destroy
 * the wrapper and then ask OpenGL whether the object is still there. Since wrappers do not own
 * what they wrap, the tests delete the textures themselves, with the renderer's context current.
 */
#include <gtest/gtest.h>

#include <string>

#include "GPUTestSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/FrameBufferObject.h"
#include "Renderer/platform_specific/OGL/OutsideTexturesOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;

// Textures and frame buffers made by hand in the renderer's context, as
// another component would make them.
class OutsideTextureTest : public GPUTest::OffscreenRendererTest {
protected:
    // A texture holding the bitmap, made outside the renderer's objects.
    uint32_t MakeOutsideTexture(const PixelBuffer& bitmap)
    {
        // The OpenGL calls below need a current context; it is held until the function returns.
        const GPUTest::RendererContext context(*renderer_);
        uint32_t name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Rows of four-byte pixels are multiples of four bytes at any width. The value is set here
        // because unpack alignment is context state that other code may have changed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bitmap.GetWidth(), bitmap.GetHeight(), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, bitmap.GetData());
        // The default minifying filter expects mipmaps. This texture has level 0 alone and would
        // count as incomplete without this line.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The name now belongs to the caller, who must delete it with a context current.
        return name;
    }

    // Draws the texture over a target of the renderer's size; its pixels,
    // bottom row first.
    std::vector<Bgra> DrawnThrough(Texture2D& texture)
    {
        auto mapping = Mapping::Create(renderer_.get(), 1);
        EXPECT_EQ(mapping->SetTexture(0, &texture), 0);
        mapping->SetFilter(0, {0, 0});
        Quad quad(renderer_.get(), mapping.get(), VertexFormat::Make(false, false, {2}), Int2{1, 1},
                  Float2{2.0F, 2.0F});
        auto target = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "target");
        renderer_->BeginFrame();
        renderer_->BeginRenderToTexture(target.get());
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->SetMapping(mapping.get());
        renderer_->Draw(&quad);
        // Read before the pass ends, while the target is the frame buffer being drawn into.
        std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
        renderer_->EndRender();
        renderer_->EndFrame();
        return pixels;
    }
};

TEST_F(OutsideTextureTest, AWrappedTextureIsDrawnLikeTheRenderersOwnAndOutlivesItsWrapper)
{
    const auto bitmap = GPUTest::QuadrantBitmap(kWidth, kHeight);
    const uint32_t name = MakeOutsideTexture(*bitmap);
    auto wrapper = Texture2DOGL::Create(renderer_.get(), name, {kWidth, kHeight}, TEXTURE_BGRA8, 4, "Texture2DOGL");
    ASSERT_EQ(wrapper->GetStatus(), 0);
    // The caller passed 4 alone; the wrapper adds that it does not own the texture and that its
    // size is a power of two.
    EXPECT_EQ(wrapper->GetFlags(), 4 | TEXTURE_NOT_OWNED | TEXTURE_POWER_OF_TWO);
    EXPECT_EQ(wrapper->GetName(), "Texture2DOGL");
    auto* implementation = static_cast<TextureImplOGL*>(wrapper->GetImplementation());
    EXPECT_EQ(implementation->GetName(), name);
    EXPECT_FALSE(implementation->OwnsName());
    // Flag 4 draws it flipped, as the callers' textures are stored.
    auto upright = Texture2DOGL::Create(renderer_.get(), name, {kWidth, kHeight}, TEXTURE_BGRA8, 0, "upright");
    GPUTest::ExpectUpright(DrawnThrough(*upright), *bitmap);
    // A wrapper has one owner: uses counted on it change nothing.
    wrapper->AddRef();
    // One use is added and two are given back. An object that lived by its count would be gone
    // after the second Release, yet the status must still be readable.
    wrapper->Release();
    wrapper->Release();
    EXPECT_EQ(wrapper->GetStatus(), 0);
    // Both wrappers are gone before OpenGL is asked, so the texture's survival and its unchanged
    // first pixel are the proof that they left it alone.
    wrapper.reset();
    upright.reset();
    const GPUTest::RendererContext context(*renderer_);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(GPUTest::ReadTexture(name, kWidth, kHeight)[0], GPUTest::PixelOf(*bitmap, 0, 0));
    // No wrapper does this, so the test has to, while the context above is still current.
    glDeleteTextures(1, &name);
}

TEST_F(OutsideTextureTest, WrappersRefuseEmptySizesAndKeepThirtyTwoCharactersOfTheirName)
{
    struct Case {
        Int2 size;
        int16_t status;
        bool implementation;
    };
    // A zero or negative side gives -2 and no implementation, whichever side it is; 1 x 1 is the
    // smallest size that is accepted.
    const Case cases[] = {{{0, 720}, -2, false}, {{1280, 0}, -2, false}, {{-4, 4}, -2, false}, {{1, 1}, 0, true}};
    const std::string longName = "a-name-of-forty-characters-for-the-cut!!";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.x) + " x " + std::to_string(c.size.y));
        // The name 7 need not belong to a real texture, since nothing is drawn through these
        // wrappers and they never delete it. Create returns an object even for a refused size,
        // which carries the status.
        auto texture = Texture2DOGL::Create(renderer_.get(), 7, c.size, TEXTURE_BGRA8, 4, longName);
        EXPECT_EQ(texture->GetStatus(), c.status);
        EXPECT_EQ(texture->GetImplementation() != nullptr, c.implementation);
        // Of the 40 characters the first 32 stay, so the kept name ends in "for-t".
        EXPECT_EQ(texture->GetName(), longName.substr(0, 32));
        EXPECT_TRUE(texture->HasFlag(TEXTURE_NOT_OWNED));
    }
    // A format the texture model refuses is the implementation's code.
    EXPECT_NE(Texture2DOGL::Create(renderer_.get(), 7, {4, 4}, 4, 4, "refused")->GetStatus(), 0);
}

TEST_F(OutsideTextureTest, AWrappedFrameBufferIsDrawnIntoAndNeitherItNorItsTextureGoesWithTheWrapper)
{
    const auto bitmap = GPUTest::QuadrantBitmap(kWidth, kHeight);
    const auto blank = PixelBuffer::Create(kWidth, kHeight, 3, true);
    // The texture does not start with the picture, so finding it there at the end proves that the
    // pass drew into it.
    const uint32_t name = MakeOutsideTexture(*blank);
    std::unique_ptr<FrameBufferObject> frameBuffer;
    {
        // A frame buffer object is made with OpenGL calls, so the context is held for its
        // construction and let go before the renderer opens a frame.
        const GPUTest::RendererContext context(*renderer_);
        frameBuffer = std::make_unique<FrameBufferObject>(renderer_.get(), GL_TEXTURE_2D, GL_RGBA,
                                                          Int2{kWidth, kHeight}, nullptr);
    }
    ASSERT_EQ(frameBuffer->GetStatus(), 0);
    auto target = RenderTarget2DOGL::Create(renderer_.get(), frameBuffer.get(), name, "RenderTarget2D");
    ASSERT_EQ(target->GetStatus(), 0);
    // Create was given no size, format or flags: the size has to come from the frame buffer, and
    // the target sets the flip itself.
    EXPECT_EQ(target->GetWidth(), kWidth);
    EXPECT_EQ(target->GetHeight(), kHeight);
    EXPECT_EQ(target->GetPixelFormat(), TEXTURE_BGRA8);
    EXPECT_EQ(target->GetFlags() & TEXTURE_FLIP_VERTICAL, TEXTURE_FLIP_VERTICAL);
    auto source = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0);
    auto mapping = Mapping::Create(renderer_.get(), 1);
    mapping->SetTexture(0, source.get());
    mapping->SetFilter(0, {0, 0});
    Quad quad(renderer_.get(), mapping.get(), VertexFormat::Make(false, false, {2}), Int2{1, 1}, Float2{2.0F, 2.0F});
    ASSERT_EQ(renderer_->BeginFrame(), 0);
    ASSERT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
    renderer_->SetViewport({0, 0}, {kWidth, kHeight});
    renderer_->SetMapping(mapping.get());
    renderer_->Draw(&quad);
    renderer_->EndRender();
    renderer_->EndFrame();
    // The wrapper goes first; the questions after it are about what it left behind.
    target.reset();
    const GPUTest::RendererContext context(*renderer_);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_TRUE(glIsFramebuffer(frameBuffer->GetFrameBufferName()));
    // The outside texture holds the drawn picture, bottom row first.
    GPUTest::ExpectUpright(GPUTest::ReadTexture(name, kWidth, kHeight), *bitmap);
    // Released by hand while the context is still current, because deleting the frame buffer is an
    // OpenGL call too.
    frameBuffer.reset();
    glDeleteTextures(1, &name);
}

TEST_F(OutsideTextureTest, AFrameBufferOfEmptySizeGivesAnEmptyTarget)
{
    std::unique_ptr<FrameBufferObject> frameBuffer;
    {
        const GPUTest::RendererContext context(*renderer_);
        frameBuffer = std::make_unique<FrameBufferObject>(renderer_.get(), GL_TEXTURE_2D, GL_RGBA, Int2{0, 720},
                                                          nullptr);
    }
    // An empty frame buffer and a missing one are treated alike: Create still returns an object,
    // whose status is -2.
    auto target = RenderTarget2DOGL::Create(renderer_.get(), frameBuffer.get(), 0, "RenderTarget2D");
    EXPECT_EQ(target->GetStatus(), -2);
    EXPECT_EQ(target->GetImplementation(), nullptr);
    EXPECT_EQ(RenderTarget2DOGL::Create(renderer_.get(), nullptr, 0, "RenderTarget2D")->GetStatus(), -2);
}

} // namespace
