/*
 * Checks how the off-screen renderer runs frames and passes, mostly by drawing a bitmap of four
 * quadrants and comparing the pixels read back. Work runs from BeginFrame through passes opened by
 * BeginRender or BeginRenderToTexture and closed by EndRender, to EndFrame. Between BeginFrame and
 * EndFrame the renderer's context is current on the test's thread, so tests may call OpenGL
 * directly there; outside a frame they take the context themselves. Many tests disturb something
 * on purpose, such as a state, a binding, a pending pass or the holder of the context, and then
 * check that the next step is not affected. The last ones cover the service itself, with and
 * without a display.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GPUTestSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "ZelTest/ScopedEnvironment.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;
using GPUTest::OffscreenRendererTest;

class RendererFrameTest : public OffscreenRendererTest {
protected:
    void SetUp() override
    {
        // The base makes renderer_, which everything below is created from.
        OffscreenRendererTest::SetUp();
        bitmap_ = GPUTest::QuadrantBitmap(kWidth, kHeight);
        texture_ = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        ASSERT_NE(texture_, nullptr);
        mapping_ = Mapping::Create(renderer_.get(), 1);
        ASSERT_EQ(mapping_->SetTexture(0, texture_.get()), 0);
        // Nearest texels: every pixel must be exactly its texel.
        ASSERT_EQ(mapping_->SetFilter(0, {0, 0}), 0);
        // A quad of 2 x 2 fills the pass under identity matrices.
        quad_ = std::make_unique<Quad>(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {2}),
                                       Int2{1, 1}, Float2{2.0F, 2.0F});
    }

    void TearDown() override
    {
        // Users go before what they use: the quad holds the mapping, the mapping holds the
        // texture, and the base then takes down the renderer they were all made with.
        quad_.reset();
        mapping_.reset();
        texture_.reset();
        OffscreenRendererTest::TearDown();
    }

    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<BitmapTexture2D> texture_;
    std::unique_ptr<Mapping> mapping_;
    std::unique_ptr<Quad> quad_;
};

TEST_F(RendererFrameTest, ATexturedQuadDrawnIntoATargetShowsTheTextureUpright)
{
    auto target = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "target");
    ASSERT_EQ(target->GetStatus(), 0);
    ASSERT_EQ(renderer_->BeginFrame(), 0);
    ASSERT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
    EXPECT_EQ(renderer_->SetViewport({0, 0}, {kWidth, kHeight}), 0);
    renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
    EXPECT_EQ(renderer_->SetMapping(mapping_.get()), 0);
    EXPECT_EQ(renderer_->Draw(quad_.get()), 0);
    // Read inside the pass, while the target is still the bound frame buffer.
    const std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
    EXPECT_EQ(renderer_->EndRender(), 0);
    EXPECT_EQ(renderer_->Present(), 0);
    EXPECT_EQ(renderer_->EndFrame(), 0);
    EXPECT_EQ(renderer_->GetFrameCount(), 1);
    GPUTest::ExpectUpright(pixels, *bitmap_);
    // The target's texture holds the same picture, bottom row first.
    const GPUTest::RendererContext context(*renderer_);
    auto* implementation = static_cast<TextureImplOGL*>(target->GetImplementation());
    // The first comparison read the frame buffer; this one reads the target's texture itself,
    // which is what a later draw would sample.
    GPUTest::ExpectUpright(GPUTest::ReadTexture(implementation->GetName(), kWidth, kHeight), *bitmap_);
}

TEST_F(RendererFrameTest, ATexturedQuadDrawnOnTheRenderersOwnSurfaceShowsTheTextureUpright)
{
    ASSERT_EQ(renderer_->BeginFrame(), 0);
    ASSERT_EQ(renderer_->BeginRender(-1), 0);
    renderer_->SetViewport({0, 0}, {kWidth, kHeight});
    renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
    // No SetMapping here: the quad draws with the mapping it was constructed with.
    EXPECT_EQ(renderer_->Draw(quad_.get()), 0);
    const std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
    EXPECT_EQ(renderer_->EndRender(), 0);
    EXPECT_EQ(renderer_->Present(), 0);
    renderer_->EndFrame();
    GPUTest::ExpectUpright(pixels, *bitmap_);
}

TEST_F(RendererFrameTest, ARenderTargetDrawnAgainKeepsItsPictureUpright)
{
    // The target carries FLIP_VERTICAL, so drawing it as a texture gives the
    // picture the way it was drawn into it.
    auto first = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "first");
    auto second = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "second");
    auto targetMapping = Mapping::Create(renderer_.get(), 1);
    targetMapping->SetTexture(0, first.get());
    targetMapping->SetFilter(0, {0, 0});
    Quad again(renderer_.get(), targetMapping.get(), VertexFormat::Make(false, false, {2}), {1, 1}, {2.0F, 2.0F});
    renderer_->BeginFrame();
    ASSERT_EQ(renderer_->BeginRenderToTexture(first.get()), 0);
    renderer_->Draw(quad_.get());
    renderer_->EndRender();
    ASSERT_EQ(renderer_->BeginRenderToTexture(second.get()), 0);
    // The picture has now gone through two draws, from the bitmap into first and from first into
    // second. A flip missing in either would leave it upside down.
    renderer_->Draw(&again);
    const std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
    renderer_->EndRender();
    renderer_->EndFrame();
    GPUTest::ExpectUpright(pixels, *bitmap_);
}

TEST_F(RendererFrameTest, PassOrderErrorsAnswerMinus60AndChangeNothing)
{
    auto target = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "target");
    auto other = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "other");
    renderer_->BeginFrame();
    // A frame is open but no pass is, so there is nothing to end.
    EXPECT_EQ(renderer_->EndRender(), Result::kPassState);
    ASSERT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
    GLint boundBefore = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundBefore);
    // Zero is the surface's own frame buffer, so a value other than zero shows that the target's
    // is bound.
    EXPECT_NE(boundBefore, 0);
    // With a pass open, a second pass of either kind and a present are refused. The checks below
    // make sure that the refused calls did not touch the binding or the current target.
    EXPECT_EQ(renderer_->BeginRenderToTexture(other.get()), Result::kPassState);
    EXPECT_EQ(renderer_->BeginRender(-1), Result::kPassState);
    EXPECT_EQ(renderer_->Present(), Result::kPassState);
    GLint boundAfter = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundAfter);
    EXPECT_EQ(boundAfter, boundBefore);
    EXPECT_EQ(renderer_->GetCurrentTarget(), target.get());
    EXPECT_TRUE(renderer_->IsRendering());
    // The open pass still draws into its target.
    renderer_->Draw(quad_.get());
    GPUTest::ExpectUpright(GPUTest::ReadPixels(kWidth, kHeight), *bitmap_);
    EXPECT_EQ(renderer_->EndRender(), 0);
    // The pass was closed by the line above, so ending it again is an error, while a present is
    // allowed from here on.
    EXPECT_EQ(renderer_->EndRender(), Result::kPassState);
    EXPECT_EQ(renderer_->Present(), 0);
    renderer_->EndFrame();
}

// A pass put off: it draws the quad into its target when the renderer asks.
class QuadPutOff final : public PendingPass {
public:
    QuadPutOff(RenderTarget2D* target, Quad* quad)
        : target_(target)
        , quad_(quad)
    {
    }
    // This opens a pass of its own, so the renderer must call it when none is open. It must also
    // have forgotten the pending pass by then: beginning a pass is one of the things that sets a
    // pending one off, and it would call back here without end.
    void DrawPending(Renderer& renderer) override
    {
        ++drawn;
        ASSERT_EQ(renderer.BeginRenderToTexture(target_), 0);
        renderer.SetViewport({0, 0}, {target_->GetWidth(), target_->GetHeight()});
        renderer.Draw(quad_);
        renderer.EndRender();
    }
    int drawn = 0;

private:
    // Borrowed, like the quad: both must outlive the moment when the renderer asks for the pass.
    RenderTarget2D* target_;
    Quad* quad_;
};

TEST_F(RendererFrameTest, APassPutOffIsDrawnOnceBeforeAnythingCouldReadItsTarget)
{
    auto target = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "target");
    auto other = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "other");
    struct Trigger {
        const char* what;
        std::function<void()> step;
    };
    const Trigger triggers[] = {
        {"a pass into another target", [&] {
             renderer_->BeginRenderToTexture(other.get());
             renderer_->EndRender();
         }},
        {"a pass on the surface", [&] {
             renderer_->BeginRender(-1);
             renderer_->EndRender();
         }},
        {"a draw outside passes", [&] { renderer_->Draw(quad_.get()); }},
        {"a present", [&] { renderer_->Present(); }},
        {"the frame's end", [&] {
             renderer_->EndFrame();
             renderer_->BeginFrame();
         }},
    };
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.what);
        renderer_->BeginFrame();
        ASSERT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
        // The target is wiped first, so the picture found in it later can only have come from the
        // pass that was put off.
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->EndRender();
        QuadPutOff putOff(target.get(), quad_.get());
        // The renderer gets a pointer to a local object. The trigger must use it up before this
        // round ends and the object goes.
        renderer_->SetPendingPass(&putOff);
        trigger.step();
        EXPECT_EQ(putOff.drawn, 1);
        // Drawn once: what follows draws nothing more.
        ASSERT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
        EXPECT_EQ(putOff.drawn, 1);
        GPUTest::ExpectUpright(GPUTest::ReadPixels(kWidth, kHeight), *bitmap_);
        renderer_->EndRender();
        renderer_->EndFrame();
    }
}

TEST_F(RendererFrameTest, EveryPassStartsFromTheResetRenderStates)
{
    renderer_->BeginFrame();
    // This pass moves the states away from their starting values and then ends without putting
    // anything back.
    ASSERT_EQ(renderer_->BeginRender(-1), 0);
    renderer_->SetRenderState(STATE_BLEND, false);
    renderer_->SetRenderState(STATE_DEPTH_TEST, true);
    renderer_->SetRenderState(STATE_LIGHTING, true);
    renderer_->SetBlendModeSeparate({BLEND_SUBTRACT, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLEND_DST_ALPHA,
                                     BLEND_ONE_MINUS_DST_ALPHA});
    renderer_->SetFillMode(1);
    renderer_->SetCullMode(0);
    renderer_->GetModelViewMatrix()->Translate(1.0F, 2.0F, 3.0F);
    renderer_->GetProjectionMatrix()->Scale(2.0F, 2.0F, 2.0F);
    // Shows that a change really reached OpenGL; otherwise the checks of the second pass could
    // succeed without any reset.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    renderer_->EndRender();

    // Nothing is set in this pass, so what OpenGL reports below is what BeginRender itself
    // established.
    ASSERT_EQ(renderer_->BeginRender(-1), 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
    // Blending is on but adds one times the source to zero times the target, so by default a draw
    // simply replaces what was there.
    EXPECT_EQ(value, GL_FUNC_ADD);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ZERO);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
    EXPECT_EQ(value, GL_ZERO);
    // OpenGL may write two values for the polygon mode, front and back, so the array must have
    // room for both.
    GLint polygon[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    EXPECT_EQ(polygon[0], GL_FILL);
    const TransformationMatrix::Values identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(renderer_->GetModelViewMatrix()->Get(), identity);
    EXPECT_EQ(renderer_->GetProjectionMatrix()->Get(), identity);
    renderer_->EndRender();
    renderer_->EndFrame();
}

// A pass skips the fixed states it already set; what other code sets
// between passes must not be taken for them. Each row changes one state
// behind the renderer after a pass; the next pass makes the same calls and
// must draw the same picture, into a target and onto the renderer's surface.
TEST_F(RendererFrameTest, StatesSetBehindTheRendererBetweenPassesAreSetAgainByTheNextPass)
{
    struct Row {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so a row cannot reach the
        // renderer and has to change the state through OpenGL itself.
        void (*change)();
    };
    const Row rows[] = {
        {"blending that wipes", [] { glBlendFunc(GL_ZERO, GL_ZERO); }},
        {"a subtracting equation", [] { glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); }},
        {"a depth test that passes nothing",
         [] {
             glEnable(GL_DEPTH_TEST);
             glDepthFunc(GL_NEVER);
         }},
        {"outlines instead of faces", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
        {"both faces culled",
         [] {
             glEnable(GL_CULL_FACE);
             glCullFace(GL_FRONT_AND_BACK);
         }},
        {"a one-pixel viewport", [] { glViewport(0, 0, 1, 1); }},
    };
    auto target = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "target");
    ASSERT_EQ(target->GetStatus(), 0);
    // Blending with one and zero draws the texture as it is, over a half
    // grey that shows through wherever the quad is not drawn.
    const auto pass = [&](Texture2D* into) {
        const GPUResultCode begun = into != nullptr ? renderer_->BeginRenderToTexture(into) : renderer_->BeginRender(-1);
        EXPECT_EQ(begun, 0);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        renderer_->SetRenderState(STATE_DEPTH_TEST, false);
        renderer_->SetRenderState(STATE_BLEND, true);
        renderer_->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        renderer_->SetFillMode(0);
        // Mode 2 switches culling off, so a leftover glEnable(GL_CULL_FACE) from a row would make
        // the quad vanish.
        renderer_->SetCullMode(2);
        renderer_->Clear({0.5F, 0.5F, 0.5F, 0.5F});
        renderer_->SetMapping(mapping_.get());
        renderer_->Draw(quad_.get());
        std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
        renderer_->EndRender();
        return pixels;
    };
    ASSERT_EQ(renderer_->BeginFrame(), 0);
    // The casts give both entries one type, which the braced list needs.
    for (Texture2D* into : {static_cast<Texture2D*>(target.get()), static_cast<Texture2D*>(nullptr)}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (into != nullptr ? " into a target" : " onto the surface"));
            // The first pass makes the renderer set and remember its states. Then the row changes
            // one directly, and the second pass must notice although it asks for the same values
            // as before.
            GPUTest::ExpectUpright(pass(into), *bitmap_);
            row.change();
            GPUTest::ExpectUpright(pass(into), *bitmap_);
            // The pass turns the depth test off but never sets its function, so GL_NEVER would
            // stay behind for the rows that follow.
            glDepthFunc(GL_LEQUAL);
        }
    }
    renderer_->EndFrame();
}

// A texture pass leaves its frame buffer bound when it ends. Each row is
// what follows a frame's texture passes into targets smaller than the
// surface, and reads the bound frame buffer after it: that must be the
// surface, drawn over the whole viewport the surface had, and the target
// must keep its clear colour.
TEST_F(RendererFrameTest, WhatFollowsTexturePassesFindsTheSurfaceWithItsViewport)
{
    // Much smaller than the surface, so a viewport left over from a target would cover just a
    // corner and show in the pixel counts.
    constexpr int kTargetWidth = 16;
    constexpr int kTargetHeight = 8;
    enum class Shows { kBitmap, kSurfaceClear, kBlue };
    struct Row {
        const char* name;
        // Called right after the last texture pass has ended, with the frame still open. It
        // returns a whole surface of pixels, bottom row first.
        std::vector<Bgra> (*follow)(Renderer& renderer, Quad& quad);
        Shows shows;
    };
    const Row rows[] = {
        {"a pass on the surface that draws",
         [](Renderer& renderer, Quad& quad) {
             renderer.BeginRender(-1);
             renderer.Draw(&quad);
             std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
             renderer.EndRender();
             return pixels;
         },
         Shows::kBitmap},
        {"a pass on the surface that only reads",
         [](Renderer& renderer, Quad&) {
             renderer.BeginRender(-1);
             std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
             renderer.EndRender();
             return pixels;
         },
         Shows::kSurfaceClear},
        {"a draw outside passes",
         [](Renderer& renderer, Quad& quad) {
             // Without a pass there is no BeginRender to rebind the surface, so the draw has to do
             // it.
             renderer.Draw(&quad);
             return GPUTest::ReadPixels(kWidth, kHeight);
         },
         Shows::kBitmap},
        {"a clear outside passes",
         [](Renderer& renderer, Quad&) {
             // Clear takes red, green, blue, alpha, while Bgra starts with blue: this colour is
             // read back as {255, 0, 0, 255}.
             renderer.Clear({0.0F, 0.0F, 1.0F, 1.0F});
             return GPUTest::ReadPixels(kWidth, kHeight);
         },
         Shows::kBlue},
    };
    const Bgra green{0, 255, 0, 255};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // New targets for each row, so no row starts from pixels or bindings that an earlier one
        // left.
        auto first = RenderTarget2D::Create(renderer_.get(), {kTargetWidth, kTargetHeight}, TEXTURE_BGRA8, "first");
        auto second = RenderTarget2D::Create(renderer_.get(), {kTargetWidth, kTargetHeight}, TEXTURE_BGRA8, "second");
        ASSERT_EQ(first->GetStatus(), 0);
        ASSERT_EQ(renderer_->BeginFrame(), 0);
        // The surface's viewport is the whole surface, set by its own pass.
        ASSERT_EQ(renderer_->BeginRender(-1), 0);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        // The surface gets transparent black and the targets green, so the colour read back tells
        // which frame buffer was read.
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->EndRender();
        // Two passes in a row cover the change from target to target as well; second is the one
        // left bound.
        for (RenderTarget2D* target : {first.get(), second.get()}) {
            ASSERT_EQ(renderer_->BeginRenderToTexture(target), 0);
            renderer_->Clear({0.0F, 1.0F, 0.0F, 1.0F});
            renderer_->EndRender();
        }
        const std::vector<Bgra> surface = row.follow(*renderer_, *quad_);
        renderer_->EndFrame();
        switch (row.shows) {
        case Shows::kBitmap:
            GPUTest::ExpectUpright(surface, *bitmap_);
            break;
        case Shows::kSurfaceClear:
            EXPECT_EQ(std::count(surface.begin(), surface.end(), Bgra{0, 0, 0, 0}), kWidth * kHeight);
            break;
        case Shows::kBlue:
            EXPECT_EQ(std::count(surface.begin(), surface.end(), Bgra{255, 0, 0, 255}), kWidth * kHeight);
            break;
        }
        const GPUTest::RendererContext context(*renderer_);
        auto* implementation = static_cast<TextureImplOGL*>(second->GetImplementation());
        const std::vector<Bgra> kept = GPUTest::ReadTexture(implementation->GetName(), kTargetWidth, kTargetHeight);
        // A draw or clear that still went to the bound target would have changed second, so all 16
        // * 8 = 128 of its pixels must be green.
        EXPECT_EQ(std::count(kept.begin(), kept.end(), green), kTargetWidth * kTargetHeight);
    }
}

// Another user of the context finds what it had before the frame: the
// surface's frame buffer and viewport, after a frame whose last pass drew
// into a target, and after one that let its context go in the middle, with
// a target still bound, for another thread to draw with.
TEST_F(RendererFrameTest, TheContextIsLetGoWithTheSurfacesFrameBufferAndViewport)
{
    auto& renderer = static_cast<RendererOGL&>(*renderer_);
    auto target = RenderTarget2D::Create(renderer_.get(), {16, 8}, TEXTURE_BGRA8, "target");
    ASSERT_EQ(target->GetStatus(), 0);
    const auto expectSurface = [](const char* when) {
        SCOPED_TRACE(when);
        // Starts at -1 so that a query that writes nothing is not mistaken for frame buffer 0.
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(viewport[3], kHeight);
    };
    {
        const GPUTest::RendererContext context(*renderer_);
        // Gives the context a known viewport before the frame, one that the target's 16 x 8 cannot
        // be confused with.
        glViewport(0, 0, kWidth, kHeight);
    }
    ASSERT_EQ(renderer_->BeginFrame(), 0);
    ASSERT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
    renderer_->EndRender();
    // Let go in the middle of the frame, after a texture pass, when the target's frame buffer
    // could still be bound.
    ASSERT_TRUE(renderer.ReleaseFrameContext());
    // A context can be current on one thread at a time. The guard gives it up when the lambda
    // ends, and join makes sure of that before the frame takes it back.
    std::thread([&] {
        const ScopedCurrentContext current(renderer.GetMainContext());
        ASSERT_TRUE(current.IsCurrent());
        expectSurface("with the frame's context let go");
    }).join();
    renderer.RetakeFrameContext();
    // The frame goes on after the context is taken back and ends with another texture pass, so
    // EndFrame has a binding to undo as well.
    ASSERT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
    renderer_->EndRender();
    renderer_->EndFrame();
    const GPUTest::RendererContext context(*renderer_);
    expectSurface("after the frame");
}

// A texture keeps the sampling last set on it and a mapping that binds it
// with the same sets none: each row's mapping (two of them, in turn, on one
// texture) must draw the picture a texture never drawn before draws with
// that mapping. A picture of two texels magnified over the target shows the
// filter, and the wrap mode at its edges.
TEST_F(RendererFrameTest, ATextureDrawnThroughMappingsOfOtherSamplingShowsEachMappingsSampling)
{
    struct Row {
        const char* name;
        Int2 filter;
        int32_t wrap;
    };
    // Even rows use the first mapping and odd rows the second. Row 2 repeats the settings of row 0
    // on the same mapping, but the texture was last drawn with linear filtering by the other one,
    // so its sampling must be set again all the same.
    const Row rows[] = {
        {"nearest, clamped", {0, 0}, ADDRESS_CLAMP_TO_EDGE}, {"linear, clamped", {1, 1}, ADDRESS_CLAMP_TO_EDGE},
        {"nearest, clamped again", {0, 0}, ADDRESS_CLAMP_TO_EDGE}, {"linear, repeated", {1, 1}, ADDRESS_REPEAT},
        {"linear, clamped again", {1, 1}, ADDRESS_CLAMP_TO_EDGE}, {"nearest, repeated", {0, 0}, ADDRESS_REPEAT},
    };
    auto picture = PixelBuffer::Create(2, 1, 3, true);
    // Two opaque texels, black and white. Linear filtering gives greys between them, and repeating
    // mixes the far texel in at the outer edges, where clamping keeps the colour pure.
    const uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    std::copy(std::begin(texels), std::end(texels), picture->GetData());
    auto shared = BitmapTexture2D::CreateFromBitmap(renderer_.get(), picture.get(), 0);
    ASSERT_NE(shared, nullptr);
    auto target = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "target");
    std::unique_ptr<Mapping> mappings[2] = {Mapping::Create(renderer_.get(), 1), Mapping::Create(renderer_.get(), 1)};
    const auto draw = [&](Mapping& mapping, Texture2D& texture) {
        mapping.SetTexture(0, &texture);
        Quad quad(renderer_.get(), &mapping, VertexFormat::Make(false, false, {2}), {1, 1}, {2.0F, 2.0F});
        EXPECT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->Draw(&quad);
        std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
        renderer_->EndRender();
        return pixels;
    };
    ASSERT_EQ(renderer_->BeginFrame(), 0);
    std::vector<std::vector<Bgra>> drawn;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        Mapping& mapping = *mappings[i % 2];
        mapping.SetFilter(0, row.filter);
        mapping.SetAddressModes(0, {row.wrap, row.wrap, row.wrap});
        const std::vector<Bgra> pixels = draw(mapping, *shared);
        // A new texture has no sampling remembered from an earlier draw, so its picture is the
        // reference for the shared one.
        auto fresh = BitmapTexture2D::CreateFromBitmap(renderer_.get(), picture.get(), 0);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(pixels, draw(mapping, *fresh));
        drawn.push_back(pixels);
    }
    renderer_->EndFrame();
    // The rows differ where their sampling does: a row that drew another's
    // picture would not be seen otherwise.
    EXPECT_NE(drawn[0], drawn[1]);
    // Rows 1 and 3 are both linear and differ in the wrap mode alone, so this shows that the edges
    // do reveal it.
    EXPECT_NE(drawn[1], drawn[3]);
    EXPECT_EQ(drawn[0], drawn[2]);
}

TEST_F(RendererFrameTest, CodesOutsideTheStateTablesFallBack)
{
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    // Modes 0 and 1 choose the back and the front face, and 2 turns culling off.
    renderer_->SetCullMode(0);
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    renderer_->SetCullMode(1);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_FRONT);
    renderer_->SetCullMode(2);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    renderer_->SetFillMode(2);
    GLint polygon[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    EXPECT_EQ(polygon[0], GL_POINT);
    // Mode 2 just gave points, so falling back to filled faces shows that 7 was handled and did
    // not merely leave the old mode in place.
    renderer_->SetFillMode(7);
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    EXPECT_EQ(polygon[0], GL_FILL);
    // An unknown state changes nothing.
    renderer_->SetRenderState(9, false);
    // Blending is on from the start of a pass, so the false given with the unknown state has not
    // been applied to it.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    renderer_->EndRender();
    renderer_->EndFrame();
}

TEST_F(OffscreenRendererTest, AnOpenFrameLetsItsContextGoOnlyFromTheThreadThatHoldsIt)
{
    auto& renderer = static_cast<RendererOGL&>(*renderer_);
    GLContext* main = renderer.GetMainContext();
    // Outside a frame there is nothing to let go.
    EXPECT_FALSE(renderer.ReleaseFrameContext());
    ASSERT_EQ(renderer_->BeginFrame(), 0);
    // Starts as true so that the false expected below must have come from the call on the other
    // thread. The join makes it readable here without a lock.
    bool elsewhere = true;
    std::thread([&] { elsewhere = renderer.ReleaseFrameContext(); }).join();
    EXPECT_FALSE(elsewhere);
    // The refused call must not have taken the context from this thread.
    EXPECT_TRUE(main->IsCurrent());
    ASSERT_TRUE(renderer.ReleaseFrameContext());
    EXPECT_FALSE(main->IsCurrent());
    bool taken = false;
    std::thread([&] {
        // This can only succeed because the frame let the context go: OpenGL refuses a context
        // that is current on another thread.
        const ScopedCurrentContext current(main);
        taken = current.IsCurrent();
    }).join();
    EXPECT_TRUE(taken);
    renderer.RetakeFrameContext();
    EXPECT_TRUE(main->IsCurrent());
    // After the context is taken back the renderer must name it as its current one again, so that
    // the open frame can be ended normally.
    EXPECT_EQ(renderer.GetCurrentContext(), main);
    EXPECT_EQ(renderer_->EndFrame(), 0);
    EXPECT_FALSE(main->IsCurrent());
}

TEST_F(OffscreenRendererTest, ViewportOriginsCountFromTheTopOfATarget)
{
    auto target = RenderTarget2D::Create(renderer_.get(), {16, 1080}, TEXTURE_BGRA8, "tall");
    renderer_->BeginFrame();
    ASSERT_EQ(renderer_->BeginRenderToTexture(target.get()), 0);
    // OpenGL counts from the bottom, so a viewport of height 100 at the top of a target 1080 high
    // starts at 1080 - 0 - 100 = 980.
    renderer_->SetViewport({0, 0}, {16, 100});
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 980);
    EXPECT_EQ(viewport[3], 100);
    renderer_->EndRender();
    // On the renderer's own surface the origin is taken as given.
    renderer_->BeginRender(-1);
    renderer_->SetViewport({3, 4}, {10, 20});
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[1], 4);
    renderer_->EndRender();
    renderer_->EndFrame();
    // The last origin and size stay readable after the frame, as they were given and not as
    // converted for OpenGL.
    EXPECT_EQ(renderer_->GetViewportOrigin().x, 3);
    EXPECT_EQ(renderer_->GetViewportSize().y, 20);
}

TEST_F(OffscreenRendererTest, TheServiceAndTheRendererDescribeThemselves)
{
    EXPECT_EQ(service_->GetApiKind(), 3);
    EXPECT_EQ(service_->GetName(), "Service");
    EXPECT_EQ(renderer_->GetName(), "Renderer");
    EXPECT_EQ(renderer_->GetApiKind(), 3);
    RendererCapabilities capabilities;
    renderer_->GetCapabilities(capabilities);
    // Mesa's software renderer is a capable GPU for the layer.
    EXPECT_TRUE(capabilities.frameBufferObjects);
    EXPECT_TRUE(capabilities.nonPowerOfTwoTextures);
    EXPECT_TRUE(capabilities.rectangleTextures);
    // Sizes and units depend on the driver, so these two are lower bounds where the others are
    // exact.
    EXPECT_GE(capabilities.maxTextureSize, 4096);
    EXPECT_GE(capabilities.textureUnits, 4);
    EXPECT_EQ(capabilities.pixelShaderMajor, 2);
    EXPECT_EQ(capabilities.vertexShaderMajor, 2);
    EXPECT_EQ(capabilities.pixelLimits[1], 32);
    EXPECT_EQ(capabilities.value512, 512);
    // Off screen nothing is measured.
    EXPECT_EQ(renderer_->GetDisplayRefreshRate(), 60.0F);
}

TEST(GPUServiceTest, CreatingTheServiceClearsTheFlagsAndInstallsIt)
{
    // The flags start as true, so finding them false shows that the call wrote them.
    bool a = true;
    bool b = true;
    bool c = true;
    EXPECT_EQ(CreateGPUService(a, b, c), 0);
    EXPECT_FALSE(a || b || c);
    ASSERT_NE(Service::Get(), nullptr);
    EXPECT_EQ(Service::Get()->GetStatus(), 0);
    // The service is released before the singletons are removed, so later tests start without
    // either.
    Service::Release();
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

TEST(GPUServiceTest, WithoutAnXDisplayRenderersDrawOffScreenOnTheSoftwareRenderer)
{
    // Unsets DISPLAY for this scope. It has to come before the service, which chooses its platform
    // when it is made, and being declared first it is undone last.
    const ZelTest::ScopedEnvironment noDisplay("DISPLAY", nullptr);
    ServiceOGL service;
    ASSERT_EQ(service.GetStatus(), 0);
    EXPECT_EQ(service.GetPlatform()->Describe().find("X11"), std::string::npos) << service.GetPlatform()->Describe();
    // No display properties are given, so the renderer draws on a surface of its own of 8 x 8.
    std::unique_ptr<Renderer> renderer = service.CreateRenderer(nullptr, {8, 8}, RendererOptions{});
    ASSERT_NE(renderer, nullptr);
    renderer->BeginFrame();
    renderer->BeginRender(-1);
    renderer->SetViewport({0, 0}, {8, 8});
    renderer->Clear({1.0F, 0.0F, 0.0F, 1.0F});
    const std::vector<Bgra> pixels = GPUTest::ReadPixels(8, 8);
    renderer->EndRender();
    EXPECT_EQ(renderer->Present(), 0);
    renderer->EndFrame();
    // The clear was opaque red, which reads as {0, 0, 255, 255} with blue first. Pixels 0 and 63
    // are the first and last of 8 * 8, so opposite corners are checked.
    EXPECT_EQ(pixels[0], (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(pixels[63], (Bgra{0, 0, 255, 255}));
    // Released by hand so that the renderer is gone before the singletons are removed.
    renderer.reset();
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

TEST(GPUServiceTest, RenderersThatShareSeeEachOthersTextures)
{
    ServiceOGL service;
    auto first = service.CreateRenderer(nullptr, {4, 4}, RendererOptions{});
    ASSERT_NE(first, nullptr);
    // The last argument names the renderer to share with. Being declared later, second is also
    // destroyed first, so the renderer it points to outlives it.
    auto second = service.CreateRenderer(nullptr, {4, 4}, RendererOptions{}, first.get());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetStatus(), 0);
    EXPECT_EQ(second->GetShareRenderer(), first.get());
    auto bitmap = GPUTest::QuadrantBitmap(4, 4);
    auto texture = BitmapTexture2D::CreateFromBitmap(first.get(), bitmap.get(), 0);
    ASSERT_NE(texture, nullptr);
    const uint32_t name = static_cast<TextureImplOGL*>(texture->GetImplementation())->GetName();
    // The texture was made in the first renderer's context and is looked up in the second's.
    // Without sharing, the name would mean nothing there.
    const GPUTest::RendererContext context(*second);
    EXPECT_TRUE(glIsTexture(name));
    const std::vector<Bgra> pixels = GPUTest::ReadTexture(name, 4, 4);
    // Texel rows come back in upload order.
    EXPECT_EQ(pixels[0], GPUTest::PixelOf(*bitmap, 0, 0));
}

} // namespace
