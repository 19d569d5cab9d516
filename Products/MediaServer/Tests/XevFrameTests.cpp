#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "EngineTestSupport.h"
#include "RecordingMessageBox.h"
#include "Application/EngineAdapter.h"
#include "System/MainThreadTasks.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/RenderLayers/RenderLayer.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "FakeQoxIntegration.h"
#include "Model/ControlVariable.h"
#include "Model/FourCharCode.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/RenderLayerManagerService.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "Tracing/ZelTracingManager.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/PreferencesDialog.h"
#include "UI/XevFrame.h"
#include "UI/XevMessageBoxService.h"
#include "UI/Xev_AboutDialog.h"
#include "UIBase/Widgets/XevChoice.h"
#include "WidgetTestFixture.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

// One pop-up menu as the frame built it: every item, sub-menus flattened.
struct MenuItemState {
    int id;
    std::string label;
    bool checked;
    bool enabled;
};

void Describe(wxMenu* menu, std::vector<MenuItemState>& items)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            items.push_back({item->GetId(), item->GetItemLabelText().ToStdString(), false, item->IsEnabled()});
            Describe(item->GetSubMenu(), items);
        } else if (!item->IsSeparator()) {
            items.push_back({item->GetId(), item->GetItemLabelText().ToStdString(),
                             item->IsCheckable() && item->IsChecked(), item->IsEnabled()});
        }
    }
}

// A main frame from the test layout. Its pop-up menus do not block: each is
// recorded, and the item the test chose is sent as the menu's command.
class TestFrame final : public XevFrame {
public:
    TestFrame()
        : XevFrame(wxSize(640, 400))
    {
        Bind(wxEVT_CLOSE_WINDOW, &TestFrame::OnClose, this);
    }

    bool Init()
    {
        if (!wxXmlResource::Get()->LoadFrame(this, nullptr, "ID_TEST_FRAME")) {
            return false;
        }
        selector = XRCCTRL(*this, "ID_MASTER_PREVIEW_RENDERZONE_SELECTION", XevChoice);
        panel = XRCCTRL(*this, "ID_FAST_PREVIEW_PANEL", XevFastLayerPreviewsPanel);
        SetRenderZoneSelector(selector);
        SetLayerPreviewsPanel(panel);
        selector->Bind(wxEVT_LEFT_DOWN, &XevFrame::OnRenderZoneSelectorClick, static_cast<XevFrame*>(this));
        return StartTimers();
    }

    // The window as the program's main frames make it.
    bool CreateAsTheProgramDoes() { return CreateFrameWindow("Pravion"); }

    XevMasterControlPanel* GetMasterControlPanel() override { return nullptr; }
    XevStatusPanel* GetStatusPanel() override { return nullptr; }
    void ShowCuePlayer(bool) override {}
    void OnPreviewClicked(int, const wxPoint&) override {}
    void OnPreviewDoubleClicked(int, const wxPoint&) override {}
    void OnPreviewContextMenu(int, const wxPoint&) override {}
    void OnOutputsChanged() override {}
    void Update(Observable*, ObservableData*) override {}

    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(this);
        ProcessWindowEvent(event);
    }

    XevChoice* selector = nullptr;
    XevFastLayerPreviewsPanel* panel = nullptr;
    int heartbeats = 0;
    int closes = 0;
    std::vector<std::vector<MenuItemState>> popups;
    std::vector<bool> selectorOpenDuringPopup;
    std::optional<int> choice;

protected:
    void OnHeartbeat() override { ++heartbeats; }

    bool DoPopupMenu(wxMenu* menu, int, int) override
    {
        std::vector<MenuItemState> items;
        Describe(menu, items);
        popups.push_back(items);
        selectorOpenDuringPopup.push_back(selector->isOpen);
        if (choice) {
            Command(*choice);
        }
        return true;
    }

private:
    void OnClose(wxCloseEvent& event)
    {
        ++closes;
        CloseFrame(event);
    }
};

class XevFrameTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(LoadResources("UI/TestFrame.xrc"));
        fs::create_directories(library_);
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = library_.wstring();
        Preferences::Instance()->SetSettings(record);
        XevMessageBoxService::Install(messages_);
        FakeQoxIntegration::Reset();
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            DestroyWindows();
            if (Project* project = Project::Existing()) {
                delete project;
            }
            XevMessageBoxService::Release();
            QoxIntegrationService::Release();
            wxXmlResource::Get()->Unload(wxString(DataFile("UI/TestFrame.xrc").string()));
        }
        WidgetTest::TearDown();
    }

    void StartProject(int32_t layers)
    {
        Project::Host host;
        host.integrationEntry = FakeQoxIntegration::Entry;
        host.showMessage = [](const std::wstring&) {};
        host.openWebPage = [](const std::wstring&) {};
        Project::Instance()->SetHost(std::move(host));
        ASSERT_TRUE(Project::Instance()->Initialize(layers, true, 0, 0));
    }

    TestFrame* MakeFrame()
    {
        auto* frame = new TestFrame(); // a toolkit window: deleted with the test's windows
        EXPECT_TRUE(frame->Init());
        return frame;
    }

    RenderLayerManager& Manager() { return *Project::Instance()->GetRenderLayerManager(); }

    void AddZone(uint32_t id, const wchar_t* name)
    {
        if (!feed_) {
            feed_ = std::make_unique<EngineTest::ZoneFeed>(Manager());
        }
        feed_->Add(id, name, 640, 480);
    }

    std::vector<std::wstring> Names(const XevFrame& frame)
    {
        std::vector<std::wstring> names;
        for (const wxString& name : frame.GetRenderZoneNames()) {
            names.push_back(name.ToStdWstring());
        }
        return names;
    }

    fs::path library_ = dir_.path() / "Library";
    std::shared_ptr<RecordingMessageBox> messages_ = std::make_shared<RecordingMessageBox>();
    std::unique_ptr<EngineTest::ZoneFeed> feed_;
};

TEST_F(XevFrameTest, OpensFromTheLayoutWithItsMenusAndTimers)
{
    StartProject(36);
    TestFrame* frame = MakeFrame();
    wxMenuBar* menus = frame->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    EXPECT_NE(menus->FindMenu("File"), wxNOT_FOUND);
    EXPECT_NE(menus->FindMenu("Edit"), wxNOT_FOUND);
    EXPECT_NE(menus->FindMenu("Display"), wxNOT_FOUND);
    EXPECT_NE(menus->FindItem(XRCID("ID_QUIT")), nullptr);
    EXPECT_NE(menus->FindItem(XRCID("ID_MENU_MIROVANE")), nullptr) << "36 layers keep the video-mapping item";

    struct Expected {
        wxTimer& timer;
        int id;
        int period;
    };
    for (const Expected& expected : {Expected{frame->GetHeartbeatTimer(), 1, 30},
                                     Expected{frame->GetServerControlTimer(), 3, 5000},
                                     Expected{frame->GetDiscoveryTimer(), 4, 500}}) {
        EXPECT_TRUE(expected.timer.IsRunning()) << expected.id;
        EXPECT_EQ(expected.timer.GetId(), expected.id);
        EXPECT_EQ(expected.timer.GetInterval(), expected.period);
        EXPECT_FALSE(expected.timer.IsOneShot());
        EXPECT_EQ(expected.timer.GetOwner(), frame);
    }
    frame->Show();
    EXPECT_TRUE(PumpUntil([&] { return frame->heartbeats >= 3; })) << "the heartbeat ticks";
}

TEST_F(XevFrameTest, TwelveLayersLoseTheVideoMappingItem)
{
    StartProject(12);
    TestFrame* frame = MakeFrame();
    EXPECT_EQ(frame->GetMenuBar()->FindItem(XRCID("ID_MENU_MIROVANE")), nullptr);
    EXPECT_NE(frame->GetMenuBar()->FindItem(XRCID("ID_MENU_DEPOTRY")), nullptr);
}

