/*
 * Copies textures, or regions of them, into bitmaps through TextureToBitmapConverterOGL and checks
 * that the rows arrive top first with the right pixels. The source bitmap encodes positions in its
 * colours, so a shift, a flip or a blend shows up as a wrong value. The fixture offers it as a
 * bitmap texture and, through RenderedTexture, as a render target, and ExpectRegion compares
 * results with it. Further tests follow the counters for coordinate writes and reads, and the
 * frame and pass state, since a conversion opens a frame only if none is open.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GPUTestSupport.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/TextureToBitmapConverterOGL.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;
using GPUTest::PixelOf;

// Every pixel tells where it lies: blue is its column, green its row.
std::unique_ptr<PixelBuffer> CoordinateBitmap(int width, int height)
{
    auto bitmap = PixelBuffer::Create(width, height, 3, true);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->GetData() + y * bitmap->GetPitch() + x * 4;
            // No value wraps within 64 x 32 pixels: the largest are 63 * 3 = 189 and 31 * 5 = 155.
            // Pixel (10, 4) holds 30, 20, 0x55 and 245. The alpha falls from left to right, so
            // losing it or blending with it is noticed too.
            p[0] = static_cast<uint8_t>(x * 3);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = 0x55;
            p[3] = static_cast<uint8_t>(255 - x);
        }
    }
    return bitmap;
}

class TextureToBitmapConverterTest : public GPUTest::OffscreenRendererTest {
protected:
    void SetUp() override
    {
        OffscreenRendererTest::SetUp();
        bitmap_ = CoordinateBitmap(kWidth, kHeight);
        renderer_->BeginFrame();
        texture_ = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        renderer_->EndFrame();
        ASSERT_NE(texture_, nullptr);
    }

    void TearDown() override
    {
        // The converter, target and texture are released inside a frame and before the base class
        // tears down, while their renderer is still there.
        renderer_->BeginFrame();
        converter_.reset();
        target_.reset();
        texture_.reset();
        renderer_->EndFrame();
        OffscreenRendererTest::TearDown();
    }

    // The bitmap drawn upright into a render target, as the graph's outputs are.
    Texture2D* RenderedTexture()
    {
        renderer_->BeginFrame();
        // Assigning target_ destroys the target of an earlier call. The pointer returned below
        // belongs to the fixture and lasts until the next call or TearDown.
        target_ = RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, TEXTURE_BGRA8, "source");
        GPUSurface surface(renderer_.get(), 1, VertexFormat::Make(false, false, {2}));
        // Both operations pass the texel on unchanged. A mapping that mixed in another colour or
        // alpha would break the comparison with the source bitmap.
        surface.GetMapping()->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0});
        surface.GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
        surface.SetTexture(0, texture_.get());
        EXPECT_EQ(renderer_->BeginRenderToTexture(target_.get()), Result::kOK);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        // The source's alpha goes down to 192 at column 63, so blending would mix such pixels with
        // what the target held before.
        renderer_->SetRenderState(STATE_BLEND, false);
        EXPECT_EQ(renderer_->Draw(&surface), Result::kOK);
        renderer_->EndRender();
        renderer_->EndFrame();
        return target_.get();
    }

    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<BitmapTexture2D> texture_;
    std::unique_ptr<RenderTarget2D> target_;
    std::unique_ptr<TextureToBitmapConverterOGL> converter_;
};

// Pixel for pixel the bitmap's rectangle at (left, top), so each of the four
// distinct corners must come back where it was.
void ExpectRegion(const PixelBuffer& result, const PixelBuffer& source, int left, int top)
{
    // The result's own size decides how much is compared, so callers check it first. The rectangle
    // from (left, top) must lie within the source.
    const int width = result.GetWidth();
    const int height = result.GetHeight();
    // The corners are compared one by one because their failures tell a flip from a shift. The
    // loop below adds up the mismatches and reports them once instead of for thousands of pixels.
    EXPECT_EQ(PixelOf(result, 0, 0), PixelOf(source, left, top));
    EXPECT_EQ(PixelOf(result, width - 1, 0), PixelOf(source, left + width - 1, top));
    EXPECT_EQ(PixelOf(result, 0, height - 1), PixelOf(source, left, top + height - 1));
    EXPECT_EQ(PixelOf(result, width - 1, height - 1), PixelOf(source, left + width - 1, top + height - 1));
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            wrong += PixelOf(result, x, y) == PixelOf(source, left + x, top + y) ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextureToBitmapConverterTest, TexturesAndRegionsComeBackTopRowFirstWithTheirCornersInPlace)
{
    struct Case {
        const char* what;
        bool rendered; // a render target rather than a bitmap texture
        int left, top, width, height;
    };
    const Case cases[] = {
        {"whole bitmap texture", false, 0, 0, kWidth, kHeight},
        {"whole render target", true, 0, 0, kWidth, kHeight},
        {"region of a bitmap texture", false, 16, 4, 40, 20},
        {"region of a render target", true, 8, 12, 48, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A rendered case draws a fresh target first. Both kinds of source have to give the same
        // result although one of them was filled by drawing.
        Texture2D* texture = c.rendered ? RenderedTexture() : texture_.get();
        // The converter is as large as the region, not the texture, so one texel lands on one
        // pixel and nothing is scaled.
        converter_ = TextureToBitmapConverterOGL::Create(renderer_.get(), {c.width, c.height});
        ASSERT_NE(converter_, nullptr);
        ASSERT_TRUE(converter_->HasTarget());
        const bool whole = c.width == kWidth && c.height == kHeight;
        // Regions are given as two corners in fractions of the texture, counted from the top left.
        // For 40 x 20 at (16, 4) they are (0.25, 0.125) and (56 / 64, 24 / 32) = (0.875, 0.75).
        const Float2 first{static_cast<float>(c.left) / kWidth, static_cast<float>(c.top) / kHeight};
        const Float2 second{static_cast<float>(c.left + c.width) / kWidth,
                            static_cast<float>(c.top + c.height) / kHeight};
        // Convert takes no corners and is used where the region is the whole texture, so both
        // entry points are covered.
        ASSERT_EQ(whole ? converter_->Convert(texture) : converter_->ConvertRegion(texture, first, second),
                  Result::kOK);
        EXPECT_EQ(converter_->FinishRead(), Result::kOK);
        const PixelBuffer* result = converter_->GetBitmap();
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->GetWidth(), c.width);
        ASSERT_EQ(result->GetHeight(), c.height);
        // Rows follow each other without padding: 40 pixels take 160 bytes.
        ASSERT_EQ(result->GetPitch(), c.width * 4);
        ExpectRegion(*result, *bitmap_, c.left, c.top);
    }
}

TEST_F(TextureToBitmapConverterTest, TheSameRegionTwiceWritesItsCoordinatesOnce)
{
    converter_ = TextureToBitmapConverterOGL::Create(renderer_.get(), {32, 16});
    ASSERT_NE(converter_, nullptr);
    // On 64 x 32 texels this is the 32 x 16 rectangle at (16, 0), the size of the converter's
    // target.
    const Float2 first{0.25F, 0.0F};
    const Float2 second{0.75F, 0.5F};
    ASSERT_EQ(converter_->ConvertRegion(texture_.get(), first, second), Result::kOK);
    ASSERT_EQ(converter_->ConvertRegion(texture_.get(), first, second), Result::kOK);
    // The second call finds its coordinates already written and skips that step, but it still
    // draws and reads, hence two reads.
    EXPECT_EQ(converter_->GetCoordinateWrites(), 1U);
    EXPECT_EQ(converter_->GetReadCount(), 2U);
    ExpectRegion(*converter_->GetBitmap(), *bitmap_, 16, 0);

    // The whole texture is the region from (0, 0) to (1, 1).
    ASSERT_EQ(converter_->Convert(texture_.get()), Result::kOK);
    // Convert uses other corners than the calls before it, which costs one write. The explicit
    // region from (0, 0) to (1, 1) then has the same corners and adds none.
    EXPECT_EQ(converter_->GetCoordinateWrites(), 2U);
    ASSERT_EQ(converter_->ConvertRegion(texture_.get(), {0.0F, 0.0F}, {1.0F, 1.0F}), Result::kOK);
    EXPECT_EQ(converter_->GetCoordinateWrites(), 2U);
    // Back to the first region: written again, and read from it again.
    ASSERT_EQ(converter_->ConvertRegion(texture_.get(), first, second), Result::kOK);
    // Only the latest corners are remembered, so returning to an earlier region counts as a
    // change. The comparison after it would fail if the whole texture's coordinates were still in
    // use.
    EXPECT_EQ(converter_->GetCoordinateWrites(), 3U);
    ExpectRegion(*converter_->GetBitmap(), *bitmap_, 16, 0);
}

TEST_F(TextureToBitmapConverterTest, AnEmptySizeHasNoTargetAndEveryConversionAnswersMinusOne)
{
    // One side of 0 is enough to make the size empty.
    for (const Int2 size : {Int2{0, 0}, Int2{0, 16}, Int2{16, 0}}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        converter_ = TextureToBitmapConverterOGL::Create(renderer_.get(), size);
        // The converter exists even without a target, so callers have to ask HasTarget or look at
        // the result. Only the missing renderer at the end of this test gives a null pointer.
        ASSERT_NE(converter_, nullptr);
        EXPECT_FALSE(converter_->HasTarget());
        EXPECT_EQ(converter_->Convert(texture_.get()), Result::kNoTargetOrBitmap);
        EXPECT_EQ(converter_->ConvertRegion(texture_.get(), {0.0F, 0.0F}, {0.5F, 0.5F}), Result::kNoTargetOrBitmap);
        // The refused calls neither count as reads nor leave a frame open.
        EXPECT_EQ(converter_->GetReadCount(), 0U);
        EXPECT_FALSE(renderer_->IsInFrame());
    }
    EXPECT_EQ(TextureToBitmapConverterOGL::Create(nullptr, {16, 16}), nullptr);
}

TEST_F(TextureToBitmapConverterTest, InsideAFrameItOpensNoneAndOutsideOneItClosesTheOneItOpened)
{
    converter_ = TextureToBitmapConverterOGL::Create(renderer_.get(), {kWidth, kHeight});
    ASSERT_NE(converter_, nullptr);

    ASSERT_EQ(renderer_->BeginFrame(), Result::kOK);
    // Taken inside the open frame, before that frame has been counted.
    const int32_t frames = renderer_->GetFrameCount();
    ASSERT_EQ(converter_->Convert(texture_.get()), Result::kOK);
    EXPECT_TRUE(renderer_->IsInFrame());
    // The converter has closed its own pass and left no target set, so the caller can go on to
    // open a pass in the same frame.
    EXPECT_FALSE(renderer_->IsRendering());
    EXPECT_EQ(renderer_->GetCurrentTarget(), nullptr);
    EXPECT_EQ(renderer_->GetFrameCount(), frames);
    ASSERT_EQ(renderer_->EndFrame(), Result::kOK);
    ExpectRegion(*converter_->GetBitmap(), *bitmap_, 0, 0);

    ASSERT_EQ(converter_->Convert(texture_.get()), Result::kOK);
    EXPECT_FALSE(renderer_->IsInFrame());
    // The count grows when a frame ends: once for the caller's EndFrame and once for the frame
    // that the converter opened and closed by itself.
    EXPECT_EQ(renderer_->GetFrameCount(), frames + 2);

    // Within a pass nothing is drawn or read; the caller's pass stays open.
    ASSERT_EQ(renderer_->BeginFrame(), Result::kOK);
    ASSERT_EQ(renderer_->BeginRender(-1), Result::kOK);
    // The conversion needs a pass of its own and passes do not nest, so it is refused. The read
    // count stays at 2 from the two conversions above.
    EXPECT_EQ(converter_->Convert(texture_.get()), Result::kPassState);
    EXPECT_TRUE(renderer_->IsRendering());
    EXPECT_EQ(converter_->GetReadCount(), 2U);
    renderer_->EndRender();
    renderer_->EndFrame();
}

TEST_F(TextureToBitmapConverterTest, WhatACallerDrawsIntoTheTargetIsReadTopRowFirst)
{
    converter_ = TextureToBitmapConverterOGL::Create(renderer_.get(), {kWidth, kHeight});
    ASSERT_NE(converter_, nullptr);
    GPUSurface surface(renderer_.get(), 1, VertexFormat::Make(false, false, {2}));
    surface.GetMapping()->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0});
    surface.GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    surface.SetTexture(0, texture_.get());
    // EndDraw gets a bare pointer with no size or pitch, so the buffer has to have the converter's
    // width and height and four bytes a pixel.
    auto rows = PixelBuffer::Create(kWidth, kHeight, 3, true);

    ASSERT_EQ(converter_->BeginDraw(), Result::kOK);
    EXPECT_TRUE(renderer_->IsInFrame());
    // A second BeginDraw is refused but does not disturb the first. The pass stays open, and the
    // draw that follows still lands in the target.
    EXPECT_EQ(converter_->BeginDraw(), Result::kPassState);
    ASSERT_EQ(renderer_->Draw(&surface), Result::kOK);
    // Ends the pass, puts the rows into the caller's memory and closes the frame that BeginDraw
    // opened.
    ASSERT_EQ(converter_->EndDraw(rows->GetData()), Result::kOK);
    EXPECT_FALSE(renderer_->IsInFrame());
    ExpectRegion(*rows, *bitmap_, 0, 0);

    // Abandoned: nothing read, the frame closed all the same.
    ASSERT_EQ(converter_->BeginDraw(), Result::kOK);
    EXPECT_EQ(converter_->EndDraw(nullptr), Result::kOK);
    EXPECT_FALSE(renderer_->IsInFrame());
    // The one read is that of the first drawing. A null pointer is the way to end a drawing
    // without paying for the transfer.
    EXPECT_EQ(converter_->GetReadCount(), 1U);
    // With no drawing open there is nothing to end, so a valid buffer does not help and the state
    // error comes back.
    EXPECT_EQ(converter_->EndDraw(rows->GetData()), Result::kPassState);
}

} // namespace
