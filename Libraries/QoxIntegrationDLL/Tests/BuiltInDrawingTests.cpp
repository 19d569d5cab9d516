/*
 * Checks the library's built-in font, its shader pool, texture upload and image source. The font
 * page and description are first tested as plain data, without a renderer. The fixture tests then
 * go through an OpenGL renderer, and the text test compares what was drawn with the same decoded
 * page. The image source tests write their own files into a temporary folder and look at the
 * bitmap's bytes.
 */
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Fonts/FontBMFont.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "AweSome/Textures/TexturePool.h"
#include "AweSomeTestSupport.h"
#include "Image/ZelRunLength.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"

namespace {

using AweSome::FontBMFont;
using AweSome::FontPool;
using AweSome::ShaderProgramPool;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Decodes the page as four-byte pixels into a buffer filled with 0xEE. A byte the decoder left
// alone would then show up, as 0xEE is neither the white nor the two alpha values the tests
// accept. The returned count has to equal the full 256 x 256 x 4 = 262144 bytes.
std::vector<uint8_t> DecodedPage()
{
    const AweSome::FontPageImage& image = FontPool::GetFontImage();
    std::vector<uint8_t> pixels(size_t{image.width} * image.height * image.bytesPerPixel, 0xEE);
    EXPECT_EQ(Zel::DecodeRunLength({image.data, image.size}, 4, pixels), pixels.size());
    return pixels;
}

TEST(BuiltInFont, ThePageDecodesToWhitePixelsThatAreOpaqueOrClear)
{
    const AweSome::FontPageImage& image = FontPool::GetFontImage();
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    EXPECT_EQ(image.bytesPerPixel, 4u);
    const std::vector<uint8_t> pixels = DecodedPage();
    size_t opaque = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // The AND is 0xFF only if red, green and blue all are.
        ASSERT_EQ(pixels[i] & pixels[i + 1] & pixels[i + 2], 0xFF) << "pixel " << i / 4;
        ASSERT_TRUE(pixels[i + 3] == 0 || pixels[i + 3] == 0xFF) << "pixel " << i / 4;
        opaque += pixels[i + 3] == 0xFF ? 1 : 0;
    }
    // Glyph shapes, not an empty or a filled page.
    EXPECT_GT(opaque, 500u);
    // A page of 65536 pixels must have fewer than a quarter of them, 16384, opaque.
    EXPECT_LT(opaque, pixels.size() / 4 / 4);
}