TEST_F(XevFrameTest, TheAcceleratorTogglesTraceCapture)
{
    StartProject(8);
    Zel::Singleton<Zel::TracingManager>::instance_ = std::make_shared<Zel::TracingManager>();
    TestFrame* frame = MakeFrame();
    const wxAcceleratorTable* table = frame->GetAcceleratorTable();
    ASSERT_TRUE(table != nullptr && table->IsOk());
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_HOME;
    key.SetAltDown(true);
    key.SetControlDown(true);
    EXPECT_EQ(table->GetCommand(key), XevFrame::kToggleTracingCommand);
    key.SetAltDown(false);
    EXPECT_EQ(table->GetCommand(key), -1) << "Ctrl+Home alone is not the accelerator";

    Zel::TracingManager& tracing = *Zel::Singleton<Zel::TracingManager>::instance_;
    frame->Command(XevFrame::kToggleTracingCommand);
    EXPECT_TRUE(tracing.ToggleRecording()) << "the first press switched capture on";
    frame->Command(XevFrame::kToggleTracingCommand);
    frame->Command(XevFrame::kToggleTracingCommand);
    EXPECT_FALSE(tracing.ToggleRecording()) << "two more presses: on, then off again";
    Zel::Singleton<Zel::TracingManager>::instance_.reset();
}

TEST_F(XevFrameTest, QuitIsRefusedWhileTheEngineIsFullscreen)
{
    StartProject(8);
    TestFrame* frame = MakeFrame();
    const wxWeakRef<TestFrame> alive(frame);
    EngineAdapter::Instance()->SetFullscreen(true, nullptr);

    frame->Command(XRCID("ID_QUIT"));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text,
              L"Cannot exit application while fullscreen is activated. Please leave fullscreen first.");
    EXPECT_EQ(messages_->shown[0].caption, L"Zelkor Pravion");
    EXPECT_EQ(messages_->shown[0].style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(frame->closes, 0);

    frame->StopTimers();
    EXPECT_TRUE(frame->GetHeartbeatTimer().IsRunning()) << "fullscreen keeps the timers";
    EXPECT_TRUE(frame->GetDiscoveryTimer().IsRunning());

    // The application closing the frame itself is let through, and the
    // accepted close stops every timer although the engine stays fullscreen.
    frame->SetClosingRequested();
    frame->Command(XRCID("ID_QUIT"));
    EXPECT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(frame->closes, 1);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(frame->GetHeartbeatTimer().IsRunning());
    EXPECT_FALSE(frame->GetServerControlTimer().IsRunning());
    EXPECT_FALSE(frame->GetDiscoveryTimer().IsRunning());
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(alive) << "the closed frame is destroyed";
}

TEST_F(XevFrameTest, QuitClosesTheFrameWhenNotFullscreen)
{
    StartProject(8);
    TestFrame* frame = MakeFrame();
    EngineAdapter::Instance()->SetFullscreen(false, nullptr);
    frame->Command(XRCID("ID_QUIT"));
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(frame->closes, 1);
}

TEST_F(XevFrameTest, TheDestructorSavesThePreferencesUnlessARelaunchWasAsked)
{
    StartProject(8);
    const fs::path file = prefs_ / "Zelkor Pravion_preferences.xml";
    TestFrame* frame = MakeFrame();
    EXPECT_FALSE(fs::exists(file));
    delete frame;
    EXPECT_TRUE(fs::exists(file)) << "saved in the test's own preferences folder";
}

TEST_F(XevFrameTest, TheRenderZoneSelectorFollowsTheRenderLayerManager)
{
    StartProject(8);
    AddZone(10, L"Left wall");
    AddZone(20, L"Right wall");
    Manager().SetSelectedZoneId(20);
    TestFrame* frame = MakeFrame();

    frame->UpdateRenderZoneSelector(false);
    const RenderLayerManager::ZoneSet zones = Manager().GetZoneSet();
    ASSERT_GE(zones.ids.size(), 3u);
    EXPECT_EQ(Names(*frame), zones.names);
    ASSERT_EQ(frame->GetRenderZoneIndexMap().size(), zones.ids.size());
    for (size_t i = 0; i < zones.ids.size(); ++i) {
        EXPECT_EQ(frame->GetRenderZoneIndexMap().at(static_cast<int32_t>(i)), static_cast<int32_t>(zones.ids[i]));
    }
    EXPECT_EQ(frame->selector->GetLabel(), "Right wall");
    EXPECT_EQ(zones.ids[static_cast<size_t>(frame->GetSelectedRenderZoneIndex())], 20u);
    EXPECT_EQ(Manager().GetSelectedZoneId(), 20u);

    // Unchanged version: nothing is touched, not even a label set meanwhile.
    frame->selector->SetLabel("untouched");
    frame->UpdateRenderZoneSelector(false);
    EXPECT_EQ(frame->selector->GetLabel(), "untouched");
    frame->UpdateRenderZoneSelector(true);
    EXPECT_EQ(frame->selector->GetLabel(), "Right wall");

    // The selected zone goes: the first zone is selected and written back.
    feed_->Remove(20);
    frame->UpdateRenderZoneSelector(false);
    EXPECT_EQ(frame->GetSelectedRenderZoneIndex(), 0);
    EXPECT_EQ(Manager().GetSelectedZoneId(), Manager().GetZoneSet().ids.front());
    EXPECT_EQ(frame->selector->GetLabel(), Manager().GetZoneSet().names.front());
}

