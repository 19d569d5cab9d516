/*
 * Checks the tint, colour work, luma and colour keys and cropping of one masking element, by
 * drawing small pictures and comparing exact pixels, and checks the filter that the luma keys look
 * up, both as bytes in memory and as a texture read back from the GPU. Unlike a fixture that
 * starts its element in SetUp, this one leaves Start to the test, which picks the level and may
 * set the mask beforehand. After that a test changes layer parameters and calls Frame or Centre,
 * and the element picks the changes up in that frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/Graph/XevMaskingElement.h"
#include "LayerLookGLTestSupport.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"

namespace {

// Mask types and shapes are stored as the centre of their band.
constexpr float Band(int mode)
{
    // Band(2) is 80/255, about 0.314, in the middle of the steps 64 to 95.
    return static_cast<float>(16 + 32 * mode) / 255.0F;
}

class XevMaskingElementTest : public LayerLookGLTest {
protected:
    void SetUp() override
    {
        LayerLookGLTest::SetUp();
        Wire(element_);
    }

    void UninitElement() override
    {
        // Start may not have run, or its Init may have failed, so Uninit is called just for an
        // element that was initialised.
        if (initialised_) {
            element_.Uninit();
        }
    }

    // The level is set before Init so that the element is initialised for it. The flag is set
    // between Init and Start, which means that a failing Start is still followed by Uninit.
    void Start(uint8_t level)
    {
        SetLevel(level);
        ASSERT_TRUE(element_.Init(context_));
        initialised_ = true;
        ASSERT_TRUE(element_.Start(0.0));
    }

    // The centre pixel of what the element hands on for the picture.
    Pixel Centre(GPU_OLD::Texture2D* picture)
    {
        GPU_OLD::Texture2D* drawn = Frame(element_, picture);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a Pixel.
        EXPECT_NE(drawn, picture);
        return At(ReadAll(drawn), 8, 8);
    }

    XevMaskingElement element_{&layer_, 2, &recordPointer_};
    bool initialised_ = false;
};

TEST_F(XevMaskingElementTest, TheNeutralLookPassesTheVeryInputTexture)
{
    Start(2);
    EXPECT_EQ(element_.GetName(), "XevMaskingElement 2");
    GPU_OLD::Texture2D* picture = Quarters();
    EXPECT_EQ(Frame(element_, picture), picture);
    Set(Layer::kRed, 0.5F);
    layer_.SetTransparency(0.0F);
    EXPECT_EQ(Frame(element_, picture), picture);
    layer_.SetTransparency(1.0F);
    EXPECT_NE(Frame(element_, picture), picture);
    // Without an output record, or with one of no pixels, nothing is drawn.
    recordPointer_ = nullptr;
    // The half red tint is still set and was just shown to force a drawing, so getting the input
    // back here is down to the record.
    EXPECT_EQ(Frame(element_, picture), picture);
    recordPointer_ = &record_;
    record_.size = {0, 16};
    EXPECT_EQ(Frame(element_, picture), picture);
}

TEST_F(XevMaskingElementTest, BelowLevel2AKeyAloneChangesNothingButTheTintStays)
{
    Start(1);
    GPU_OLD::Texture2D* white = Picture({1.0F, 1.0F, 1.0F, 1.0F});
    Set(Layer::kMaskType, Band(1));
    EXPECT_EQ(Frame(element_, white), white);
    EXPECT_EQ(element_.GetFilterBitmap(), nullptr);
    Set(Layer::kRed, 0.5F);
    // Red is 0.5 x 255 = 127.5, stored as 128. Pixel lists red first.
    EXPECT_EQ(Centre(white), (Pixel{128, 255, 255, 255}));
    // A hard crop remains: the top-left corner pulled to the middle.
    Set(Layer::kCroppingPoint1X, 0.75F);
    Set(Layer::kCroppingPoint1Y, 0.75F);
    const std::vector<Pixel> pixels = ReadAll(Frame(element_, white));
    EXPECT_EQ(At(pixels, 2, 2), kClear);
    EXPECT_EQ(At(pixels, 12, 12), (Pixel{128, 255, 255, 255}));
}

struct ColourCase {
    std::string name;
    std::vector<std::pair<Layer::Parameter, float>> settings;
    Rgba picture;
    Pixel expected;
};

TEST_F(XevMaskingElementTest, ColourWorkAndKeysGiveTheirColoursAndOpacity)
{
    Start(2);
    // Keys change the opacity and leave the colour. Centre 0.5 with width 0.1 covers lumas from
    // 0.4 to 0.6, so 0.5 is inside and 0.9 outside. Brightness 1.0 adds a half: 0.25 becomes 0.75,
    // read back as 191. In the smoothed case 0.35 is stored as 89, and 89 / 255 x 1024 = 357.4
    // picks column 357.
    const std::vector<ColourCase> cases = {
        {"tint", {{Layer::kGreen, 0.5F}, {Layer::kBlue, 0.0F}}, {1, 1, 1, 1}, {255, 128, 0, 255}},
        {"hue a third of a turn", {{Layer::kHue, 1.0F / 3.0F}}, {1, 0, 0, 1}, {2, 255, 0, 255}},
        {"no saturation", {{Layer::kSaturation, 0.0F}}, {1, 0, 0, 1}, {254, 254, 254, 255}},
        {"half value", {{Layer::kValue, 0.25F}}, {1, 0, 0, 1}, {127, 0, 0, 255}},
        {"brightness up", {{Layer::kBrightness, 1.0F}}, {0.25F, 0.25F, 0.25F, 1}, {191, 191, 191, 255}},
        {"brightness down", {{Layer::kBrightness, 0.0F}}, {1, 1, 1, 1}, {126, 126, 126, 255}},
        {"contrast about the middle", {{Layer::kContrast, 1.0F}}, {0.75F, 0.5F, 0.25F, 1}, {255, 128, 0, 255}},
        // Luma keys: type 2 keeps the band around the centre, type 1 keys it out.
        {"luma band kept", {{Layer::kMaskType, Band(2)}, {Layer::kMaskCenter, 0.5F}, {Layer::kMaskWidth, 0.1F}},
         {0.5F, 0.5F, 0.5F, 1}, {127, 127, 127, 255}},
        {"luma outside the band", {{Layer::kMaskType, Band(2)}, {Layer::kMaskCenter, 0.5F}, {Layer::kMaskWidth, 0.1F}},
         {0.9F, 0.9F, 0.9F, 1}, {229, 229, 229, 0}},
        {"luma band keyed out", {{Layer::kMaskType, Band(1)}, {Layer::kMaskCenter, 0.5F}, {Layer::kMaskWidth, 0.1F}},
         {0.5F, 0.5F, 0.5F, 1}, {127, 127, 127, 0}},
        {"luma kept outside the band",
         {{Layer::kMaskType, Band(1)}, {Layer::kMaskCenter, 0.5F}, {Layer::kMaskWidth, 0.1F}},
         {0.9F, 0.9F, 0.9F, 1}, {229, 229, 229, 255}},
        // On the rising edge: column 357 of the filter, (357/1024 - 0.3) / 0.1 x 255.
        {"luma on the smoothed edge",
         {{Layer::kMaskType, Band(2)}, {Layer::kMaskCenter, 0.5F}, {Layer::kMaskWidth, 0.1F},
          {Layer::kMaskSmooth, 0.1F}},
         {0.35F, 0.35F, 0.35F, 1}, {89, 89, 89, 124}},
        // Colour keys: type 3 keys the hue out, type 4 keeps it alone; greys stay.
        {"green keyed out",
         {{Layer::kMaskType, Band(3)}, {Layer::kMaskCenter, 1.0F / 3.0F}, {Layer::kMaskWidth, 0.05F}},
         {0, 1, 0, 1}, {0, 254, 0, 0}},
        {"red beside a green key",
         {{Layer::kMaskType, Band(3)}, {Layer::kMaskCenter, 1.0F / 3.0F}, {Layer::kMaskWidth, 0.05F}},
         {1, 0, 0, 1}, {254, 0, 0, 255}},
        {"grey beside a green key",
         {{Layer::kMaskType, Band(3)}, {Layer::kMaskCenter, 1.0F / 3.0F}, {Layer::kMaskWidth, 0.05F}},
         {0.5F, 0.5F, 0.5F, 1}, {127, 127, 127, 255}},
        {"green kept alone",
         {{Layer::kMaskType, Band(4)}, {Layer::kMaskCenter, 1.0F / 3.0F}, {Layer::kMaskWidth, 0.05F}},
         {0, 1, 0, 1}, {0, 254, 0, 255}},
        {"red dropped beside a kept green",
         {{Layer::kMaskType, Band(4)}, {Layer::kMaskCenter, 1.0F / 3.0F}, {Layer::kMaskWidth, 0.05F}},
         {1, 0, 0, 1}, {254, 0, 0, 0}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineTest::SetNeutralLook(layer_);
        // Rows that cases change are set to 0 after the neutral look, so that each case depends on
        // its own settings alone.
        for (const Layer::Parameter row :
             {Layer::kHue, Layer::kContrast, Layer::kMaskType, Layer::kMaskCenter, Layer::kMaskWidth,
              Layer::kMaskSmooth, Layer::kCroppingSoftness}) {
            Set(row, 0.0F);
        }
        for (const auto& [row, value] : c.settings) {
            Set(row, value);
        }
        EXPECT_EQ(Centre(Picture(c.picture)), c.expected);
    }
}

TEST_F(XevMaskingElementTest, CropCornersCutThePictureAndTheSoftnessFadesItsEdge)
{
    Start(2);
    GPU_OLD::Texture2D* picture = Quarters();
    // The saturation and value of the neutral look keep 255 of 256.
    const Pixel red{254, 0, 0, 255};
    const Pixel white{254, 254, 254, 255};

    // CROPPINGPOINT1X = 1: the top-left corner sits at the right edge.
    Set(Layer::kCroppingPoint1X, 1.0F);
    std::vector<Pixel> pixels = ReadAll(Frame(element_, picture));
    EXPECT_FLOAT_EQ(element_.GetCorners()[0].x, 1.0F);
    EXPECT_EQ(At(pixels, 2, 2), kClear);
    EXPECT_EQ(At(pixels, 13, 13), white);
    // The cut runs from the top-right corner (16, 0) to the bottom-left (0, 16), where x + y = 16.
    // The centre of this pixel gives 14.5 + 3.5 = 18 and is kept; that of (13, 1) gives 15 and is
    // cut.
    EXPECT_EQ(At(pixels, 14, 3), (Pixel{0, 254, 0, 255}));
    EXPECT_EQ(At(pixels, 13, 1), kClear);

    Set(Layer::kCroppingPoint1X, 0.75F);
    pixels = ReadAll(Frame(element_, picture));
    EXPECT_EQ(At(pixels, 1, 1), kClear);
    // The cut now starts at (8, 0). At the height of this pixel's centre, 2.5, it has reached x =
    // 6.75, just left of the centre at 7.5.
    EXPECT_EQ(At(pixels, 7, 2), red);

    // A softness of 0.5 fades from the middle to the edge over the whole way
    // and keeps the middle opaque.
    Set(Layer::kCroppingPoint1X, 0.5F);
    Set(Layer::kCroppingSoftness, 0.5F);
    pixels = ReadAll(Frame(element_, picture));
    EXPECT_EQ(At(pixels, 8, 8).a, 255);
    EXPECT_LT(At(pixels, 0, 8).a, 40);
    // The expected shares are the distance of the pixel's centre from the nearest edge over 4
    // pixels: 2.5 / 4 = 0.625 here and 1.5 / 4 = 0.375 below.
    EXPECT_NEAR(At(pixels, 2, 8).a, 0.625 * 255, 12);
    EXPECT_NEAR(At(pixels, 8, 14).a, 0.375 * 255, 12);
}

TEST(XevMaskingFilterTest, TheFilterRowIsTheBandOfTheMaskType)
{
    auto bitmap = PixelBuffer::Create(1024, 2, 3, true);
    // The band spans 0.4 to 0.6 of 1024 columns, 409.6 to 614.4, so columns 410 to 614 are full.
    // The ramps are 0.1 wide, from 307.2 and to 716.8. Column 308 holds (308/1024 - 0.3) / 0.1 x
    // 255 = 1.99, truncated to 1.
    XevMaskingElement::BuildFilter(*bitmap, 2, 0.5F, 0.1F, 0.1F);
    // Reads the first channel from the bitmap as it is at the time of the call, so the same lambda
    // serves after each BuildFilter.
    auto byte = [&](int row, int column) { return bitmap->GetData()[row * bitmap->GetPitch() + 4 * column]; };
    struct Range {
        int first;
        int last;
        int from;
        int to;
    };
    // Type 2: 0, a rise from 1 to 253, 255, a fall from 253 to 1, 0.
    for (const Range& r : {Range{0, 307, 0, 0}, Range{308, 409, 1, 253}, Range{410, 614, 255, 255},
                           Range{615, 716, 253, 1}, Range{717, 1023, 0, 0}}) {
        SCOPED_TRACE(r.first);
        EXPECT_EQ(byte(0, r.first), r.from);
        EXPECT_EQ(byte(0, r.last), r.to);
        // Comparing neighbours also proves the flat ranges: with equal ends and no step down,
        // every value between them is the same.
        for (int i = r.first; i < r.last; ++i) {
            if (r.from <= r.to) {
                ASSERT_LE(byte(0, i), byte(0, i + 1)) << i;
            } else {
                ASSERT_GE(byte(0, i), byte(0, i + 1)) << i;
            }
        }
    }
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(byte(1, i), byte(0, i)) << i;
        for (int channel = 1; channel < 4; ++channel) {
            ASSERT_EQ(bitmap->GetData()[4 * i + channel], byte(0, i)) << i;
        }
    }
    // Type 1 is the complement: 255 where type 2 has 0; on the ramps the
    // truncation of 255 - f x 255 may keep one more.
    std::vector<int> type2;
    for (int i = 0; i < 1024; ++i) {
        // Copied out because the next BuildFilter writes into the same bitmap.
        type2.push_back(byte(0, i));
    }
    XevMaskingElement::BuildFilter(*bitmap, 1, 0.5F, 0.1F, 0.1F);
    for (int i = 0; i < 1024; ++i) {
        const int other = type2[static_cast<size_t>(i)];
        if (other == 0 || other == 255) {
            ASSERT_EQ(byte(0, i), 255 - other) << i;
        } else {
            // At column 308 type 2 truncates 1.99 to 1 and type 1 truncates 253.01 to 253, so the
            // two add up to 254.
            ASSERT_GE(byte(0, i) + other, 254) << i;
            ASSERT_LE(byte(0, i) + other, 255) << i;
        }
    }
    // Without smoothing the band is sharp; other types leave the row.
    XevMaskingElement::BuildFilter(*bitmap, 2, 0.5F, 0.1F, 0.0F);
    EXPECT_EQ(byte(0, 409), 0);
    EXPECT_EQ(byte(0, 410), 255);
    EXPECT_EQ(byte(0, 614), 255);
    EXPECT_EQ(byte(0, 615), 0);
    // A type 2 band around 0.2 would end before column 308 and leave 0 in column 410; the 255
    // there is from the build before.
    XevMaskingElement::BuildFilter(*bitmap, 3, 0.2F, 0.1F, 0.0F);
    EXPECT_EQ(byte(0, 410), 255);
}

TEST_F(XevMaskingElementTest, TheFilterTextureHoldsTheBytesOfTheLayersMask)
{
    Set(Layer::kMaskType, Band(2));
    Set(Layer::kMaskCenter, 0.5F);
    Set(Layer::kMaskWidth, 0.1F);
    Set(Layer::kMaskSmooth, 0.1F);
    Start(2);
    auto texture = [&] {
        GPU_OLD::BitmapTexture2D* filter = element_.GetFilterTexture();
        EXPECT_NE(filter, nullptr);
        EXPECT_EQ(filter->GetWidth(), 1024);
        EXPECT_EQ(filter->GetHeight(), 2);
        const auto* implementation = dynamic_cast<GPU_OLD::TextureImplOGL*>(filter->GetImplementation());
        // glGetTexImage writes the whole level, 1024 x 2 texels of 4 bytes, so the buffer must
        // have that size.
        std::vector<uint8_t> bytes(1024 * 2 * 4);
        glBindTexture(implementation->GetTarget(), implementation->GetName());
        glGetTexImage(implementation->GetTarget(), 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(implementation->GetTarget(), 0);
        return bytes;
    };
    std::vector<uint8_t> bytes = texture();
    EXPECT_EQ(bytes[4 * 307], 0);
    EXPECT_EQ(bytes[4 * 308], 1);
    // Offset 2 is the red byte in BGRA order, and column 500 lies inside the full band of 410 to
    // 614.
    EXPECT_EQ(bytes[4 * 500 + 2], 255);
    EXPECT_EQ(bytes[4 * 716], 1);
    EXPECT_EQ(bytes[4 * (1024 + 500)], 255);
    // A changed centre is built and uploaded in the next frame.
    Set(Layer::kMaskCenter, 0.25F);
    Frame(element_, Picture({0.5F, 0.5F, 0.5F, 1}));
    bytes = texture();
    // Around 0.25 the falling ramp ends at 0.45 x 1024 = 460.8, so column 500 is now empty, while
    // column 256 is the new centre.
    EXPECT_EQ(bytes[4 * 500], 0);
    EXPECT_EQ(bytes[4 * 256], 255);
}

} // namespace
