/*
 * Draws textured surfaces, grids and screen-placed rectangles on an off-screen renderer and
 * compares the pixels read back with the bitmap they came from. The fixture makes a quadrant
 * bitmap of the target's size and a texture from it, so one texel falls on one pixel and
 * comparisons can be exact. A test builds its object and passes a draw call to DrawAndRead, which
 * wraps it in a frame and a pass. The pixels come back bottom row first, while bitmaps count from
 * the top, and At turns one order into the other.
 */
#include <gtest/gtest.h>

#include "GPUTestSupport.h"
#include "Renderer/GPUScreenSurface.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;

// Same colour as the clear in DrawAndRead. Its alpha of 0 tells an untouched pixel from one drawn
// in opaque black.
constexpr Bgra kCleared{0, 0, 0, 0};

class SurfaceTest : public GPUTest::OffscreenRendererTest {
protected:
    void SetUp() override
    {
        OffscreenRendererTest::SetUp();
        bitmap_ = GPUTest::QuadrantBitmap(kWidth, kHeight);
        texture_ = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        ASSERT_NE(texture_, nullptr);
    }
    void TearDown() override
    {
        // The texture was made with the renderer, so it is released before the base class tears
        // down.
        texture_.reset();
        OffscreenRendererTest::TearDown();
    }

    // Nearest texels on unit 0, so every drawn pixel is exactly its texel.
    void UseTexture(MappedObject& object)
    {
        object.SetTexture(0, texture_.get());
        object.GetMapping()->SetFilter(0, {0, 0});
    }

    // Draws on a cleared surface; the pixels, bottom row first.
    template <typename DrawCall>
    std::vector<Bgra> DrawAndRead(DrawCall draw)
    {
        renderer_->BeginFrame();
        renderer_->BeginRender(-1);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        // The draw call runs with the pass open and has to return its result code, where 0 means
        // success. The pixels are read before EndRender, while the target drawn to is still the
        // current one.
        EXPECT_EQ(draw(), 0);
        std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
        renderer_->EndRender();
        renderer_->EndFrame();
        return pixels;
    }

    // The pixel at x, y counted from the top.
    static Bgra At(const std::vector<Bgra>& pixels, int x, int y)
    {
        // With a target of 64 x 32, the top-left pixel (0, 0) is element 31 * 64 + 0 = 1984, and
        // (0, 31) is element 0.
        return pixels[static_cast<size_t>((kHeight - 1 - y) * kWidth + x)];
    }

    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<BitmapTexture2D> texture_;
};

TEST_F(SurfaceTest, ASurfaceDrawsItsTextureOverTheWholeTargetUpright)
{
    GPUSurface surface(renderer_.get(), 1, VertexFormat::Make(true, true, {2}));
    ASSERT_EQ(surface.GetStatus(), 0);
    EXPECT_EQ(surface.GetMesh()->GetVertexCount(), 4);
    // The surface's default mapping takes the previous alpha as the second operand of unit 0. The
    // next test replaces this operation because it needs the texture's own alpha in the result.
    EXPECT_EQ(surface.GetMapping()->GetAlphaOperation(0).y, ALPHA_OPERAND_PREVIOUS_ALPHA);
    UseTexture(surface);
    GPUTest::ExpectUpright(DrawAndRead([&] { return renderer_->Draw(&surface); }), *bitmap_);
    // The fitted way of drawing gives the same picture.
    GPUTest::ExpectUpright(DrawAndRead([&] { return renderer_->Render(&surface); }), *bitmap_);
}

TEST_F(SurfaceTest, AnOpaqueTextureDrawsOpaqueWhateverItsFourthBytes)
{
    // Decoders leave the fourth byte of opaque pictures as it falls.
    auto opaque = GPUTest::QuadrantBitmap(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Even columns get 0 and odd columns 99, never 255. If the stored byte reached the
            // target, the comparison with the opaque quadrant bitmap would fail.
            opaque->GetData()[y * opaque->GetPitch() + x * 4 + 3] = static_cast<uint8_t>(x % 2 == 0 ? 0 : 99);
        }
    }
    EXPECT_TRUE(renderer_->GetCapabilities().textureSwizzle);
    // The format is named here instead of derived from the bitmap, since only TEXTURE_BGRX8 says
    // that the fourth byte carries no alpha.
    auto texture = BitmapTexture2D::Create(renderer_.get(), opaque.get(), TEXTURE_BGRX8, 0);
    ASSERT_NE(texture, nullptr);
    GPUSurface surface(renderer_.get(), 1, VertexFormat::Make(true, true, {2}));
    // Replacing the alpha with the texture's puts the sampled value straight into the target, so
    // the pixels show what the sampler answers for alpha.
    surface.GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    surface.SetTexture(0, texture.get());
    surface.GetMapping()->SetFilter(0, {0, 0});
    GPUTest::ExpectUpright(DrawAndRead([&] { return renderer_->Draw(&surface); }), *bitmap_);
    // And so after an upload of new pixels.
    texture->Upload();
    EXPECT_EQ(texture->GetLastUploadResult(), 0);
    GPUTest::ExpectUpright(DrawAndRead([&] { return renderer_->Draw(&surface); }), *bitmap_);
    surface.SetTexture(0, nullptr);
}

