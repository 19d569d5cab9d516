/*
 * Drives the simple-mode main frame from Init to its destruction: the window layout, the menu
 * commands, the heartbeat tick that restarts the engine, the show controls and the clearing of a
 * show. A fake engine records its starts and stops as text, and a recording message box returns
 * prepared answers, so a test compares what reached the engine and the user. The typical engine
 * test sets the engine's state, sends a notice, ticks by hand and takes the recorded calls.
 * Patches, cue lists and settings go to files under the fixture's root, where the tests read them
 * back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include "Application/EngineAdapter.h"
#include "Engine/CueList/CueListService.h"
#include "EditionFrameTestFixture.h"
#include "FakeQoxIntegration.h"
#include "Model/ControlVariable.h"
#include "Model/LayerDispatcher.h"
#include "Model/MasterControl.h"
#include "Model/MediaLibrary.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModePatch.h"
#include "Model/SimpleModeShow.h"
#include "RecordingMessageBox.h"
#include "System/MainThreadTasks.h"
#include "System/System.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "UI/XevApplication.h"
#include "UI/XevBrisaFrame.h"
#include "UI/XevDeckPreview.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/XevMasterControlPanel.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevPatchWindow.h"
#include "UI/XevSimpleModeCell.h"
#include "UI/XevStatusPanel.h"
#include "UIBase/Widgets/CuePlayerWidgetManager.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevMainSplitterWindow.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

ControlVariable* Master(const char* code)
{
    // Copies exactly four characters and adds the terminator, so code must hold at least four, as
    // "MBLK" does.
    const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
    return MasterControl::Instance()->FindVariable(MakeFourCharCode(letters));
}

// The simple-mode edition's frame, with a show of 64 patches.
class BrisaFrameTest : public EditionFrameTest<XevBrisaFrame> {
protected:
    BrisaFrameTest()
        : EditionFrameTest(1)
    {
    }

    void SetUp() override
    {
        EditionFrameTest::SetUp();
        // A fatal failure or a skip in the base SetUp only leaves that function. Without this
        // check the lines below would go on with a fixture that is half built.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ZelTest::AddPngHandler();
        // The folder must be there before patches are saved; Patch_0.xml and Patch_3.xml are
        // looked for in it.
        std::filesystem::create_directories(Root() / "SimpleModeShow");
        Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
        ASSERT_TRUE(Zel::Singleton<MediaLibrary>::instance_->Load());
        ASSERT_TRUE(SimpleModeShow::Instance()->CreatePatches(SimpleModeShow::kPatchCount));
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            // The windows go first because the patch window holds a pointer to a patch of the show
            // that is deleted next.
            DestroyWindows();
            // Deleting a null pointer does nothing, so these lines need no check of their own.
            delete SimpleModeShow::Existing();
            delete LayerDispatcher::Existing();
            Zel::Singleton<MediaLibrary>::instance_.reset();
        }
        EditionFrameTest::TearDown();
    }
};

TEST_F(BrisaFrameTest, InitBuildsTheWindowFromTheSimpleModeLayoutAndStartsTheEngineWindowed)
{
    // The frame takes the engine object over, while engine_ stays with the fixture and keeps the
    // calls and the state within the test's reach.
    auto* frame = new XevBrisaFrame(std::make_unique<FakeEngine>(engine_)); // a toolkit window
    wchar_t program[] = L"Pravion";
    // Only the program name is passed. With no full-screen option among the arguments, the one
    // expected engine call is a windowed start.
    wchar_t* argv[] = {program};
    ASSERT_TRUE(frame->Init(1, argv));
    EXPECT_EQ(engine_->calls, (Calls{"start windowed"}));
    static const Control kControls[] = {
        {"ID_PATCHWINDOW", wxCLASSINFO(XevPatchWindow)},
        {"ID_MASTER_CONTROL_PANEL", wxCLASSINFO(XevMasterControlPanel)},
        {"ID_STATUS_PANEL", wxCLASSINFO(XevStatusPanel)},
        {"ID_MASTER_PREVIEW", wxCLASSINFO(XevDeckPreview)},
        {"ID_MASTER_PREVIEW_RENDERZONE_SELECTION", wxCLASSINFO(XevChoice)},
        {"ID_FAST_PREVIEW_PANEL", wxCLASSINFO(XevFastLayerPreviewsPanel)},
        {"ID_FAST_PREVIEW_PANEL_SCROLLER", wxCLASSINFO(XevFastLayerPreviewsPanelScroller)},
        {"ID_BRISA_SPLITTERWINDOW", wxCLASSINFO(XevMainSplitterWindow)},
        {"ID_LOGO", wxCLASSINFO(wxStaticBitmap)},
        {"ID_LOGOTOP", wxCLASSINFO(wxStaticBitmap)},
        {"ID_LEFTPANEL", wxCLASSINFO(wxPanel)},
    };
    ExpectControls(*frame, kControls);
    ASSERT_NE(frame->GetContextWindow(), nullptr);
    // The context window is created in this edition too, but stays hidden and disabled.
    EXPECT_FALSE(frame->GetContextWindow()->IsShown());
    EXPECT_FALSE(frame->GetContextWindow()->IsEnabled());
    ASSERT_NE(frame->GetPatchWindow(), nullptr);
    EXPECT_EQ(frame->GetPatchWindow()->GetCurrentPatch(), SimpleModeShow::Instance()->GetPatch(0));
    ASSERT_NE(frame->GetCuePlayerWidgetManager(), nullptr);
    EXPECT_TRUE(frame->GetHeartbeatTimer().IsRunning());
    EXPECT_EQ(Project::Instance()->GetIntegrationLink()->GetFrameLink(), frame);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(XRCID("ID_MENU_SITE"))->GetItemLabelText(), "Zelkor Web Site...");
    EXPECT_TRUE(fs::exists(Root() / "SimpleModeShow" / "Patch_0.xml")) << "the first patch is saved as shown";
}

// Where no program takes a document or a web page, each Help command says
// so instead of showing nothing.
TEST_F(BrisaFrameTest, EachHelpCommandTellsWhenNoProgramOpensItsDocumentOrPage)
{
    // The opener on PATH ends as it does when no program takes the file.
    const fs::path bin = dir_.path() / "bin";
    fs::create_directories(bin);
    // The temporary stream closes at the end of this statement. Linux refuses to execute a file
    // that is still open for writing, so the script must be closed before a command starts it.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The folder comes first on PATH, so this xdg-open is found before an installed one. getenv
    // can return null, which must not be turned into a string.
    const ZelTest::ScopedEnvironment onPath("PATH", (bin.string() + ":" + (path != nullptr ? path : "")).c_str());
    // The program's own system service, which starts the opener.
    const bool ours = System::Get() == nullptr;
    // Remembered so that the end of the test releases the service only if it was installed here.
    if (ours) {
        System::Install(std::make_shared<LinuxSystem>());
    }
    XevBrisaFrame* frame = MakeFrame();
    // Each text is a part of the message to look for, not the whole of it.
    const std::pair<const char*, const wchar_t*> kCommands[] = {
        {"ID_MENU_DOCDOC", L"The document \"Documentation.pdf\" could not be opened"},
        {"ID_MENU_DOCRELEASE", L"The document \"ReleaseNotes.pdf\" could not be opened"},
        {"ID_MENU_SITE", L"could not be opened: no web browser opened."}};
    for (const auto& [command, told] : kCommands) {
        // Emptied for each command, so the count of 1 below belongs to this command alone.
        messages_->shown.clear();
        wxCommandEvent pick(wxEVT_MENU, XRCID(command));
        pick.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(pick);
        EXPECT_EQ(messages_->shown.size(), 1U) << command;
        // EXPECT_EQ doesn't stop the test, so without this check shown[0] would be read from an
        // empty vector. The remaining commands still get their turn.
        if (messages_->shown.empty()) {
            continue;
        }
        EXPECT_NE(messages_->shown[0].text.find(told), std::wstring::npos) << command;
        EXPECT_EQ(messages_->shown[0].style & wxICON_WARNING, wxICON_WARNING) << command;
    }
    if (ours) {
        System::Release();
    }
}

// Each tick does one of three things: a pending full-screen request once the
// engine runs, else a restart asked for, else its normal work.
TEST_F(BrisaFrameTest, TheFullscreenRequestIsServedOnlyWhileRunningAndBeforeARestartOfTheSameTick)
{
    // The option leaves a full-screen request pending from the start.
    XevBrisaFrame* frame = MakeFrame({L"-fullscreen"});
    for (const int32_t state : {EngineAdapter::kStarting, EngineAdapter::kStopped, EngineAdapter::kSetupFailed}) {
        engine_->state = state;
        EXPECT_TRUE(Tick(*frame));
        // Taking the calls also empties the record, so each comparison covers only what happened
        // since the one before.
        EXPECT_TRUE(TakeCalls().empty()) << "state " << state;
        EXPECT_FALSE(EngineAdapter::Instance()->IsFullscreen());
    }
    engine_->state = EngineAdapter::kRunning;
    // Now both a request and a restart are due. The first tick serves the request, the second runs
    // the restart, which starts full screen because the mode has changed by then, and the third
    // finds neither.
    EngineNotice();
    EXPECT_TRUE(Tick(*frame));
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start fullscreen"}));
    EXPECT_TRUE(FullscreenItem(*frame)->IsChecked());
    // The restart waited for this tick; the request was served once.
    EXPECT_TRUE(Tick(*frame));
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start fullscreen"}));
    EXPECT_TRUE(Tick(*frame));
    EXPECT_TRUE(TakeCalls().empty()) << "a normal tick leaves the engine alone";
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(BrisaFrameTest, TwoRestartRequestsInOneTickRestartTheEngineOnce)
{
    XevBrisaFrame* frame = MakeFrame();
    engine_->state = EngineAdapter::kRunning;
    EngineNotice();
    // The second notice adds nothing: a restart is either wanted or not, it isn't counted. One
    // tick serves both, and the next leaves the engine alone.
    EngineNotice();
    EXPECT_TRUE(Tick(*frame));
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
    EXPECT_TRUE(Tick(*frame));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(BrisaFrameTest, ARestartAfterAFailedSetUpTellsTheUserAndStartsWindowed)
{
    XevBrisaFrame* frame = MakeFrame();
    engine_->state = EngineAdapter::kSetupFailed;
    // Full screen is switched on beforehand, so the expected windowed start shows that a failed
    // set-up drops it.
    EngineAdapter::Instance()->SetFullscreen(true, nullptr);
    EngineNotice();
    EXPECT_TRUE(Tick(*frame));
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, L"The engine failed to start, please check the display preferences.");
    EXPECT_EQ(messages_->shown[0].caption, XevApplication::GetInstance()->GetVersionTitle(true));
    EXPECT_EQ(messages_->shown[0].style, wxOK | wxICON_ERROR);
}

TEST_F(BrisaFrameTest, ATickThatThrowsIsLoggedAndTheHeartbeatIsArmedAgain)
{
    XevBrisaFrame* frame = MakeFrame();
    engine_->state = EngineAdapter::kRunning;
    // Thrown from within the restart, in the middle of the tick. The exception must not get out of
    // Tick, and its text has to appear in the log between brackets.
    engine_->onStop = [] { throw std::runtime_error("lost device"); };
    EngineNotice();
    EXPECT_TRUE(Tick(*frame));
    EXPECT_NE(log_->TakeNew().find("Exception [lost device]"), std::string::npos);
    // Removes the throwing hook, so the next tick can finish its work.
    engine_->onStop = nullptr;
    EXPECT_TRUE(Tick(*frame));
}

// The compact state is recorded: a taller window gets the normal layout back.
TEST_F(BrisaFrameTest, AClientHeightBelow850GivesTheCompactLayoutAnd850TheNormalOneAgain)
{
    XevBrisaFrame* frame = MakeFrame();
    frame->Show();
    // 849 and 850 lie on either side of the limit. The heights go back and forth, so leaving the
    // compact layout is checked as well as entering it.
    for (const auto& [height, compact] : {std::pair{900, false}, std::pair{849, true}, std::pair{850, false},
                                          std::pair{700, true}, std::pair{1000, false}}) {
        frame->SetClientSize(1080, height);
        PumpUntil([&] { return frame->GetClientSize().y == height; });
        // Called directly after the size has arrived, so the check doesn't depend on when the
        // toolkit delivers its size event.
        frame->OnFrameSized(frame->GetSize());
        EXPECT_EQ(frame->IsCompactLayout(), compact) << height;
    }
}

TEST_F(BrisaFrameTest, TheBlackoutSwitchesOnceAboveAHalfAndOffBelowItANegativeValueChangesNothing)
{
    XevBrisaFrame* frame = MakeFrame();
    QoxIntegrationService* link = Project::Instance()->GetIntegrationLink().get();
    ASSERT_NE(link, nullptr);
    link->SetMode(1);
    auto blackouts = [] {
        // The calls to the integration wait in the main thread's task queue, so they have to be
        // run before they can be counted. The list covers the whole test so far: {1} after
        // switching on, {1, 0} after switching off.
        MainThreadTasks::Instance()->RunPending();
        std::vector<int64_t> seen;
        for (const FakeQoxIntegration::Call& call : FakeQoxIntegration::CallsNamed("Blackout")) {
            seen.push_back(call.arguments.at(0));
        }
        return seen;
    };
    constexpr int kBlackout = 5;
    frame->ApplyShowControl(kBlackout, 0.6f);
    // Both 0.6 and 0.7 are above a half, so the second value is no change and must not produce
    // another call.
    frame->ApplyShowControl(kBlackout, 0.7f);
    EXPECT_FLOAT_EQ(Master("MBLK")->GetValue(), 1.0f);
    EXPECT_EQ(blackouts(), (std::vector<int64_t>{1}));
    // If a negative value counted as below a half, it would switch the blackout off here. The
    // parameter has to stay at 1.
    frame->ApplyShowControl(kBlackout, -1.0f);
    EXPECT_FLOAT_EQ(Master("MBLK")->GetValue(), 1.0f);
    frame->ApplyShowControl(kBlackout, 0.4f);
    EXPECT_FLOAT_EQ(Master("MBLK")->GetValue(), 0.0f);
    EXPECT_EQ(blackouts(), (std::vector<int64_t>{1, 0}));
    // The other controls set their master parameter, unless negative.
    frame->ApplyShowControl(0, 0.25f);
    // Ignored, so BRIG still reads 0.25 at the end.
    frame->ApplyShowControl(0, -0.5f);
    frame->ApplyShowControl(2, 0.75f);
    EXPECT_FLOAT_EQ(Master("BRIG")->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(Master("MVOL")->GetValue(), 0.75f);
}

TEST_F(BrisaFrameTest, ClearShowAnsweredNoKeepsEverythingAndYesClearsEveryPatchAndTheCueLists)
{
    XevBrisaFrame* frame = MakeFrame();
    SimpleModeShow* show = SimpleModeShow::Instance();
    SimpleModeCell* cell = show->FindCell(show->GetPatch(3)->GetPatchId(), 12);
    ASSERT_NE(cell, nullptr);
    // Parameters are given as fractions: 7 / 255, about 0.027, is read back as visual file 7.
    cell->SetParameterByName(L"VISUALFILE", 7.0f / 255.0f);
    ASSERT_EQ(cell->GetVisualFile(), 7);
    // Saved now so that the file on disk differs from that of a cleared patch; the byte
    // comparisons below depend on it.
    ASSERT_TRUE(show->GetPatch(3)->Save());
    CuePlayerWidgetManager* cues = frame->GetCuePlayerWidgetManager();
    cues->AddCueList(CueList(L"Second"));
    cues->SaveCueLists();
    const fs::path patchFile = Root() / "SimpleModeShow" / "Patch_3.xml";
    const std::string before = ZelTest::ReadFileBytes(patchFile);
    // Loads the cue lists from disk each time, so it shows what was saved and not what the widgets
    // hold.
    auto savedCueLists = [] {
        CueListSet saved;
        EXPECT_TRUE(CueListService::Load(saved));
        return saved.GetCueListNames();
    };
    const std::vector<std::wstring> cueListsBefore = savedCueLists();
    ASSERT_EQ(cueListsBefore.size(), 2u);

    // The answer must be in place before the command, which asks its question while it is being
    // processed.
    messages_->answers = {wxNO};
    Command(*frame, "ID_MENU_CLEAR_SHOW");
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].caption, L"Clear Show");
    EXPECT_EQ(messages_->shown[0].style, wxYES_NO | wxICON_INFORMATION);
    EXPECT_EQ(ZelTest::ReadFileBytes(patchFile), before);
    EXPECT_EQ(savedCueLists(), cueListsBefore);

    messages_->answers = {wxYES};
    Command(*frame, "ID_MENU_CLEAR_SHOW");
    // The pointer was obtained before the clearing, so this check relies on cells being reset in
    // place and not replaced.
    EXPECT_EQ(cell->GetVisualFile(), 0);
    EXPECT_NE(ZelTest::ReadFileBytes(patchFile), before);
    // Clearing leaves one cue list, not none, both on disk and in the widgets.
    EXPECT_EQ(savedCueLists().size(), 1u);
    EXPECT_EQ(cues->GetCueListSet().GetCueListNames().size(), 1u);
}

// The refusal changes nothing: the timers run and the frame still hears the
// preferences; an accepted close saves the show's settings.
TEST_F(BrisaFrameTest, CloseWhileFullscreenIsRefusedAndTheAcceptedCloseSavesTheShow)
{
    XevBrisaFrame* frame = MakeFrame();
    frame->GetHeartbeatTimer().Start(XevFrame::kHeartbeatMilliseconds);
    // Becomes null when the window is destroyed, so the test can ask whether the frame still
    // exists without touching a dead pointer.
    const wxWeakRef<XevBrisaFrame> alive(frame);
    EngineAdapter::Instance()->SetFullscreen(true, nullptr);
    frame->UpdateFullscreenMenuItem();
    EXPECT_FALSE(frame->Close());
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text,
              L"Cannot exit application while fullscreen is activated. Please leave fullscreen first.");
    // A closed frame is destroyed in idle processing, not inside Close(). Running it here would
    // bring to light a refusal that had scheduled the destruction anyway.
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(frame->GetHeartbeatTimer().IsRunning());
    EXPECT_FALSE(fs::exists(Root() / SimpleModeShow::kSettingsFile)) << "a refused close saves nothing";

    EngineAdapter::Instance()->SetFullscreen(false, nullptr);
    // The adapter is windowed again, but the menu item still shows the old state. It changes only
    // once the frame reacts to the preferences below.
    ASSERT_TRUE(FullscreenItem(*frame)->IsChecked());
    Preferences::Record record = Preferences::Instance()->GetSettings();
    // Flipping a flag makes the record differ from the stored one whatever its value was.
    record.layerPreviewTextBold = !record.layerPreviewTextBold;
    Preferences::Instance()->SetSettings(record);
    EXPECT_FALSE(FullscreenItem(*frame)->IsChecked()) << "the window still follows the preferences";

    EXPECT_TRUE(frame->Close());
    // The frame can still be used here because its destruction waits for ProcessIdle. These checks
    // have to stay before that call.
    EXPECT_FALSE(frame->GetHeartbeatTimer().IsRunning());
    EXPECT_TRUE(fs::exists(Root() / SimpleModeShow::kSettingsFile));
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(alive) << "the closed frame is destroyed";
}

TEST_F(BrisaFrameTest, ToggleFullscreenIsRefusedWithItsLogLineWhileTheEngineIsNotRunning)
{
    XevBrisaFrame* frame = MakeFrame();
    // The state hasn't been set to running yet, so the command may only log its refusal.
    Command(*frame, "ID_MENU_FULLSCREEN");
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_NE(log_->TakeNew().find("FullScreen failed, Engine Adapter is not running"), std::string::npos);
    engine_->state = EngineAdapter::kRunning;
    Command(*frame, "ID_MENU_FULLSCREEN");
    // The command restarts the engine itself; no tick is needed in between, unlike after a notice.
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start fullscreen"}));
    EXPECT_TRUE(frame->GetHeartbeatTimer().IsRunning());
    Command(*frame, "ID_MENU_FULLSCREEN");
    EXPECT_EQ(TakeCalls(), (Calls{"stop", "start windowed"}));
}

} // namespace
