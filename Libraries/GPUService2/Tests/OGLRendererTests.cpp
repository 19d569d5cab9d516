/*
 * Runs the OpenGL renderer against a real context and compares its tracked state with what glGet
 * and pixel reads report. Several tests change OpenGL directly, so that a call the renderer skips
 * leaves the foreign value in place and a call it makes overwrites it. The fixture creates the
 * renderer after the base set-up and hands out render targets that it releases itself before
 * shutdown. A draw takes this path: bind targets, set the viewport, clear, set the program and its
 * parameters, fill a mesh, draw, read back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "GPU/Renderer/OGL/OGLRenderer.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/GPU2Draw.h"

namespace {

using GPU2Test::ContextRenderer;

GPU::ZEL_GPU_DESC_TEXTURE Desc(uint32_t width, uint32_t height)
{
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.width = width;
    desc.height = height;
    return desc;
}

// The -1 start value cannot be mistaken for binding 0 when a query fails and writes nothing.
GLint Integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

class MesaOGLRendererTest : public GPU2Test::MesaTest {
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which is
    // why that one checks the renderer for null.
    void SetUp() override
    {
        MesaTest::SetUp();
        ASSERT_EQ(GPU2Test::CreateContextRenderer(renderer_), 0);
    }
    void TearDown() override
    {
        for (GPU::RenderTarget2D* target : targets_) {
            target->Release();
        }
        targets_.clear();
        if (renderer_) {
            renderer_->Shutdown();
        }
        renderer_.reset();
        MesaTest::TearDown();
    }

    // The reference stays with targets_ and is released in TearDown, so a test that releases a
    // target by hand must create it directly instead, or it would be released twice.
    GPU::RenderTarget2D* Target(uint32_t width = 8, uint32_t height = 8)
    {
        GPU::RenderTarget2D* target = nullptr;
        EXPECT_EQ(renderer_->CreateRenderTarget(Desc(width, height), &target), 0);
        targets_.push_back(target);
        return target;
    }
    // The vector is taken by value so that calls can pass a braced list; the span points into it
    // and is valid for this call alone.
    int32_t Bind(std::vector<GPU::RenderTarget2D*> targets, const std::shared_ptr<GPU::DepthBuffer>& depth = nullptr)
    {
        return renderer_->SetRenderTarget(gsl::span<GPU::RenderTarget2D* const>(targets.data(), targets.size()),
                                          depth);
    }

    boost::intrusive_ptr<ContextRenderer> renderer_;
    std::vector<GPU::RenderTarget2D*> targets_;
};

TEST_F(MesaOGLRendererTest, CreateReadsTheSampleLimitIntoTheCapabilities)
{
    EXPECT_GT(renderer_->GetMaxSamples(), 0);
    ASSERT_NE(renderer_->GetCapabilities(), nullptr);
    EXPECT_EQ(renderer_->GetCapabilities()->maxMultisampleCount, renderer_->GetMaxSamples());
    EXPECT_GT(renderer_->GetCapabilities()->maxTextureWidth, 0);
}

TEST_F(MesaOGLRendererTest, BindingTheSameTargetsAgainMakesNoCallAndFewerTargetsCompareOnlyTheirPositions)
{
    GPU::RenderTarget2D* a = Target();
    GPU::RenderTarget2D* b = Target();
    std::shared_ptr<GPU::DepthBuffer> depth;
    GPU::ZEL_GPU_DESC_TEXTURE depthDesc = Desc(8, 8);
    depthDesc.format = GPU::FORMAT_D24_UNORM_S8_UINT;
    ASSERT_EQ(renderer_->CreateDepthBuffer(depthDesc, depth), 0);
    ASSERT_EQ(Bind({a, b}, depth), 0);
    const GPU::OGLFBO* bound = renderer_->GetCurrentFBO();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(bound->glFramebuffer));
    // Unbound behind the renderer's back: an unchanged binding reaches no OpenGL call.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    EXPECT_EQ(Bind({a, b}, depth), 0);
    // Target b is left out here, yet position 0 still matches, so the bound framebuffer with its
    // two colour targets stays current.
    EXPECT_EQ(Bind({a}, depth), 0);
    // Still the 0 set by hand: neither Bind reached OpenGL, although the renderer reports its
    // framebuffer as current.
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(renderer_->GetCurrentFBO(), bound);
    EXPECT_EQ(renderer_->GetCurrentFBO()->colorTargetCount, 2u);
    EXPECT_EQ(renderer_->GetFramebufferCount(), 1u);
    renderer_->UnBindRenderTargets();
    EXPECT_EQ(renderer_->GetCurrentFBO(), nullptr);
}

TEST_F(MesaOGLRendererTest, FramebuffersAreMadeOncePerCombinationAndAtMostFourTargetsAttach)
{
    GPU::RenderTarget2D* a = Target();
    GPU::RenderTarget2D* b = Target();
    // Unbinding in between makes the next Bind look its framebuffer up again; six binds of two
    // combinations must leave two framebuffers.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(Bind({a}), 0);
        renderer_->UnBindRenderTargets();
        ASSERT_EQ(Bind({b}), 0);
        renderer_->UnBindRenderTargets();
    }
    EXPECT_EQ(renderer_->GetFramebufferCount(), 2u);
    // Five targets are passed and the fifth is dropped without an error; both the framebuffer and
    // the render state then count four.
    ASSERT_EQ(Bind({a, b, Target(), Target(), Target()}), 0);
    EXPECT_EQ(renderer_->GetCurrentFBO()->colorTargetCount, 4u);
    EXPECT_EQ(renderer_->GetCurrentRenderState()->renderTargetCount, 4u);
    ZelTest::CapturedLog log;
    EXPECT_EQ(Bind({}), -3);
    EXPECT_NE(log.Text().find("Renderer: Invalid SetRenderTarget Count"), std::string::npos);
}

TEST_F(MesaOGLRendererTest, ATargetThatDiesTakesItsFramebuffersAlongAndUnbindsTheCurrentOne)
{
    GPU::RenderTarget2D* a = Target();
    GPU::RenderTarget2D* b = Target();
    GPU::RenderTarget2D* dying = nullptr;
    ASSERT_EQ(renderer_->CreateRenderTarget(Desc(8, 8), &dying), 0);
    ASSERT_EQ(Bind({dying, b}), 0);
    renderer_->UnBindRenderTargets();
    ASSERT_EQ(Bind({a}), 0);
    renderer_->UnBindRenderTargets();
    ASSERT_EQ(Bind({dying}), 0);
    EXPECT_EQ(renderer_->GetFramebufferCount(), 3u);
    // Another context's state may still point at it; here the state lets go by hand.
    renderer_->GetCurrentRenderState()->renderTargets[0].reset();
    ZelTest::CapturedLog log;
    // With the state's pointer reset, this drops the last reference. Of the framebuffers for
    // {dying, b}, {a} and {dying}, two contain the target and go with it, and the one for a stays.
    // The one for {dying} is current, so the renderer also logs a message and unbinds it.
    dying->Release();
    EXPECT_NE(log.Text().find("Renderer: Render Target is still bounded to the pipeline! Will set this to NULL!!"),
              std::string::npos);
    EXPECT_EQ(renderer_->GetFramebufferCount(), 1u);
    EXPECT_EQ(renderer_->GetCurrentFBO(), nullptr);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
}

TEST_F(MesaOGLRendererTest, ViewportsFlipToTheBoundTargetsHeightAndRepeatNoCall)
{
    ASSERT_EQ(Bind({Target(100, 200)}), 0);
    // The y axis turns over: a rectangle 50 high that starts 10 below the top of a 200 high target
    // starts at 200 - 10 - 50 = 140 from the bottom.
    ASSERT_EQ(renderer_->SetViewport({0, 10, 100, 50}), 0);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 140, 100, 50}));
    // A foreign viewport: if the repeated rectangle reached OpenGL, it would replace this one.
    glViewport(0, 0, 1, 1);
    ASSERT_EQ(renderer_->SetViewport({0, 10, 100, 50}), 0);
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 1, 1}));
    // Without a target the origin stays.
    renderer_->UnBindRenderTargets();
    ASSERT_EQ(renderer_->SetViewport({0, 10, 20, 30}), 0);
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 10, 20, 30}));
}

TEST_F(MesaOGLRendererTest, BlendingFollowsItsTrackedFlag)
{
    glEnable(GL_BLEND); // behind the renderer's back: it believes blending is off
    // Turning off what the tracked flag already holds as off makes no call, so the foreign
    // glEnable survives.
    renderer_->SetBlendState(GPU::BlendState{GPU::BlendState::kOff});
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Brings OpenGL back in line with the flag, so that the next check shows the renderer's own
    // glEnable.
    glDisable(GL_BLEND);
    renderer_->SetBlendState(GPU::BlendState{GPU::BlendState::kAlpha});
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(renderer_->IsBlendingEnabled());
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    renderer_->ResetBlendState();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(renderer_->GetCurrentRenderState()->blendState.value, GPU::BlendState::kOff);
}

TEST_F(MesaOGLRendererTest, SamplerStatesReachEachTextureOnceAndBadSlotsAreRefused)
{
    GPU::RenderTarget2D* first = Target();
    GPU::RenderTarget2D* second = Target();
    const GPU::SamplerState clamp{0x02020255};
    auto wrapOf = [](const GPU::Texture* texture) {
        GLint wrap = 0;
        glBindTexture(GL_TEXTURE_2D, texture->GetOGLImpl()->glTexture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        return wrap;
    };
    // The state is set while the slot holds no texture; binding one to the slot applies it.
    ASSERT_EQ(renderer_->SetSamplerState(0, clamp), 0);
    ASSERT_EQ(renderer_->SetResource(0, first), 0);
    EXPECT_EQ(first->GetTextureSamplerState(), clamp);
    EXPECT_EQ(wrapOf(first), GL_CLAMP_TO_EDGE);
    ASSERT_EQ(renderer_->SetResource(0, second), 0);
    EXPECT_EQ(wrapOf(second), GL_CLAMP_TO_EDGE);
    // The first texture has met this state already: it is not parameterised again.
    glBindTexture(GL_TEXTURE_2D, first->GetOGLImpl()->glTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    // The slot held the second texture, so this is a real change of resource. GL_REPEAT survives
    // because the texture itself remembers the sampler state it last received.
    ASSERT_EQ(renderer_->SetResource(0, first), 0);
    EXPECT_EQ(wrapOf(first), GL_REPEAT);
    // Slots 0 to 7 are valid, so 8 and -1 sit just outside the range.
    EXPECT_EQ(renderer_->SetResource(8, first), -3);
    EXPECT_EQ(renderer_->SetResource(-1, first), -3);
    EXPECT_EQ(renderer_->SetSamplerState(-1, clamp), -3);
    EXPECT_EQ(renderer_->SetSamplerState(8, clamp), -3);
    EXPECT_EQ(renderer_->UnBindResources(), 0);
    EXPECT_FALSE(renderer_->GetCurrentRenderState()->textures[0]);
    // Back to the single reference held by targets_, so unbinding has let go of the slot's own.
    EXPECT_EQ(first->GetRefCount(), 1);
}

TEST_F(MesaOGLRendererTest, ResolvingBlitsTheSourceIntoTheDestination)
{
    GPU::RenderTarget2D* source = Target();
    GPU::RenderTarget2D* destination = Target();
    // Red goes into the source and blue into the destination, so the pixel read at the end tells a
    // blit from an untouched destination.
    ASSERT_EQ(Bind({source}), 0);
    renderer_->Clear(0x1, {1, 0, 0, 1}, 1.0f);
    ASSERT_EQ(Bind({destination}), 0);
    renderer_->Clear(0x1, {0, 0, 1, 1}, 1.0f);
    const GLint bound = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
    {
        ZelTest::CapturedLog log;
        EXPECT_EQ(renderer_->ResolveResource(destination, nullptr), -3);
        EXPECT_EQ(renderer_->ResolveResource(nullptr, source), -3);
        const std::string text = log.Text();
        EXPECT_NE(text.find("Renderer: ResolveResource: Source Texture NULL pointer Passed"), std::string::npos);
        EXPECT_NE(text.find("Renderer: ResolveResource: Destination Texture NULL pointer Passed"), std::string::npos);
    }
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), bound);
    ASSERT_EQ(renderer_->ResolveResource(destination, source), 0);
    // The current framebuffer is bound again for drawing.
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), bound);
    // glReadPixels takes its data from the read binding, which is separate from the draw binding
    // checked above.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
    std::array<uint8_t, 4> pixel{};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(pixel, (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

constexpr const char* kVertex = GPU2Test::kTransformedPositionShader;
constexpr const char* kPixel = R"(
uniform vec4 Colour;
void main() { gl_FragColor = Colour; }
)";

TEST_F(MesaOGLRendererTest, AMeshDrawsThroughTheRenderersStateIntoATarget)
{
    GPU::RenderTarget2D* target = Target(8, 8);
    ASSERT_EQ(Bind({target}), 0);
    ASSERT_EQ(renderer_->SetViewport({0, 0, 8, 8}), 0);
    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    std::shared_ptr<GPU::ShaderProgram> program;
    ASSERT_EQ(renderer_->CreateShaderProgram(kVertex, kPixel, "Colour", {}, program), 0);
    program->SetFloat4(GPU::shaderParameterHash("Colour"), {0, 1, 0, 1});
    // Clears the current program, so that a non-zero one below must come from SetShaderProgram.
    glUseProgram(0);
    renderer_->SetShaderProgram(program);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_NE(current, 0);
    renderer_->ApplyShaderParameters();
    std::shared_ptr<GPU::GPUMesh> mesh;
    ASSERT_EQ(renderer_->CreateMesh(GPU::layoutTexCoord, {3, 0}, mesh), 0);
    // One triangle over the lower-left half.
    const std::array<float, 15> vertices = {-1, -1, 0, 0, 0, 1, -1, 0, 0, 0, -1, 1, 0, 0, 0};
    std::memcpy(mesh->GetVertexBuffer()->GetData(), vertices.data(), sizeof(vertices));
    mesh->GetVertexBuffer()->UpdateBuffer();
    ASSERT_EQ(renderer_->DrawMesh(mesh.get(), -1), 0);
    std::array<uint8_t, 8> pixels{};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer_->GetCurrentFBO()->glFramebuffer);
    // The slanted edge runs along x + y = 8 in pixels. Pixel (1, 1) has its centre at 1.5 + 1.5 =
    // 3 and is covered; (6, 6), at 13, keeps the clear colour with its alpha of 0.
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glReadPixels(6, 6, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data() + 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(pixels, (std::array<uint8_t, 8>{0, 255, 0, 255, 0, 0, 0, 0}));
    EXPECT_EQ(renderer_->GetMemory().vertexBuffers.bytes, 60u);
}

} // namespace

namespace {

TEST_F(MesaOGLRendererTest, TexturesOnAnOpenGLTargetAndShellsOfForeignTexturesAreHandedOutOnlyWhenMade)
{
    ZelTest::CapturedLog log;
    EXPECT_EQ(renderer_->CreateTexture2DOGL(Desc(4, 4), nullptr, GL_TEXTURE_2D, nullptr), -3);
    EXPECT_EQ(renderer_->CreateOGLTexture2DShell(Desc(4, 4), 1, GL_TEXTURE_2D, nullptr), -3);
    GPU::Texture2D* texture = nullptr;
    // Width 0 makes the creation fail, and the output pointer must stay null so that a caller
    // cannot mistake the failure for a texture.
    EXPECT_LT(renderer_->CreateTexture2DOGL(Desc(0, 4), nullptr, GL_TEXTURE_2D, &texture), 0);
    EXPECT_EQ(texture, nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Renderer: CreateTexture2D: Texture NULL pointer Passed"), std::string::npos);
    EXPECT_NE(text.find("Renderer: CreateTexture2D: Failure!"), std::string::npos);
    GLuint foreign = 0;
    glGenTextures(1, &foreign);
    glBindTexture(GL_TEXTURE_RECTANGLE, foreign);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ASSERT_EQ(renderer_->CreateOGLTexture2DShell(Desc(4, 4), foreign, GL_TEXTURE_RECTANGLE, &texture), 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetOGLImpl()->glTexture, foreign);
    EXPECT_EQ(texture->GetOGLImpl()->glTarget, static_cast<uint32_t>(GL_TEXTURE_RECTANGLE));
    // Releases the shell alone: it wraps the foreign name without owning it, so the OpenGL texture
    // must outlive it and is deleted by the test.
    texture->Release();
    EXPECT_TRUE(glIsTexture(foreign));
    glDeleteTextures(1, &foreign);
}

} // namespace
