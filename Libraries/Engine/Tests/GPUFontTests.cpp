#include <gtest/gtest.h>

#include <string>

#include "BuiltInEffectTestSupport.h"
#include "EffectFakes.h"
#include "ZelTest/FileBytes.h"
#include "Generators/GPUFont.h"

namespace {

// A font read from descriptor text, without pages.
class GPUFontTest : public EffectsTest {
protected:
    void Read(const std::string& text)
    {
        CFontLoaderTextFormat reader(font_, Path(L"test.fnt"));
        reader.Parse(text);
    }

    GPUFont font_;
};

constexpr const char* kCommon = "info face=\"T\" outline=0\ncommon lineHeight=32 base=26 scaleW=64 scaleH=64 pages=1\n";

TEST_F(GPUFontTest, LinesCutShortStillTakeEffectWithWhatWasRead)
{
    Read(std::string(kCommon) +
         "char id=65 x=3 y=abc width=5 height=9 xadvance=7\n" // y made of letters: y and every later key 0
         "char id=66 x=1 width 4 height=9\n"                  // a key without an equals sign ends the line
         "char id=67 x=2 y=3 width=4 height=5 xoffset=-1 yoffset=6 xadvance=8 page=0 chnl=4 extra=\"a b\"\n"
         "char id=68 x=1.5 y=2\n");                           // a fraction ends the line at once
    const GPUFont::Character& a = font_.Lookup('A');
    EXPECT_EQ(a.x, 3);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 0);
    EXPECT_EQ(a.xAdvance, 0);
    const GPUFont::Character& b = font_.Lookup('B');
    EXPECT_EQ(b.x, 1);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    const GPUFont::Character& c = font_.Lookup('C');
    EXPECT_EQ(c.xOffset, -1);
    EXPECT_EQ(c.yOffset, 6);
    EXPECT_EQ(c.xAdvance, 8);
    EXPECT_EQ(c.channelMask, 1U);
    EXPECT_EQ(font_.Lookup('D').x, 0);
    EXPECT_EQ(font_.GetLineHeight(), 32.0F);
    EXPECT_EQ(font_.GetScaleWidth(), 64);
    EXPECT_EQ(font_.GetPageCount(), 1u);
    // Line height 32, base 26, outline 0.
    EXPECT_EQ(font_.GetBaselineOffset(), -6.0F);
}

TEST_F(GPUFontTest, TheFirstDefinitionWinsAndKerningNeedsACharacter)
{
    Read(std::string(kCommon) +
         "char id=65 xadvance=10 height=20 yoffset=6\nchar id=65 xadvance=99\nchar id=66 xadvance=12 height=10 "
         "yoffset=10\n"
         "kerning first=65 second=66 amount=-3\nkerning first=300 second=65 amount=5\n"
         "kerning first=70 second=65 amount=4\nchar id=-1 xadvance=5\nchar id=-7 xadvance=77\n");
    EXPECT_EQ(font_.Lookup('A').xAdvance, 10);
    EXPECT_EQ(font_.GetKerning('A', 'B'), -3.0F);
    EXPECT_EQ(font_.GetKerning(300, 'A'), 0.0F);
    EXPECT_EQ(font_.GetKerning('F', 'A'), 0.0F);
    // Bytes of 128 and more, and characters the font lacks: the default.
    EXPECT_EQ(font_.Lookup(static_cast<char>(200)).xAdvance, 5);
    EXPECT_EQ(font_.Lookup('Z').xAdvance, 5);
}

TEST_F(GPUFontTest, TextsMeasureWithTheirKerningAndTheDefaultCharacter)
{
    Read(std::string(kCommon) +
         "char id=65 xadvance=10 height=20 yoffset=6\nchar id=66 xadvance=12 height=10 yoffset=10\n"
         "char id=32 xadvance=4\nkerning first=65 second=66 amount=-3\nchar id=-1 xadvance=5\n");
    float bottom = 0.0F;
    float top = 0.0F;
    EXPECT_EQ(font_.GetTextWidth("", 0, &bottom, &top, 0.0F), 0.0F);
    EXPECT_EQ(bottom, 10000.0F);
    EXPECT_EQ(top, -10000.0F);
    // One character of a whole string: its advance, no pair with the end.
    EXPECT_EQ(font_.GetTextWidth("A", 1, &bottom, &top, 0.0F), 10.0F);
    EXPECT_EQ(top, 20.0F);   // base 26 - y offset 6
    EXPECT_EQ(bottom, 0.0F); // 20 - height 20
    // The first character of "AB" alone still counts its pair with B.
    const std::string text = "AB";
    EXPECT_EQ(font_.GetTextWidth(text, 1, nullptr, nullptr, 0.0F), 7.0F);
    EXPECT_EQ(font_.GetTextWidth(text, 2, &bottom, &top, 0.0F), 19.0F);
    EXPECT_EQ(bottom, 0.0F);
    EXPECT_EQ(top, 20.0F);
    // Spaces take the extra; a byte above 127 the default.
    EXPECT_EQ(font_.GetTextWidth("A A", 3, nullptr, nullptr, 10.0F), 34.0F);
    EXPECT_EQ(font_.GetTextWidth("\xC8", 1, nullptr, nullptr, 0.0F), 5.0F);
}