TEST_F(SurfaceTest, ACropSurfaceShowsOnlyItsOwnPartOfTheTexture)
{
    GPUCropSurface crop(renderer_.get(), 1, VertexFormat::Make(false, false, {2}));
    ASSERT_EQ(crop.GetStatus(), 0);
    EXPECT_EQ(crop.GetMesh()->GetVertexCount(), 6);
    UseTexture(crop);
    // Corners go round from the top left: top right, bottom right, bottom left. They are fractions
    // of the texture with y counted downwards.
    const GPUCropSurface::Corners whole{Float2{0, 0}, Float2{1, 0}, Float2{1, 1}, Float2{0, 1}};
    GPUTest::ExpectUpright(DrawAndRead([&] { return crop.DrawFitted(whole); }), *bitmap_);

    // On 64 x 32 pixels these corners enclose columns 16 to 47 and rows 8 to 23.
    const GPUCropSurface::Corners inner{Float2{0.25F, 0.25F}, Float2{0.75F, 0.25F}, Float2{0.75F, 0.75F},
                                       Float2{0.25F, 0.75F}};
    const std::vector<Bgra> pixels = DrawAndRead([&] { return crop.DrawFitted(inner); });
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= kWidth / 4 && x < kWidth * 3 / 4 && y >= kHeight / 4 && y < kHeight * 3 / 4;
            // The cropped part stays where it lies in the whole picture and is not enlarged: pixel
            // (16, 8) shows texel (16, 8), not texel (0, 0).
            const Bgra expected = inside ? GPUTest::PixelOf(*bitmap_, x, y) : kCleared;
            wrong += At(pixels, x, y) == expected ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SurfaceTest, GridsHaveARowOfVerticesMoreThanCellsAndOneStrip)
{
    GPUGrid one(renderer_.get(), 1, VertexFormat::Make(false, false, {2}), {1.0F, 1.0F}, {1, 1});
    EXPECT_EQ(one.GetMesh()->GetVertexCount(), 4);
    // Both index counts in this test fit rows * (2 * (columns + 1) + 4). One cell gives 1 * (4 +
    // 4) = 8, and 16 x 9 cells give 9 * (34 + 4) = 342.
    EXPECT_EQ(one.GetMesh()->GetIndexCount(), 8);
    GPUGrid wide(renderer_.get(), 1, VertexFormat::Make(false, false, {2}), {1.0F, 1.0F}, {16, 9});
    // 17 vertices across times 10 down.
    EXPECT_EQ(wide.GetMesh()->GetVertexCount(), 170);
    EXPECT_EQ(wide.GetMesh()->GetIndexCount(), 342);
    EXPECT_EQ(wide.GetMesh()->GetPrimitiveType(), PRIMITIVE_TRIANGLE_STRIP);
    for (int32_t i = 0; i < wide.GetMesh()->GetIndexCount(); ++i) {
        // An index of 170 or more would read past the vertex arrays. The assertion stops at the
        // first bad one instead of reporting hundreds.
        ASSERT_LT(wide.GetMesh()->GetIndex(i), 170u) << i;
    }
    GPUGrid empty(renderer_.get(), 1, VertexFormat{}, {1.0F, 1.0F}, {0, 3});
    // A grid without columns still constructs. The fault is told by the status, so callers have to
    // ask for it before drawing.
    EXPECT_NE(empty.GetStatus(), 0);
}

TEST_F(SurfaceTest, ADrawnGridShowsTheTextureUprightAndMovedVerticesMoveIt)
{
    GPUGrid grid(renderer_.get(), 1, VertexFormat::Make(false, false, {2}), {1.0F, 1.0F}, {4, 3});
    UseTexture(grid);
    GPUTest::ExpectUpright(DrawAndRead([&] { return renderer_->Draw(&grid); }), *bitmap_);
    // Squeeze the right column of vertices to the middle: the right half stays cleared.
    Mesh* mesh = grid.GetMesh();
    for (int r = 0; r <= 3; ++r) {
        for (int c = 2; c <= 4; ++c) {
            // Positions are three floats a vertex and a row holds 4 + 1 = 5 vertices, so this is
            // the x of vertex (c, r). For r = 1, c = 2 it is element 3 * 7 = 21. An x of 0 is the
            // middle of the target.
            mesh->GetPositions()[3 * (r * 5 + c)] = 0.0F;
        }
    }
    // The loop only edits the mesh's array. Committing comes before the next draw so that it uses
    // the moved vertices.
    mesh->CommitPositions();
    const std::vector<Bgra> pixels = DrawAndRead([&] { return renderer_->Draw(&grid); });
    // Cells right of the middle now have no width and cover no pixels, while the columns left of
    // it have not moved and still show their texels.
    EXPECT_EQ(At(pixels, kWidth - 1, 0), kCleared);
    EXPECT_EQ(At(pixels, kWidth * 3 / 4, kHeight / 2), kCleared);
    EXPECT_EQ(At(pixels, 0, 0), GPUTest::PixelOf(*bitmap_, 0, 0));
}

