/*
 * Checks the layout of the layer preview panel and the measuring of the fonts that layout depends
 * on. The layout tests go through Arranged, which sets up an arrangement, arranges it with given
 * font measures and returns it, so expected pixels can be worked out by hand from the numbers in
 * Fonts. The font tests write small text fonts into a temporary folder, point the "font" alias at
 * it and load them through the resource service. The last test joins both halves: it loads the
 * program's own fonts and arranges a panel with what they measure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/GPU/PreviewArrangement.h"
#include "Engine/GPU/PreviewFonts.h"
#include "ModelServicesFixture.h"
#include "System/ZelResourcesService.h"

namespace {

using Arrangement = PreviewArrangement;

// Fonts of these measures: time texts 60 wide and 10 high, numbers 12 high.
PreviewFonts::Measures Fonts()
{
    // The numberWidth measure is not set here, so expectations built on these measures should not
    // rest on it.
    PreviewFonts::Measures measures;
    measures.timeWidth = 60;
    measures.timeHeight = 10;
    measures.numberHeight = 12;
    measures.timeLineHeight = 11;
    measures.numberBaselineOffset = -3;
    return measures;
}

// Setup has to come before Arrange, which gets only the measures as an argument and takes panel
// size and layer count from the object. A preferred value of 0 leaves the choice to the search;
// the tests below use 1 for 2 rows of 3 and 7 for 6 x 6. The literal arguments of Setup are the
// same for all callers, so two results differ only through the parameters here.
Arrangement Arranged(int32_t width, int32_t height, uint64_t layers, bool brisa, int32_t preferred = 0,
    bool overlay = false, const PreviewFonts::Measures& measures = Fonts())
{
    Arrangement arrangement;
    arrangement.Setup(width, height, layers, false, false, brisa, 0.25f, true, true, overlay, preferred);
    arrangement.Arrange(measures);
    return arrangement;
}

// One row of the search table: the first four fields go in, the others are expected back. Rows are
// filled by position, so two swapped numbers would still compile.
struct Expected {
    int32_t width;
    int32_t height;
    uint64_t layers;
    bool brisa;
    uint64_t rows;
    uint64_t columns;
    uint64_t cellWidth;
    uint64_t cellHeight;
    uint64_t pictureWidth;
    uint64_t pictureHeight;
    int32_t placement;
};

TEST(PreviewArrangementTest, TheSearchChoosesRowsColumnsAndCells)
{
    // Cell sizes follow from a margin of 12 on each side and gaps of 2. For 800 x 600 with 3 rows
    // of 4, the width is (800 - 24 - 3 * 2) / 4 = 192 and the height (600 - 24 - 2 * 2) / 3 = 190,
    // both rounded down. Rows times columns can be less than the layer count, as with 36 layers on
    // 12 cells; the remaining layers then fall on later pages.
    const Expected table[] = {
        // Fewer layers than the first count searched: no cells.
        {800, 600, 4, true, 0, 0, 0, 0, 0, 0, 0},
        {800, 600, 4, false, 0, 0, 0, 0, 0, 0, 0},
        {800, 600, 12, true, 3, 4, 192, 190, 176, 132, 2},
        {800, 600, 12, false, 3, 4, 192, 190, 158, 118, 2},
        {800, 600, 36, true, 3, 4, 192, 190, 176, 132, 2},
        {800, 600, 36, false, 3, 4, 192, 190, 158, 118, 2},
        // The smaller edition also tries 6 cells.
        {400, 300, 12, true, 2, 3, 124, 137, 108, 81, 2},
        {400, 300, 12, false, 3, 4, 92, 90, 54, 41, 2},
        {1600, 400, 36, true, 2, 9, 173, 187, 157, 117, 2},
        {1600, 400, 36, false, 2, 6, 261, 187, 184, 138, 2},
        {1920, 1080, 36, false, 6, 6, 314, 174, 196, 147, 1},
        {1920, 1080, 36, true, 6, 6, 314, 174, 196, 147, 1},
    };
    for (const Expected& entry : table) {
        // The expectations in this loop share their source lines, so the trace is what tells which
        // table row failed.
        SCOPED_TRACE(testing::Message() << entry.width << " x " << entry.height << ", " << entry.layers << " layers, "
                                        << (entry.brisa ? "Brisa" : "Ultor"));
        const Arrangement arrangement = Arranged(entry.width, entry.height, entry.layers, entry.brisa);
        EXPECT_EQ(arrangement.rows, entry.rows);
        EXPECT_EQ(arrangement.columns, entry.columns);
        EXPECT_EQ(arrangement.cellWidth, entry.cellWidth);
        EXPECT_EQ(arrangement.cellHeight, entry.cellHeight);
        EXPECT_EQ(arrangement.pictureWidth, entry.pictureWidth);
        EXPECT_EQ(arrangement.pictureHeight, entry.pictureHeight);
        EXPECT_EQ(arrangement.textPlacement, entry.placement);
    }
}

TEST(PreviewArrangementTest, APreferredArrangementIsTakenWhenItFits)
{
    const Arrangement threeByTwo = Arranged(800, 600, 12, false, 1);
    EXPECT_EQ(threeByTwo.rows, 2u);
    EXPECT_EQ(threeByTwo.columns, 3u);
    EXPECT_EQ(threeByTwo.pictureWidth, 223u);
    EXPECT_EQ(threeByTwo.labelledHeight, 189u);
    // 6x6 needs 36 layers: with 12 the search runs.
    const Arrangement sixBySix = Arranged(800, 600, 12, false, 7);
    EXPECT_EQ(sixBySix.rows * sixBySix.columns, 12u);
    // Overlay timing: only "beside" candidates, with no room, texts over the picture.
    const Arrangement overlay = Arranged(800, 600, 12, false, 0, true);
    // The labelled area equals the picture here, because texts drawn over it need no room of their
    // own.
    EXPECT_EQ(overlay.textPlacement, Arrangement::kOverPicture);
    EXPECT_EQ(overlay.labelledWidth, overlay.pictureWidth);
    EXPECT_EQ(overlay.labelledHeight, overlay.pictureHeight);
    // A panel too small for any cell.
    const Arrangement tiny = Arranged(30, 30, 12, false);
    // The product is zero as soon as one factor is, so this does not fix which of them the search
    // leaves at zero. GetCellFrame has to cope with that state and give an empty rectangle.
    EXPECT_EQ(tiny.rows * tiny.columns * tiny.pictureWidth, 0u);
    EXPECT_EQ(tiny.GetCellFrame(0), Arrangement::Rect{});
}

TEST(PreviewArrangementTest, GeometryOfCellsPicturesTextsAndBars)
{
    const Arrangement a = Arranged(800, 600, 12, false);
    // The positions below assume four columns, so another count ends the test here.
    ASSERT_EQ(a.columns, 4u);
    // With 4 columns, index 5 is column 1 of row 1. One step is the cell plus the gap: 192 + 2
    // across and 190 + 2 down.
    EXPECT_EQ(a.GetCellFrame(5), (Arrangement::Rect{12 + 194, 12 + 192, 192, 190}));
    // Indexes wrap around the page.
    EXPECT_EQ(a.GetCellFrame(17), a.GetCellFrame(5));
    // Picture: centred beside the level bar and above the cursor.
    const Arrangement::Rect picture = a.GetCellRect(0);
    // The offsets inside the cell are 16 / 2 = 8 and 39 / 2 = 19, the half pixel being dropped, so
    // the picture starts at (20, 31).
    EXPECT_EQ(picture, (Arrangement::Rect{12 + (192 - 158 - 18) / 2, 12 + (190 - 140 - 11) / 2, 158, 118}));
    // The added 3 is the baseline offset of -3 from Fonts with its sign turned.
    EXPECT_EQ(a.GetLabelPosition(0), (Arrangement::Point{picture.x + 2, picture.y + 2 + 3}));
    // Below the picture, past the cursor.
    EXPECT_EQ(a.GetElapsedPosition(0), (Arrangement::Point{picture.x + 2, picture.y + 118 + 1 + 11}));
    // The second line lies 13 below the first: the line height of 11 and 2 more.
    EXPECT_EQ(a.GetRemainingPosition(0), (Arrangement::Point{picture.x + 2, picture.y + 118 + 3 + 11 + 11}));
    const auto [bar, marker] = a.GetPlayCursorRects(0, 0.5);
    // The marker is 9 high and the bar 3, so the marker stands out by 3 above and below it. At 0.5
    // it starts at half of 158, which is 79.
    EXPECT_EQ(bar, (Arrangement::Rect{picture.x, picture.y + 122, 158, 3}));
    EXPECT_EQ(marker, (Arrangement::Rect{picture.x + 79, picture.y + 119, 3, 9}));
    // At the end the marker stops at 158 - 3 = 155, so its own width stays inside the picture.
    EXPECT_EQ(a.GetPlayCursorRects(0, 1.0).second.x, picture.x + 155);
    const Arrangement::Rect frame = a.GetLevelBarFrame(0);
    EXPECT_EQ(frame, (Arrangement::Rect{picture.x + 165, picture.y, 10, 129}));
    // The inside of the frame is 129 - 4 = 125 high. Half of it is 62 after rounding down, and the
    // fill hangs at the lower end, hence the 63 left free above. A level over 1 is cut to the full
    // 125.
    EXPECT_EQ(a.GetLevelBarFill(0, 0.5), (Arrangement::Rect{frame.x + 2, frame.y + 2 + 63, 6, 62}));
    EXPECT_EQ(a.GetLevelBarFill(0, 2.0), (Arrangement::Rect{frame.x + 2, frame.y + 2, 6, 125}));

    EXPECT_EQ(a.HitTest({12, 12}), 0);
    // A cell's right edge is exclusive: x = 204 is the first pixel past a cell that starts at 12
    // and is 192 wide.
    EXPECT_EQ(a.HitTest({12 + 192, 12}), -1); // the gap
    EXPECT_EQ(a.HitTest({12 + 194, 12 + 192}), 5);
    EXPECT_EQ(a.HitTest({5, 5}), -1);
}

TEST(PreviewArrangementTest, BrisaSelectionFadesOverASecond)
{
    Arrangement brisa = Arranged(800, 600, 12, true);
    // The time passed in comes back as the result and is the moment the fade counts from.
    EXPECT_EQ(brisa.SetSelectedCell(14, 10.0), 10.0);
    Arrangement::Colour colour{1.0f, 0.0f, 0.0f, 1.0f};
    // Cell 14 lies on page 1 of 12 cells.
    EXPECT_EQ(brisa.GetSelectionHighlight(colour, 10.25), -1);
    brisa.page = 1;
    // The result is the cell within the page: 14 - 12 = 2. A quarter of a second after the
    // selection, the alpha has gone from 1 to 0.75.
    EXPECT_EQ(brisa.GetSelectionHighlight(colour, 10.25), 2);
    EXPECT_FLOAT_EQ(colour[3], 0.75f);
    EXPECT_EQ(brisa.GetSelectionHighlight(colour, 11.0), -1);

    Arrangement ultor = Arranged(800, 600, 12, false);
    ultor.SetSelectedCell(3, 10.0);
    colour[3] = 0.5f;
    // Without Brisa the selection does not fade: 90 seconds later it is still reported and the
    // caller's alpha is untouched.
    EXPECT_EQ(ultor.GetSelectionHighlight(colour, 100.0), 3);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);
}

class PreviewFontsTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        // The fonts are read through the resource service, as in the program.
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        std::filesystem::create_directories(fonts_);
        Path::SetAlias(L"font", fonts_.wstring());
    }

    // A font whose digits rise 14 above the baseline, the colon 10, each 8 wide.
    void WriteFont(const std::string& name, int advance)
    {
        std::string text = "info face=\"Test\" size=16 padding=0,0,0,0 outline=1\n"
                           "common lineHeight=20 base=16 scaleW=128 scaleH=128 pages=1\n"
                           "page id=0 file=\"" + name + "_0.png\"\nchars count=13\n";
        for (char c : std::string("0123456789E'\":")) {
            // The height of 16 - top makes all glyphs end on the base line at 16, whatever their
            // top.
            const int top = c == ':' ? 6 : 2;
            text += "char id=" + std::to_string(static_cast<int>(c)) + " x=0 y=0 width=6 height=" +
                std::to_string(16 - top) + " xoffset=0 yoffset=" + std::to_string(top) +
                " xadvance=" + std::to_string(advance) + " page=0 chnl=15\n";
        }
        // Codes 49 and 48 are "1" and "0", so the pair narrows "10" but not "11" or "12".
        text += "kerning first=49 second=48 amount=-2\n";
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(ZelTest::WriteFileBytes(fonts_ / (name + ".fnt"), text));
    }

    void TearDown() override
    {
        ZelResourcesService::Release();
        ModelServicesTest::TearDown();
    }

    // The initialiser may use dir_ because base class members are constructed before this one.
    std::filesystem::path fonts_ = dir_.path() / "fonts";
};

TEST_F(PreviewFontsTest, FontsAreMeasuredForTheArrangement)
{
    for (const char* name : {"number", "number_b", "number_o", "number_bo", "time", "time_b", "time_o", "time_bo"}) {
        // The search for "_b" also matches "_bo", so four of the eight fonts get the wider advance
        // of 9.
        WriteFont(name, std::string(name).find("_b") != std::string::npos ? 9 : 8);
    }
    PreviewFonts fonts;
    ASSERT_TRUE(fonts.Load(12));
    EXPECT_EQ(fonts.GetLabelCount(), 12u);
    EXPECT_EQ(fonts.GetLabel(11), "12");

    const PreviewFonts::Measures plain = fonts.GetMeasures(PreviewFonts::Variant(false, false));
    // The widest labels are 16 ("10" is 14: its pair is kerned).
    EXPECT_EQ(plain.numberWidth, 16);
    EXPECT_EQ(plain.numberHeight, 0);
    // The font lacks "R": it measures as the empty default character, whose
    // top is the base, 16; plus the baseline offset 16 - outline 1 - 20.
    EXPECT_EQ(plain.timeHeight, 16 - 5);
    // 1.2 x 11 characters of 8.
    EXPECT_EQ(plain.timeWidth, static_cast<int32_t>(1.2f * 88.0f));
    EXPECT_EQ(plain.timeLineHeight, 20);
    EXPECT_EQ(plain.numberBaselineOffset, -5);
    // The bold fonts advance by 9, so 11 characters take 99 instead of 88.
    EXPECT_EQ(fonts.GetMeasures(PreviewFonts::Variant(true, false)).timeWidth, static_cast<int32_t>(1.2f * 99.0f));
    // The next lines dereference this font, so the test must stop if it is missing.
    ASSERT_TRUE(fonts.GetTimeFont(3).font);
    // One page, which does not load without the GPU.
    EXPECT_EQ(fonts.GetTimeFont(3).font->GetPageCount(), 1u);
    EXPECT_EQ(fonts.GetTimeFont(3).font->GetPage(0), nullptr);
}

TEST_F(PreviewFontsTest, AMissingFontEndsTheLoadingAndKeepsTheFontsBeforeIt)
{
    WriteFont("number", 8);
    WriteFont("number_b", 8);
    PreviewFonts fonts;
    // The two failing calls differ in their label count, so the 12 labels checked next show that a
    // failed load still replaces the labels.
    ASSERT_FALSE(fonts.Load(8));
    ASSERT_FALSE(fonts.Load(12));
    EXPECT_EQ(fonts.GetLabelCount(), 12u);
    EXPECT_EQ(fonts.GetLabel(0), "1");
    EXPECT_TRUE(fonts.GetNumberFont(1).font);
    EXPECT_FALSE(fonts.GetNumberFont(2).font);
    // Variant 2 has no number font of its own, yet its measures give 16, the width of two digits
    // of 8.
    EXPECT_EQ(fonts.GetMeasures(2).numberWidth, 16);
    EXPECT_NE(LogText().find("Could not load font file " + (fonts_ / "number_o.fnt").string()), std::string::npos);
}

} // namespace

namespace {

TEST_F(PreviewFontsTest, TheProgramsEightFontsLoadAndArrangeTwelveLayers)
{
    // This replaces the alias set in SetUp, so the fonts come from the resources folder and not
    // from the temporary one.
    Path::SetAlias(L"font", (std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "fonts").wstring());
    PreviewFonts fonts;
    ASSERT_TRUE(fonts.Load(36));
    for (int variant = 0; variant < 4; ++variant) {
        const PreviewFonts::Measures measures = fonts.GetMeasures(variant);
        EXPECT_GT(measures.timeHeight, 0) << variant;
        EXPECT_GT(measures.timeWidth, 16) << variant;
        EXPECT_GT(measures.numberWidth, 0) << variant;
        EXPECT_GE(fonts.GetTimeFont(variant).font->GetPageCount(), 1u) << variant;
    }
    const Arrangement arrangement = Arranged(800, 600, 12, false, 0, false, fonts.GetMeasures(3));
    EXPECT_EQ(arrangement.rows * arrangement.columns, 12u);
}

} // namespace
