/*
 * Drives a whole frame against a fake engine and checks what reaches that engine, the user and the
 * model. A test sets the fake's state and the preferences, makes a frame, then ticks it by hand,
 * sends it a menu command or closes it, and compares the recorded engine calls, the messages shown
 * and the values held by the model. The engine, project, control room and preferences are reached
 * through shared instances, so a test sets what the frame reads at its start before making the
 * frame. The two tables at the top list the expected wiring; the test near the end walks them once
 * after the start and again after a reset.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include "Application/EngineAdapter.h"
#include "Controllers/ControlRoom.h"
#include "Controllers/FixtureNamer.h"
#include "EditionFrameTestFixture.h"
#include "FakeEngineControl.h"
#include "FakeQoxIntegration.h"
#include "LED/LEDOutputDLLService.h"
#include "LayoutPanelTestFixture.h"
#include "Model/ControlVariable.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "RecordingMessageBox.h"
#include "System/MainThreadTasks.h"
#include "UI/PreferencesDialog.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevParameterPanel.h"
#include "UI/XevUltorFrame.h"
#include "UIBase/Widgets/XevSliders.h"
#include "ZelTest/PublishingEditor.h"

namespace {

// One control of the fixture wiring: its name, the parameter it drives and
// the value a reset writes (kKept: not reset).
struct WiredControl {
    // The name without prefix or layer number; the test adds these, so TRANSPARENCY on layer 2 is
    // looked up as MS_TRANSPARENCY_2 and BRIGHTNESS on the master as MF_BRIGHTNESS.
    const wchar_t* name;
    // Must hold at least four characters, since CodeOf reads exactly four. Case and padding count:
    // "VFIl" ends in a small letter and "HUE_" is filled up with an underscore.
    const char* code;
    // Also the value expected right after the frame's start, before anything is written to the
    // control.
    float reset;
};
// Lies outside the 0 to 1 range of the real reset values in both tables, so it can't be taken for
// one. The tests compare it with !=, which is exact here because the same constant is stored and
// compared.
constexpr float kKept = -1.0f;

// The 67 layer controls in the order they are bound.
constexpr WiredControl kLayerControls[] = {
    {L"TRANSPARENCY", "TRSP", 0.0f},      {L"COPYMODE", "CPMD", 0.0f},         {L"EFFECTLIBRARY", "FLIB", 0.0f},
    {L"EFFECT", "EFCT", 0.0f},            {L"FXPARAM1", "FXP1", 0.5f},         {L"FXPARAM2", "FXP2", 0.5f},
    {L"FXPARAM3", "FXP3", 0.5f},          {L"FXPARAM4", "FXP4", 0.5f},         {L"POSITIONX", "POSX", 0.5f},
    {L"POSITIONY", "POSY", 0.5f},         {L"POSITIONZ", "POSZ", 0.5f},        {L"ROTATIONXMODE", "RTMX", 0.0f},
    {L"ROTATIONYMODE", "RTMY", 0.0f},     {L"ROTATIONZMODE", "RTMZ", 0.0f},    {L"ROTATIONX", "ROTX", 0.5f},
    {L"ROTATIONY", "ROTY", 0.5f},         {L"ROTATIONZ", "ROTZ", 0.5f},        {L"SIZEX", "SIZX", 1.0f},
    {L"SIZEY", "SIZY", 1.0f},             {L"OUTPUT", "OUTP", 0.0f},           {L"RED", "RED_", 1.0f},
    {L"GREEN", "GREN", 1.0f},             {L"BLUE", "BLUE", 1.0f},             {L"HUE", "HUE_", 0.0f},
    {L"SATURATION", "SATU", 0.5f},        {L"VALUE", "VALU", 0.5f},            {L"BRIGHTNESS", "BRTS", 0.5f},
    {L"CONTRAST", "CNTT", 0.0f},          {L"ASPECTRATIO", "ASPR", 0.0f},      {L"SOUNDVOLUME", "SVOL", 0.5f},
    {L"SOUNDPAN", "SPAN", 0.5f},          {L"CROPPINGPOINT1X", "CP1X", 0.5f},  {L"CROPPINGPOINT1Y", "CP1Y", 0.5f},
    {L"CROPPINGPOINT2X", "CP2X", 0.5f},   {L"CROPPINGPOINT2Y", "CP2Y", 0.5f},  {L"CROPPINGPOINT3X", "CP3X", 0.5f},
    {L"CROPPINGPOINT3Y", "CP3Y", 0.5f},   {L"CROPPINGPOINT4X", "CP4X", 0.5f},  {L"CROPPINGPOINT4Y", "CP4Y", 0.5f},
    {L"CROPPINGSOFTNESS", "CSOF", 0.0f},  {L"MASKTYPE", "MSKT", 0.0f},         {L"MASKCENTER", "MSKC", 0.5f},
    {L"MASKWIDTH", "MSKW", 0.2f},         {L"MASKSMOOTH", "MSKS", 0.1f},       {L"VISUALLIBRARY", "VLIB", 0.0f},
    {L"VISUALFILE", "VFIl", 0.0f},        {L"SHAPE", "SHAP", 0.0f},            {L"TILING", "TILE", 0.0f},
    {L"MOVIESPEED", "MSPD", 0.25f},       {L"MOVIELOOPMODE", "MLPM", 0.0f},    {L"MOVIESTARTPOINT", "MSTP", kKept},
    {L"MOVIELOOPBEGIN", "MLPB", 0.0f},    {L"MOVIELOOPEND", "MLPE", 1.0f},     {L"MOVIEPLAYPAUSE", "MPPE", kKept},
    {L"KEYSTONEMODE", "KTMO", 0.0f},      {L"KEYSTONEX1", "KTX1", 0.0f},       {L"KEYSTONEX2", "KTX2", 0.0f},
    {L"KEYSTONEX3", "KTX3", 0.0f},        {L"KEYSTONEX4", "KTX4", 0.0f},       {L"KEYSTONEY1", "KTY1", 0.0f},
    {L"KEYSTONEY2", "KTY2", 0.0f},        {L"KEYSTONEY3", "KTY3", 0.0f},       {L"KEYSTONEY4", "KTY4", 0.0f},
    {L"TEXT", "TEXT", 0.0f},              {L"LYRICSNEXT", "LPRV", kKept},      {L"LYRICSPREVIOUS", "LNXT", kKept},
    {L"LYRICSRESET", "LRST", kKept},
};

// The 19 master controls. The corners are numbered as the master control
// numbers them (3 bottom-left); the merger controls drive its STMM and STMI.
constexpr WiredControl kMasterControls[] = {
    {L"MASTERMASK", "MASK", 0.0f},     {L"KEYSTONEX1", "TOLX", 0.0f},     {L"KEYSTONEY1", "TOLY", 0.0f},
    {L"KEYSTONEX2", "TORX", 0.0f},     {L"KEYSTONEY2", "TORY", 0.0f},     {L"KEYSTONEX3", "BOLX", 0.0f},
    {L"KEYSTONEY3", "BOLY", 0.0f},     {L"KEYSTONEX4", "BORX", 0.0f},     {L"KEYSTONEY4", "BORY", 0.0f},
    {L"BRIGHTNESS", "BRIG", 0.5f},     {L"CONTRAST", "CONT", 0.0f},       {L"SOFTEDGEWIDTH", "SEWD", 0.0f},
    {L"SOFTEDGECURVE", "SECV", 0.5f},  {L"SOFTEDGESETUP", "SEST", 0.0f},  {L"MASTERVOLUME", "MVOL", 0.5f},
    {L"MASTERBLACKOUT", "MBLK", 0.0f}, {L"LAYERSELECT", "LSEL", 0.0f},    {L"STRANDELMODE", "STMM", kKept},
    {L"STRANDELMERGERINTENSITY", "STMI", kKept},
};

// Turns a table's code into the form the model is searched by. The pointer must have four readable
// characters; anything after them is ignored.
FourCharCode CodeOf(const char* code)
{
    // A local array of four letters and a terminator has the same type as a literal such as
    // "TRSP", which is how the other tests here pass a code. The bare pointer has lost that
    // length.
    const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
    return MakeFourCharCode(letters);
}

} // namespace

namespace {

// The fixture edition's frame.
class UltorFrameTest : public EditionFrameTest<XevUltorFrame> {
protected:
    UltorFrameTest()
        : EditionFrameTest(0)
    {
    }
};

using Calls = std::vector<std::string>;

TEST_F(UltorFrameTest, InitStartsTheEngineWindowedIntoTheHiddenContextWindow)
{
    // Built by hand so that Init itself can be checked. The frame takes ownership of the
    // FakeEngine, while the test goes on reading the recorded calls through engine_. As a
    // top-level window the frame is destroyed by the toolkit, so there is no delete here.
    auto* frame = new XevUltorFrame(std::make_unique<FakeEngine>(engine_)); // a toolkit window
    wchar_t program[] = L"Pravion";
    // Only the program name is passed, so nothing asks for full screen and the engine is expected
    // to start windowed.
    wchar_t* argv[] = {program};
    // Fatal on failure, because the checks below look at windows and timers of a frame that has
    // started.
    ASSERT_TRUE(frame->Init(1, argv));
    EXPECT_EQ(engine_->calls, (Calls{"start windowed"}));
    ASSERT_NE(frame->GetContextWindow(), nullptr);
    // The engine gets a window to start into, but the user must neither see it nor be able to give
    // it input.
    EXPECT_FALSE(frame->GetContextWindow()->IsShown());
    EXPECT_FALSE(frame->GetContextWindow()->IsEnabled());
    EXPECT_TRUE(frame->GetHeartbeatTimer().IsRunning());
    EXPECT_EQ(Project::Instance()->GetIntegrationLink()->GetFrameLink(), frame);
}

// Each tick does one of three things: a pending full-screen request once the
// engine runs, else a restart asked for, else its normal work; the model is
// brought up to date before the engine step and the layer selection after it.
TEST_F(UltorFrameTest, EachTickServesTheFullscreenRequestARestartOrNormalWorkInThatOrder)
{
    // The argument only records a request. It is served by a later tick, once the engine reports
    // that it runs.
    XevUltorFrame* frame = MakeFrame({L"-fullscreen"});
    XevParameterPanel* panel = frame->GetParameterPanel();
    ASSERT_NE(panel, nullptr);
    Project* project = Project::Instance();
    // The cast gives null both when no window has this id and when the window is of another class,
    // so the check below covers both.
    auto* slider = dynamic_cast<XevSlider*>(panel->FindWindow(XRCID("ID_LAYER_TRANSPARENCY")));
    ASSERT_NE(slider, nullptr);

    // Still starting: the request waits; nothing to restart.
    EXPECT_TRUE(Tick(*frame));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(EngineAdapter::Instance()->IsFullscreen());

    // Running, and a restart asked for in the same tick: full screen first.
    engine_->state = EngineAdapter::kRunning;
    EngineNotice();
    ControlRoom* room = ControlRoom::Instance();
    room->FindVariableStub(LayerFixtureNamer(0).GetChannelName(L"TRANSPARENCY"))->SetValue(true, 0.6f);
    // Picks a value that selects layer 2. With four layers the divisor is 4 - 1/4 = 3.75 and the
    // value 2.5 / 3.75, about 0.667. Multiplied by 3.75 again it gives 2.5, halfway between two
    // whole numbers, so a rounding error can't tip the selection to a neighbouring layer.
    const float n = static_cast<float>(project->GetLayerCount());
    room->FindVariableStub(MasterFixtureNamer().GetChannelName(L"LAYERSELECT"))
        ->SetValue(true, (2.5f / (n - 1.0f / n)));
    float sliderAtStop = -1.0f;
    Layer* panelLayerAtStop = nullptr;
    // The stop call is the probe for the order inside a tick: what the slider and the panel show
    // at that moment tells which work came before the engine step and which is still to come. The
    // starting values -1 and null would remain if the engine were never stopped.
    engine_->onStop = [&] {
        sliderAtStop = slider->GetValue();
        panelLayerAtStop = panel->GetLayer();
    };
    EXPECT_TRUE(Tick(*frame));
    // One stop and one start, although a restart was asked for as well: the tick serves the
    // request and leaves the restart alone.
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start fullscreen"}));
    EXPECT_TRUE(FullscreenItem(*frame)->IsChecked());
    EXPECT_NEAR(sliderAtStop, 0.6f, 1e-6f) << "the project was updated before the engine step";
    EXPECT_EQ(panelLayerAtStop, project->GetLayer(0)) << "the selection follows after the engine step";
    // Compared after the tick has ended. The same tick that still showed layer 0 during the stop
    // has moved the panel to layer 2.
    EXPECT_EQ(panel->GetLayer(), project->GetLayer(2));

    // The restart waited for this tick; the request was served once.
    EXPECT_TRUE(Tick(*frame));
    // This is the postponed restart. It starts full screen again because a restart keeps the mode
    // the engine is in. The probe above runs again here and overwrites its two values, so they
    // have to be checked before this tick.
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start fullscreen"}));
    EXPECT_TRUE(Tick(*frame));
    EXPECT_TRUE(TakeCalls().empty()) << "a normal tick leaves the engine alone";
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(UltorFrameTest, OnlyAnArgumentThatIsExactlyFullscreenAsksForIt)
{
    // Set to running before the first tick, so that a request, had one been taken from the
    // arguments, would be served at once and show up in the calls.
    engine_->state = EngineAdapter::kRunning;
    // One near miss of each kind: a longer word, a second dash, no dash, and capitals. The
    // comparison is of the whole argument and respects case.
    XevUltorFrame* frame = MakeFrame({L"-fullscreenx", L"--fullscreen", L"fullscreen", L"-FULLSCREEN"});
    EXPECT_TRUE(Tick(*frame));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(EngineAdapter::Instance()->IsFullscreen());
}

// A restart found in the set-up-failed state tells the user every time and
// starts again windowed.
TEST_F(UltorFrameTest, ARestartAfterAFailedSetUpShowsTheMessageEachTimeAndGoesWindowed)
{
    XevUltorFrame* frame = MakeFrame();
    engine_->state = EngineAdapter::kSetupFailed;
    // Counting from 1 lets the pass number serve as the expected number of messages so far.
    for (size_t time = 1; time <= 2; ++time) {
        // Asked for anew in each pass, since the restart of the pass before went windowed. Without
        // it the second pass would not show that full screen is given up.
        EngineAdapter::Instance()->SetFullscreen(true, nullptr);
        EngineNotice();
        EXPECT_TRUE(Tick(*frame));
        EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
        ASSERT_EQ(messages_->shown.size(), time);
        EXPECT_EQ(messages_->shown.back().text, L"The engine failed to start, please check the display preferences.");
        EXPECT_EQ(messages_->shown.back().caption, XevApplication::GetInstance()->GetVersionTitle(true));
        EXPECT_EQ(messages_->shown.back().style, wxOK | wxICON_ERROR);
    }
    // A restart in any other state says nothing.
    engine_->state = EngineAdapter::kRunning;
    // The mode is still windowed from the last failed pass, hence the windowed start; only the
    // message must stay away, so the count remains at 2.
    EngineNotice();
    EXPECT_TRUE(Tick(*frame));
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
    EXPECT_EQ(messages_->shown.size(), 2u);
}

// The refusal changes nothing: the timers run and the frame still hears the
// preferences; once out of full screen the close goes through.
TEST_F(UltorFrameTest, CloseWhileFullscreenIsRefusedAndPreferenceChangesStillReachTheWindow)
{
    XevUltorFrame* frame = MakeFrame();
    // Started explicitly, so that the check after the refused close has a running timer to find
    // and the check after the accepted one sees it stopped.
    frame->GetHeartbeatTimer().Start(XevFrame::kHeartbeatMilliseconds);
    // Turns null when the frame is destroyed, which lets the test ask about the frame afterwards
    // without touching a dead pointer.
    const wxWeakRef<XevUltorFrame> alive(frame);
    EngineAdapter::Instance()->SetFullscreen(true, nullptr);
    // Setting the mode on the adapter does not tick the menu item; this brings the two into step,
    // which the check of the stale item further down depends on.
    frame->UpdateFullscreenMenuItem();

    // Close gives false when the close event is vetoed.
    EXPECT_FALSE(frame->Close());
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text,
              L"Cannot exit application while fullscreen is activated. Please leave fullscreen first.");
    EXPECT_EQ(messages_->shown[0].caption, L"Zelkor Pravion");
    EXPECT_EQ(messages_->shown[0].style, wxOK | wxICON_INFORMATION);
    // The toolkit deletes closed top-level windows in idle time. Running that step now shows that
    // the refused close has not queued the frame for deletion.
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(frame->GetHeartbeatTimer().IsRunning());
    EXPECT_TRUE(frame->GetDiscoveryTimer().IsRunning());
    EXPECT_TRUE(TakeCalls().empty()) << "the engine keeps running";

    // The engine left full screen behind the frame's back: a preferences
    // change brings the menu item up to date.
    EngineAdapter::Instance()->SetFullscreen(false, nullptr);
    // Confirms that the item is out of date, otherwise the check after the preferences change
    // would prove nothing.
    ASSERT_TRUE(FullscreenItem(*frame)->IsChecked());
    Preferences::Record record = Preferences::Instance()->GetSettings();
    // Flipping the flag makes the record differ from the stored one whatever it held. The setting
    // has nothing to do with full screen: the news of a change is what matters.
    record.layerPreviewTextBold = !record.layerPreviewTextBold;
    Preferences::Instance()->SetSettings(record);
    EXPECT_FALSE(FullscreenItem(*frame)->IsChecked());

    EXPECT_TRUE(frame->Close());
    // Still the one message from the refusal; the accepted close adds none.
    EXPECT_EQ(messages_->shown.size(), 1u);
    // The timers are checked before idle processing, while the frame still exists. They must
    // already be stopped then, or a tick could reach a frame that is closing.
    EXPECT_FALSE(frame->GetHeartbeatTimer().IsRunning());
    EXPECT_FALSE(frame->GetServerControlTimer().IsRunning());
    EXPECT_FALSE(frame->GetDiscoveryTimer().IsRunning());
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(alive) << "the closed frame is destroyed";
}

TEST_F(UltorFrameTest, ClosingWhileFullscreenIsLetThroughWhenTheApplicationAsks)
{
    XevUltorFrame* frame = MakeFrame();
    EngineAdapter::Instance()->SetFullscreen(true, nullptr);
    // Marks the close as the application's own. The frame then skips the full-screen refusal that
    // a user's close runs into.
    frame->SetClosingRequested();
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(messages_->shown.empty());
    wxTheApp->ProcessIdle();
    // A top-level window leaves this list when it is destroyed, so an empty list shows that the
    // frame is really gone and not just hidden.
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

// A relaunch asked for by the preferences closes the frame although the
// engine is full screen, and the application learns of it.
TEST_F(UltorFrameTest, ARelaunchFromThePreferencesClosesTheFrameWhileFullscreen)
{
    XevUltorFrame* frame = MakeFrame();
    EngineAdapter::Instance()->SetFullscreen(true, nullptr);
    PreferencesDialogResult result;
    result.restartApplication = true;
    frame->ApplyPreferences(result);
    // Read before the idle step below, which deletes the closed frame. ApplyPreferences has closed
    // it already, but the object is still there at this point.
    EXPECT_TRUE(frame->IsRelaunchRequested());
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_TRUE(XevApplication::GetInstance()->ShouldRestart());
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

TEST_F(UltorFrameTest, ToggleFullscreenRestartsTheRunningEngineTheOtherWay)
{
    XevUltorFrame* frame = MakeFrame();
    // The engine is not running yet, so the command is refused: nothing is called and only the log
    // tells why.
    Command(*frame, "ID_MENU_FULLSCREEN");
    EXPECT_TRUE(TakeCalls().empty()) << "not while the engine is starting";
    EXPECT_NE(log_->TakeNew().find("FullScreen failed, Engine Adapter is not running"), std::string::npos);

    engine_->state = EngineAdapter::kRunning;
    Command(*frame, "ID_MENU_FULLSCREEN");
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start fullscreen"}));
    // The integration link is told the mode as well, 1 for full screen and 0 for windowed, and
    // must follow each toggle.
    EXPECT_EQ(Project::Instance()->GetIntegrationLink()->GetEngineMode(), 1);
    EXPECT_TRUE(frame->GetHeartbeatTimer().IsRunning());
    Command(*frame, "ID_MENU_FULLSCREEN");
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
    EXPECT_EQ(Project::Instance()->GetIntegrationLink()->GetEngineMode(), 0);
}

// In video-mapping output without the editor the program puts the mapping's
// displays up itself, so it needs one enabled.
TEST_F(UltorFrameTest, ToggleFullscreenInVideoMappingOutputNeedsAnEnabledFullscreenDisplay)
{
    XevUltorFrame* frame = MakeFrame();
    engine_->state = EngineAdapter::kRunning;
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.displayOutputMode = 1;
    Preferences::Instance()->SetSettings(record);
    // The setting under test only matters while the mapping comes from the file; with an editor
    // linked the check for an enabled display would not be reached in this form.
    ASSERT_EQ(Project::Instance()->GetIntegrationLink()->GetLinkState(), QoxIntegrationService::kLinkFile);
    // Drops whatever the change of settings made the engine do, so that the next check sees the
    // command alone.
    TakeCalls();
    Command(*frame, "ID_MENU_FULLSCREEN");
    EXPECT_TRUE(TakeCalls().empty());
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, L"The video mapping file does not contain any enabled fullscreen displays!\n"
                                        L"Enable a fullscreen display in the Mirovane.");
    EXPECT_EQ(messages_->shown[0].caption, XevApplication::GetInstance()->GetVersionTitle(true));
    EXPECT_EQ(messages_->shown[0].style, wxOK | wxICON_WARNING);
    EXPECT_FALSE(EngineAdapter::Instance()->IsFullscreen());
}

#ifdef ZEL_STAND_IN_EDITOR
// In video-mapping output the engine restarts, windowed, when the link to the
// editor comes up: the editor shows the output then.
TEST_F(UltorFrameTest, AVideoMappingLinkThatChangesSinceTheEngineStartedRestartsIt)
{
    // The process id keeps test processes that run at the same time from sharing one memory
    // segment.
    const std::string segment = "UltorFrameEditor_" + std::to_string(::getpid());
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.displayOutputMode = 1;
    // Widens character by character, which is enough because the name holds only ASCII letters, an
    // underscore and digits.
    record.mirovaneSharedMemoryName = std::wstring(segment.begin(), segment.end());
    Preferences::Instance()->SetSettings(record);
    XevUltorFrame* frame = MakeFrame();
    QoxIntegrationService* link = Project::Instance()->GetIntegrationLink().get();
    ASSERT_EQ(link->GetLinkState(), QoxIntegrationService::kLinkFile);
    // The link state found at the start is the one to compare with. Several ticks show that an
    // unchanged state never counts as a change.
    for (int i = 0; i < 5; ++i) {
        Tick(*frame);
    }
    EXPECT_TRUE(TakeCalls().empty()) << "the link is as it was at the start";

    std::unique_ptr<ZelTest::StandInEditor> editor = ZelTest::StartPublishingEditor(segment, 1, 64, 32, 64, 32);
    ASSERT_NE(editor, nullptr);
    // Set to full screen first, so that the windowed start expected below is a real change of mode
    // and not just the mode the engine had.
    EngineAdapter::Instance()->SetFullscreen(true, nullptr);
    link->SetEngineMode(1);
    // The frame is ticked inside the condition, since the link state moves on while the frame
    // works. Waiting ends with the tick that finds the editor, and the restart must have happened
    // by then: the calls are taken straight afterwards.
    EXPECT_TRUE(PumpUntil([&] {
        Tick(*frame);
        return link->GetLinkState() == QoxIntegrationService::kLinkEditor;
    }));
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
    // The editor shows the output now, full screen as the media server had it.
    EXPECT_EQ(link->GetEngineMode(), 1);
    // The new state has become the one to compare with, so the following tick finds no difference.
    Tick(*frame);
    EXPECT_TRUE(TakeCalls().empty()) << "once";
}
#endif

// What the preferences ask for once their dialog closed with OK.
TEST_F(UltorFrameTest, PreferencesRestartTheEngineResetTheParametersAndKeepTheVideoMappingFlag)
{
    XevUltorFrame* frame = MakeFrame();
    ControlRoom* room = ControlRoom::Instance();
    VariableStub* transparency = room->FindVariableStub(LayerFixtureNamer(1).GetChannelName(L"TRANSPARENCY"));
    VariableStub* start = room->FindVariableStub(LayerFixtureNamer(1).GetChannelName(L"MOVIESTARTPOINT"));
    ASSERT_NE(transparency, nullptr);
    ASSERT_NE(start, nullptr);
    // Two controls of the same layer with different fates: the transparency goes back to 0 on a
    // reset, while the movie start point is one of the kept ones.
    transparency->SetValue(true, 0.7f);
    start->SetValue(true, 0.3f);
    Layer* layer = Project::Instance()->GetLayer(1);

    PreferencesDialogResult result;
    result.restartEngine = true;
    result.videoMappingChanged = true;
    result.quorlNetMappingChanged = true;
    result.strandelMappingChanged = true;
    // Takes the result by reference and clears the two other mapping flags once it has dealt with
    // them. The video mapping flag stays set for the caller to read.
    frame->ApplyPreferences(result);
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
    EXPECT_TRUE(result.videoMappingChanged);
    EXPECT_FALSE(result.quorlNetMappingChanged);
    EXPECT_FALSE(result.strandelMappingChanged);
    // The engine has restarted, but the value written before is still there: a restart alone does
    // not touch the parameters.
    EXPECT_NEAR(layer->FindVariable(MakeFourCharCode("TRSP"))->GetValue(), 0.7f, 1e-6f) << "no reset asked";
    EXPECT_TRUE(frame->GetHeartbeatTimer().IsRunning());

    // The same result is used again. Its restartEngine flag is still set, which is why a second
    // stop and start are expected.
    result.resetParameters = true;
    frame->ApplyPreferences(result);
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
    EXPECT_NEAR(layer->FindVariable(MakeFourCharCode("TRSP"))->GetValue(), 0.0f, 1e-6f);
    EXPECT_NEAR(layer->FindVariable(MakeFourCharCode("MSTP"))->GetValue(), 0.3f, 1e-6f) << "not reset";

    // Nothing asked: nothing restarts.
    PreferencesDialogResult nothing;
    // A result straight from its constructor has no request set.
    frame->ApplyPreferences(nothing);
    EXPECT_TRUE(TakeCalls().empty());
}

// Work another thread posts runs on the user-interface thread when the frame
// is idle.
TEST_F(UltorFrameTest, WorkPostedFromAnotherThreadRunsWhenTheFrameIsIdle)
{
    XevUltorFrame* frame = MakeFrame();
    frame->Show();
    std::optional<std::thread::id> ranOn;
    // Joined at once, so the post is complete before the next line. An empty ranOn then proves
    // that posting does not run the work on the posting thread.
    std::thread([&ranOn] { MainThreadTasks::Instance()->Post([&ranOn] { ranOn = std::this_thread::get_id(); }); })
        .join();
    EXPECT_FALSE(ranOn.has_value());
    // The idle event is sent by hand, which runs the posted work at a known moment and not
    // whenever the event loop happens to be idle.
    wxIdleEvent idle;
    frame->ProcessWindowEvent(idle);
    ASSERT_TRUE(ranOn.has_value());
    EXPECT_EQ(*ranOn, std::this_thread::get_id());
}

// Until the preferences dialog is built the menu item asks for it and the
// frame goes on as after Cancel.
TEST_F(UltorFrameTest, ThePreferencesItemShowsTheDialogAndCancelLeavesTheEngineAlone)
{
    XevUltorFrame* frame = MakeFrame();
    // Drops the messages of the frame's start, so that the text searched for below can only come
    // from the command.
    log_->TakeNew();
    wxWindow* shown = nullptr;
    // Queued before the command, because showing a modal dialog blocks until it ends. The dialog's
    // own event loop runs this call, which finds the dialog and cancels it; queued after the
    // command it would never get the chance.
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<PreferencesDialog*>(window); dialog != nullptr && dialog->IsModal()) {
                // Kept only to be compared with null later, as the dialog may be gone by the time
                // the command returns.
                shown = dialog;
                // Ends the modal loop without destroying the window, so the list being walked here
                // stays intact.
                dialog->EndModal(wxID_CANCEL);
            }
        }
    });
    Command(*frame, "ID_PREFERENCE_MENU");
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(log_->TakeNew().find("Preferences dialog shown"), std::string::npos);
    EXPECT_TRUE(TakeCalls().empty());
}

} // namespace

namespace {

// The wiring as the frame's start makes it: every name reaches its
// parameter on every layer, and the start and a reset with the parameters
// leave each at its default, but for the controls a reset keeps.
TEST_F(UltorFrameTest, EveryLayerAndMasterControlDrivesItsParameterAndTakesItsDefault)
{
    // The loops below run over whatever the tables hold, so a row lost from a table would go
    // unnoticed without this count.
    static_assert(std::size(kLayerControls) == 67 && std::size(kMasterControls) == 19);
    Preferences::Record record = Preferences::Instance()->GetSettings();
    // Stored before the frame is made, because the start is what carries them into the master
    // control. An intensity of 40 is expected there as 0.4.
    record.strandelMergerMode = 3;
    record.strandelMergerIntensity = 40;
    Preferences::Instance()->SetSettings(record);
    XevUltorFrame* frame = MakeFrame();
    ControlRoom* room = ControlRoom::Instance();
    Project* project = Project::Instance();
    MasterControl* master = MasterControl::Instance();
    // The merger controls start from the stored settings.
    EXPECT_FLOAT_EQ(master->FindVariable(CodeOf("STMM"))->GetValue(), LEDOutputDLLService::MergerModeToValue(3));
    EXPECT_FLOAT_EQ(master->FindVariable(CodeOf("STMI"))->GetValue(), 0.4f);

    // The names are put together here and not taken from the namer, so a mistake in the namer
    // can't hide itself by appearing on both sides.
    const auto layerStub = [room](const WiredControl& control, int layer) {
        return room->FindVariableStub(L"MS_" + std::wstring(control.name) + L"_" + std::to_wstring(layer));
    };
    const auto masterStub = [room](const WiredControl& control) {
        return room->FindVariableStub(L"MF_" + std::wstring(control.name));
    };
    for (int layer = 0; layer < project->GetLayerCount(); ++layer) {
        for (const WiredControl& control : kLayerControls) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << " " << control.code);
            VariableStub* stub = layerStub(control, layer);
            ControlVariable* variable = project->GetLayer(layer)->FindVariable(CodeOf(control.code));
            ASSERT_NE(stub, nullptr);
            ASSERT_NE(variable, nullptr);
            if (control.reset != kKept) {
                EXPECT_FLOAT_EQ(variable->GetValue(), control.reset) << "after start";
            }
            // Differs from each reset value in the tables and from layer to layer: 0.125, 0.135,
            // 0.145 and 0.155 for layers 0 to 3. A control that drove nothing, or the wrong layer,
            // would leave its own parameter at another value.
            const float value = 0.125f + 0.01f * static_cast<float>(layer);
            stub->SetValue(true, value);
            EXPECT_FLOAT_EQ(variable->GetValue(), value);
        }
    }
    for (const WiredControl& control : kMasterControls) {
        SCOPED_TRACE(control.code);
        VariableStub* stub = masterStub(control);
        ControlVariable* variable = master->FindVariable(CodeOf(control.code));
        ASSERT_NE(stub, nullptr);
        ASSERT_NE(variable, nullptr);
        // The two merger controls are left out here: their start values come from the preferences
        // and were checked above.
        if (control.reset != kKept) {
            EXPECT_FLOAT_EQ(variable->GetValue(), control.reset) << "after start";
        }
        stub->SetValue(true, 0.125f);
        EXPECT_FLOAT_EQ(variable->GetValue(), 0.125f);
    }

    // The crossed lyrics pair, as the layer's own table pairs them.
    EXPECT_EQ(project->GetLayer(2)->GetVariable(Layer::kLyricsNext).GetCode(), CodeOf("LPRV"));
    // Index 64 is LYRICSNEXT, so moving rows in the table changes what is written here. The value
    // 0.75 replaces the 0.145 that the loop left on layer 2.
    layerStub(kLayerControls[64], 2)->SetValue(true, 0.75f);
    EXPECT_FLOAT_EQ(project->GetLayer(2)->GetVariable(Layer::kLyricsNext).GetValue(), 0.75f);

    // Between this call and the loop above the parameters hold the test's own values, so a
    // parameter found at its reset value afterwards was put there by the reset.
    frame->RestartEngine(true, true);
    for (int layer = 0; layer < project->GetLayerCount(); ++layer) {
        for (const WiredControl& control : kLayerControls) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << " " << control.code);
            // For example on layer 3 TRSP is expected at 0 again, while MSTP, a kept one, still
            // holds 0.125 + 0.03 = 0.155.
            const float expected = control.reset != kKept ? control.reset : 0.125f + 0.01f * static_cast<float>(layer);
            // The one exception is the value written by hand to layer 2. Making a std::string of
            // the literal compares the characters; two bare pointers would be compared by address.
            const float kept = layer == 2 && control.code == std::string("LPRV") ? 0.75f : expected;
            EXPECT_FLOAT_EQ(project->GetLayer(layer)->FindVariable(CodeOf(control.code))->GetValue(), kept);
        }
    }
    for (const WiredControl& control : kMasterControls) {
        SCOPED_TRACE(control.code);
        // The merger controls are kept at the 0.125 written above; a reset does not take them back
        // to the stored settings either.
        EXPECT_FLOAT_EQ(master->FindVariable(CodeOf(control.code))->GetValue(),
                        control.reset != kKept ? control.reset : 0.125f);
    }
}

TEST_F(UltorFrameTest, ControlsAndRangersAreNamedAfterTheLayerFromZeroAndTheMaster)
{
    // The namer only builds text and needs no such layer to exist: 12 is beyond the four layers of
    // this edition, and two digits show that the number is not padded or cut.
    EXPECT_STREQ(LayerFixtureNamer(12).GetChannelName(L"TRANSPARENCY"), L"MS_TRANSPARENCY_12");
    EXPECT_STREQ(LayerFixtureNamer(0).GetRangerName(L"TRANSPARENCY"), L"ranger_TRANSPARENCY_0");
    EXPECT_STREQ(MasterFixtureNamer().GetChannelName(L"BRIGHTNESS"), L"MF_BRIGHTNESS");
    EXPECT_STREQ(MasterFixtureNamer().GetRangerName(L"BRIGHTNESS"), L"mf_ranger_BRIGHTNESS");
    // The frame's start enters the controls into the room, so the lookups below need it although
    // the frame itself is not used.
    MakeFrame();
    ControlRoom* room = ControlRoom::Instance();
    EXPECT_NE(room->FindVariableStub(L"MS_TEXT_3"), nullptr);
    EXPECT_EQ(room->FindVariableStub(L"MS_TEXT_4"), nullptr) << "four layers: 0 to 3";
}

} // namespace