TEST(BuiltInFont, TheDescriptionNamesOnePageAndThePrintableCharacters)
{
    const std::string text = FontPool::GetFontData();
    EXPECT_TRUE(Has(text, "common lineHeight=15 base=12 scaleW=256 scaleH=256 pages=1"));
    EXPECT_TRUE(Has(text, "\nchars count=95\n"));
    // The 95 characters are the codes 32 to 126. The text "char id=" does not match the "chars
    // count" line, so only character lines are counted.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "\nchar id="), 95);
    // The trailing space keeps widths such as 70 from matching, so 95 hits mean that each
    // character advances by 7.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "xadvance=7 "), 95);
    EXPECT_EQ(text.find("kerning"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

class BuiltInDrawingTest : public AweSomeTest::AweSomeMesaTest {
protected:
    // The facade is let go before the base fixture tears down the renderer it was started with.
    // This also runs after tests that never called its Init.
    void TearDown() override
    {
        facade_.Destroy();
        AweSomeMesaTest::TearDown();
    }

    AweSome::AweSomeRenderer facade_;
};

// The library's pool: its own programs from the built-in documents and the
// archive, none of the editor's line, flash, checker and pattern programs.
TEST_F(BuiltInDrawingTest, TheShaderPoolMakesTheLibrarysProgramsOnly)
{
    ShaderProgramPool pool;
    ZelTest::CapturedLog log;
    ASSERT_EQ(pool.init(Renderer(), BuiltFolder()), 0) << log.Text();
    const std::set<std::string> made = {
        "shader_color_pass", "shader_textured", "shader_textured_texcoparams", "shader_textured_texcoparams_rect",
        "shader_colored", "shader_coloredarg", "shader_texcol", "shader_texcolarg", "shader_texcolarg_gamma",
        "shader_ide_textured", "shader_ide_textured_rect", "shader_ide_colored", "shader_ide_coloredarg",
        "shader_ide_texcol", "shader_ide_texcolarg", "shader_transmasktextured", "shader_transmasktextured_rect",
        "shader_blackmasktextured", "shader_blackmasktextured_rect", "shader_edge_blending",
        "shader_geocorr_helper", "shader_texture_finalrender_pass", "shader_texture_copy_pass"};
    // Walks the pool's whole slot table, so it fails for a listed program that is missing as well
    // as for an unlisted one that was made. The list has 23 names: the 20 default programs, the
    // colour pass and the two texture monitor passes.
    for (const auto& slot : ShaderProgramPool::kSlots) {
        EXPECT_EQ(static_cast<bool>(pool.*slot.program), made.count(slot.pass) == 1) << slot.pass;
    }
    pool.Destroy();
}

TEST_F(BuiltInDrawingTest, TheShaderPoolAnswersMinusSevenWithoutTheArchive)
{
    ShaderProgramPool pool;
    ZelTest::CapturedLog log;
    EXPECT_EQ(pool.init(Renderer(), Folder()), -7);
    const std::wstring archive = Folder() + L"shaders.dat";
    EXPECT_TRUE(Has(log.Text(), "failed to open " + std::filesystem::path(archive).string()))
        << log.Text();
    // The pool returns before making its first program, so every slot has to be empty.
    for (const auto& slot : ShaderProgramPool::kSlots) {
        EXPECT_FALSE(pool.*slot.program) << slot.pass;
    }
}

TEST_F(BuiltInDrawingTest, ABitmapGoesUpFlippedWithRedAndBlueExchanged)
{
    AweSome::TexturePool pool;
    ASSERT_EQ(pool.init(Renderer()), 0);
    // One pixel wide and two high: the top row is 1, 2, 3, 4 and the bottom row 5, 6, 7, 8. The
    // distinct values show where each byte ends up.
    uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::unique_ptr<ZelBitmap> bitmap = ZelBitmap::CreateBitmap();
    bitmap->SetContent(1, 2, pixels, ZelBitmapType_RGBA32, 4, false);
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    GPU::Texture2D* texture = nullptr;
    ASSERT_EQ(pool.CreateTexture2DFromBitmap(desc, *bitmap, &texture, false), 0);
    ASSERT_NE(texture, nullptr);
    // The size was not set above, so these values were filled in from the bitmap by the call.
    EXPECT_EQ(desc.width, 1u);
    EXPECT_EQ(desc.height, 2u);
    // Read back as the renderer stores it.
    ASSERT_NE(texture->GetOGLImpl(), nullptr);
    glBindTexture(GL_TEXTURE_2D, texture->GetOGLImpl()->glTexture);
    std::vector<uint8_t> stored(8);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, stored.data());
    // The bottom row comes first, and within each pixel the first and third bytes have changed
    // places: 5, 6, 7, 8 reads 7, 6, 5, 8. Alpha stays where it was.
    EXPECT_EQ(stored, (std::vector<uint8_t>{7, 6, 5, 8, 3, 2, 1, 4}));
    texture->Release();
}

// The facade as the library starts it: the built-in font with its page, drawing text.
TEST_F(BuiltInDrawingTest, TheFacadesFontIsTheBuiltInOneAndDrawsItsGlyphs)
{
    ASSERT_EQ(facade_.Init(Renderer(), BuiltFolder()), 0);
    ASSERT_TRUE(facade_.fontPool);
    FontBMFont* font = facade_.fontPool->font.get();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetLineHeight(), 15);
    for (int code = 32; code <= 126; ++code) {
        ASSERT_NE(font->GetChar(code), nullptr) << code;
        EXPECT_EQ(font->GetChar(code)->xadvance, 7) << code;
    }
    ASSERT_EQ(font->GetPages().size(), 1u);
    ASSERT_NE(font->GetPages()[0], nullptr);

    BindTarget(16, 16);
    font->Write(0, 3, 0, 0, FontBMFont::kLeft, "A");
    // The glyph's page pixels, rows from the top, land from the line's top down.
    const std::vector<uint8_t> page = DecodedPage();
    const AweSome::SCharDescr& a = *font->GetChar('A');
    const auto pixels = ReadPixels();
    int lit = 0;
    // The limits of 15 rows and 7 columns are the line height and the advance, so the comparison
    // stays inside the character's own cell.
    for (int r = 0; r < a.height && r < 15; ++r) {
        for (int c = 0; c < a.width && c < 7; ++c) {
            // Byte offset of the glyph pixel in the 256-pixel-wide page. Page row 2, column 5
            // gives (2 * 256 + 5) * 4 = 2068, with its alpha at 2071.
            const size_t at = (static_cast<size_t>(a.y + r) * 256 + static_cast<size_t>(a.x + c)) * 4;
            const bool expected = page[at + 3] != 0;
            // Row 14 is the top of the 15-row line, so glyph rows count down from there: row 2
            // with a yoffset of 1 is looked up at 14 - 2 - 1 = 11.
            const bool drawn = Pixel(pixels, static_cast<uint32_t>(c + a.xoffset),
                                     static_cast<uint32_t>(14 - r - a.yoffset))[3] > 0;
            EXPECT_EQ(drawn, expected) << "row " << r << " column " << c;
            lit += drawn ? 1 : 0;
        }
    }
    // Without this, a blank glyph compared with a blank target would pass.
    EXPECT_GT(lit, 10);
}

TEST(BuiltInImageSource, AnUnreadablePictureGivesAFourByFourTransparentOne)
{
    ZelTest::TempDir dir;
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir.path() / "broken.png", "not a picture"));
    // Three ways to fail: no file at all, a file whose content is not a picture, and a folder in
    // place of a file.
    for (const std::filesystem::path& path : {dir.path() / "missing.png", dir.path() / "broken.png", dir.path()}) {
        QoxImageSource source(1, path.wstring());
        EXPECT_TRUE(source.Init()) << path;
        ASSERT_NE(source.GetBitmap(), nullptr) << path;
        EXPECT_EQ(source.GetBitmap()->GetWidth(), 4);
        EXPECT_EQ(source.GetBitmap()->GetHeight(), 4);
        EXPECT_EQ(source.GetBitmap()->GetRowBytes(), 16);
        const uint8_t* data = source.GetBitmap()->GetDataPtr();
        // Four rows of 16 bytes make 64, all zero, so the colour and the alpha are both clear.
        EXPECT_EQ(std::vector<uint8_t>(data, data + 64), std::vector<uint8_t>(64, 0)) << path;
        EXPECT_EQ(source.GetQtThumbnail(), nullptr);
    }
}