TEST_F(XevFrameTest, ThePopUpListsTheZonesAndSelectsTheChosenOne)
{
    StartProject(8);
    AddZone(10, L"Left wall");
    AddZone(20, L"Right wall");
    TestFrame* frame = MakeFrame();
    frame->UpdateRenderZoneSelector(true);
    const RenderLayerManager::ZoneSet zones = Manager().GetZoneSet();
    const auto left = std::find(zones.ids.begin(), zones.ids.end(), 10u) - zones.ids.begin();

    frame->choice = static_cast<int>(left) + 1;
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(frame->selector);
    frame->selector->GetEventHandler()->ProcessEvent(click);

    ASSERT_EQ(frame->popups.size(), 1u);
    ASSERT_EQ(frame->popups[0].size(), zones.names.size());
    for (size_t i = 0; i < zones.names.size(); ++i) {
        EXPECT_EQ(frame->popups[0][i].id, static_cast<int>(i) + 1);
        EXPECT_EQ(wxString(frame->popups[0][i].label), wxString(zones.names[i]));
    }
    EXPECT_TRUE(frame->selectorOpenDuringPopup[0]) << "the selector shows itself open while the menu is up";
    EXPECT_FALSE(frame->selector->isOpen);
    EXPECT_EQ(Manager().GetSelectedZoneId(), 10u);
    EXPECT_EQ(frame->selector->GetLabel(), "Left wall");
    EXPECT_EQ(frame->GetSelectedRenderZoneIndex(), static_cast<int32_t>(left));

    // After the pop-up its handler is gone: a command of the same id does nothing.
    frame->choice.reset();
    frame->Command(1);
    EXPECT_EQ(Manager().GetSelectedZoneId(), 10u);

    frame->SelectRenderZone(-1);
    frame->SelectRenderZone(99);
    EXPECT_EQ(Manager().GetSelectedZoneId(), 10u) << "indices outside the map change nothing";
}

TEST_F(XevFrameTest, TheSelectorIsEnabledOnlyWithPreviews)
{
    StartProject(8);
    TestFrame* frame = MakeFrame();
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.layerPreviewStyle = 0;
    Preferences::Instance()->SetSettings(record);
    frame->UpdateRenderZoneSelector(false);
    EXPECT_FALSE(frame->selector->IsThisEnabled());
    record.layerPreviewStyle = 2;
    Preferences::Instance()->SetSettings(record);
    frame->UpdateRenderZoneSelector(false);
    EXPECT_TRUE(frame->selector->IsThisEnabled());
}

TEST_F(XevFrameTest, TheOptionsMenuEnablesTheArrangementsThatFitTheLayers)
{
    struct Case {
        int32_t layers;
        std::vector<std::string> enabled;
    };
    const std::vector<Case> cases = {
        {8, {"Auto"}},
        {12, {"Auto", "3x2", "3x4", "4x3", "6x1", "6x2", "12x1"}},
        {36, {"Auto", "3x2", "3x4", "4x3", "6x1", "6x2", "6x3", "6x6", "9x1", "9x2", "9x4", "12x1", "12x3"}},
    };
    for (const Case& test : cases) {
        StartProject(test.layers);
        TestFrame* frame = MakeFrame();
        wxMenu menu;
        frame->ShowPreviewOptionsMenu(&menu, wxPoint(5, 5));
        ASSERT_EQ(frame->popups.size(), 1u);
        std::vector<std::string> enabled;
        for (const MenuItemState& item : frame->popups[0]) {
            if (item.id >= XevFrame::kFirstArrangementCommand &&
                item.id < XevFrame::kFirstArrangementCommand + XevFrame::kArrangementCount && item.enabled) {
                enabled.push_back(item.label);
            }
        }
        EXPECT_EQ(enabled, test.enabled) << test.layers << " layers";
        delete frame;
        delete Project::Instance();
        QoxIntegrationService::Release();
    }
}

