/*
 * Checks what the display widgets paint, one behaviour per test, by reading pixels instead of
 * comparing stored pictures. The base fixture makes a frame with a panel; a test creates its
 * widget on that panel, sets its state, and has it draw into a bitmap filled with magenta. Pixels
 * that stay magenta were not touched, which is how the tests tell a skipped redraw from a real
 * one. The formatting helpers are called directly with tables of cases. The splitter tests count
 * calls into the toolkit's hit test and read sash positions after resizing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "Engine/VisualSources/SecondsToTimecode.h"
#include "System/PixelBuffer.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "UIBase/Bitmaps/ZelMultiBitmap.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevCueNameCombo.h"
#include "UIBase/Widgets/XevMainSplitterWindow.h"
#include "UIBase/Widgets/XevMappingTexts.h"
#include "UIBase/Widgets/XevStaticBitmap.h"
#include "UIBase/Widgets/XevTextWidget.h"
#include "UIBase/Widgets/XevTimeTexts.h"
#include "UIBase/Widgets/XevTitleText.h"
#include "UIBase/Widgets/ZelProgressWheel.h"
#include "WidgetTestFixture.h"

namespace {

namespace fs = std::filesystem;

// Time stands still until a test raises milliseconds, so timing results do not depend on how fast
// the machine runs.
class ManualClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds; }
    int64_t milliseconds = 0;
};

class WidgetDisplayTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked for again here
        // before windows are made.
        if (IsSkipped()) {
            return;
        }
        // The frame stays hidden. Drawing into a bitmap does not need it on the screen; the tests
        // that depend on real layout call Show themselves.
        frame_ = new wxFrame(nullptr, wxID_ANY, "displays", wxPoint(30, 30), wxSize(400, 300)); // the toolkit owns it
        panel_ = new wxPanel(frame_, wxID_ANY); // a child window
    }

    // Builds the widget in the toolkit's two steps: the default constructor makes the object, then
    // Create attaches it to the panel. From there on the panel deletes it, so tests keep plain
    // pointers and do not free them.
    template <typename Widget>
    Widget* Make(const wxSize& size)
    {
        auto* widget = new Widget(); // a child window: owned by the panel
        widget->Create(panel_, wxID_ANY, wxPoint(5, 5), size);
        return widget;
    }

    // DrawContent into a bitmap filled with a marker colour first.
    static wxImage Draw(XevBackBufferWidget& widget, const wxSize& size, bool isNew = true,
                        const wxColour& marker = wxColour(255, 0, 255))
    {
        wxBitmap bitmap(size.x, size.y, -1);
        {
            // The inner scope ends the device context before DrawContent gets the bitmap. A bitmap
            // can be selected into only one memory context at a time, and drawing is only complete
            // once it is deselected.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(marker));
            dc.Clear();
        }
        // With isNew true the widget has to paint everything; with false it paints only if it is
        // dirty, and otherwise the marker colour survives in the returned image.
        widget.DrawContent(bitmap, isNew);
        return bitmap.ConvertToImage();
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
};

TEST_F(WidgetDisplayTest, TimecodeValuesReadInHoursMinutesSecondsAndFrames)
{
    struct Case {
        const wchar_t* label;
        int64_t seconds;
        int32_t frames;
        const char* shown;
    };
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, hence 01:02:05. Dashes appear only when seconds and
    // frames are both zero: 0 seconds with 3 frames already gives digits. 86399 is the last second
    // of a day. A label that is not empty replaces the time whatever its value.
    for (const Case& test : {Case{L"", 3725, 12, "01:02:05:12"}, Case{L"", 0, 0, " - - : - - : - - : - -"},
                             Case{L"", 0, 3, "00:00:00:03"}, Case{L"", 86399, 29, "23:59:59:29"},
                             Case{L"No LTC", 3725, 12, "No LTC"}}) {
        EXPECT_EQ(XevTimeCodeText::FormatValue(test.label, test.seconds, test.frames), test.shown);
    }
}

TEST_F(WidgetDisplayTest, PlaybackTimesTruncateToTenths)
{
    struct Case {
        float seconds;
        const wchar_t* shown;
    };
    // The last digit is cut, not rounded: 59.999 stays at 59 seconds and 9 tenths, where rounding
    // would carry into the next minute, and 9.05 shows 0 tenths. 36000 seconds are exactly ten
    // hours.
    for (const Case& test : {Case{3725.46f, L"01:02'05\"4"}, Case{59.999f, L"00:00'59\"9"}, Case{9.05f, L"00:00'09\"0"},
                             Case{0.0f, L"00:00'00\"0"}, Case{36000.0f, L"10:00'00\"0"}}) {
        EXPECT_EQ(XevPlaybackSingleTimingText::FormatTime(test.seconds), test.shown) << test.seconds;
    }
    const Timecode split = SecondsToTimecode(3725.46);
    EXPECT_EQ(split.hours, 1);
    EXPECT_EQ(split.minutes, 2);
    EXPECT_EQ(split.seconds, 5);
    // Integer division drops the last digit, so the check gives 4 for 46 hundredths and also for
    // 45, should the binary value of 3725.46 lie slightly below the decimal one.
    EXPECT_EQ(split.hundredths / 10, 4);
}

TEST_F(WidgetDisplayTest, TheTimecodeFieldRedrawsOnlyWhenSomethingChanged)
{
    auto* field = Make<XevTimeCodeText>(wxSize(190, 18));
    field->SetBackgroundColour(wxColour(25, 27, 31));
    field->SetTCLabelX(9);
    field->SetLabelBoxWidth(-4);
    field->SetValueBoxEnd(146);
    field->SetColour(wxColour(166, 166, 166));
    const wxSize size(190, 18);

    // SetTime has to mark the field dirty by itself, because the next draw passes isNew as false.
    field->SetTime(3725, 12);
    const wxImage drawn = Draw(*field, size, false);
    EXPECT_GT(CountColour(drawn, wxColour(166, 166, 166)), 50) << "dirty: drawn";
    EXPECT_EQ(PixelAt(drawn, 37, 10), wxColour(166, 166, 166)) << "the value box's left line at x 37";
    EXPECT_EQ(PixelAt(drawn, 37 + 149, 10), wxColour(166, 166, 166)) << "its right line at x 186";
    // The draw before this one cleared the dirty state, so DrawContent leaves all 3420 pixels in
    // the marker colour.
    EXPECT_EQ(CountColour(Draw(*field, size, false), wxColour(255, 0, 255)), 190 * 18) << "clean: left alone";

    field->SetTime(3725, 12);
    EXPECT_EQ(CountColour(Draw(*field, size, false), wxColour(255, 0, 255)), 190 * 18) << "same time: no redraw";
    // SetColour stores the colour without marking the field dirty. It becomes visible at the next
    // redraw that happens for another reason, here a draw with isNew true.
    field->SetColour(*wxRED);
    EXPECT_EQ(CountColour(Draw(*field, size, false), wxColour(255, 0, 255)), 190 * 18) << "a colour alone waits";
    EXPECT_GT(CountColour(Draw(*field, size, true), *wxRED), 50) << "a new bitmap shows the new colour";

    // A label replaces the time; the time comes back when the label goes.
    field->SetLabel("Timecode lost");
    const wxImage labelled = Draw(*field, size, false);
    field->SetLabel("");
    const wxImage timed = Draw(*field, size, false);
    // The two strings cover different numbers of red pixels, which shows that setting and clearing
    // the label both caused a redraw.
    EXPECT_NE(CountColour(labelled, *wxRED), CountColour(timed, *wxRED));
    // The redraw after the label went must equal a forced full draw, so nothing of the label is
    // left in the count.
    EXPECT_EQ(CountColour(timed, *wxRED), CountColour(Draw(*field, size, true), *wxRED));
}

TEST_F(WidgetDisplayTest, ResetShowsZeroInWhiteEvenWhenTheTimeWasZero)
{
    auto* timing = Make<XevPlaybackSingleTimingText>(wxSize(120, 26));
    timing->SetBackgroundColour(*wxBLACK);
    timing->SetForegroundColour(*wxGREEN);
    timing->SetTime(0.0f);
    // GetText gives a wide character pointer; the STREQ form compares the characters, not the
    // addresses.
    EXPECT_STREQ(timing->GetText(), L"00:00'00\"0");
    EXPECT_GT(CountColour(Draw(*timing, wxSize(120, 26), false), *wxGREEN), 10);
    // The text is the same before and after Reset, and the draw above has already cleared the
    // dirty state. A redraw that depended on changed text alone would therefore be missed; Reset
    // has to bring it about through the colour.
    timing->Reset();
    const wxImage reset = Draw(*timing, wxSize(120, 26), false);
    EXPECT_GT(CountColour(reset, *wxWHITE), 10) << "the colour changed and the next paint shows it";
    EXPECT_EQ(CountColour(reset, *wxGREEN), 0);
    timing->SetTime(3725.46f);
    EXPECT_STREQ(timing->GetText(), L"01:02'05\"4");
}

TEST_F(WidgetDisplayTest, EmptyMappingSectionsKeepTheirPlaces)
{
    const wxSize size(120, 110);
    // The horizontal lines: rows whose inner pixels all have the text colour.
    const auto lineRows = [&](const wxImage& image) {
        std::vector<int> rows;
        for (int y = 1; y < size.y - 1; ++y) {
            bool line = true;
            for (int x = 1; x < size.x - 1 && line; ++x) {
                line = PixelAt(image, x, y) == wxColour(166, 166, 166);
            }
            if (line) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    auto* filled = Make<XevCellMappingText>(size);
    auto* empty = Make<XevCellMappingText>(size);
    for (XevCellMappingText* card : {filled, empty}) {
        card->SetBackgroundColour(wxColour(56, 59, 66));
        card->SetForegroundColour(wxColour(166, 166, 166));
    }
    filled->SetTexts(L"Cell 1", L"1/001", L"C1 N36", L"");
    empty->SetTexts(L"Cell 1", L"", L"", L"");
    const wxImage filledFace = Draw(*filled, size);
    const wxImage emptyFace = Draw(*empty, size);
    const std::vector<int> rows = lineRows(filledFace);
    // Stops the test if the filled card has other than two lines; otherwise two empty lists would
    // compare as equal below.
    ASSERT_EQ(rows.size(), 2u) << "the title line and the line between the sections";
    EXPECT_EQ(rows, lineRows(emptyFace));

    // Grey gradient: top (FG + 4 BG) / 5 = 78,80,86, bottom BG.
    EXPECT_EQ(PixelAt(emptyFace, 3, 1), wxColour(78, 80, 86));
    // This row lies one above the last, where the gradient has not quite reached its end. Blue
    // falls from 86 to 66 over about 108 rows, roughly 0.2 a row, so a tolerance of 2 is ample.
    EXPECT_NEAR(PixelAt(emptyFace, 3, size.y - 2).Blue(), 66, 2);
    empty->highlighted = true;
    // highlighted is a plain field, so writing it does not request a redraw. Without setting dirty
    // as well, the draw with isNew false would return only marker colour.
    empty->dirty = true;
    const wxImage blue = Draw(*empty, size, false);
    EXPECT_EQ(PixelAt(blue, 3, 1), wxColour(26, 92, 195));
    EXPECT_NEAR(PixelAt(blue, 3, size.y - 2).Blue(), 165, 2);
    empty->highlighted = false;
    // The second flag alone gives the same blue top as the first; the grey returns only when both
    // are off.
    empty->secondHighlighted = true;
    empty->dirty = true;
    EXPECT_EQ(PixelAt(Draw(*empty, size, false), 3, 1), wxColour(26, 92, 195));
    empty->secondHighlighted = false;
    empty->dirty = true;
    EXPECT_EQ(PixelAt(Draw(*empty, size, false), 3, 1), wxColour(78, 80, 86));
}

TEST_F(WidgetDisplayTest, AnUnfittedOutputFieldFramesOneHundredFortyByTwentyOne)
{
    const wxSize size(200, 30);
    auto* field = Make<XevOutputText>(size);
    field->SetBackgroundColour(*wxWHITE);
    const wxImage face = Draw(*field, size);
    // A field 140 wide and 21 high has its last column at x 139 and its last row at y 20. The
    // points at x 150 and y 25 lie outside it but are still white, so the background fills the
    // whole bitmap.
    EXPECT_EQ(PixelAt(face, 139, 10), *wxBLACK);
    EXPECT_EQ(PixelAt(face, 10, 20), *wxBLACK);
    EXPECT_EQ(PixelAt(face, 150, 10), *wxWHITE);
    EXPECT_EQ(PixelAt(face, 10, 25), *wxWHITE);

    // After fitting, the frame follows the widget's 200 by 30 pixels, with its edges at x 199 and
    // y 29. The draw passes isNew as false, so fitting must also mark the field dirty.
    field->FitToWidget();
    const wxImage fitted = Draw(*field, size, false);
    EXPECT_EQ(PixelAt(fitted, 199, 10), *wxBLACK);
    EXPECT_EQ(PixelAt(fitted, 10, 29), *wxBLACK);

    field->SetText(L"Output 3");
    EXPECT_GT(CountColour(Draw(*field, size, false), *wxBLACK), 200) << "the text is drawn in black";
    // Setting an equal text must not mark the field dirty, so all 6000 pixels keep the marker
    // colour.
    field->SetText(L"Output 3");
    EXPECT_EQ(CountColour(Draw(*field, size, false), wxColour(255, 0, 255)), 200 * 30) << "the same text: no redraw";
}

TEST_F(WidgetDisplayTest, ChoiceLabelsAreCutToTheirArea)
{
    struct Case {
        const char* label;
        int available;
        int width;
        const char* shown;
    };
    // The text width is passed in as a number, so no font is involved. A label exactly as wide as
    // the space stays whole. With 100 of 200 pixels available, half of the 20 letters would be 10;
    // 8 are kept and the dots follow. With room for one letter or none, only the dots remain.
    for (const Case& test : {Case{"Fits", 100, 100, "Fits"}, Case{"abcdefghijklmnopqrst", 100, 200, "abcdefgh..."},
                             Case{"abcdefghij", 10, 100, "..."}, Case{"abcdefghij", 5, 100, "..."}}) {
        EXPECT_EQ(XevChoice::FitLabel(test.label, test.available, test.width), test.shown) << test.label;
    }
}

TEST_F(WidgetDisplayTest, AChoiceWithoutImagesDrawsNothing)
{
    auto* choice = Make<XevChoice>(wxSize(150, 20));
    choice->SetLabel("All Outputs");
    // Even a draw with isNew true leaves all 3000 pixels alone as long as no pictures are loaded.
    EXPECT_EQ(CountColour(Draw(*choice, wxSize(150, 20)), wxColour(255, 0, 255)), 150 * 20);

    choice->LoadBitmaps(L"combo-dropdown");
    choice->fillColour = wxColour(56, 59, 66);
    choice->SetBackgroundColour(wxColour(25, 27, 31));
    choice->SetForegroundColour(wxColour(166, 166, 166));
    const wxImage face = Draw(*choice, wxSize(150, 20));
    EXPECT_EQ(PixelAt(face, 10, 1), wxColour(56, 59, 66)) << "the text area";
    EXPECT_EQ(PixelAt(face, 0, 10), wxColour(166, 166, 166)) << "its frame";
    EXPECT_EQ(PixelAt(face, 149, 1), wxColour(25, 27, 31)) << "behind the arrow";
    // The next draw uses the default isNew of true, so this plain field needs no dirty mark. The
    // open and closed arrows are told apart by their number of white pixels.
    choice->isOpen = true;
    EXPECT_NE(CountColour(Draw(*choice, wxSize(150, 20)), *wxWHITE), CountColour(face, *wxWHITE))
        << "the open arrow differs";
}

TEST_F(WidgetDisplayTest, StaticBitmapsFrameTheirPictureOrShowAnEmptyBox)
{
    const wxSize size(30, 20);
    auto* picture = Make<XevStaticBitmap>(size);
    picture->SetBackgroundColour(*wxBLUE);
    picture->SetForegroundColour(*wxWHITE);
    wxImage green(30, 20);
    green.SetRGB(wxRect(0, 0, 30, 20), 0, 200, 0);
    picture->SetBitmap(std::make_shared<wxBitmap>(green));
    wxImage face = Draw(*picture, size);
    EXPECT_EQ(PixelAt(face, 10, 10), wxColour(0, 200, 0));
    // The one-pixel frame on all four edges (the toolkit rounds its corners off).
    for (const wxPoint edge : {wxPoint(15, 0), wxPoint(0, 10), wxPoint(29, 10), wxPoint(15, 19)}) {
        EXPECT_EQ(PixelAt(face, edge.x, edge.y), *wxWHITE) << edge.x << "," << edge.y;
    }

    // The stored pointer is still null at this point, so setting null again is no change and the
    // picture given through SetBitmap stays.
    picture->SetBitmapPointer(nullptr);
    EXPECT_EQ(PixelAt(Draw(*picture, size), 10, 10), wxColour(0, 200, 0)) << "the same (null) pointer changes nothing";
    const auto pixels = PixelBuffer::Create(4, 4, 3, true);
    // Going to a real pointer and back to null makes the null a change, and this is what empties
    // the box. The widget receives the raw pointer while pixels stays the owner, so the buffer has
    // to outlive its use by the widget.
    picture->SetBitmapPointer(pixels.get());
    picture->SetBitmapPointer(nullptr);
    face = Draw(*picture, size);
    EXPECT_EQ(PixelAt(face, 10, 10), *wxBLUE) << "an empty, filled box";
    EXPECT_EQ(PixelAt(face, 0, 10), *wxWHITE);
    EXPECT_EQ(PixelAt(face, 29, 10), *wxWHITE);
}

TEST_F(WidgetDisplayTest, TitleTextsShowALargerBoldFont)
{
    // The last two arguments are the points added to a given font and whether it turns bold: 3 and
    // 1 make 10 points into 13 bold, and 1 and 0 further down make 10 into 11 without bold.
    auto* title = new XevTitleText(panel_, wxID_ANY, "Layer", wxDefaultPosition, wxDefaultSize, 0, "title", 3, 1);
    wxFont ten(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    title->SetFont(ten);
    EXPECT_EQ(title->GetFont().GetPointSize(), 13);
    EXPECT_EQ(title->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // GetFont returns the raised font, so feeding it back adds the 3 points again, 13 + 3 = 16.
    // Callers should pass the base font.
    title->SetFont(title->GetFont());
    EXPECT_EQ(title->GetFont().GetPointSize(), 16) << "each setting raises the given font";

    auto* plain = new XevTitleText(panel_, wxID_ANY, "Plain", wxDefaultPosition, wxDefaultSize, 0, "plain", 1, 0);
    plain->SetFont(ten);
    EXPECT_EQ(plain->GetFont().GetPointSize(), 11);
    EXPECT_NE(plain->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(WidgetDisplayTest, MultiBitmapsKeepAnEntryPerFrame)
{
    const fs::path folder = dir_.path() / "frames";
    fs::create_directories(folder);
    wxImage frame(4, 4);
    for (int i = 1; i <= 19; ++i) {
        // File 7 is left out on purpose. Files count from 1 and entries from 0, so the gap must
        // turn up as a null entry at index 6 while the later frames keep their places.
        if (i != 7) {
            ASSERT_TRUE(frame.SaveFile(wxString((folder / (std::to_string(i) + ".png")).string()), wxBITMAP_TYPE_PNG));
        }
    }
    ZelMultiBitmap frames;
    // Load reports success despite the gap, so a caller has to check the entries for null. The
    // folder path ends in a slash because the file name is joined straight onto it.
    EXPECT_TRUE(frames.Load(Path(folder.wstring() + L"/"), L"", 19, wxBITMAP_TYPE_PNG));
    ASSERT_EQ(frames.GetCount(), 19u);
    for (size_t i = 0; i < 19; ++i) {
        EXPECT_EQ(frames.GetBitmap(i) == nullptr, i == 6) << i;
    }

    ZelMultiBitmap other;
    EXPECT_TRUE(other.Load(Path(folder.wstring() + L"/"), L"", 2, wxBITMAP_TYPE_BMP));
    ZelMultiBitmap missing;
    // A folder that does not exist still gives true; the failure shows only in the log.
    EXPECT_TRUE(missing.Load(Path(L"/no/such/folder/"), L"knob", 1, wxBITMAP_TYPE_PNG));
    const std::string log = log_->TakeNew();
    EXPECT_NE(log.find((folder / "1.").string()), std::string::npos) << "other types give names ending in a dot";
    EXPECT_NE(log.find("failed to find directory /no/such/folder"), std::string::npos);
    EXPECT_NE(log.find("ZelMultiBitmap:20"), std::string::npos) << log;
}

TEST_F(WidgetDisplayTest, TheProgressWheelStepsEveryThreeTenths)
{
    // Steps of 0.125 s are exact in binary: 0.25 s is not enough, 0.375 s is.
    auto clock = std::make_shared<ManualClock>();
    // Installed before the wheel is created and reset, so its times come from the manual clock
    // from the start.
    SysTime::Install(clock);
    auto* wheel = new ZelProgressWheel(); // a child window
    wheel->Create(panel_, wxID_ANY, wxPoint(5, 5), wxSize(16, 16));
    wheel->Reset();
    std::vector<int> frames;
    for (int tick = 1; tick <= 9; ++tick) {
        clock->milliseconds += 125;
        wheel->Step();
        frames.push_back(wheel->GetFrameIndex());
    }
    // The waiting time starts again from zero at a step, so steps fall on ticks 3, 6 and 9.
    // Carrying over the surplus of 0.375 - 0.3 = 0.075 s would bring the second step at tick 5
    // already, as 0.075 + 0.25 exceeds 0.3.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
    // Half a second is over the limit, yet it advances the wheel by one frame only. Thirty more
    // steps from frame 3 give 33 % 19 = 14, which includes the wrap.
    for (int i = 0; i < 30; ++i) {
        clock->milliseconds += 500;
        wheel->Step();
    }
    EXPECT_EQ(wheel->GetFrameIndex(), (3 + 30) % 19) << "after frame 18 comes frame 0";

    EXPECT_TRUE(wheel->IsAnimating());
    wheel->Enable(false);
    EXPECT_FALSE(wheel->IsAnimating());
    // The installed clock is shared state outside the fixture, so it has to be released here or
    // later tests would go on using it. The checks above are EXPECTs, which do not leave the test
    // when they fail.
    SysTime::Release();
}

TEST_F(WidgetDisplayTest, TextSetInCodeNeverReachesTheOwner)
{
    auto* text = new XevTextWidget(); // a child window
    text->Create(panel_, wxID_ANY, "", wxPoint(5, 5), wxSize(120, 24));
    std::vector<wxString> seen;
    // Text events are command events and travel up to the parent, so binding on the panel sees
    // what an owner would see.
    panel_->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) { seen.push_back(event.GetString()); });
    // The toolkit's SetValue normally sends a text event, unlike ChangeValue; the widget has to
    // hold this one back.
    text->SetValue("from code");
    text->ChangeValue("quietly");
    EXPECT_TRUE(seen.empty());
    text->AppendText("x"); // the way an edit arrives
    ASSERT_EQ(seen.size(), 1u);
    // The event carries the whole new text, not just the added letter.
    EXPECT_EQ(seen[0], "quietlyx");
}

TEST_F(WidgetDisplayTest, TheCueNameComboCountsItsActionEntries)
{
    auto* combo = new XevCueNameCombo(panel_, wxID_ANY); // a child window
    // The span is two more than the count that was set: a fresh combo reports 2, and a count of 4
    // gives 6.
    EXPECT_EQ(combo->GetActionEntrySpan(), 2u);
    combo->SetActionEntryCount(4);
    EXPECT_EQ(combo->GetActionEntrySpan(), 6u);
}

// A splitter that notes when the toolkit's own mouse handling runs.
class ProbeSplitter final : public XevMainSplitterWindow {
public:
    // The toolkit's splitter asks this from its own mouse handler, so a rising counter means that
    // the event got through. The answer itself is passed on unchanged.
    bool SashHitTest(int x, int y) override
    {
        ++toolkitHandled;
        return XevMainSplitterWindow::SashHitTest(x, y);
    }
    int toolkitHandled = 0;
};

class MainSplitterTest : public WidgetDisplayTest {
protected:
    ProbeSplitter* MakeSplitter(const wxSize& size, bool vertical, int sash)
    {
        auto* splitter = new ProbeSplitter(); // a child window
        splitter->Create(panel_, wxID_ANY, wxPoint(0, 0), size, wxSP_LIVE_UPDATE);
        auto* first = new wxPanel(splitter, wxID_ANY); // children of the splitter
        auto* second = new wxPanel(splitter, wxID_ANY);
        if (vertical) {
            splitter->SplitVertically(first, second, sash);
        } else {
            splitter->SplitHorizontally(first, second, sash);
        }
        // Places the panes at once, so their sizes can be read without waiting for the toolkit to
        // do it later.
        splitter->SizeWindows();
        return splitter;
    }

    // Sends a made-up mouse move straight through the window's event handlers, so the real pointer
    // is not needed. The spot does not matter here: the tests look at whether the hit test ran,
    // not at its result.
    static void Motion(wxWindow& window)
    {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(&window);
        motion.m_x = 3;
        motion.m_y = 3;
        window.GetEventHandler()->ProcessEvent(motion);
    }
};

TEST_F(MainSplitterTest, TheSashPositionIsClampedToTheMinimumSizes)
{
    ProbeSplitter* splitter = MakeSplitter(wxSize(1200, 400), true, 800);
    const int sash = splitter->GetSashSize();
    splitter->firstMinimumSize = 770;
    EXPECT_EQ(splitter->OnSashPositionChanging(100), 770);
    splitter->secondMinimumSize = 260;
    EXPECT_EQ(splitter->OnSashPositionChanging(100), 770) << "even beyond the second limit";
    // The sash takes room of its own, so it comes off as well: the furthest position is 940 minus
    // the sash size, which leaves the second pane exactly 260.
    EXPECT_EQ(splitter->OnSashPositionChanging(1100), 1200 - 260 - sash);
    // A minimum of -1 means no limit on that side.
    splitter->firstMinimumSize = -1;
    splitter->secondMinimumSize = -1;
    EXPECT_EQ(splitter->OnSashPositionChanging(100), 100);
    EXPECT_EQ(splitter->OnSashPositionChanging(0), 0) << "no unsplit";
}

TEST_F(MainSplitterTest, MouseEventsAreKeptFromTheToolkitWhileTheSashCannotMove)
{
    ProbeSplitter* splitter = MakeSplitter(wxSize(1000, 300), true, 700);
    // Read from the splitter because the toolkit decides the sash size; the widths below are built
    // on it.
    const int sash = splitter->GetSashSize();
    splitter->firstMinimumSize = 770;
    splitter->secondMinimumSize = 260;
    struct Case {
        int width;
        bool reachesToolkit;
    };
    // The two minimums add up to 770 + 260 = 1030. At that width plus the sash there is no room to
    // move, at one pixel less the minimums do not even fit, and one pixel more gives the sash a
    // single pixel of play, enough to let the event through.
    for (const Case& test : {Case{sash + 1030, false}, Case{sash + 1029, false}, Case{sash + 1031, true}}) {
        splitter->SetSize(test.width, 300);
        const int before = splitter->toolkitHandled;
        Motion(*splitter);
        EXPECT_EQ(splitter->toolkitHandled > before, test.reachesToolkit) << test.width;
    }
    splitter->firstMinimumSize = -1;
    // Far narrower than before, yet the event gets through, because the blocking needs both
    // minimum sizes.
    splitter->SetSize(sash + 100, 300);
    int before = splitter->toolkitHandled;
    Motion(*splitter);
    EXPECT_GT(splitter->toolkitHandled, before) << "without both minimum sizes the toolkit handles it";
    // The same setup let the event through a moment ago, so this flag alone is what stops it.
    splitter->sashMovable = false;
    before = splitter->toolkitHandled;
    Motion(*splitter);
    EXPECT_EQ(splitter->toolkitHandled, before) << "a locked sash keeps every mouse event";
}

TEST_F(MainSplitterTest, GrowingKeepsTheSecondPaneWidth)
{
    ProbeSplitter* splitter = MakeSplitter(wxSize(800, 300), true, 500);
    frame_->Show();
    Settle();
    const int secondWidth = splitter->GetWindow2()->GetSize().x;
    const int position = splitter->GetSashPosition();
    splitter->SetSize(1000, 300);
    Settle();
    // The 200 extra pixels all go to the first pane: the sash moves by the same amount and the
    // second pane keeps its width.
    EXPECT_EQ(splitter->GetSashPosition(), position + 200);
    EXPECT_EQ(splitter->GetWindow2()->GetSize().x, secondWidth);
    EXPECT_EQ(splitter->GetWindow1()->GetSize().x, position + 200);

    splitter->secondMinimumSize = 400;
    splitter->SetSize(700, 300);
    Settle();
    // Keeping the second pane's width while shrinking by 300 would put the sash 300 further left.
    // The minimum of 400 asks for more room than that pane had, so the position is counted from
    // the right edge instead.
    EXPECT_EQ(splitter->GetSashPosition(), 700 - 400 - splitter->GetSashSize()) << "capped by the second minimum";
}

TEST_F(MainSplitterTest, AHorizontalSashAtTheBottomJumpsUp)
{
    ProbeSplitter* splitter = MakeSplitter(wxSize(400, 300), false, 280);
    frame_->Show();
    Settle();
    // A sash 20 pixels above the bottom is left where it is when the splitter is made; the jump
    // comes only from the resize below.
    ASSERT_EQ(splitter->GetSashPosition(), 280);
    splitter->SetSize(400, 284);
    Settle();
    // At a height of 284 the old position of 280 would leave 4 pixels below it, so the sash goes
    // to 40 above the bottom, 244. Keeping the second pane's height would have given 280 - 16 =
    // 264 instead.
    EXPECT_EQ(splitter->GetSashPosition(), 284 - 40);
    EXPECT_EQ(splitter->GetWindow2()->GetPosition().y, 284 - 40 + splitter->GetSashSize());
    // Now the sash at 244 lies beyond the new bottom edge, and the same rule gives 240 - 40 = 200.
    splitter->SetSize(400, 240);
    Settle();
    EXPECT_EQ(splitter->GetSashPosition(), 200) << "40 above the bottom again";
}

} // namespace