TEST(BuiltInImageSource, APictureKeepsItsSizeAndGainsAnOpaqueAlpha)
{
    ZelTest::TempDir dir;
    const std::filesystem::path path = dir.path() / "three.png";
    // At 24 bits the file carries no alpha, so the 255 expected below can only come from loading.
    // The pixels not set here stay black.
    FIBITMAP* bitmap = FreeImage_Allocate(3, 2, 24);
    ASSERT_NE(bitmap, nullptr);
    // RGBQUAD lists blue, green, red and a reserved byte, so this is pure red.
    RGBQUAD red{0, 0, 255, 0};
    FreeImage_SetPixelColor(bitmap, 0, 1, &red); // the top left pixel
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0));
    FreeImage_Unload(bitmap);

    QoxImageSource source(1, path.wstring());
    EXPECT_TRUE(source.Init());
    ASSERT_NE(source.GetBitmap(), nullptr);
    EXPECT_EQ(source.GetBitmap()->GetWidth(), 3);
    EXPECT_EQ(source.GetBitmap()->GetHeight(), 2);
    // Three pixels of four bytes, with no padding at the row's end.
    EXPECT_EQ(source.GetBitmap()->GetRowBytes(), 12);
    const uint8_t* data = source.GetBitmap()->GetDataPtr();
    // Top row first, blue first.
    EXPECT_EQ(std::vector<uint8_t>(data, data + 8), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 0, 255}));
}

} // namespace