TEST_F(XevFrameTest, TheOptionsMenuChecksThePreferences)
{
    StartProject(36);
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.layerPreviewPreferredArrangement = 7;
    record.layerPreviewStyle = 2;
    record.layerPreviewTextBold = true;
    record.layerPreviewTextOutline = false;
    record.layerPreviewTextOpacity = 3;
    record.layerPreviewPlayCursor = false;
    record.layerPreviewShowPlaybackTiming = true;
    record.layerPreviewOverlayPlaybackTiming = true;
    Preferences::Instance()->SetSettings(record);
    TestFrame* frame = MakeFrame();
    wxMenu menu;
    frame->ShowPreviewOptionsMenu(&menu, wxPoint(0, 0));
    ASSERT_EQ(frame->popups.size(), 1u);

    std::vector<std::string> labels;
    std::vector<int> checked;
    for (const MenuItemState& item : frame->popups[0]) {
        labels.push_back(item.label);
        if (item.checked) {
            checked.push_back(item.id);
        }
    }
    const std::vector<std::string> expectedLabels = {
        "Preferred Arrangement", "Auto", "3x2", "3x4", "4x3", "6x1", "6x2", "6x3", "6x6", "9x1", "9x2", "9x4",
        "12x1", "12x3", "Preview Style", "Off", "Media", "Full", "Text Style", "Bold", "Outline",
        "Text Background", "0 %", "25 %", "50 %", "75 %", "100 %", "Show Playback Cursor", "Show Playback Timing",
        "Overlay Playback Timing"};
    EXPECT_EQ(labels, expectedLabels);
    EXPECT_EQ(checked, (std::vector<int>{486 + 7, 482, 478, 473 + 3, 484, 485}));
}

TEST_F(XevFrameTest, OptionsMenuCommandsChangeThePanelAndSaveThePreferences)
{
    StartProject(36);
    TestFrame* frame = MakeFrame();
    const fs::path file = prefs_ / "Zelkor Pravion_preferences.xml";
    const Preferences::Record before = Preferences::Instance()->GetSettings();

    frame->Command(481);
    EXPECT_EQ(Preferences::Instance()->GetLayerPreviewStyle(), 1);
    ASSERT_TRUE(fs::exists(file)) << "each option is saved at once";

    frame->Command(475);
    EXPECT_EQ(Preferences::Instance()->GetLayerPreviewTextOpacity(), 2);
    EXPECT_EQ(frame->panel->GetTextOpacity(), 2);
    frame->Command(478);
    EXPECT_EQ(Preferences::Instance()->GetLayerPreviewTextBold(), !before.layerPreviewTextBold);
    EXPECT_EQ(frame->panel->GetTextBold(), !before.layerPreviewTextBold);
    frame->Command(479);
    EXPECT_EQ(frame->panel->GetTextOutline(), !before.layerPreviewTextOutline);
    frame->Command(483);
    EXPECT_EQ(Preferences::Instance()->GetLayerPreviewPlayCursor(), !before.layerPreviewPlayCursor);
    EXPECT_EQ(frame->panel->GetShowPlayCursor(), !before.layerPreviewPlayCursor);
    frame->Command(484);
    EXPECT_EQ(frame->panel->GetShowPlaybackTiming(), !before.layerPreviewShowPlaybackTiming);
    frame->Command(485);
    EXPECT_EQ(frame->panel->GetOverlayPlaybackTiming(), !before.layerPreviewOverlayPlaybackTiming);
    frame->Command(498);
    EXPECT_EQ(Preferences::Instance()->GetLayerPreviewPreferredArrangement(), 12);
    EXPECT_EQ(frame->panel->GetPreferredArrangement(), 12);

    // A reload of the saved file gives what the menu set.
    Preferences::Instance()->SetSettings(Preferences::MakeDefaults());
    Preferences::Instance()->Load();
    EXPECT_EQ(Preferences::Instance()->GetLayerPreviewStyle(), 1);
    EXPECT_EQ(Preferences::Instance()->GetLayerPreviewTextOpacity(), 2);
    EXPECT_EQ(Preferences::Instance()->GetLayerPreviewPreferredArrangement(), 12);

    const Preferences::Record saved = Preferences::Instance()->GetSettings();
    frame->Command(499);
    EXPECT_EQ(Preferences::Instance()->GetSettings().layerPreviewPreferredArrangement,
              saved.layerPreviewPreferredArrangement)
        << "499 does nothing";
}

