/*
 * Checks bitmap fonts end to end: a small font description is written to the test folder, loaded,
 * drawn into a bound target and read back as alpha values. The fixture prepares the facade and the
 * page pictures, LoadBoxes() builds the font, and Row() and Starts() turn one row of the target
 * into text or column numbers to compare. A drawing test needs a font and BindTarget() before it
 * writes, and clears between cases because Row() sees whatever was drawn before. Rows count
 * upwards from the bottom, so row y + 1 crosses the glyphs of a line with baseline y.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Fonts/FontBMFont.h"
#include "AweSome/Fonts/FontBMFontLoader.h"
#include "AweSome/Textures/TexturePool.h"
#include "AweSomeTestSupport.h"
#include "ZelTest/CapturedLog.h"

namespace {

using AweSome::FontBMFont;

// Glyphs are solid boxes: a and c 4 x 4 (a kerns -1 before a), b the same on
// the half-transparent second page, d one pixel wide advancing one, the
// digits and braces 4 wide; all advance 5 but d. The default character is 2 x 2.
constexpr const char* kFont = R"(info face="Boxes" size=4 outline=0
common lineHeight=10 base=8 scaleW=16 scaleH=16 pages=2 packed=0
page id=0 file="white.png"
page id=1 file="%SECOND%"
chars count=9
char id=-1   x=0 y=0 width=2 height=2 xoffset=0 yoffset=6 xadvance=3 page=0 chnl=15
char id=97   x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=5 page=0 chnl=15
char id=97   x=8 y=8 width=8 height=8 xoffset=0 yoffset=0 xadvance=9 page=0 chnl=15
char id=98   x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=5 page=1 chnl=4
char id=99   x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=5 page=0 chnl=15
char id=100  x=0 y=0 width=1 height=4 xoffset=0 yoffset=4 xadvance=1 page=0 chnl=15
char id=32   x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15
char id=123  x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=5 page=0 chnl=15
char id=125  x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=5 page=0 chnl=15
char id=48   x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=5 page=0 chnl=15
char id=49   x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=5 page=0 chnl=15
char id=53   x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=5 page=0 chnl=15
kernings count=2
kerning first=97 second=97 amount=-1
kerning first=300 second=97 amount=3
)";

// The size matches scaleW and scaleH in kFont. With one colour throughout, a glyph's place on the
// page has no effect on the result; only the alpha tells which page it came from.
QImage Filled(int alpha)
{
    QImage image(16, 16, QImage::Format_RGBA8888);
    image.fill(QColor(255, 255, 255, alpha));
    return image;
}

class FontTest : public AweSomeTest::AweSomeMesaTest {
protected:
    // The base class goes first because Init() takes its renderer. The pictures must be on disk
    // before a font loads, since the loader opens them by the names in the font file. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        AweSomeMesaTest::SetUp();
        ASSERT_EQ(facade_.Init(Renderer(), BuiltFolder()), 0);
        ASSERT_TRUE(Filled(255).save(QString::fromStdString((dir_.path() / "white.png").string())));
        ASSERT_TRUE(Filled(128).save(QString::fromStdString((dir_.path() / "half.png").string())));
    }
    void TearDown() override
    {
        // Runs SetUp() backwards: the font was given the facade and the renderer, so it goes while
        // both still exist.
        font_.reset();
        facade_.Destroy();
        AweSomeMesaTest::TearDown();
    }

    // The box font with its second page from that file.
    void LoadBoxes(const std::string& second = "half.png")
    {
        std::string text = kFont;
        // The placeholder is 8 characters long, which is the count replaced. It has to occur in
        // kFont: otherwise find() gives npos and replace() throws.
        text.replace(text.find("%SECOND%"), 8, second);
        ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "boxes.fnt", text));
        font_ = std::make_unique<FontBMFont>();
        ASSERT_EQ(font_->InitQt(QString::fromStdString((dir_.path() / "boxes.fnt").string()), nullptr, Renderer(),
                                &facade_),
                  0);
    }

    // Drawn columns of a row: '#' opaque, '+' partly covered, '.' empty.
    std::string Row(uint32_t y)
    {
        const auto pixels = ReadPixels();
        std::string row;
        for (uint32_t x = 0; x < width_; ++x) {
            // Index 3 is the alpha value. The limit of 200 lies between the two pages: white.png
            // with 255 becomes '#', half.png with 128 becomes '+'.
            const int alpha = Pixel(pixels, x, y)[3];
            row += alpha > 200 ? '#' : alpha > 0 ? '+' : '.';
        }
        return row;
    }
    // Start columns of the drawn runs of a row.
    std::vector<uint32_t> Starts(uint32_t y)
    {
        const std::string row = Row(y);
        std::vector<uint32_t> starts;
        for (uint32_t x = 0; x < row.size(); ++x) {
            // A run also starts where the mark changes, so "##++" gives 0 and 2. Touching boxes of
            // the same mark merge into one run; boxes 4 wide that advance 5 leave a gap and are
            // counted one by one.
            if (row[x] != '.' && (x == 0 || row[x - 1] == '.' || row[x - 1] != row[x])) {
                starts.push_back(x);
            }
        }
        return starts;
    }

    AweSome::AweSomeRenderer facade_;
    std::unique_ptr<FontBMFont> font_;
};

TEST_F(FontTest, TheFileFillsTheMetricsKeepsTheFirstOfARepeatedCharAndIgnoresKerningBeyond255)
{
    LoadBoxes();
    EXPECT_EQ(font_->GetLineHeight(), 10);
    EXPECT_EQ(font_->GetBase(), 8);
    ASSERT_NE(font_->GetChar('a'), nullptr);
    // The second entry for 97 has width 8 and advance 9, so 4 and 5 here show that it did not
    // replace the first.
    EXPECT_EQ(font_->GetChar('a')->width, 4);
    EXPECT_EQ(font_->GetChar('a')->xadvance, 5);
    // The loader translates chnl instead of storing it: 4 in the file becomes 0x00000001, and 15,
    // all channels, becomes 0.
    EXPECT_EQ(font_->GetChar('b')->chnl, 0x00000001u);
    EXPECT_EQ(font_->GetChar('a')->chnl, 0u);
    EXPECT_EQ(font_->GetDefaultChar().width, 2);
    // 300 occurs in the file only as a kerning partner, and that must not create a character.
    EXPECT_EQ(font_->GetChar(300), nullptr);
    EXPECT_FLOAT_EQ(font_->AdjustForKerningPairs('a', 'a'), -1.0f);
    EXPECT_FLOAT_EQ(font_->AdjustForKerningPairs('a', 'c'), 0.0f);
    // Three advances of 5 less the kerning of 1 between the two a's: 5 - 1 + 5 + 5 = 14. The count
    // 0 means the whole string.
    EXPECT_FLOAT_EQ(font_->GetTextWidth("aac", 0), 14.0f);
    ASSERT_EQ(font_->GetPages().size(), 2u);
    EXPECT_NE(font_->GetPages()[0], nullptr);
    EXPECT_NE(font_->GetPages()[1], nullptr);
}

struct TabCase {
    const char* text;
    std::vector<uint32_t> starts;
};

// A number in braces counts from the line start, 2 + 50 = 52, while the default stops count from
// the target's column 0: from x = 2 a tab goes to 22, not 24. Zero, negative and empty braces are
// swallowed and fall back to the default stop. Where nothing follows the closing brace, the braces
// and digits are drawn as ordinary boxes from 22 on: six for {1500}, three for {5}.
TEST_F(FontTest, TabStopsMoveThePenFromTheLineStartOrToTheNextMultipleOf22)
{
    LoadBoxes();
    BindTarget(128, 16);
    // Written at x = 2 with the baseline at 2: the boxes cover rows 2 to 5.
    const std::vector<TabCase> cases = {
        {"\t{50}cc", {52, 57}},
        {"\t{0}c", {22}},
        {"\t{}cc", {22, 27}},
        {"\t{-5}c", {22}},
        {"\tc", {22}},
        {"c\tc", {2, 22}},
        {"\t{1500}", {22, 27, 32, 37, 42, 47}},
        {"\t{5}", {22, 27, 32}},
        {"ce", {2, 7}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.text);
        renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
        // Write() takes a printf format, so the text goes in as an argument and is not itself read
        // as one.
        font_->Write(2, 2, 0, 0, FontBMFont::kLeft, "%s", c.text);
        const std::vector<uint32_t> starts = Starts(3);
        EXPECT_EQ(starts, c.starts) << Row(3);
        // For a box, yoffset 4 plus height 4 equals the base of 8, so it ends on the baseline and
        // the row below stays empty.
        EXPECT_EQ(Row(1).find_first_not_of('.'), std::string::npos);
    }
    // Kerned one closer: the second box follows the first without a gap.
    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    font_->Write(2, 2, 0, 0, FontBMFont::kLeft, "aa");
    // The first box fills columns 2 to 5 and the pen goes to 2 + 5 - 1 = 6, where the second
    // begins. Starts() would see a single run here, so the row itself is compared.
    EXPECT_EQ(Row(3).substr(0, 12), "..########..");
    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    font_->Write(2, 2, 0, 0, FontBMFont::kLeft, "ce");
    // The unknown 'e' is the default character: 2 x 2 from the baseline's row 2 up.
    EXPECT_EQ(Row(2).substr(7, 3), "##.");
    EXPECT_EQ(Row(4).substr(7, 3), "...");
}

TEST_F(FontTest, AlignmentMovesTheLineByItsWidth)
{
    LoadBoxes();
    BindTarget(128, 16);
    struct Case {
        uint32_t mode;
        uint32_t start;
    };
    // "cc" is 10 wide.
    for (const Case& c : {Case{FontBMFont::kLeft, 60}, Case{FontBMFont::kCentre, 55}, Case{FontBMFont::kRight, 50},
                          Case{FontBMFont::kJustify, 60}}) {
        renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
        // The width includes the gap after the last box, 5 + 5, so centred text starts at 60 - 5
        // and right-aligned text at 60 - 10. Justify has no box to fill here and behaves like
        // left.
        font_->Write(60, 2, 0, 0, c.mode, "cc");
        EXPECT_EQ(Starts(3), (std::vector<uint32_t>{c.start, c.start + 5})) << c.mode;
    }
    // A count draws only the first characters.
    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    // The fourth argument is the count; the other calls pass 0, which draws the whole text.
    font_->Write(0, 2, 0, 1, FontBMFont::kLeft, "%s", "ccc");
    EXPECT_EQ(Starts(3), (std::vector<uint32_t>{0}));
}

TEST_F(FontTest, LinesBreakAtNewlinesAndEachIsAlignedOnItsOwn)
{
    LoadBoxes();
    BindTarget(64, 40);
    // Each line lies one lineHeight of 10 below the previous: baselines 25, 15 and 5. The empty
    // line draws nothing but still takes its height, and the line ends are aligned to x = 30,
    // giving 30 - 5 = 25 and 30 - 10 = 20.
    font_->WriteML(30, 25, 0, 0, FontBMFont::kRight, "c\n\ncc\n");
    EXPECT_EQ(Starts(26), (std::vector<uint32_t>{25}));
    EXPECT_EQ(Row(16).find_first_not_of('.'), std::string::npos);
    EXPECT_EQ(Starts(6), (std::vector<uint32_t>{20, 25}));
}

TEST_F(FontTest, ABoxWrapsWordsKeepsAnOverlongWordWholeAndJustifiesAllButTheLastLine)
{
    LoadBoxes();
    BindTarget(64, 40);
    // "cc" is 10 wide, a space 5: two words fit 25.
    font_->WriteBox(0, 32, 0, 25, 0, FontBMFont::kLeft, "cc cc cc");
    EXPECT_EQ(Starts(33), (std::vector<uint32_t>{0, 5, 15, 20}));
    EXPECT_EQ(Starts(23), (std::vector<uint32_t>{0, 5}));

    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    // The word is 15 wide in a box of 8. It is neither split nor dropped, and the next word goes
    // to the following line.
    font_->WriteBox(0, 32, 0, 8, 0, FontBMFont::kLeft, "ccc c");
    EXPECT_EQ(Starts(33), (std::vector<uint32_t>{0, 5, 10}));
    EXPECT_EQ(Starts(23), (std::vector<uint32_t>{0}));

    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    font_->WriteBox(0, 32, 0, 30, 0, FontBMFont::kJustify, "cc cc cc cc");
    // Soft break with three counted words: (30 - 25) / 1 more after the space.
    EXPECT_EQ(Starts(33), (std::vector<uint32_t>{0, 5, 20, 25}));
    EXPECT_EQ(Starts(23), (std::vector<uint32_t>{0, 5, 15, 20}));

    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    // A newline breaks the line even though there is room left. Right alignment uses the box's
    // right edge at 0 + 30: the lines, 10 and 25 wide, start at 20 and 5.
    font_->WriteBox(0, 32, 0, 30, 0, FontBMFont::kRight, "cc\ncc cc");
    EXPECT_EQ(Starts(33), (std::vector<uint32_t>{20, 25}));
    EXPECT_EQ(Starts(23), (std::vector<uint32_t>{5, 10, 20, 25}));
}

TEST_F(FontTest, MoreGlyphsThanABatchAreAllDrawn)
{
    LoadBoxes();
    BindTarget(320, 8);
    const std::string text(300, 'd');
    font_->Write(0, 0, 0, 0, FontBMFont::kLeft, "%s", text.c_str());
    // Each 'd' is one column wide and advances one, so a glyph lost where one batch ends and the
    // next begins would show as a '.' within the 300.
    EXPECT_EQ(Row(1), std::string(300, '#') + std::string(20, '.'));
}

TEST_F(FontTest, GlyphsBeforeAPageChangeKeepTheirPage)
{
    LoadBoxes();
    BindTarget(32, 8);
    font_->Write(0, 0, 0, 0, FontBMFont::kLeft, "cbc");
    // The half-transparent 'b' lies between two opaque boxes, so drawing a waiting glyph with the
    // wrong page would change its mark.
    EXPECT_EQ(Row(1).substr(0, 15), "####.++++.####.");
}

TEST_F(FontTest, AMissingPageIsLoggedAndLeftEmpty)
{
    // The capture has to exist before loading, which is when the message is written.
    ZelTest::CapturedLog log;
    LoadBoxes("missing.png");
    ASSERT_EQ(font_->GetPages().size(), 2u);
    EXPECT_NE(font_->GetPages()[0], nullptr);
    // The missing page keeps its slot as null, so the page numbers stored in the glyphs still
    // match the list. Loading as a whole succeeds, as LoadBoxes() checks.
    EXPECT_EQ(font_->GetPages()[1], nullptr);
    const std::string path = (dir_.path() / "missing.png").string();
    EXPECT_NE(log.Text().find("Failed to load font page '" + path + "' (FFFFFFFD)"), std::string::npos);
}

TEST_F(FontTest, AFontFileThatCannotBeOpenedLeavesAnEmptyFontThatDrawsNothing)
{
    font_ = std::make_unique<FontBMFont>();
    // A missing file is not reported as an error: the result is 0 and the font stays empty. The
    // three write calls below must therefore cope with a font that has neither mesh nor pages.
    EXPECT_EQ(font_->InitQt(QStringLiteral(":/data/none.fnt"), nullptr, Renderer(), &facade_), 0);
    EXPECT_EQ(font_->GetSpriteMesh(), nullptr);
    EXPECT_TRUE(font_->GetPages().empty());
    BindTarget(16, 16);
    font_->Write(0, 0, 0, 0, FontBMFont::kLeft, "c");
    font_->WriteML(0, 0, 0, 0, FontBMFont::kLeft, "c");
    font_->WriteBox(0, 0, 0, 10, 0, FontBMFont::kLeft, "c");
    EXPECT_EQ(Row(1), std::string(16, '.'));
}

TEST_F(FontTest, TheStringFormTakesItsPageAndIgnoresTextAfterTheLastNewline)
{
    font_ = std::make_unique<FontBMFont>();
    AweSome::FontBMFontLoaderTextFormat loader(nullptr, font_.get(), Path());
    GPU::Texture2D* page = nullptr;
    QImage image = Filled(255);
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    ASSERT_EQ(facade_.texturePool->CreateTexture2DFromQPixMap(desc, image, &page), 0);
    // The texture passed in takes the place of the file named in the page line; no x.png exists.
    // The line for 66 has no newline at its end and is dropped, whereas Load() on a file handle
    // does read such a line.
    loader.LoadFromString("common lineHeight=7 base=5 scaleW=16 scaleH=16 pages=1\npage id=0 file=\"x.png\"\n"
                          "char id=65 width=3 xadvance=4\nchar id=66 width=3 xadvance=4",
                          page);
    EXPECT_EQ(font_->GetLineHeight(), 7);
    ASSERT_EQ(font_->GetPages().size(), 1u);
    EXPECT_EQ(font_->GetPages()[0], page);
    EXPECT_NE(font_->GetChar('A'), nullptr);
    EXPECT_EQ(font_->GetChar('B'), nullptr);
    page->Release();
}

TEST_F(FontTest, TheFileHandleFormReadsEveryLineAndFindsThePagesBesideTheFile)
{
    LoadBoxes();
    // The same file without its last newline, read through a C file handle.
    std::string text = ZelTest::ReadFileText(dir_.path() / "boxes.fnt");
    // boxes.fnt ends with a newline, so this becomes a line of its own, and the last one without
    // an ending.
    text += "char id=122 x=0 y=0 width=4 height=4 xoffset=0 yoffset=4 xadvance=6 page=1 chnl=2";
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "handle.fnt", text));
    FILE* file = std::fopen((dir_.path() / "handle.fnt").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    auto font = std::make_unique<FontBMFont>();
    // Without InitQt the font still reaches the facade's texture pool for its pages.
    {
        // The unopenable name leaves an empty font that has been given the renderer and facade, so
        // all that is checked below comes from loader.Load().
        ASSERT_EQ(font->InitQt(QStringLiteral(":/data/none.fnt"), nullptr, Renderer(), &facade_), 0);
        // A FILE handle does not tell its folder, so the path goes along for finding white.png and
        // half.png.
        AweSome::FontBMFontLoaderTextFormat loader(file, font.get(), Path((dir_.path() / "handle.fnt").wstring()));
        EXPECT_EQ(loader.Load(), 0);
    }
    ASSERT_NE(font->GetChar('z'), nullptr);
    EXPECT_EQ(font->GetChar('z')->xadvance, 6);
    EXPECT_EQ(font->GetChar('z')->chnl, 0x00000100u);
    ASSERT_EQ(font->GetPages().size(), 2u);
    EXPECT_NE(font->GetPages()[0], nullptr);
    EXPECT_NE(font->GetPages()[1], nullptr);
    EXPECT_FLOAT_EQ(font->AdjustForKerningPairs('a', 'a'), -1.0f);
}

TEST_F(FontTest, TheLayersFontDrawsItsPageGlyphsUpright)
{
    ASSERT_TRUE(facade_.fontPool);
    // The facade's pool owns this font, which Init() in SetUp() has created; font_ stays empty in
    // this test.
    FontBMFont* font = facade_.fontPool->font.get();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetLineHeight(), 15);
    EXPECT_EQ(font->GetBase(), 12);
    for (int code = 32; code <= 126; ++code) {
        ASSERT_NE(font->GetChar(code), nullptr) << code;
        EXPECT_EQ(font->GetChar(code)->xadvance, 7);
        EXPECT_FLOAT_EQ(font->AdjustForKerningPairs(code, 'A'), 0.0f);
    }
    ASSERT_EQ(font->GetPages().size(), 1u);
    ASSERT_NE(font->GetPages()[0], nullptr);
    BindTarget(16, 16);
    font->Write(0, 3, 0, 0, FontBMFont::kLeft, "A");
    // The page's rows from the top sit from the line's top (baseline 3 + base 12) down.
    const QImage page(QStringLiteral(":/data/fonttest_0.png"));
    ASSERT_FALSE(page.isNull());
    const AweSome::SCharDescr& a = *font->GetChar('A');
    const auto pixels = ReadPixels();
    int lit = 0;
    for (int r = 0; r < 15; ++r) {
        for (int c = 0; c < 7; ++c) {
            const bool expected = page.pixelColor(a.x + c, a.y + r).alpha() > 0;
            // The line's top is at 3 + 12 = 15 and target rows count upwards, so page row 0 is
            // found in row 14 and page row 14 in row 0. A glyph drawn upside down would not match.
            const bool drawn = Pixel(pixels, static_cast<uint32_t>(c), static_cast<uint32_t>(14 - r))[3] > 0;
            EXPECT_EQ(drawn, expected) << "row " << r << " column " << c;
            lit += drawn ? 1 : 0;
        }
    }
    // A blank page and a blank target would agree everywhere, so some pixels must really be lit.
    EXPECT_GT(lit, 10);
}

} // namespace
