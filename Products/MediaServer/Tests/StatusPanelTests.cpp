/*
 * Runs the status strip and its lamps, meter and time texts against sources the tests control: a
 * clock set by hand, a test plug-in for the LED output, a test DMX device and a display service.
 * The fixture installs these in place of the shared services and releases them after the windows
 * are gone. Most tests make the strip, change a source, call Update and read the lamps and labels.
 * Where Update is not called, the strip has to react through its own timer or a settings
 * notification. The meter is tested alone, by drawing into a bitmap and counting pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Engine/GPU/DisplayerService.h"
#include "LEDPluginTestSupport.h"
#include "Model/Preferences.h"
#include "Services/DMX/DMXService.h"
#include "System/Path.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "UI/XevApplication.h"
#include "UI/XevStatusPanel.h"
#include "UIBase/Widgets/XevStatusWidgets.h"
#include "UIBase/Widgets/XevTimeTexts.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "WidgetInput.h"
#include "LayoutPanelTestFixture.h"
#include "ZelTest/TestDMXDevice.h"

namespace {

// Time stands still until a test writes a new value, so limits can be tested to the millisecond.
class ManualClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds; }
    int64_t milliseconds = 0;
};

// The status strip made from the program's layout in a frame of the test's.
class StatusPanelTest : public LayoutPanelTest {
protected:

    // The windows go first, because a strip that still lives could ask the services on its next
    // refresh. The shared services are released next, and the setup data is dropped only when the
    // LED service is no longer installed.
    void TearDown() override
    {
        if (!IsSkipped()) {
            DestroyWindows();
            LEDOutputDLLService::Release();
            DisplayerService::Release();
            SysTime::Release();
        }
        setup_.reset();
        LayoutPanelTest::TearDown();
    }

    // The strip of the edition (1 Brisa, 0 Ultor), initialised, on the screen.
    XevStatusPanel* MakePanel(uint8_t mode)
    {
        XevStatusPanel* panel = LoadPanel<XevStatusPanel>(mode, "ID_STATUS_PANEL", wxSize(900, 80));
        if (panel != nullptr) {
            EXPECT_TRUE(panel->Init());
            Settle();
        }
        return panel;
    }

    // Has to run before anything that reads the time. The old time service is deleted because it
    // counts from another start, and the next Instance call makes a new one while this clock still
    // reads 0. Deleting a null pointer does nothing, so it does not matter whether one existed.
    ManualClock& InstallClock()
    {
        clock_ = std::make_shared<ManualClock>();
        SysTime::Install(clock_);
        // The elapsed seconds count from this clock's 0, so readings are exact.
        delete TimeService::Existing();
        TimeService::Instance();
        return *clock_;
    }

    // The LED output service with the full test plug-in as its LED-mapping
    // plug-in, started as the engine starts it.
    LEDTestPluginProbe* StartLEDOutput()
    {
        setup_.emplace();
        plugins_.emplace();
        plugins_->Install("FULL");
        LEDTestPluginProbe* probe = plugins_->Probe();
        led_ = std::make_shared<LEDPluginTest::TestService>();
        led_->primaryMapping = (plugins_->Dir() / "mapping.stlm").wstring();
        LEDOutputDLLService::Install(led_);
        // Start from -1, so the 0 expected below must have been written by the start itself.
        int primary = -1;
        int secondary = -1;
        EXPECT_TRUE(led_->OnEngineStart(nullptr, &primary, &secondary));
        EXPECT_EQ(primary, 0);
        EXPECT_TRUE(led_->IsStrandelOutputEnabled());
        return probe;
    }

    static void SetMergerMode(LEDTestPluginProbe& probe, int mode)
    {
        // The mode is shared with the plug-in side, so it is written under the probe's own lock.
        std::lock_guard lock(probe.mutex);
        probe.mode = mode;
    }

    std::shared_ptr<ManualClock> clock_;
    // Optional, so only the tests that start the LED output pay for them. Members are destroyed
    // from last to first, so the fixture lets go of the service before the plug-in folder.
    std::optional<LEDPluginTest::ScopedSetupData> setup_;
    std::optional<LEDPluginTest::PluginFolder> plugins_;
    std::shared_ptr<LEDPluginTest::TestService> led_;
};

TEST_F(StatusPanelTest, TheLayoutHoldsEveryControlOfBothEditions)
{
    const Control controls[] = {
        {"ID_STATUS_DMXACT", wxCLASSINFO(XevStatusLED)},
        {"ID_STATUS_MIDI", wxCLASSINFO(XevStatusLED)},
        {"ID_STATUS_MSEX", wxCLASSINFO(XevStatusLED)},
        {"ID_STATUS_STRANDEL", wxCLASSINFO(XevStatusLED)},
        {"ID_LABEL_STRANDELMODE", wxCLASSINFO(wxStaticText)},
        {"ID_STATUS_QUORLNET", wxCLASSINFO(XevStatusLED)},
        {"ID_STATUS_MIROVANE", wxCLASSINFO(XevStatusLED)},
        {"ID_XEVSTATUSTEXT", wxCLASSINFO(XevStatusText)},
        {"ID_XEVK70INFOTEXT1", wxCLASSINFO(wxStaticText)},
        {"ID_XEVK70INFOTEXT2", wxCLASSINFO(wxStaticText)},
        {"ID_TIMECODE_VALUE", wxCLASSINFO(XevTimeCodeText)},
        {"ID_TIMECODE_WARNING", wxCLASSINFO(XevTCToggleButton)},
    };
    // Both editions load the same layout, so the whole list must be found each time. The editions
    // differ only in which lamp is bound and which label is visible.
    for (const uint8_t mode : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(mode));
        XevStatusPanel* panel = MakePanel(mode);
        ASSERT_NE(panel, nullptr);
        ExpectControls(*panel, controls);
        // The lamp of the other edition's peers is not bound.
        EXPECT_EQ(panel->GetMidiLED() != nullptr, mode == 1);
        EXPECT_EQ(panel->GetShowControlLED() != nullptr, mode == 0);
        EXPECT_EQ(panel->FindWindow(XRCID("ID_STATUS_MIDI_LABEL"))->IsShown(), mode == 1);
        EXPECT_EQ(panel->FindWindow(XRCID("ID_STATUS_MSEX_LABEL"))->IsShown(), mode == 0);
        EXPECT_FALSE(panel->FindWindow(XRCID("ID_XEVK70INFOTEXT1"))->IsShown());
        EXPECT_EQ(panel->GetDmxLED()->GetState(), XevStatusLED::kOff);
        // The second round starts without the strip of the first, so its look-ups cannot meet the
        // old controls.
        DestroyWindows();
    }
}

// The meter's drawing with the display service's own-displays flag given.
class StatusTextTest : public StatusPanelTest {
protected:
    void SetUp() override
    {
        StatusPanelTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "meter", wxPoint(20, 20), wxSize(200, 80)); // the toolkit owns it
        meter_ = new XevStatusText(); // a child window: owned by the frame
        // The same 151 x 43 pixels as the bitmap in Draw, so the pixel positions used below hold.
        meter_->Create(frame_, wxID_ANY, wxPoint(0, 0), wxSize(151, 43));
        meter_->SetForegroundColour(XevApplication::GetTextColour());
        meter_->SetBackgroundColour(XevApplication::GetBackgroundColour());
        meter_->Init();
        // Installed for the test alone; the base fixture's TearDown releases it again.
        displays_ = std::make_shared<DisplayerService>();
        DisplayerService::Install(displays_);
    }

    // The flag follows an engine start with a renderer and the outputs not video mapping.
    void StartDisplays(bool ownDisplays)
    {
        // A stand-in renderer: the service keeps the pointer and draws nothing through it.
        static int standIn = 0;
        displays_->CreateDisplayers(ownDisplays ? reinterpret_cast<GPU_OLD::Renderer*>(&standIn) : nullptr);
        ASSERT_EQ(displays_->HasOwnDisplays(), ownDisplays);
    }

    // With isNew the drawing starts on a fresh bitmap. Without it the drawing goes over the
    // previous one, which lets a test see what was redrawn and what was left alone.
    wxImage Draw(bool isNew = true)
    {
        if (isNew) {
            bitmap_ = wxBitmap(151, 43, -1);
        }
        meter_->DrawContent(bitmap_, isNew);
        return bitmap_.ConvertToImage();
    }

    // The bars' last rows, below the texts' descenders.
    static constexpr int kUpperBarBottom = 17;
    static constexpr int kLowerBarBottom = 39;

    // The bar's length: text-colour pixels from x = 2 along the row.
    static int BarLength(const wxImage& image, int row)
    {
        int x = 2;
        while (x < image.GetWidth() && PixelAt(image, x, row) == XevApplication::GetTextColour()) {
            ++x;
        }
        return x - 2;
    }

    // Text-colour pixels of the upper row's inside right of the bar.
    static int UpperTextPixels(const wxImage& image, int barEnd)
    {
        int count = 0;
        for (int y = 3; y < 18; ++y) {
            for (int x = barEnd + 2; x < 148; ++x) {
                count += PixelAt(image, x, y) == XevApplication::GetTextColour() ? 1 : 0;
            }
        }
        return count;
    }

    XevStatusText* meter_ = nullptr;
    std::shared_ptr<DisplayerService> displays_;
    wxBitmap bitmap_;
};

TEST_F(StatusTextTest, TheBarsScaleToTheirRatesAndStopAtTheirWidth)
{
    StartDisplays(true);
    struct Case {
        float graph;
        float engine;
        float display;
        int upper;
        int lower;
    };
    // The full bar is 146 pixels. The upper one shows engine / display, so 30 / 60 gives 73; the
    // lower one shows graph / 200, so 100 gives 73 as well. A graph rate of 1 is worth 0.73 of a
    // pixel and must give 0, so the length is cut and not rounded.
    const Case cases[] = {
        {100.0f, 60.0f, 60.0f, 146, 73},  // engine equal to display; half the graph scale
        {200.0f, 90.0f, 60.0f, 146, 146}, // above the scale: limited
        {500.0f, 30.0f, 60.0f, 73, 146},
        {1.0f, 60.0f, 0.0f, 0, 0},        // no display rate: no ratio, no bar
        {0.0f, 0.0f, 60.0f, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.graph << " " << test.engine << " " << test.display);
        EXPECT_EQ(XevStatusText::UpperBarWidth(test.engine, test.display), test.upper);
        EXPECT_EQ(XevStatusText::LowerBarWidth(test.graph), test.lower);
        meter_->SetRates(test.graph, test.engine, test.display);
        const wxImage image = Draw();
        EXPECT_EQ(BarLength(image, kUpperBarBottom), test.upper);
        EXPECT_EQ(BarLength(image, kLowerBarBottom), test.lower);
    }
}

// Goes through three drawings in a fixed order: the row hidden, the row just switched on, and the
// row already on. Each depends on the state the one before left in the meter and in the bitmap.
TEST_F(StatusTextTest, TheUpperTextsWaitForTheDrawingAfterTheRowSwitched)
{
    StartDisplays(false);
    meter_->SetRates(50.0f, 30.0f, 60.0f);
    wxImage image = Draw();
    EXPECT_EQ(BarLength(image, kUpperBarBottom), 0) << "hidden row: no bar";
    EXPECT_GT(UpperTextPixels(image, 0), 0) << "gpu and the engine rate";

    StartDisplays(true);
    // The engine rate moves from 30 to 31 because equal rates would draw nothing. The bar is then
    // 31 / 60 x 146 = 75 pixels.
    meter_->SetRates(50.0f, 31.0f, 60.0f);
    image = Draw(false);
    const int bar = XevStatusText::UpperBarWidth(31.0f, 60.0f);
    EXPECT_EQ(BarLength(image, kUpperBarBottom), bar);
    EXPECT_EQ(UpperTextPixels(image, bar), 0) << "the drawing that shows the row draws no text in it";

    // Another small change, needed to get the third drawing at all.
    meter_->SetRates(50.0f, 32.0f, 60.0f);
    image = Draw(false);
    EXPECT_GT(UpperTextPixels(image, XevStatusText::UpperBarWidth(32.0f, 60.0f)), 0) << "the display rate";

    // Unchanged rates draw nothing: a marker survives.
    {
        // The inner block releases the bitmap from this device context before the meter draws into
        // it again; a bitmap can be selected into only one at a time.
        wxMemoryDC dc(bitmap_);
        dc.SetBrush(*wxRED_BRUSH);
        dc.SetPen(*wxRED_PEN);
        dc.DrawRectangle(60, 30, 4, 4);
    }
    meter_->SetRates(50.0f, 32.0f, 60.0f);
    // The point lies inside the 4 x 4 marker that starts at (60, 30), so any repainting of the
    // lower row would cover it.
    EXPECT_EQ(PixelAt(Draw(false), 61, 31), *wxRED);
}

TEST_F(StatusPanelTest, ALampWithAMissingPictureNeverChanges)
{
    frame_ = new wxFrame(nullptr, wxID_ANY, "lamps", wxPoint(20, 20), wxSize(100, 40)); // the toolkit owns it
    auto* complete = new XevStatusLED(); // child windows: owned by the frame
    complete->Create(frame_, wxID_ANY, wxBitmap());
    auto* partial = new XevStatusLED();
    partial->Create(frame_, wxID_ANY, wxBitmap());
    const Path buttons(L"res:bitmaps/buttons/");
    complete->LoadBitmaps(buttons, L"led");
    EXPECT_TRUE(complete->GetBitmap().IsOk()) << "the off picture shows";
    // Only the off picture of this prefix exists.
    std::filesystem::copy_file(std::filesystem::path(Path(L"res:bitmaps/buttons/led-off.png").GetPath()),
                               dir_.path() / "lamp-off.png");
    partial->LoadBitmaps(Path(dir_.path().wstring()), L"lamp");
    EXPECT_TRUE(partial->GetBitmap().IsOk());

    // With pictures missing the change is refused as a whole: the state stays off too, not just
    // the picture.
    partial->SetState(XevStatusLED::kBlue);
    EXPECT_EQ(partial->GetState(), XevStatusLED::kOff);

    const wxImage off = complete->GetBitmap().ConvertToImage();
    complete->SetState(XevStatusLED::kOff);
    EXPECT_EQ(complete->GetState(), XevStatusLED::kOff);
    complete->SetState(XevStatusLED::kBlue);
    EXPECT_EQ(complete->GetState(), XevStatusLED::kBlue);
    const wxImage blue = complete->GetBitmap().ConvertToImage();
    EXPECT_NE(PixelAt(blue, 6, 6), PixelAt(off, 6, 6));
    // 9 has no picture. The lamp with a full set takes the number as its state but goes on showing
    // the blue one, so state and picture can differ.
    complete->SetState(9);
    EXPECT_EQ(complete->GetState(), 9) << "kept";
    EXPECT_EQ(PixelAt(complete->GetBitmap().ConvertToImage(), 6, 6), PixelAt(blue, 6, 6)) << "but nothing new shows";
}

TEST_F(StatusPanelTest, MergerModesShowTheirSymbols)
{
    const std::pair<int, wchar_t> symbols[] = {
        {0, L'R'},       {1, L'>'}, {2, L'<'}, {3, L' '},       {4, L'\u00D7'}, {5, L'+'},
        {6, L'-'},       {7, L'\u2238'}, {8, L' '}, {9, L'\u2298'}, {10, L' '},      {-1, L' '},
    };
    for (const auto& [mode, symbol] : symbols) {
        EXPECT_EQ(XevStatusPanel::MergerModeSymbol(mode), symbol) << mode;
    }
    const std::string text = log_->Text();
    const size_t first = text.find("Unknown Strandel merger mode");
    ASSERT_NE(first, std::string::npos);
    // The second search starts one character after the first hit, so it succeeds only if the
    // message was logged twice.
    EXPECT_NE(text.find("Unknown Strandel merger mode", first + 1), std::string::npos) << "10 and -1 both";
}

TEST_F(StatusPanelTest, TheLEDOutputLampWalksThePluginStatusTable)
{
    XevStatusPanel* panel = MakePanel(0);
    ASSERT_NE(panel, nullptr);
    LEDTestPluginProbe* probe = StartLEDOutput();
    ASSERT_NE(probe, nullptr);
    XevStatusLED* lamp = panel->GetStrandelLED();
    struct Case {
        int answer; // what the plug-in answers
        int state;
        const char* toolTip;
    };
    // The order matters. The answers 1 and 2 leave the lamp as it was, so they come after -2 and
    // must still show its red and its text. 0 comes twice, to show that the lamp recovers and
    // clears its tooltip from orange as well as from the network error.
    const Case cases[] = {
        {-2, XevStatusLED::kRed, "Strandel mapping file is not loaded"},
        {1, XevStatusLED::kRed, "Strandel mapping file is not loaded"}, // 4: unchanged
        {2, XevStatusLED::kRed, "Strandel mapping file is not loaded"}, // 5: unchanged
        {-3, XevStatusLED::kOrange, "Strandel application is outputting"},
        {0, XevStatusLED::kBlue, ""},
        {-1, XevStatusLED::kRed, "Art-Net network error"},
        {0, XevStatusLED::kBlue, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answer);
        probe->status = test.answer;
        panel->Update();
        EXPECT_EQ(lamp->GetState(), test.state);
        EXPECT_EQ(lamp->GetToolTipText(), wxString(test.toolTip));
    }

    struct Merger {
        int mode;
        const wchar_t* label;
    };
    // Mode 8 is known but has no symbol and shows empty brackets, while -1 shows no label at all.
    // Mode 7 comes last on purpose: it is the mode the label must show again after the restart
    // below.
    for (const Merger& merger : {Merger{4, L"[\u00D7]"}, Merger{0, L"[R]"}, Merger{8, L"[ ]"}, Merger{9, L"[\u2298]"},
                                 Merger{-1, L""}, Merger{7, L"[\u2238]"}}) {
        SetMergerMode(*probe, merger.mode);
        panel->Update();
        EXPECT_EQ(panel->GetMergerLabel()->GetLabel(), wxString(merger.label)) << merger.mode;
    }
    KeepScreenshot(frame_, "status-strip.png");

    // Off: lamp and label cleared. On again with the status it had before:
    // the lamp and the label show it again.
    led_->OnEngineStop();
    panel->Update();
    EXPECT_EQ(lamp->GetState(), XevStatusLED::kOff);
    EXPECT_EQ(panel->GetMergerLabel()->GetLabel(), wxString());
    int primary = -1;
    int secondary = -1;
    ASSERT_TRUE(led_->OnEngineStart(nullptr, &primary, &secondary));
    panel->Update();
    EXPECT_EQ(lamp->GetState(), XevStatusLED::kBlue);
    EXPECT_EQ(panel->GetMergerLabel()->GetLabel(), wxString(L"[\u2238]"));
    // Stops the output before the fixture takes its service and plug-in folder down.
    led_->OnEngineStop();
}

TEST_F(StatusPanelTest, TheDMXLampHoldsATenthOfASecondAndWarnsOfAFeedbackLoop)
{
    // The clock comes before the device and the strip, so that both only ever see its time.
    ManualClock& clock = InstallClock();
    clock.milliseconds = 9000;
    auto device = std::make_unique<ZelTest::TestDMXDevice>(L"Console");
    // The service takes over the device, so a plain pointer is kept to drive it.
    ZelTest::TestDMXDevice* console = device.get();
    DMXService::Instance()->AddDevice(std::move(device));
    ASSERT_TRUE(XevApplication::GetInstance()->OpenDmxInput());
    ASSERT_NE(console->GetChannel(L"1"), nullptr);
    XevStatusPanel* panel = MakePanel(1);
    ASSERT_NE(panel, nullptr);
    XevStatusLED* lamp = panel->GetDmxLED();

    struct Step {
        int64_t milliseconds;
        int level; // -1: no datagram; the same level again: no change
        int state;
    };
    // A change lights the lamp for 100 ms: the one at 10000 still shows at 10090 and is over at
    // exactly 10100. The repeated 200 at 10050 must not start the time again, or the lamp would
    // still be blue at 10100. The repeated 10 at 10350 comes 150 ms after its change and lights
    // nothing.
    const Step steps[] = {
        {9500, -1, XevStatusLED::kOff},
        {10000, 200, XevStatusLED::kBlue},
        {10050, 200, XevStatusLED::kBlue},
        {10090, -1, XevStatusLED::kBlue},
        {10100, -1, XevStatusLED::kOff},
        {10200, 10, XevStatusLED::kBlue},
        {10350, 10, XevStatusLED::kOff}, // repeated, unchanged
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.milliseconds);
        // The time is set before the poll, so a change counts from its own step.
        clock.milliseconds = step.milliseconds;
        if (step.level >= 0) {
            console->SetLevel(0, 1, static_cast<uint8_t>(step.level));
            // The engine's poll hands the change on, as every frame does.
            console->Poll(0.0);
        }
        panel->Update();
        EXPECT_EQ(lamp->GetState(), step.state);
    }

    // The LED output sends on universes 100 to 102 (the test plug-in's).
    StartLEDOutput();
    panel->Update();
    EXPECT_EQ(lamp->GetState(), XevStatusLED::kOff) << "the input listens to universe 0 only";
    // Universe 101 lies within the output's 100 to 102, so the program would receive what it
    // sends, and the lamp turns red.
    console->SetUniverses(101, 1);
    panel->Update();
    EXPECT_EQ(lamp->GetState(), XevStatusLED::kRed);
    clock.milliseconds = 10400;
    // 99 differs from the last level 10, so this counts as activity and would show blue if the
    // loop did not come first.
    console->SetLevel(0, 1, 99);
    console->Poll(0.0);
    panel->Update();
    EXPECT_EQ(lamp->GetState(), XevStatusLED::kRed) << "also while DMX arrives";
    led_->OnEngineStop();
}

TEST_F(StatusPanelTest, WithoutTimecodeTheWarningShowsAndAClickShowsItsMessageForTwoSeconds)
{
    XevStatusPanel* panel = MakePanel(1);
    ASSERT_NE(panel, nullptr);
    XevTCToggleButton* warning = panel->GetTimecodeWarning();
    // Update is not called here, so the message can only come from the strip's own timer while
    // events are handled.
    ASSERT_TRUE(PumpUntil([&] { return panel->GetMessage() == L"No audio in"; })) << "the refresh timer runs";
    EXPECT_TRUE(warning->IsShown());
    EXPECT_FALSE(panel->GetTimecodeTimer().IsRunning());
    Settle();

    WidgetInput input;
    const wxSize size = warning->GetClientSize();
    ASSERT_TRUE(input.ClickUntil(*warning, wxPoint(size.x / 2, size.y / 2),
                                 [&] { return panel->GetTimecodeField()->GetValueText() == "No audio in"; }));
    // Taken when the message has already been seen, so a little of its two seconds is gone. The
    // lower limit of 1800 ms allows for that. This test runs on the system's clock, not on the
    // manual one.
    const auto clicked = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return panel->GetTimecodeField()->GetValueText() != "No audio in"; }));
    EXPECT_GE(std::chrono::steady_clock::now() - clicked, std::chrono::milliseconds(1800));
}

TEST_F(StatusPanelTest, TheVideoMappingLampFollowsTheOutputMode)
{
    XevStatusPanel* panel = MakePanel(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetMirovaneLED()->GetState(), XevStatusLED::kOff);
    // Changes one field in a copy of the current settings, so the other settings stay as they are.
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.displayOutputMode = 1;
    Preferences::Instance()->SetSettings(record);
    // Read straight after the settings are stored, without Update, so the lamp must be switched by
    // the change itself.
    EXPECT_EQ(panel->GetMirovaneLED()->GetState(), XevStatusLED::kBlue);
    record.displayOutputMode = 0;
    Preferences::Instance()->SetSettings(record);
    EXPECT_EQ(panel->GetMirovaneLED()->GetState(), XevStatusLED::kOff);
}

// Needs no window, as the function is static, so it runs without the fixture and is not skipped
// with it. Rates of zero and below get the same 100 ms as 25.
TEST(StatusPanelTimecode, ThePeriodFollowsTheFrameRate)
{
    const std::pair<int, int> periods[] = {{25, 100}, {30, 99}, {24, 98}, {0, 100}, {-5, 100}};
    for (const auto& [rate, milliseconds] : periods) {
        EXPECT_EQ(XevStatusPanel::TimecodeMilliseconds(rate), milliseconds) << rate;
    }
}

} // namespace