TEST_F(XevFrameTest, PostedMainThreadWorkRunsOnTheUserInterfaceThread)
{
    StartProject(8);
    TestFrame* frame = MakeFrame();
    MainThreadTasks* queue = MainThreadTasks::Instance();
    const std::thread::id uiThread = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    std::vector<int> order;

    std::thread worker([&] {
        queue->Post([&] {
            ranOn.push_back(std::this_thread::get_id());
            order.push_back(1);
        });
        queue->Post([&] { order.push_back(2); });
        frame->PostMainThreadWork();
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the user-interface thread handles the event";
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(ranOn, std::vector<std::thread::id>{uiThread});
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue->GetPendingCount(), 0u);
}

TEST_F(XevFrameTest, MergerCallbacksWritePreferencesOnTheUserInterfaceThread)
{
    StartProject(8);
    TestFrame* frame = MakeFrame();
    ControlVariable mode(L"", MakeFourCharCode("LMMM"));
    ControlVariable intensity(L"", MakeFourCharCode("LMMI"));
    mode.SetValue(39.0f / 255.0f);
    intensity.SetValue(0.5f);

    std::thread controller([&] {
        frame->OnStrandelModeChanged(&mode, nullptr);
        frame->OnStrandelIntensityChanged(&intensity, nullptr);
    });
    controller.join();
    EXPECT_EQ(Preferences::Instance()->GetStrandelMergerMode(), 0) << "not written from the controller thread";
    EXPECT_EQ(MainThreadTasks::Instance()->GetPendingCount(), 2u);
    MainThreadTasks::Instance()->RunPending();
    EXPECT_EQ(Preferences::Instance()->GetStrandelMergerMode(), 2);
    EXPECT_EQ(Preferences::Instance()->GetStrandelMergerIntensity(), 50);

    frame->OnStrandelIntensityChanged(&mode, nullptr);
    EXPECT_EQ(Preferences::Instance()->GetStrandelMergerIntensity(), 15) << "on this thread it is written at once";
}

TEST_F(XevFrameTest, CompanionProgramsStartFromTheBinFolderWithArgumentVectors)
{
    StartProject(8);
    const fs::path bin = dir_.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(ZEL_RECORD_ARGUMENTS_PATH, bin / "QuorlNetMapper");
    fs::copy_file(ZEL_RECORD_ARGUMENTS_PATH, bin / "Depotry");
    Path::SetAlias(L"bin", bin.wstring());
    System::Install(std::make_shared<LinuxSystem>());
    TestFrame* frame = MakeFrame();

    const fs::path record = dir_.path() / "arguments";
    {
        const ZelTest::ScopedEnvironment recordTo("ZEL_RECORD_ARGUMENTS_FILE", record.c_str());
        frame->Command(XRCID("ID_MENU_QUORLNET"));
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return fs::exists(record); }));
    }
    const std::string program = (bin / "QuorlNetMapper").string();
    const std::string mapping = (library_ / "QuorlNet" / "mappings.qrl").string();
    EXPECT_EQ(ZelTest::ReadFileText(record), program + '\0' + mapping + '\0');

    fs::remove(record);
    {
        const ZelTest::ScopedEnvironment recordTo("ZEL_RECORD_ARGUMENTS_FILE", record.c_str());
        frame->Command(XRCID("ID_MENU_DEPOTRY"));
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return fs::exists(record); }));
    }
    EXPECT_EQ(ZelTest::ReadFileText(record), (bin / "Depotry").string() + '\0');

    // A missing program leaves the log line and nothing else.
    frame->Command(XRCID("ID_MENU_MIROVANE"));
    EXPECT_TRUE(messages_->shown.empty());
    const std::string log = log_->TakeNew();
    EXPECT_NE(log.find("launch application " + program + " with " + mapping), std::string::npos);
    EXPECT_NE(log.find("launch application " + (bin / "Mirovane").string()), std::string::npos);
    System::Release();
}

