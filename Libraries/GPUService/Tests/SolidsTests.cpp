#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GPUTestSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"
#include "Renderer/platform_specific/OGL/DirectionnalLightOGL.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "System/PixelBuffer.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;

// Solids drawn on the off-screen renderer of 64 x 32 pixels through an
// orthographic view of -2..2 by -1..1, so a pixel is 1/16 of a unit.
class SolidsTest : public GPUTest::OffscreenRendererTest {
protected:
    void BeginDrawing()
    {
        renderer_->BeginFrame();
        renderer_->BeginRender(-1);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 1.0F});
        renderer_->GetProjectionMatrix()->LoadIdentity();
        renderer_->GetProjectionMatrix()->Ortho(-2.0F, 2.0F, -1.0F, 1.0F, -10.0F, 10.0F);
        renderer_->GetModelViewMatrix()->LoadIdentity();
    }
    // Bottom row first.
    std::vector<Bgra> EndDrawing()
    {
        std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
        renderer_->EndRender();
        renderer_->EndFrame();
        return pixels;
    }
    // The pixel at a point of the view.
    static Bgra At(const std::vector<Bgra>& pixels, float x, float y)
    {
        const int column = static_cast<int>((x + 2.0F) / 4.0F * kWidth);
        const int row = static_cast<int>((y + 1.0F) / 2.0F * kHeight);
        return pixels[static_cast<size_t>(row * kWidth + column)];
    }
};

TEST_F(SolidsTest, ALightSitsAtItsDirectionWithZTurnedAndGoesOffWhenDisabled)
{
    struct Case {
        Float3 direction;
        std::array<float, 4> position;
    };
    for (const Case& c : {Case{{0.0F, 0.0F, 1.0F}, {0.0F, 0.0F, -1.0F, 0.0F}},
                          Case{{1.0F, 2.0F, 3.0F}, {1.0F, 2.0F, -3.0F, 0.0F}}}) {
        auto light = DirectionnalLightOGL::Create(renderer_.get(), c.direction, {1.0F, 1.0F, 1.0F, 1.0F});
        BeginDrawing();
        EXPECT_EQ(light->Enable(), 0);
        std::array<float, 4> position{};
        glGetLightfv(GL_LIGHT0, GL_POSITION, position.data());
        EXPECT_EQ(position, c.position);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
        EXPECT_EQ(light->Disable(), 0);
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
        EndDrawing();
    }
    EXPECT_EQ(DirectionnalLightOGL::Create(nullptr, {}, {}), nullptr);
}

TEST_F(SolidsTest, ALitCubeTurnedAwayShadesEachFaceByItsAngleToTheLight)
{
    auto mapping = Mapping::Create(renderer_.get(), 0);
    Cube cube(renderer_.get(), mapping.get(), VertexFormat::Make(true, true, {}), 1.5F);
    // Light from the viewer's side.
    auto light = DirectionnalLightOGL::Create(renderer_.get(), {0.0F, 0.0F, -1.0F}, {1.0F, 1.0F, 1.0F, 1.0F});
    BeginDrawing();
    float ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    renderer_->SetCullMode(0);
    renderer_->SetRenderState(STATE_LIGHTING, true);
    renderer_->Draw(light.get());
    // Turned 60 degrees about y: the front face looks 60 degrees away from
    // the light (right of the middle), the left face 30 degrees (left of it).
    renderer_->GetModelViewMatrix()->Rotate(0.0F, 1.0F, 0.0F, 60.0F);
    EXPECT_EQ(renderer_->Draw(&cube), 0);
    renderer_->SetRenderState(STATE_LIGHTING, false);
    light->Disable();
    const std::vector<Bgra> pixels = EndDrawing();
    const auto lit = [&](float cosine) { return 255.0 * std::min(1.0, cosine + static_cast<double>(ambient[0])); };
    const Bgra front = At(pixels, 0.65F, 0.0F);
    const Bgra left = At(pixels, -0.4F, 0.0F);
    EXPECT_NEAR(front.r, lit(0.5), 3.0) << front;
    EXPECT_NEAR(front.g, lit(0.5), 3.0) << front;
    EXPECT_NEAR(left.r, lit(0.866), 3.0) << left;
    // Beyond the cube nothing is drawn.
    EXPECT_EQ(At(pixels, 1.5F, 0.0F), (Bgra{0, 0, 0, 255}));
}

TEST_F(SolidsTest, ATexturedDonutFacingTheViewerShowsTheTextureAroundItsRing)
{
    // Red over the first half of u, green over the second.
    auto bitmap = PixelBuffer::Create(64, 8, 3, true);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = bitmap->GetData() + y * bitmap->GetPitch() + 4 * x;
            p[0] = 0;
            p[1] = x < 32 ? 0 : 255;
            p[2] = x < 32 ? 255 : 0;
            p[3] = 255;
        }
    }
    auto texture = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0);
    auto mapping = Mapping::Create(renderer_.get(), 1);
    mapping->SetTexture(0, texture.get());
    mapping->SetFilter(0, {0, 0});
    Donut donut(renderer_.get(), mapping.get(), VertexFormat::Make(true, false, {2}), {0.6F, 0.6F}, {0.2F, 0.2F},
                32, 16);
    BeginDrawing();
    renderer_->SetCullMode(2);
    // The ring around x turned to face the viewer: u runs counter-clockwise
    // from the right.
    renderer_->GetModelViewMatrix()->Rotate(0.0F, 1.0F, 0.0F, 90.0F);
    EXPECT_EQ(renderer_->Draw(&donut), 0);
    const std::vector<Bgra> pixels = EndDrawing();
    EXPECT_EQ(At(pixels, 0.0F, 0.6F), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(At(pixels, 0.0F, -0.6F), (Bgra{0, 255, 0, 255}));
    // The hole and the outside stay clear.
    EXPECT_EQ(At(pixels, 0.0F, 0.0F), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 1.5F, 0.0F), (Bgra{0, 0, 0, 255}));
    texture.reset();
}

} // namespace