TEST_F(GPUFontTest, HostileDescriptorsStayInBounds)
{
    Read("common lineHeight=99999999999 base=-40000 scaleW=0 scaleH=0 pages=2000000000\n"
         "page id=5000 file=\"x.png\"\npage id=-1 file=\"y.png\"\nchar id=2147483647 x=-32769\n"
         "kerning first=255 second=-5 amount=2147483647\nchar\n\"\"\"\n=\n common = = =\n");
    EXPECT_LE(font_.GetPageCount(), 256u);
    EXPECT_EQ(font_.GetPage(5000), nullptr);
    EXPECT_EQ(font_.GetLineHeight(), 0.0F); // too large for a 32-bit value: the line ends there
    Read("common pages=-3\n");
    EXPECT_EQ(font_.GetPageCount(), 0u);
}

// A label written into a target: a 4 x 4 glyph of an all-white page.
class GPUFontWriteTest : public BuiltInEffectTest {
protected:
    void SetUp() override
    {
        BuiltInEffectTest::SetUp();
        // A 16 x 16 white page, top-down 32-bit BMP.
        std::string bmp = "BM";
        const auto put = [&](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                bmp.push_back(static_cast<char>(value >> (8 * i)));
            }
        };
        put(54 + 16 * 16 * 4, 4);
        put(0, 4);
        put(54, 4);
        put(40, 4);
        put(16, 4);
        put(static_cast<uint32_t>(-16), 4);
        put(1, 2);
        put(32, 2);
        put(0, 4);
        put(16 * 16 * 4, 4);
        put(2835, 4);
        put(2835, 4);
        put(0, 4);
        put(0, 4);
        bmp.append(16 * 16 * 4, static_cast<char>(0xFF));
        ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "page.bmp", bmp));
        ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "label.fnt",
                                            "common lineHeight=10 base=8 scaleW=16 scaleH=16 pages=1\n"
                                            "page id=0 file=\"page.bmp\"\n"
                                            "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n"));
        resources_.emplace(renderer_.get());
        ASSERT_TRUE(font_.Load(Path((dir_.path() / "label.fnt").wstring()), renderer_.get()));
        ASSERT_NE(font_.GetPage(0), nullptr);
    }
    void ReleaseGPUObjects() override
    {
        font_.Unload();
        GPUFont::ReleaseSharedShaders();
        resources_.reset();
    }

    GPUFont font_;
    std::optional<GPUResourceServiceScope> resources_;
};

TEST_F(GPUFontWriteTest, ALabelLandsWhereItsGlyphsAndBoxGo)
{
    SetLevel(3);
    font_.SetColor({1.0F, 0.0F, 0.0F, 1.0F});
    // At (2, 2): baseline 10, the glyph from row 6 to 10, columns 2 to 6.
    GPU_OLD::RenderTarget2D* target = Target(kBlue);
    ASSERT_EQ(renderer_->BeginRenderToTexture(target), GPU_OLD::Result::kOK);
    font_.WriteAligned("A", 1, 0, {kSide, kSide}, false, 2.0F, 2.0F);
    renderer_->EndRender();
    const std::vector<Rgba> label = ReadAll(target);
    EXPECT_TRUE(Same(At(label, 3, 7), kRed)) << At(label, 3, 7);
    EXPECT_TRUE(Same(At(label, 5, 9), kRed)) << At(label, 5, 9);
    EXPECT_TRUE(Same(At(label, 3, 4), kBlue)) << At(label, 3, 4);
    EXPECT_TRUE(Same(At(label, 7, 7), kBlue)) << At(label, 7, 7);
    // Centred at x 8: from 8 - 5 / 2.
    GPU_OLD::RenderTarget2D* centred = Target(kBlue);
    ASSERT_EQ(renderer_->BeginRenderToTexture(centred), GPU_OLD::Result::kOK);
    font_.WriteAligned("A", 1, 1, {kSide, kSide}, false, 8.0F, 2.0F);
    renderer_->EndRender();
    const std::vector<Rgba> middle = ReadAll(centred);
    EXPECT_TRUE(Same(At(middle, 6, 7), kRed)) << At(middle, 6, 7);
    EXPECT_TRUE(Same(At(middle, 4, 7), kBlue)) << At(middle, 4, 7);
    // The box alone: as wide as the advance, over the glyph's rows, no glyph.
    font_.SetBackgroundOpacity(1.0F);
    GPU_OLD::RenderTarget2D* boxed = Target(kBlue);
    ASSERT_EQ(renderer_->BeginRenderToTexture(boxed), GPU_OLD::Result::kOK);
    font_.WriteAligned("A", 1, 0, {kSide, kSide}, true, 2.0F, 2.0F);
    renderer_->EndRender();
    const std::vector<Rgba> box = ReadAll(boxed);
    EXPECT_FALSE(Same(At(box, 6, 7), kBlue)) << At(box, 6, 7);
    EXPECT_FALSE(Same(At(box, 3, 7), kRed)) << At(box, 3, 7);
    EXPECT_TRUE(Same(At(box, 3, 3), kBlue)) << At(box, 3, 3);
    EXPECT_TRUE(Same(At(box, 9, 7), kBlue)) << At(box, 9, 7);
}

} // namespace