TEST_F(SurfaceTest, AScreenSurfaceIsPlacedInPixelsFromTheTop)
{
    GPUScreenSurface screen(renderer_.get(), 1, VertexFormat::Make(false, false, {2}));
    UseTexture(screen);
    // Position, size and target size are in pixels, so the rectangle covers columns 8 to 23 and
    // rows 4 to 11.
    screen.SetRect({8, 4}, {16, 8}, {kWidth, kHeight});
    // Only the texture's top-left quarter, stretched over the rectangle.
    screen.SetTexCoords({0.0F, 0.0F}, {0.25F, 0.25F});
    const std::vector<Bgra> pixels = DrawAndRead([&] { return renderer_->Draw(&screen); });
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
            // A quarter of 64 x 32 texels is 16 x 8, just the size of the rectangle, so texels and
            // pixels match one to one: pixel (8, 4) shows texel (0, 0).
            const Bgra expected = inside ? GPUTest::PixelOf(*bitmap_, x - 8, y - 4) : kCleared;
            wrong += At(pixels, x, y) == expected ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SurfaceTest, AScreenGridDrawsBandsAroundItsCellsAndOutlinesTheSelectedOne)
{
    GPUScreenGrid grid(renderer_.get());
    const Float4 red{1.0F, 0.0F, 0.0F, 1.0F};
    // 2 x 2 cells of 30 x 14 in a 63 x 31 area with bands of 1 pixel.
    grid.SetLayout({0, 0}, {63, 31}, 2, 2, 1, {kWidth, kHeight}, red);
    ASSERT_NE(grid.GetMesh(), nullptr);
    // 2 * 4 * 6 + 6 = 54 vertices, which is nine groups of six.
    EXPECT_EQ(grid.GetMesh()->GetVertexCount(), 2 * (2 + 2) * 6 + 6);
    Mesh* bands = grid.GetMesh();
    // An empty target keeps the meshes.
    grid.SetLayout({5, 5}, {10, 10}, 3, 3, 1, {0, 0}, red);
    EXPECT_EQ(grid.GetMesh(), bands);
    grid.SetSelection(3, {0.0F, 1.0F, 0.0F, 1.0F});
    ASSERT_NE(grid.GetHighlightMesh(), nullptr);
    EXPECT_EQ(grid.GetHighlightMesh()->GetVertexCount(), 24);
    // Cells count from 0, row by row, so 3 is the last of the four and 4 lies past it. The number
    // is kept as given, not clamped. Selecting 3 again before drawing makes the green outline the
    // one that shows.
    grid.SetSelection(4, {0.0F, 0.0F, 1.0F, 1.0F});
    EXPECT_EQ(grid.GetSelection(), 4);
    grid.SetSelection(3, {0.0F, 1.0F, 0.0F, 1.0F});
    const std::vector<Bgra> pixels = DrawAndRead([&] { return renderer_->Draw(&grid); });
    // Bgra lists blue first, so this is red and the outline below is green.
    const Bgra band{0, 0, 255, 255};
    const Bgra outline{0, 255, 0, 255};
    // Bands lie at columns 0, 31 and 62 and at rows 0, 15 and 30: a band of 1, a cell of 30 or 14,
    // and so on.
    EXPECT_EQ(At(pixels, 0, 0), band);
    EXPECT_EQ(At(pixels, 10, 0), band);
    EXPECT_EQ(At(pixels, 0, 10), band);
    EXPECT_EQ(At(pixels, 31, 5), band);
    EXPECT_EQ(At(pixels, 10, 15), band);
    EXPECT_EQ(At(pixels, 10, 5), kCleared);
    EXPECT_EQ(At(pixels, 40, 5), kCleared);
    // Cell 3 (bottom right, from 32, 16 to 61, 29) is outlined.
    EXPECT_EQ(At(pixels, 40, 15), outline);
    // The outline lies on the bands that border the cell and covers their red. Column 31 at row 20
    // is a band shared with cell 2, yet it comes out green.
    EXPECT_EQ(At(pixels, 62, 20), outline);
    EXPECT_EQ(At(pixels, 40, 30), outline);
    EXPECT_EQ(At(pixels, 31, 20), outline);
    EXPECT_EQ(At(pixels, 40, 20), kCleared);
    // Outside the area nothing is drawn.
    EXPECT_EQ(At(pixels, 63, 31), kCleared);
}

} // namespace
