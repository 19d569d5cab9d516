/*
 * Drives the patch window and its strip of 128 cell widgets with simulated pointer and keyboard
 * input, over a show and a small media library written to disk. SetUp installs the services,
 * writes and loads the library, creates the patches and loads the shared images; MakeWindow then
 * opens the window on the first patch. Input travels from a widget to the cell model of the
 * current patch and from there to the patch's XML file. Much of it arrives late, so the tests wait
 * with PumpUntil before they compare widget, model and file. A second fixture adds message boxes
 * with prepared answers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Effects/EffectLibrary.h"
#include "EffectFakes.h"
#include "Model/LayerDispatcher.h"
#include "Model/MediaLibrary.h"
#include "Model/Preferences.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModePatch.h"
#include "Model/SimpleModeShow.h"
#include "Model/TextLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/ImageLoaders/ImageLoaders.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/SysThreadExecuter.h"
#include "System/TimeService.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "RecordingMessageBox.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevPatchWindow.h"
#include "UI/XevSimpleModeCell.h"
#include "UIBase/Widgets/XevSliders.h"
#include "UIBase/Widgets/XevStaticBitmap.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"
#include "Utf16File.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PngImage.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An effect with a picture of its own.
class IconEffect final : public FakeEffect {
public:
    explicit IconEffect(std::shared_ptr<wxBitmap> icon)
        : FakeEffect(L"Iconic", {})
        , icon_(std::move(icon))
    {
    }
    // Only kind 1 has a picture. The same shared pointer is returned each time, so a test can tell
    // by comparing pointers that this very icon is shown.
    std::shared_ptr<wxBitmap> GetIcon(int kind) override { return kind == 1 ? icon_ : nullptr; }

private:
    std::shared_ptr<wxBitmap> icon_;
};

// The patch window as the simple-mode frame makes it, over a show of 64
// patches in a library whose folder 1 holds a still in slot 1.
class PatchWindowTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ZelTest::AddPngHandler();
        SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
        MemoryManagedSourceService::Install(std::make_shared<MemoryManagedSourceService>());
        // The loader is added before the service is installed, so the library never meets a
        // service that cannot read its PNG files.
        auto visuals = std::make_shared<VisualSourceService>();
        visuals->AddHandler(std::make_unique<PNGLoader>());
        VisualSourceService::Install(visuals);
        // One flat colour, so a single pixel is enough to recognise the picture after it has been
        // scaled to a thumbnail.
        wxImage red(64, 48);
        red.SetRGB(wxRect(0, 0, 64, 48), 200, 30, 30);
        // The number in front of a name gives its place: 001_Stills is folder 1 and 001_red.png is
        // slot 1 in it.
        fs::create_directories(root_ / "001_Stills");
        ASSERT_TRUE(ZelTest::WriteFileBytes(root_ / "001_Stills" / "001_red.png", ZelTest::PngBytes(red)));
        fs::create_directories(root_ / "SimpleModeShow");
        // The settings are read, changed in one field and put back, which keeps the others. The
        // library root has to be in place before Load below.
        Preferences::Record settings = Preferences::Instance()->GetSettings();
        settings.libraryRootFolder = root_.wstring();
        Preferences::Instance()->SetSettings(settings);
        Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
        ASSERT_TRUE(Zel::Singleton<MediaLibrary>::instance_->Load());
        ASSERT_TRUE(SimpleModeShow::Instance()->CreatePatches(SimpleModeShow::kPatchCount));
        ASSERT_TRUE(XevSimpleModeCell::LoadSharedImages());
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            // The windows go first, because their cells point to models that belong to the show
            // deleted below.
            DestroyWindows();
            XevSimpleModeCell::ReleaseSharedImages();
            delete SimpleModeShow::Existing();
            delete LayerDispatcher::Existing();
            delete EffectLibrary::Existing();
            Zel::Singleton<MediaLibrary>::instance_.reset();
            MemoryManagedSourceService::Release();
            VisualSourceService::Release();
            SysThreadExecuter::Release();
        }
        WidgetTest::TearDown();
    }

    // A frame holding only the patch window, of the frame's sizes, showing patch 1.
    XevPatchWindow* MakeWindow(int width = 800)
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "patch window", wxPoint(0, 0), wxSize(width, 760)); // the toolkit's
        window_ = new XevPatchWindow(); // a child window
        // The window is made in two steps: the qualified call creates the plain panel, and the
        // window's own Create then fills it. The cell size of 153 by 665 given there is what the
        // position sums in the tests use.
        window_->wxPanel::Create(frame_, wxID_ANY, wxPoint(0, 0), wxSize(width, 725), wxHSCROLL | wxNO_BORDER);
        window_->SetBackgroundColour(XevApplication::GetBackgroundColour());
        window_->Create(frame_, wxSize(800, 725), wxSize(153, 665), wxSize(128, 96));
        // Saving is held back only while the first patch is shown, so that opening the window does
        // not count as an edit.
        SimpleModeShow::Instance()->SetSavingSuspended(true);
        window_->ShowPatch(Patch(0), true);
        SimpleModeShow::Instance()->SetSavingSuspended(false);
        frame_->SetClientSize(width, 740);
        window_->SetSize(0, 0, width, 725);
        frame_->Show();
        frame_->Raise();
        // The window manager applies sizes in its own time. Positions taken before the width is
        // reached would be wrong for the clicks that follow.
        PumpUntil([&] { return window_->GetSize().x == width && window_->IsShownOnScreen(); });
        Settle();
        return window_;
    }

    // Patches and cells count from 0 here, while the window shows them from 1: Patch(0) is patch 1
    // in the number field, and its file is Patch_0.xml.
    static SimpleModePatch* Patch(int index) { return SimpleModeShow::Instance()->GetPatch(index); }
    XevSimpleModeCell* Cell(int index) const { return window_->GetCells()[static_cast<size_t>(index)]; }
    std::wstring Label() const { return window_->GetPositionLabel()->GetLabel().ToStdWstring(); }

    // Types the text into the window's field through the X server, with Enter when asked.
    void TypeIntoField(wxWindow* field, const std::string& text, bool enter)
    {
        field->SetFocus();
        // Simulated keys go to whichever window has the focus, so typing must wait until the field
        // really has it.
        PumpUntil([&] { return wxWindow::FindFocus() == field; });
        input_.Simulator().Text(text.c_str());
        if (enter) {
            input_.Simulator().Char(WXK_RETURN);
        }
        Settle();
    }

    fs::path root_ = dir_.path() / "library";
    wxFrame* frame_ = nullptr;
    XevPatchWindow* window_ = nullptr;
    WidgetInput input_;
};

// At width 800 five cells take 765, and the 35 left over make six gaps of 5 in whole pixels. At
// 1000 six cells take 918, and 82 over seven gaps gives 11. At 150 no cell fits and the whole
// width is one gap. The label counts the positions of the first cell, 128 - visible + 1: 124, 123
// and 129.
struct StripCase {
    int width;
    int visible;
    int gap;
    const wchar_t* label;
};

TEST_F(PatchWindowTest, TheStripShowsTheCellsThatFitSpacedEvenlyAndCountsThePositions)
{
    for (const StripCase& test : {StripCase{800, 5, 5, L"1/124"}, StripCase{1000, 6, 11, L"1/123"},
                                  StripCase{150, 0, 150, L"1/129"}}) {
        SCOPED_TRACE(test.width);
        MakeWindow(test.width);
        EXPECT_EQ(window_->GetVisibleCount(), test.visible);
        EXPECT_EQ(Label(), test.label);
        int shown = 0;
        for (int i = 0; i < XevPatchWindow::kCellCount; ++i) {
            if (Cell(i)->IsShown()) {
                ++shown;
                // With the count compared after the loop, this proves that the shown cells are the
                // first ones without a hole.
                EXPECT_LT(i, test.visible);
                // There is a gap before the first cell as well: with a gap of 5, cell 0 starts at
                // 5 and cell 1 at 163.
                EXPECT_EQ(Cell(i)->GetPosition().x, test.gap + i * (153 + test.gap)) << i;
                EXPECT_EQ(Cell(i)->GetPosition().y, window_->GetControlsHeight() + 3);
                EXPECT_EQ(Cell(i)->GetSize(), wxSize(153, 665));
            }
        }
        EXPECT_EQ(shown, test.visible);
        EXPECT_EQ(window_->GetScrollSpin()->GetMin(), 0);
        EXPECT_EQ(window_->GetScrollSpin()->GetMax(), 128 - test.visible);
        DestroyWindows();
    }
}

TEST_F(PatchWindowTest, TheWheelOverACellAndTheScrollSpinScrollTheStripWithinItsEnds)
{
    // This width shows six cells, so the first cell can go no further than 128 - 6 = 122.
    MakeWindow(1000);
    // A real notch of the wheel over cell 2.
    input_.MoveTo(*Cell(1), wxPoint(70, 400));
    // A notch with false moves the strip one cell towards its end, and one with true moves it
    // back.
    WidgetInput::WheelNotch(false);
    EXPECT_TRUE(PumpUntil([&] { return window_->GetFirst() == 1; })) << window_->GetFirst();
    WidgetInput::WheelNotch(true);
    EXPECT_TRUE(PumpUntil([&] { return window_->GetFirst() == 0; })) << window_->GetFirst();
    EXPECT_TRUE(Cell(0)->IsShown());
    EXPECT_EQ(Label(), L"1/123");

    // The spin's up arrow, clicked at its right half.
    XevSpinSingleButton* spin = window_->GetScrollSpin();
    const wxSize spinSize = spin->GetClientSize();
    EXPECT_TRUE(input_.ClickUntil(*spin, wxPoint(spinSize.x * 3 / 4, spinSize.y / 2),
                                  [&] { return window_->GetFirst() == 1; }))
        << window_->GetFirst();
    // One step on, the strip shows cells 1 to 6: the old first cell is hidden and one new cell
    // appears at the right.
    EXPECT_FALSE(Cell(0)->IsShown());
    EXPECT_TRUE(Cell(6)->IsShown());
    EXPECT_EQ(Label(), L"2/123");

    // To the end and past it.
    window_->ScrollTo(500, true);
    EXPECT_EQ(window_->GetFirst(), 122);
    EXPECT_EQ(window_->GetShownEnd(), 128);
    EXPECT_EQ(Label(), L"123/123");
    window_->ScrollBy(1);
    EXPECT_EQ(window_->GetFirst(), 122);
    window_->ScrollBy(-200);
    EXPECT_EQ(window_->GetFirst(), 0);
    // A revealed hidden cell becomes the first shown, or as far as the end allows.
    window_->RevealCell(40);
    EXPECT_EQ(window_->GetFirst(), 40);
    EXPECT_FLOAT_EQ(Cell(40)->highlight, 1.0f);
    // Cells 40 to 45 are in view now, so revealing 42 leaves the strip where it is.
    window_->RevealCell(42);
    EXPECT_EQ(window_->GetFirst(), 40);
}

TEST_F(PatchWindowTest, AHiddenCellReadsThePatchShownWhileItWasHiddenWhenItScrollsIntoView)
{
    MakeWindow(800);
    // Written to a patch that is not shown yet, for a cell outside the five in view at this width.
    Patch(3)->GetCells()[20].SetParameter(SimpleModeCell::kVisualLibrary, 7.0f / 255.0f);
    window_->SelectPatch(3);
    EXPECT_EQ(window_->GetCurrentPatch(), Patch(3));
    EXPECT_EQ(Cell(20)->GetModel(), &Patch(3)->GetCells()[20]);
    // A hidden cell gets its new model at once but puts off reading it, and the flag remembers
    // that. Visible cells are read straight away.
    EXPECT_TRUE(Cell(20)->IsStateDirty());
    EXPECT_FALSE(Cell(0)->IsStateDirty());
    EXPECT_EQ(window_->GetPatchNumberField()->GetValue(), "4");
    // Coming into view makes the cell catch up: the flag is cleared and the spin shows the 7 set
    // above.
    window_->ScrollTo(20, true);
    EXPECT_FALSE(Cell(20)->IsStateDirty());
    EXPECT_EQ(Cell(20)->GetLibrarySpin()->wxSpinCtrl::GetValue(), 7);
}

struct PatchFieldCase {
    const char* typed;
    int patch;
};

TEST_F(PatchWindowTest, ThePatchFieldSelectsTheTypedPatchWithinItsBounds)
{
    MakeWindow(800);
    wxTextCtrl* field = window_->GetPatchNumberField();
    // Numbers outside 1 to 64 go to the nearer end, even one too long for an integer type, and a
    // text without a number selects the first patch. The order of the rows makes "abc" and "0"
    // start from a different patch, so the change to patch 1 can be seen.
    for (const PatchFieldCase& test : {PatchFieldCase{"65", 63}, PatchFieldCase{"abc", 0}, PatchFieldCase{"12", 11},
                                       PatchFieldCase{"0", 0}, PatchFieldCase{"123456789012345678901234567890", 63}}) {
        SCOPED_TRACE(test.typed);
        // Emptied first, because the typed digits would otherwise join the number already shown.
        field->SelectAll();
        field->Clear();
        TypeIntoField(field, test.typed, true);
        EXPECT_TRUE(PumpUntil([&] { return window_->GetCurrentPatch() == Patch(test.patch); }))
            << window_->GetCurrentPatch()->GetPatchId();
        // The field is corrected too: after "65" it reads 64.
        EXPECT_EQ(field->GetValue(), wxString::Format("%d", test.patch + 1));
        EXPECT_EQ(Cell(0)->GetModel(), &Patch(test.patch)->GetCells()[0]);
    }
}

TEST_F(PatchWindowTest, ANumberTypedWithoutEnterGivesWayToTheCurrentPatchAfterThreeSeconds)
{
    MakeWindow(800);
    wxTextCtrl* field = window_->GetPatchNumberField();
    field->SelectAll();
    // Before the focus and the text start the timer.
    const auto typed = std::chrono::steady_clock::now();
    TypeIntoField(field, "9", false);
    EXPECT_EQ(field->GetValue(), "9");
    EXPECT_TRUE(PumpUntil([&] { return field->GetValue() == "1"; }));
    // The clock was started before the typing, so the time measured can only be longer than the
    // timer's. The bound leaves 100 ms for an inexact timer.
    EXPECT_GE(std::chrono::steady_clock::now() - typed, 2900ms);
    EXPECT_EQ(window_->GetCurrentPatch(), Patch(0));
    // The keyboard goes back to the strip.
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == window_; }));
}

TEST_F(PatchWindowTest, ADragOfTheIntensitySliderFadesTheCellInAndOut)
{
    MakeWindow(800);
    SimpleModeCell& model = Patch(0)->GetCells()[0];
    // With no fade time the fader need not be watched for seconds. UpdateFadeTime makes the model
    // take over the parameter just set.
    model.SetParameter(SimpleModeCell::kFadeTime, 0.0f);
    model.UpdateFadeTime();
    XevSimpleSlider* slider = Cell(0)->GetIntensitySlider();
    const wxSize size = slider->GetClientSize();
    input_.MoveTo(*slider, wxPoint(size.x / 2, size.y - 4));
    input_.Simulator().MouseDown();
    input_.MoveTo(*slider, wxPoint(size.x / 2, size.y / 2));
    // The pointer leaves the slider through its top with the button held, so the value ends at its
    // upper limit wherever the drag began.
    input_.MoveTo(*slider, wxPoint(size.x / 2, -20));
    input_.Simulator().MouseUp();
    Settle();
    // The engine's frame moves the fader.
    const auto frame = [&] {
        // The slider sets only the intensity aimed for. The transparency follows in UpdateFader,
        // so every poll of the waits below runs one frame by hand.
        model.UpdateFader(*LayerDispatcher::Instance(), TimeService::Instance()->GetElapsedSeconds());
        return model.GetTransparency();
    };
    EXPECT_TRUE(PumpUntil([&] { return frame() > 0.99f; })) << model.GetIntensity();
    input_.MoveTo(*slider, wxPoint(size.x / 2, 2));
    input_.Simulator().MouseDown();
    input_.MoveTo(*slider, wxPoint(size.x / 2, size.y + 20));
    input_.Simulator().MouseUp();
    Settle();
    EXPECT_TRUE(PumpUntil([&] { return frame() < 0.01f; })) << model.GetIntensity();
}

TEST_F(PatchWindowTest, TypedFolderAndSlotAreWrittenSavedAndShowTheThumbnail)
{
    MakeWindow(800);
    XevSimpleModeCell* cell = Cell(0);
    SimpleModeCell& model = Patch(0)->GetCells()[0];
    // Folder 0, slot 0: the no-visual picture.
    EXPECT_EQ(cell->GetShownThumbnail(), cell->GetNoVisualImage());
    ASSERT_NE(cell->GetNoVisualImage(), nullptr);

    for (XevSpinButton* spin : {cell->GetLibrarySpin(), cell->GetVisualSpin()}) {
        // On some platforms the spin is a compound control whose text field is a child window. The
        // keys must go to that child; without one, the spin itself takes them.
        wxWindow* field = spin;
        for (wxWindow* child : spin->GetChildren()) {
            field = child;
        }
        field->SetFocus();
        PumpUntil([&] { return wxWindow::FindFocus() == field; });
        // The field holds the single digit 0. Deleting on both sides of the caret removes it
        // wherever the caret stands.
        input_.Simulator().Char(WXK_BACK);
        input_.Simulator().Char(WXK_DELETE);
        input_.Simulator().Text("1");
        input_.Simulator().Char(WXK_RETURN);
        Settle();
    }
    EXPECT_TRUE(PumpUntil([&] { return model.GetVisualLibrary() == 1 && model.GetVisualFile() == 1; }))
        << model.GetVisualLibrary() << " " << model.GetVisualFile();
    // The patch file is checked as well as the model, since a typed number has to be saved without
    // any further command.
    const std::string saved = Utf16FileAsUtf8(root_ / "SimpleModeShow" / "Patch_0.xml");
    EXPECT_NE(saved.find("VISUALLIBRARY"), std::string::npos) << saved.substr(0, 400);
    ASSERT_NE(cell->GetThumbnail(), nullptr);
    EXPECT_EQ(cell->GetShownThumbnail(), cell->GetThumbnail());
    const wxImage thumbnail = cell->GetThumbnail()->ConvertToImage();
    // The picture is scaled to the size of the view, and its red must come through unchanged.
    EXPECT_EQ(thumbnail.GetSize(), cell->GetThumbnailView()->GetClientSize());
    EXPECT_EQ(PixelAt(thumbnail, 10, 10), wxColour(200, 30, 30));

    // An empty slot: the empty picture.
    model.SetParameter(SimpleModeCell::kVisualFile, 5.0f / 255.0f);
    // The model was changed behind the widget's back, so the cell has to be told to read it again.
    // Folder 1 has a file in slot 1 only, which makes slot 5 empty.
    cell->Refresh(XevSimpleModeCell::kAllBindings);
    EXPECT_EQ(cell->GetShownThumbnail(), cell->GetEmptyImage());
}

struct TextCase {
    // The entry number divided by 255. It is rounded to the nearest entry, so 5.4 / 255 still
    // means entry 5.
    float value;
    // The entry's text when it is set here.
    const wchar_t* text;
    const wchar_t* shown;
    // Shown is only the start: fewer letters than eight come before the
    // ellipsis, as many as the field holds.
    bool cutToFit = false;
};

TEST_F(PatchWindowTest, TheTextFieldShowsTheEntryNumberAndItsTextShortened)
{
    MakeWindow(800);
    TextLibrary* texts = TextLibrary::Instance();
    // Eight letters are shown whole, and the ninth in the next entry brings the cut to eight and
    // the ellipsis.
    texts->SetText(3, L"12345678");
    texts->SetText(4, L"123456789");
    texts->SetText(5, L"Hi");
    SimpleModeCell& model = Patch(0)->GetCells()[0];
    for (const TextCase& test :
         {TextCase{3.0f / 255.0f, L"", L"3. 12345678"}, TextCase{4.0f / 255.0f, L"", L"4. 12345678..."},
          TextCase{5.4f / 255.0f, L"", L"5. Hi"},
          // Wide letters behind a three-digit number: eight of them overrun the field.
          TextCase{1.0f, L"WWWWWWWWWWWW", L"255. W", true}, TextCase{9.0f / 255.0f, L"", L"9. <Empty>"}}) {
        if (*test.text != L'\0') {
            // Rounds as the field is expected to, so the text lands in the entry that the value
            // selects.
            texts->SetText(static_cast<int32_t>(std::lround(test.value * 255.0f)), test.text);
        }
        model.SetParameter(SimpleModeCell::kText, test.value);
        Cell(0)->UpdateTextField();
        const std::wstring value = Cell(0)->GetTextField()->GetValue().ToStdWstring();
        if (test.cutToFit) {
            EXPECT_TRUE(value.starts_with(test.shown)) << value;
            EXPECT_TRUE(value.ends_with(L"...")) << value;
            // For "255. W" the number part is 5 characters long. Eight letters and the ellipsis
            // would make 16, so anything shorter shows fewer than eight letters.
            EXPECT_LT(value.size(), std::wcslen(test.shown) - 1 + 8 + 3) << value;
            // After the first W only more of them may follow, up to the three dots: no other
            // character slipped in at the cut.
            EXPECT_EQ(value.find_first_not_of(L'W', std::wcslen(test.shown)), value.size() - 3) << value;
        } else {
            EXPECT_EQ(value, test.shown);
        }
        // All of it shows: the field keeps the cell's width beside the spin's arrows.
        const wxTextCtrl* field = Cell(0)->GetTextField();
        // Asks the control how wide it would have to be for its own text and compares that with
        // the width it has.
        EXPECT_LE(field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()).x).x, field->GetClientSize().x)
            << field->GetValue();
    }
    {
        // In a larger font the wide text is measured again: fewer letters, all of them shown.
        model.SetParameter(SimpleModeCell::kText, 1.0f);
        Cell(0)->UpdateTextField();
        const wxTextCtrl* field = Cell(0)->GetTextField();
        const size_t before = field->GetValue().size();
        wxFont larger = Cell(0)->GetFont();
        // The cell takes its font three points smaller than it is given.
        larger.SetPointSize(larger.GetPointSize() * 2 + 3);
        // Setting the font must be enough to measure the text again; no update is called in
        // between. With three points taken off, the given size comes out as exactly twice the old
        // one.
        Cell(0)->SetFont(larger);
        EXPECT_LT(field->GetValue().size(), before) << field->GetValue();
        EXPECT_LE(field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()).x).x, field->GetClientSize().x)
            << field->GetValue();
        // Back to entry 9, the starting point for the arrow click below.
        model.SetParameter(SimpleModeCell::kText, 9.0f / 255.0f);
        Cell(0)->UpdateTextField();
    }
    // The spin's real arrows: up from 9 to 10 and the patch file follows.
    XevSpinSingleButton* spin = Cell(0)->GetTextSpin();
    Cell(0)->Refresh(XevSimpleModeCell::kAllBindings);
    const wxSize size = spin->GetClientSize();
    // A quarter of the way down lies in the upper half, where this spin has its up arrow.
    EXPECT_TRUE(input_.ClickUntil(*spin, wxPoint(size.x / 2, size.y / 4),
                                  [&] { return std::lround(model.GetParameter(SimpleModeCell::kText) * 255) == 10; }))
        << model.GetParameter(SimpleModeCell::kText) * 255;
    EXPECT_EQ(Cell(0)->GetTextField()->GetValue().ToStdWstring(), L"10. <Empty>");
    EXPECT_NE(ZelTest::ReadFileBytes(root_ / "SimpleModeShow" / "Patch_0.xml").size(), 0u);
}

// With the keyboard on the text spin, the up and down keys step the entry by
// one and stop at the ends of its range, as its arrows do.
TEST_F(PatchWindowTest, TheTextSpinsArrowKeysStepTheEntryAndStopAtTheEndsOfItsRange)
{
    MakeWindow(800);
    SimpleModeCell& model = Patch(0)->GetCells()[0];
    XevSpinSingleButton* spin = Cell(0)->GetTextSpin();
    struct KeyCase {
        int from;
        int key;
        long to;
    };
    // The range is 0 to 255. Both ends are tried outwards, where the value must stay, and inwards,
    // where it must move by one.
    for (const KeyCase& test : {KeyCase{254, WXK_UP, 255}, KeyCase{255, WXK_UP, 255}, KeyCase{255, WXK_DOWN, 254},
                                KeyCase{1, WXK_DOWN, 0}, KeyCase{0, WXK_DOWN, 0}, KeyCase{0, WXK_UP, 1}}) {
        model.SetParameter(SimpleModeCell::kText, static_cast<float>(test.from) / 255.0f);
        Cell(0)->Refresh(XevSimpleModeCell::kAllBindings);
        // The spin must have taken its start from the model, or the key would step from the row
        // before.
        ASSERT_EQ(spin->GetValue(), test.from);
        spin->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == spin; }));
        input_.Simulator().Char(test.key);
        Settle();
        EXPECT_EQ(std::lround(model.GetParameter(SimpleModeCell::kText) * 255), test.to) << test.from;
        EXPECT_EQ(spin->GetValue(), test.to) << test.from;
    }
    // The last row went from 0 to 1, and the text field has followed the key.
    EXPECT_EQ(Cell(0)->GetTextField()->GetValue().ToStdWstring(), L"1. <Empty>");
}

TEST_F(PatchWindowTest, TheTitleTheEffectIconAndTheBackgroundFollowTheCell)
{
    auto icon = std::make_shared<wxBitmap>(64, 64);
    // The effect joins the library before the window is made. The cell shows the general no-effect
    // picture until its own parameter selects this one.
    EffectLibrary::GetInstance()->AddEffect(std::make_unique<IconEffect>(icon), L"Test");
    MakeWindow(800);
    XevSimpleModeCell* cell = Cell(2);
    EXPECT_EQ(cell->GetCellNumber(), 3);
    ASSERT_NE(cell->GetTitleBitmap(), nullptr);
    // "3" in white dots on the title picture.
    const wxImage title = cell->GetTitleBitmap()->GetBitmap().ConvertToImage();
    EXPECT_GT(CountColour(title, *wxWHITE), 10);

    SimpleModeCell& model = Patch(0)->GetCells()[2];
    EXPECT_EQ(cell->GetShownEffectIcon(), XevSimpleModeCell::GetNoEffectImage());
    model.SetParameter(SimpleModeCell::kEffectId, 0.001f);
    cell->Refresh(XevSimpleModeCell::kAllBindings);
    EXPECT_EQ(cell->GetShownEffectIcon(), icon);

    // Without the dispatched flag the cell keeps its own colour; the
    // highlight turns it white and fades back in ten ticks.
    model.SetTransparency(1.0f);
    EXPECT_EQ(cell->GetPaintColour(), wxColour(15, 16, 18));
    window_->RevealCell(2);
    EXPECT_EQ(cell->GetPaintColour(), wxColour(255, 255, 255));
    // Nine ticks must leave some highlight, and the tenth must bring it to exactly 0, not merely
    // close to it.
    for (int tick = 0; tick < 9; ++tick) {
        cell->TickHighlight();
        EXPECT_GT(cell->highlight, 0.0f) << tick;
    }
    cell->TickHighlight();
    EXPECT_EQ(cell->highlight, 0.0f);
}

TEST_F(PatchWindowTest, TheCueModeSwitchMakesTheCueButtonOnceAndOnlyHidesItLater)
{
    MakeWindow(800);
    XevSimpleModeCell* cell = Cell(0);
    // Cue mode is off already, so this call changes nothing, and the height of 400 is not taken
    // over.
    cell->SetDisplayMode(false, wxSize(153, 400));
    EXPECT_EQ(cell->GetCueButton(), nullptr);
    EXPECT_EQ(cell->GetMaxSize(), wxSize(153, 665));
    cell->SetDisplayMode(true, wxSize(153, 400));
    XevTextToggleButton* cue = cell->GetCueButton();
    ASSERT_NE(cue, nullptr);
    EXPECT_TRUE(cue->IsShown());
    EXPECT_EQ(cell->GetMaxSize(), wxSize(153, 400));
    cell->SetDisplayMode(false, wxSize(153, 665));
    // The same pointer as before: leaving cue mode hides the button and keeps it for the next
    // time.
    EXPECT_EQ(cell->GetCueButton(), cue);
    EXPECT_FALSE(cue->IsShown());
}

TEST_F(PatchWindowTest, ATextFileInALyricsFolderTurnsTheEmptyKnobsIntoButtonsThatSendPressAndRelease)
{
    wxImage page(64, 48);
    page.SetRGB(wxRect(0, 0, 64, 48), 20, 20, 20);
    fs::create_directories(root_ / "249_Lyrics");
    ASSERT_TRUE(ZelTest::WriteFileBytes(root_ / "249_Lyrics" / "001_page.png", ZelTest::PngBytes(page)));
    // The library loaded in SetUp does not know the folder just written, so a new one is loaded
    // before the window is made.
    Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
    ASSERT_TRUE(Zel::Singleton<MediaLibrary>::instance_->Load());
    TextLibrary::Instance()->SetText(7, L"song.txt");
    MakeWindow(800);
    SimpleModeCell& model = Patch(0)->GetCells()[0];
    XevSimpleModeCell* widget = Cell(0);
    EXPECT_TRUE(widget->GetKnob(0)->IsShown());
    EXPECT_FALSE(widget->GetKnobButton(0)->IsShown());

    // The three conditions for the buttons together: the lyrics folder 249, an existing slot 1 and
    // text entry 7, whose text names a .txt file.
    model.SetParameter(SimpleModeCell::kVisualLibrary, 249.0f / 255.0f);
    model.SetParameter(SimpleModeCell::kVisualFile, 1.0f / 255.0f);
    model.SetParameter(SimpleModeCell::kText, 7.0f / 255.0f);
    widget->Refresh(XevSimpleModeCell::kAllBindings);
    Settle();
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(widget->GetKnobButton(slot)->IsShown()) << slot;
        EXPECT_FALSE(widget->GetKnob(slot)->IsShown()) << slot;
    }
    // The buttons come with bindings of their own. The slot had none before, and its code is back
    // at 0 once the knobs return.
    EXPECT_EQ(model.GetBindingSlot(0).code, MakeFourCharCode("LPRV"));

    // A real press of the first button sends 1, its release 0.
    XevGradientToggleButton* button = widget->GetKnobButton(0);
    const wxSize size = button->GetClientSize();
    input_.MoveTo(*button, wxPoint(size.x / 2, size.y / 2));
    input_.Simulator().MouseDown();
    // Waits while the button is still held, so the 1 must come from the press and cannot come from
    // the release.
    EXPECT_TRUE(PumpUntil([&] { return model.GetParameterByCode(MakeFourCharCode("LPRV")) == 1.0f; }));
    input_.Simulator().MouseUp();
    EXPECT_TRUE(PumpUntil([&] { return model.GetParameterByCode(MakeFourCharCode("LPRV")) == 0.0f; }));

    // Another text: the knobs come back.
    model.SetParameter(SimpleModeCell::kText, 1.0f / 255.0f);
    widget->Refresh(XevSimpleModeCell::kAllBindings);
    Settle();
    EXPECT_TRUE(widget->GetKnob(0)->IsShown());
    EXPECT_FALSE(widget->GetKnobButton(0)->IsShown());
    EXPECT_EQ(model.GetBindingSlot(0).code, 0u);
    // The TearDown of this fixture leaves the text library alone, so it is removed here and the
    // file name in entry 7 does not reach later tests.
    delete TextLibrary::Existing();
}

// The control row and the patch commands, with the message boxes answered
// by the test.
class PatchWindowRowTest : public PatchWindowTest {
protected:
    void SetUp() override
    {
        PatchWindowTest::SetUp();
        if (!IsSkipped()) {
            XevMessageBoxService::Install(messages_);
        }
    }
    void TearDown() override
    {
        // Released before the base fixture takes the windows down, and only when SetUp got far
        // enough to install it.
        if (!IsSkipped()) {
            XevMessageBoxService::Release();
        }
        PatchWindowTest::TearDown();
    }

    // A real press on the button, a look while it is held, and the release.
    template <typename WhileHeld>
    void Press(XevTextToggleButton& button, WhileHeld whileHeld)
    {
        input_.MoveTo(button, wxPoint(button.GetClientSize().x / 2, button.GetClientSize().y / 2));
        input_.Simulator().MouseDown();
        Settle();
        // Runs after the press has been handled and before the release, so a test can prove that
        // the press alone did nothing.
        whileHeld();
        input_.Simulator().MouseUp();
        Settle();
    }

    static void Light(int patch, int cell)
    {
        SimpleModeCell& model = Patch(patch)->GetCells()[static_cast<size_t>(cell)];
        model.SetIntensity(false, 1.0f);
    }
    // The intensity aimed for, not the one reached, so no frames have to be run to see a fade
    // begin.
    static float Target(int patch, int cell) { return Patch(patch)->GetCells()[static_cast<size_t>(cell)].GetIntensityTarget(); }

    std::shared_ptr<RecordingMessageBox> messages_ = std::make_shared<RecordingMessageBox>();
};

TEST_F(PatchWindowRowTest, LatchFollowsItsButtonAndSettingTheSameStateChangesNothing)
{
    MakeWindow(800);
    XevTextToggleButton* latch = window_->GetLatchButton();
    ASSERT_NE(latch, nullptr);
    Press(*latch, [] {});
    EXPECT_TRUE(window_->latch);
    EXPECT_TRUE(latch->GetState());
    Press(*latch, [] {});
    EXPECT_FALSE(window_->latch);
    // The latch is off already, and setting it off again must not toggle it as a press would.
    window_->SetLatch(false);
    EXPECT_FALSE(window_->latch);
}

// BANK fades out only the current patch, ALL every patch; neither on the
// press itself.
TEST_F(PatchWindowRowTest, BankAndAllFadeOutOnTheirReleaseOnly)
{
    MakeWindow(800);
    // One lit cell in the current patch and one in another, to tell the reach of the two buttons
    // apart.
    Light(0, 0);
    Light(5, 2);
    Press(*window_->GetBankButton(), [] { EXPECT_EQ(Target(0, 0), 1.0f) << "nothing on the press"; });
    EXPECT_EQ(Target(0, 0), 0.0f);
    EXPECT_EQ(Target(5, 2), 1.0f);
    // BANK has just put this cell out. It is lit again so that ALL has something to do in both
    // patches.
    Light(0, 0);
    Press(*window_->GetAllButton(), [] { EXPECT_EQ(Target(5, 2), 1.0f) << "nothing on the press"; });
    EXPECT_EQ(Target(0, 0), 0.0f);
    EXPECT_EQ(Target(5, 2), 0.0f);
}

TEST_F(PatchWindowRowTest, CopyOfPatchThreePastedOnPatchSevenWithYesGivesItsCellsUnderPatchSevensId)
{
    MakeWindow(800);
    SimpleModeCell& source = Patch(2)->GetCells()[4];
    source.SetParameterByName(L"VISUALFILE", 9.0f / 255.0f);
    source.SetPriority(2);
    // Copy and paste work on the current patch, so the selection decides first the source and then
    // the target.
    window_->SelectPatch(2);
    window_->RunPatchCommand(XevPatchWindow::kCopyPatchCommand);
    EXPECT_TRUE(window_->HasClipboardPatch());
    EXPECT_TRUE(messages_->shown.empty()) << "a copy asks nothing";
    window_->SelectPatch(6);
    const fs::path file = root_ / "SimpleModeShow" / "Patch_6.xml";
    // No keeps patch 7 as it was.
    messages_->answers = {wxNO};
    // The first paste is answered with No. It must ask its question once and leave the target's
    // cell empty.
    window_->RunPatchCommand(XevPatchWindow::kPastePatchCommand);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, L"Are you sure you want to overwrite this patch?");
    EXPECT_EQ(messages_->shown[0].caption, L"Overwrite Patch?");
    EXPECT_EQ(messages_->shown[0].style, wxYES_NO | wxICON_WARNING);
    EXPECT_EQ(Patch(6)->GetCells()[4].GetVisualFile(), 0);
    messages_->answers = {wxYES};
    window_->RunPatchCommand(XevPatchWindow::kPastePatchCommand);
    const SimpleModeCell& pasted = Patch(6)->GetCells()[4];
    EXPECT_EQ(pasted.GetVisualFile(), 9);
    EXPECT_EQ(pasted.GetPriority(), 2);
    // Contents come from the source, but identity stays with the target: the cell keeps patch 7's
    // id and its own index.
    EXPECT_EQ(pasted.GetPatchId(), Patch(6)->GetPatchId());
    EXPECT_EQ(pasted.GetCellIndex(), 4);
    // The file read back holds the pasted cell.
    SimpleModePatch reread;
    // A separate patch object is loaded from disk, so the values compared come from the file and
    // not from memory. It has to be given its id first.
    ASSERT_TRUE(reread.Init(Patch(6)->GetPatchId(), SimpleModeShow::kCellsPerPatch));
    ASSERT_TRUE(fs::exists(file));
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetCells()[4].GetVisualFile(), 9);
    EXPECT_EQ(reread.GetCells()[4].GetPatchId(), Patch(6)->GetPatchId());
}

TEST_F(PatchWindowRowTest, ClearPatchWithYesResetsAndStopsEveryCellAndSavesThePatch)
{
    MakeWindow(800);
    SimpleModeCell& cell = Patch(0)->GetCells()[1];
    cell.SetParameterByName(L"VISUALFILE", 3.0f / 255.0f);
    // Lit beforehand, so that clearing has a running cell to stop as well as a value to reset.
    Light(0, 1);
    messages_->answers = {wxYES};
    window_->RunPatchCommand(XevPatchWindow::kClearPatchCommand);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, L"Are you sure you want to clear this patch?");
    EXPECT_EQ(messages_->shown[0].caption, L"Clear Patch?");
    // The reference was taken before the command, so this relies on the patch resetting its cells
    // in place and not replacing them.
    EXPECT_EQ(cell.GetVisualFile(), 0);
    EXPECT_EQ(cell.GetTransparency(), 0.0f);
    // Read back through a second object to show that the cleared state, too, has gone to the file.
    SimpleModePatch reread;
    ASSERT_TRUE(reread.Init(Patch(0)->GetPatchId(), SimpleModeShow::kCellsPerPatch));
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetCells()[1].GetVisualFile(), 0);
}

} // namespace