TEST_F(XevFrameTest, TheLedMappingApplicationGetsItsMappingFileAndAMissingProgramFails)
{
    StartProject(8);
    const fs::path bin = dir_.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(ZEL_RECORD_ARGUMENTS_PATH, bin / "Strandel3");
    Path::SetAlias(L"bin", bin.wstring());
    System::Install(std::make_shared<LinuxSystem>());
    TestFrame* frame = MakeFrame();

    const fs::path record = dir_.path() / "arguments";
    {
        const ZelTest::ScopedEnvironment recordTo("ZEL_RECORD_ARGUMENTS_FILE", record.c_str());
        frame->Command(XRCID("ID_MENU_LED"));
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return fs::exists(record); }));
    }
    const std::string program = (bin / "Strandel3").string();
    const std::string mapping = (library_ / "Strandel" / "mapping.stlm").string();
    EXPECT_EQ(ZelTest::ReadFileText(record), program + '\0' + mapping + '\0');
    EXPECT_NE(log_->TakeNew().find("launch application " + program + " with " + mapping), std::string::npos);

    // Nothing at the programs' places: each launch reports the failure.
    fs::remove(bin / "Strandel3");
    EXPECT_EQ(PreferencesDialog::LaunchStrandelApplication(), -1);
    EXPECT_EQ(PreferencesDialog::LaunchQuorlNetMapper(), -1);
    EXPECT_EQ(PreferencesDialog::LaunchVideoMappingEditor(), -1);
    System::Release();
}

TEST_F(XevFrameTest, TheFullscreenItemFollowsTheEngine)
{
    StartProject(8);
    TestFrame* frame = MakeFrame();
    wxMenu* display = frame->GetMenuBar()->GetMenu(static_cast<size_t>(frame->GetMenuBar()->FindMenu("Display")));
    const int id = display->FindItemByPosition(0)->GetId();

    EngineAdapter::Instance()->SetFullscreen(true, nullptr);
    frame->UpdateFullscreenMenuItem();
    wxMenuItem* item = display->FindItemByPosition(0);
    EXPECT_EQ(item->GetId(), id);
    EXPECT_EQ(item->GetItemLabel(), "Toggle Fullscreen\tCTRL+F");
    EXPECT_TRUE(item->IsCheckable());
    EXPECT_TRUE(item->IsChecked());
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_EQ(display->GetMenuItemCount(), 2u);

    EngineAdapter::Instance()->SetFullscreen(false, nullptr);
    frame->UpdateFullscreenMenuItem();
    EXPECT_FALSE(display->FindItemByPosition(0)->IsChecked());
}

} // namespace

TEST_F(XevFrameTest, TheAboutCommandShowsTheAboutBoxModally)
{
    const wxString resources = wxString(ZEL_PRAVION_RESOURCES_DIR) + "/resources.xrc";
    ASSERT_TRUE(wxXmlResource::Get()->Load(resources));
    StartProject(36);
    auto* frame = new TestFrame(); // a toolkit window: deleted with the test's windows
    ASSERT_TRUE(frame->CreateAsTheProgramDoes());
    wxMenuBar* menus = frame->GetMenuBar();
    const int help = menus->FindMenu("Help");
    ASSERT_NE(help, wxNOT_FOUND);
    wxMenuItem* item = menus->GetMenu(static_cast<size_t>(help))->FindItem(XRCID("wxID_MENU_ABOUT"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "About...");
    frame->Show();
    wxString shownTitle;
    bool wasModal = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* about = dynamic_cast<Xev_AboutDialog*>(window)) {
                shownTitle = about->GetTitle();
                wasModal = about->IsModal();
                about->EndModal(wxID_OK);
            }
        }
    });
    frame->Command(item->GetId());
    wxXmlResource::Get()->Unload(resources);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(shownTitle, "About " + XevApplication::GetInstance()->GetVersionTitle(true) + "...");
}
