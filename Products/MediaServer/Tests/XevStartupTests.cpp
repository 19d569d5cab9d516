#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/frame.h>
#include <wx/xml/xml.h>
#include <wx/gdicmn.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/bookctrl.h>
#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>

#include "Application/DepotryServer.h"
#include "Application/EngineAdapter.h"
#include "Application/LibraryShowControl.h"
#include "Application/MSEX/CITPServer.h"
#include "Breakpad/Breakpad.h"
#include "Controllers/ControlChannelAdapters.h"
#include "Controllers/ControlRoom.h"
#include "Controllers/FixtureNamer.h"
#include "CITPTestConsole.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Effects/EffectLibrary.h"
#include "Effects/ShaderFXLoader/FXTexture.h"
#include "Engine/GPU/DisplayerService.h"
#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"
#include "Transitions/TransitionLibrary.h"
#include "Services/VisualSources/VisualSource.h"
#include "EngineTestSupport.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/Cue.h"
#include "Model/CueAction.h"
#include "Model/CueList.h"
#include "Model/CuePlayer.h"
#include "Model/ControlMappings.h"
#include "Model/CueListSet.h"
#include "Engine/CueList/CueListService.h"
#include "Model/FourCharCode.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/MediaLibrary.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/TimeCodeLibrary.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModeShow.h"
#include "Model/SimpleModePatch.h"
#include "Model/LayerDispatcher.h"
#include "Engine/GPU/PreviewArrangement.h"
#include "Model/RenderLayerManagerService.h"
#include "Application/SimpleModePresets.h"
#include "Pointers/ZelSingleton.h"
#include "WidgetInput.h"
#include "ZelTest/PravionProgram.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Service/GPUService.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Controllers/MultiChannelAdapterOne.h"
#include "Services/DMX/EnttecProService.h"
#include "Services/Keyboard/KeyboardService.h"
#include "Services/Midi/MultiMIDIInputAdapter.h"
#include "Services/DMX/VeskUSBService.h"
#include "StringService/ZelStringService.h"
#include "System/AudioService.h"
#include "System/DatagramSocketService.h"
#include "System/MonitorService.h"
#include "System/Path.h"
#include "System/BitmapResourceService.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "System/WebWrapper.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "ToolkitSession.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevApplication.h"
#include "UI/SimpleModeCellBindings.h"
#include "UI/XevBrisaFrame.h"
#include "UI/XevPatchWindow.h"
#include "UI/XevSimpleModeParameterDialog.h"
#include "UI/XevSimpleModeCell.h"
#include "UI/XevSimpleModeShowSettingsDialogNew.h"
#include "UI/XevSimpleModeShowSettingsCuePlayerPage.h"
#include "UI/XevSimpleModeShowSettingsVisualPresetPage.h"
#include "UI/ControllerTemplateEntry.h"
#include "UI/XevRenameControllerTemplateDialog.h"
#include "UI/XevResetControllerTemplateDialog.h"
#include "UI/XevSaveControllerTemplateDialog.h"
#include "UI/XevSimpleModeShowSettingsTemplatePage.h"
#include <wx/radiobut.h>
#include "Model/CellBindingSelections.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UI/XevSplashScreen.h"
#include "UIBase/Widgets/XevMediaFilesItem.h"
#include "UIBase/Widgets/XevValueWidgets.h"
#include "UIBase/Widgets/XevMappingTexts.h"
#include "UIBase/Widgets/CuePlayerWidgetManager.h"
#include "UIBase/Widgets/XevCueControl.h"
#include "UIBase/Widgets/XevCuePlayerViewer.h"
#include "UIBase/Widgets/XevCuePropertiesPanel.h"
#include "UIBase/Widgets/XevTimeCodeDialog.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "Engine/SoftEdgeRamp.h"
#include "ZelTest/XPointer.h"
#include "ZelTest/WindowScreenshot.h"
#include "ZelTest/WxWindowFit.h"
#include "ZelTest/ToolkitMessages.h"
#include "RecordingMessageBox.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/XevParameterPanel.h"
#include "UI/XevUltorFrame.h"
#include "UI/XevStatusPanel.h"
#include "UIBase/Widgets/XevStatusWidgets.h"
#include "UI/PreferencesDialog.h"
#include "UI/AutoPatchLayersDialog.h"
#include "UI/ZelOutputEditionDialog.h"
#include "UI/SWScreenWarpDialog.h"
#include <tinyxml.h>
#include <wx/checklst.h>
#include <wx/timer.h>
#include <wx/spinctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/bookctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/choicebk.h>
#include <wx/slider.h>
#include "Service/GPULevelService.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/SmallFileSystem.h"
#include "ZelTest/ZipArchive.h"
#include "ZelTest/PrivateDisplay.h"
#include "Utf16File.h"
#include "WindowScreenshot.h"
#include "UIBase/Widgets/XevSliders.h"
#include <wx/xrc/xmlres.h>
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/FakeAudioBackend.h"
#include "ZelTest/InProcessMidiEndpoints.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/LayerLook.h"
#include "ZelTest/LtcAudio.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/PublishingEditor.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"
#include "LEDPluginTestSupport.h"
#include "System/Monitor.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include <wx/checklst.h>
#include <wx/radiobut.h>
#include <wx/timer.h>
#include <wx/msgdlg.h>
#ifdef ZEL_TEST_MOVIES
#include "ZelTest/TestMovies.h"
#include <map>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/timer.h>
#include <wx/listbox.h>
#include "UI/XevBanner.h"
#include "UI/XevSimpleModeShowSettingsGeneralPage.h"
#include "UI/XevLoadControllerTemplateDialog.h"
#include "System/BitmapResourceService.h"
#endif

namespace {

namespace fs = std::filesystem;
using PravionProgram::InOrder;
using namespace std::chrono_literals;

// A display list that cannot be read.
class UnreadableMonitors final : public MonitorService {
public:
    bool Init() override { return false; }
    void Refresh() override {}
    std::unique_ptr<DisplayProperties> GetDisplayProperties(wxWindow*) override { return nullptr; }
};

// What the factory does besides making the application: the boot application
// has already defined the aliases of the test program's own tree.
struct FactorySetup {
    fs::path resources;
    bool unreadableMonitors = false;
    // The sound system the program finds installed, else its own.
    std::shared_ptr<AudioService> audio{};
    // The MIDI system likewise.
    std::shared_ptr<MidiService> midi{};
    // The plug-in folder, else the program's own.
    fs::path frameworks{};
};
FactorySetup gFactory;

ApplicationBase* CreateTestApplication()
{
    Path::SetAlias(L"res", gFactory.resources.wstring());
    if (!gFactory.frameworks.empty()) {
        Path::SetAlias(L"frameworks", gFactory.frameworks.wstring());
    }
    if (gFactory.unreadableMonitors) {
        MonitorService::Install(std::make_shared<UnreadableMonitors>());
    }
    if (gFactory.audio) {
        AudioService::Install(gFactory.audio);
    }
    if (gFactory.midi) {
        MidiService::Install(gFactory.midi);
    }
    return CreateApplication();
}

// The program's boot application run in this process, with its own home
// and XDG folders, answering message boxes through a recorder.
class XevStartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ZelTest::KeepGLDriverLoaded();
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "no X display";
        }
        // The program's windows on an X server of the process's own: keys,
        // clicks and focus of tests running beside it never reach them.
        ZelTest::StartProcessDisplay();
        fs::create_directories(dir_.path() / "home");
        gFactory = FactorySetup{fs::path(ZEL_PRAVION_RESOURCES_DIR)};
        messages_ = std::make_shared<RecordingMessageBox>();
        XevMessageBoxService::Install(messages_);
        // The Art-Net input listens on loopback only; a library root, so that
        // the library asks nothing.
        fs::create_directories(preferencesFolder_);
        fs::create_directories(dir_.path() / "library");
        WritePreferences();
    }

    // The preferences file with the attributes added to those every test
    // needs, and elements before them.
    void WritePreferences(const std::string& attributes = "", const std::string& elements = "")
    {
        std::ofstream(preferencesFolder_ / "Zelkor Pravion_preferences.xml")
            << "<Xev_Preferences>" << elements << "<DATA ART_NET_IP_ADDRESS=\"127.0.0.1\" LIBRARYROOTFOLDER=\""
            << (dir_.path() / "library").string() << "\" " << attributes << " /></Xev_Preferences>";
    }

    void TearDown() override
    {
        // What the boot application leaves installed until the process ends.
        Breakpad::Release();
        WebWrapper::Release();
        DatagramSocketService::Release();
        EnttecProService::Release();
        VeskUSBService::Release();
        DisplayerService::Release();
        AudioService::Release();
        gFactory.audio.reset();
        MidiService::Release();
        gFactory.midi.reset();
        DepotryServer::Release();
        XevMessageBoxService::Release();
        ApplicationBase::Release();
        Zel::Singleton<Zel::DebugVariables>::instance_.reset();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // Starts the toolkit with the boot application and the arguments after
    // the program path, runs the start-up, hands the running program to
    // whileRunning when it started, and lets the boot application end it.
    bool Run(const std::vector<std::string>& arguments, const std::function<void()>& whileRunning = {})
    {
        std::vector<std::string> texts = {program_};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        int argc = static_cast<int>(texts.size());

        wxApp::SetInstance(new BootApp(&CreateTestApplication)); // the toolkit owns its application object
        if (!wxEntryStart(argc, argv.data())) {
            ADD_FAILURE() << "the toolkit did not start";
            return false;
        }
        const bool started = wxTheApp->CallOnInit();
        if (started) {
            if (whileRunning) {
                whileRunning();
            }
            wxTheApp->OnExit();
        }
        wxEntryCleanup();
        return started;
    }

    std::string Log() const { return ZelTest::ReadFileBytes(state_ / "Zelkor" / "Pravion" / "log.txt"); }

    // The in-process MIDI system the program finds, with one controller per
    // name; their sources in that order.
    std::vector<MidiRef> UseMidiControllers(std::initializer_list<const char*> names)
    {
        auto owned = std::make_unique<InProcessMidiEndpoints>();
        std::vector<MidiRef> sources;
        for (const char* name : names) {
            sources.push_back(owned->AddEndpoint(MidiObjectType::Source, name, name));
        }
        midi_ = owned.get();
        gFactory.midi = std::make_shared<LinuxMidiService>(std::move(owned));
        return sources;
    }

    // The program finds a line input on the in-process sound system.
    void UseLineInput()
    {
        sound_ = std::make_shared<AudioTest::FakeSystem>();
        sound_->devices = {AudioTest::Device("line", "Line In", true, false)};
        gFactory.audio = std::make_shared<LinuxAlsaAudioService>(std::make_unique<AudioTest::FakeBackend>(sound_));
        WritePreferences("AUDIOINPUTDEVICE=\"Line In\" AUDIOBUFFERSIZE=\"512\"");
    }

    // Plays seconds of 25 fps time code from start into the line input, in
    // real time, while the engine runs.
    void PlayTimeCode(const ZelTest::LtcAudio::Label& start, int seconds)
    {
        namespace LtcAudio = ZelTest::LtcAudio;
        PlayInput(LtcAudio::Join(LtcAudio::Encode(25, LtcAudio::Run(start, 25, 25 * seconds))));
    }

    // Plays interleaved stereo samples at 44.1 kHz into the line input, in
    // its blocks and in real time, while the engine runs.
    void PlayInput(const std::vector<int16_t>& samples)
    {
        const std::shared_ptr<AudioTest::FakeStreamState> input = sound_->Last(AudioTest::Direction::Input);
        ASSERT_NE(input, nullptr);
        constexpr size_t kBlock = 512;
        const auto blockTime = std::chrono::microseconds(kBlock * 1000000 / ZelTest::LtcAudio::kSampleRate);
        auto next = std::chrono::steady_clock::now();
        for (size_t at = 0; at + kBlock <= samples.size() / 2; at += kBlock) {
            input->Feed(AudioTest::Samples(samples.begin() + static_cast<std::ptrdiff_t>(2 * at),
                                           samples.begin() + static_cast<std::ptrdiff_t>(2 * (at + kBlock))));
            ApplicationBase::Get()->ProcessMainThreadWork();
            next += blockTime;
            std::this_thread::sleep_until(next);
        }
    }

    // Lets the running program's engine draw frames, serving what its
    // threads post to this thread meanwhile, until the condition holds.
    static bool RunFramesUntil(const std::function<bool()>& condition)
    {
        return ZelTest::WaitUntil(
            [&] {
                ApplicationBase::Get()->ProcessMainThreadWork();
                return condition();
            },
            std::chrono::seconds(30), std::chrono::milliseconds(5));
    }

    // The running engine once it has drawn its first frames.
    static EngineAdapter* RunningEngine()
    {
        EngineAdapter* engine = EngineAdapter::Existing();
        const bool running = engine != nullptr && RunFramesUntil([&] { return engine->GetFrameCount() >= 3; });
        return running ? engine : nullptr;
    }

    static bool SomeLayerHasTransparency(float value)
    {
        Project* project = Project::Instance();
        for (int32_t i = 0; i < project->GetLayerCount(); ++i) {
            if (std::fabs(project->GetLayer(i)->GetTransparency() - value) < 1e-6F) {
                return true;
            }
        }
        return false;
    }

    // The program text the run starts with, as the shell gave it.
    std::string program_ = "Pravion";
    ZelTest::TempDir dir_;
    fs::path state_ = dir_.path() / "state";
    fs::path preferencesFolder_ = dir_.path() / "config" / "Zelkor" / "Pravion5";
    ZelTest::ScopedEnvironment home_{"HOME", (dir_.path() / "home").c_str()};
    ZelTest::ScopedEnvironment stateHome_{"XDG_STATE_HOME", state_.c_str()};
    ZelTest::ScopedEnvironment configHome_{"XDG_CONFIG_HOME", (dir_.path() / "config").c_str()};
    ZelTest::ScopedEnvironment dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").c_str()};
    ZelTest::ScopedEnvironment cacheHome_{"XDG_CACHE_HOME", (dir_.path() / "cache").c_str()};
    std::shared_ptr<RecordingMessageBox> messages_;
    std::shared_ptr<AudioTest::FakeSystem> sound_;
    // Owned by the MIDI service, from UseMidiControllers on.
    InProcessMidiEndpoints* midi_ = nullptr;
};

// Called on the engine thread at the start of every frame.
class FrameProbe final : public Observer {
public:
    explicit FrameProbe(std::function<void()> probe)
        : probe_(std::move(probe))
    {
    }

protected:
    void Update(Observable* /*source*/, ObservableData* /*data*/) override { probe_(); }

private:
    std::function<void()> probe_;
};

TEST_F(XevStartupTest, TheMainFrameIsTitledAfterTheEdition)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    struct Case {
        const char* option;
        const wchar_t* title;
        uint8_t mode;
    };
    const Case cases[] = {
        {"-fixture", L"Zelkor Pravion Ultor 5.3.1 / Fixture mode", 0},
        {"-simple", L"Zelkor Pravion Ultor 5.3.1 / Theater mode", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::wstring title;
        bool shown = false;
        uint8_t mode = 255;
        std::wstring setupFile;
        bool setupWritten = false;
        ASSERT_TRUE(Run({c.option}, [&] {
            // Setup data is usable once started: it is named after the title.
            setupFile = SetupData::GetInstance()->GetFileName();
            setupWritten = SetupData::GetInstance()->SetString(L"probe", L"1");
            XevApplication* application = XevApplication::GetInstance();
            ASSERT_NE(application, nullptr);
            wxFrame* frame = application->GetMainFrame();
            ASSERT_NE(frame, nullptr);
            title = frame->GetTitle().ToStdWstring();
            shown = frame->IsShown();
            mode = application->GetApplicationMode();
        }));
        EXPECT_EQ(title, c.title);
        EXPECT_TRUE(shown);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(setupFile, L"Zelkor Pravion Ultor_settings.xml");
        EXPECT_TRUE(setupWritten);
        EXPECT_TRUE(messages_->shown.empty());
    }
}

TEST_F(XevStartupTest, TheLibrariesHoldTheBuiltInEffectsInOrder)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    std::vector<std::wstring> effects;
    std::wstring transition;
    ASSERT_TRUE(Run({}, [&] {
        EffectLibrary* library = EffectLibrary::GetInstance();
        for (int32_t i = 0; i < library->GetEffectCount(); ++i) {
            effects.emplace_back(library->GetEffectAt(i)->GetName());
        }
        if (Transition* fade = TransitionLibrary::GetInstance()->GetTransitionAt(0)) {
            transition = fade->GetName();
        }
    }));
    const std::vector<std::wstring> expected = {
        L"Motion Blur", L"Invert", L"Strips", L"RGB Cycle", L"Stroboscope", L"Tiling",   L"Twirl Feedback",
        L"RotoZoom",    L"Kaleido", L"Split Scrolling", L"Irisation", L"Mirror", L"Fish Eye", L"EarthQuake",
        L"Larsen",      L"Comic",  L"Contrast",
    };
    ASSERT_GE(effects.size(), expected.size());
    EXPECT_EQ(std::vector<std::wstring>(effects.begin(), effects.begin() + static_cast<long>(expected.size())), expected);
    // Then the shader effects the program ships, in the order of their folder.
    std::vector<std::wstring> shaderEffects(effects.begin() + static_cast<long>(expected.size()), effects.end());
    std::sort(shaderEffects.begin(), shaderEffects.end());
    EXPECT_EQ(shaderEffects,
              (std::vector<std::wstring>{L"Channel Swap", L"Freeze Trail", L"Spinning Card", L"Waveform Tint"}));
    EXPECT_EQ(transition, L"Linear Fade");
}

TEST_F(XevStartupTest, StartUpLoadsTheLibraryWithItsDefaultMasksAndStartsTheMediaHub)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    std::wstring mask;
    std::string listing;
    bool hubRunning = false;
    ASSERT_TRUE(Run({}, [&] {
        const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
        ASSERT_NE(library, nullptr);
        if (const VisualSource* source = library->GetFolder(255)->GetFile(1)) {
            mask = source->GetPath().GetName();
        }
        listing = library->GetListing();
        hubRunning = DepotryServer::Get() != nullptr && DepotryServer::Get()->IsRunning();
    }));
    EXPECT_EQ(mask, L"001_Circle.png");
    EXPECT_TRUE(fs::exists(dir_.path() / "library" / "255_Masks" / "002_HorizontalFade.png"));
    EXPECT_NE(listing.find("\"name\":\"001_Circle.png\""), std::string::npos);
    EXPECT_TRUE(hubRunning);
    EXPECT_TRUE(messages_->shown.empty());
}

// The media hub's timer ticks from the start on: with no request waiting
// it leaves the library's dialog alone, which is made once asked for, so
// that the user-interface thread is free for the engine's first frames.
TEST_F(XevStartupTest, TheMediaHubsTimerLeavesTheLibraryDialogToBeMadeWhenAskedFor)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    bool madeByTheTimer = true;
    bool madeWhenAsked = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ASSERT_TRUE(DepotryServer::Get() != nullptr && DepotryServer::Get()->IsRunning());
        // The toolkit's events for a second and a half: the hub's timer
        // ticks about ten times.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < end) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XevApplication* application = XevApplication::GetInstance();
        ASSERT_NE(application, nullptr);
        madeByTheTimer = application->GetExistingLibraryManagementDialog() != nullptr;
        madeWhenAsked = application->GetLibraryManagementDialog() != nullptr;
    }));
    EXPECT_FALSE(madeByTheTimer);
    EXPECT_TRUE(madeWhenAsked);
}

TEST_F(XevStartupTest, AFailedStepEndsStartUpWithItsMessage)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool missingResources;
        bool unreadableMonitors;
        std::wstring text;
        std::wstring caption;
        long icon;
        // The last step that ran, and one that must not have run.
        std::string lastStep;
        std::string notReached;
    };
    const Case cases[] = {
        {"forced level 255", {"-forcelevel", "255"}, false, false,
         L"Failed to initialize Video Engine: insuffiscent hardware", L"Zelkor Pravion Ultor 5.3.1", wxICON_ERROR,
         "] Catching GPU Level\n", "] Initializing GPU Resources\n"},
        {"forced level 255 in theater mode", {"-simple", "-forcelevel", "255"}, false, false,
         L"Failed to initialize Video Engine: insuffiscent hardware", L"Zelkor Pravion Ultor 5.3.1", wxICON_ERROR,
         "] Catching GPU Level\n", "] Initializing GPU Resources\n"},
        {"unreadable displays", {}, false, true, L"Failed to initialize monitor services",
         L"Zelkor Pravion Ultor 5.3.1", wxICON_ERROR, "] Initializing monitor service\n", "] Catching GPU Level\n"},
        {"no window resources", {}, true, false, L"could not load .xrc file", L"Media Server", wxICON_INFORMATION,
         "] Init Resources\n", "] Restoring/Init Preferences\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_->shown.clear();
        fs::remove_all(state_);
        const ZelTest::TempDir emptyResources;
        gFactory.resources = c.missingResources ? emptyResources.path() : fs::path(ZEL_PRAVION_RESOURCES_DIR);
        gFactory.unreadableMonitors = c.unreadableMonitors;

        EXPECT_FALSE(Run(c.arguments));

        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, c.text);
        EXPECT_EQ(messages_->shown[0].caption, c.caption);
        EXPECT_EQ(messages_->shown[0].style, wxOK | c.icon);
        const std::string log = Log();
        // The shutdown ran over what start-up got to build, then everything was freed.
        EXPECT_TRUE(InOrder(log, {c.lastStep, "] Message box", "] Released ZelResourcesService\n", "] Releasing Log\n"}));
        EXPECT_EQ(log.find(c.notReached), std::string::npos) << log;
        EXPECT_EQ(log.find("BootApp::OnExit"), std::string::npos);
        EXPECT_EQ(GPU_OLD::Service::Get(), nullptr);
        EXPECT_EQ(ApplicationBase::Get()->GetMainFrame(), nullptr);
    }
}

TEST_F(XevStartupTest, InTheaterModeACellsFaderReachesALayerOfTheRunningEngine)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    bool dispatched = false;
    bool reached = false;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        SimpleModeCell* cell = SimpleModeShow::Instance()->FindCell(3, 17);
        ASSERT_NE(cell, nullptr);
        cell->SetParameter(SimpleModeCell::kVisualFile, 2.0F / 255.0F);
        cell->SetIntensity(false, 0.5F);
        reached = RunFramesUntil([&] { return cell->IsDispatched() && SomeLayerHasTransparency(0.5F); });
        dispatched = cell->IsDispatched();
    }));
    EXPECT_TRUE(dispatched);
    EXPECT_TRUE(reached);
}

// A console on the loopback: sends universe 0 with one channel set.
class LoopbackConsole {
public:
    LoopbackConsole()
        : socket_(::socket(AF_INET, SOCK_DGRAM, 0))
    {
    }
    ~LoopbackConsole() { ::close(socket_); }
    LoopbackConsole(const LoopbackConsole&) = delete;
    LoopbackConsole& operator=(const LoopbackConsole&) = delete;

    void Send(int channel, uint8_t level) const
    {
        std::vector<uint8_t> levels(512, 0);
        levels.at(static_cast<std::size_t>(channel - 1)) = level;
        SendUniverse(levels);
    }

    void SendUniverse(const std::vector<uint8_t>& levels) const
    {
        const std::vector<uint8_t> packet = ArtNetTest::ArtDmx(0, 0, levels);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(6454);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

private:
    int socket_;
};

// A key as the toolkit hands it to the program's windows.
void TypeKey(wxEventType type, int key)
{
    wxWindow* window = wxTheApp->GetTopWindow();
    wxKeyEvent event(type);
    event.m_keyCode = key;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

TEST_F(XevStartupTest, InTheaterModeBindingsFollowAConsoleAKeyAndTheActiveMidiControllers)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const std::vector<MidiRef> controllers = UseMidiControllers({"Pad", "Knobs"});
    const MidiRef pad = controllers[0];
    const MidiRef knobs = controllers[1];
    InProcessMidiEndpoints& system = *midi_;
    WritePreferences("", "<INACTIVEMIDIDEVICES><DEVICE NAME=\"Knobs 1\"/></INACTIVEMIDIDEVICES>");

    std::vector<std::wstring> openAtStart;
    std::vector<std::wstring> openAfterPreferences;
    bool dmxFollowed = false;
    bool keyFollowed = false;
    bool keyReleased = false;
    bool midiFollowed = false;
    float inactiveKnob = -1.0F;
    bool knobFollowed = false;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto openNames = [] {
            std::vector<std::wstring> names;
            for (const MidiDevice* device : MultiMIDIInputAdapter::Instance()->GetOpenInputs()) {
                names.push_back(device->GetDeviceName());
            }
            return names;
        };
        openAtStart = openNames();

        DMXControlChannelAdapter dmx;
        DmxMapping channel;
        channel.SetChannel(12);
        dmx.SetMapping(channel);
        KeyboardControlChannelAdapter key;
        key.SetMapping(KeyboardMapping("K", 1));
        MidiControlChannelAdapter midi;
        MidiMapping controller;
        ASSERT_TRUE(controller.ParseChannelName("midi:all:omni:cc:7"));
        controller.min = 0.2F;
        controller.max = 0.8F;
        controller.sensitivity = 2.0F;
        midi.SetMapping(controller);

        const LoopbackConsole console;
        dmxFollowed = RunFramesUntil([&] {
            console.Send(12, 255);
            return dmx.GetValue() == 1.0F;
        });
        TypeKey(wxEVT_KEY_DOWN, 'k');
        keyFollowed = RunFramesUntil([&] { return key.GetValue() == 1.0F; });
        TypeKey(wxEVT_KEY_UP, 'k');
        keyReleased = RunFramesUntil([&] { return key.GetValue() == 0.0F; });

        system.Play(knobs, {{0xB0, 7, 100}});
        system.Play(pad, {{0xB4, 7, 31}});
        midiFollowed = RunFramesUntil([&] { return std::fabs(midi.GetValue() - 0.5F) < 1e-6F; });
        // The inactive controller moved nothing, a frame later either.
        const uint64_t frame = EngineAdapter::Existing()->GetFrameCount();
        RunFramesUntil([&] { return EngineAdapter::Existing()->GetFrameCount() > frame + 2; });
        inactiveKnob = midi.GetValue();

        // The preferences change: the pad is put aside, the knobs come in.
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.inactiveMidiDevices = {L"Pad 1"};
        Preferences::Instance()->SetSettings(record);
        XevApplication::GetInstance()->ApplyControlPreferences();
        openAfterPreferences = openNames();
        system.Play(knobs, {{0xB0, 7, 76}});
        knobFollowed = RunFramesUntil([&] { return std::fabs(midi.GetValue() - 0.8F) < 1e-6F; });
    }));
    EXPECT_EQ(openAtStart, std::vector<std::wstring>({L"Pad 1"}));
    EXPECT_TRUE(dmxFollowed);
    EXPECT_TRUE(keyFollowed);
    EXPECT_TRUE(keyReleased);
    EXPECT_TRUE(midiFollowed);
    EXPECT_FLOAT_EQ(inactiveKnob, 0.5F);
    EXPECT_EQ(openAfterPreferences, std::vector<std::wstring>({L"Knobs 1"}));
    EXPECT_TRUE(knobFollowed);
}

// The show's control mappings of the bindings test: cell 1 of patch 1 on a
// key, a MIDI note and a console channel, two of its knobs on one channel,
// and the patch window's three controls.
constexpr const char* kBoundShowControls = R"(<Controls><Description>bindings</Description>
<PatchSelectorControllerRange>16</PatchSelectorControllerRange>
<Control><Target>TOGGLELATCH</Target><Keyboard><Channel>keyboard:0:L</Channel></Keyboard></Control>
<Control><Target>PATCHSELECTOR</Target><Dmx><Channel>dmx:0:%d:30</Channel></Dmx></Control>
<Control><Target>PATCHDISPLAYOFFSET</Target><Midi><Channel>midi:all:omni:cc:6</Channel></Midi></Control>
<Patches><Patch><Index>0</Index><Cell><Index>0</Index>
<Control><Target>INTENSITY</Target><Midi><Channel>midi:all:omni:note:60</Channel></Midi>
<Keyboard><Channel>keyboard:0:Q</Channel></Keyboard><Dmx><Channel>dmx:0:%d:12</Channel></Dmx></Control>
<Parameters><Parameter><Index>0</Index><Control><Target>HUE</Target><Dmx><Channel>dmx:0:%d:20</Channel></Dmx>
</Control></Parameter><Parameter><Index>1</Index><Control><Target>SATURATION</Target><Dmx>
<Channel>dmx:0:%d:20</Channel></Dmx></Control></Parameter></Parameters></Cell></Patch></Patches></Controls>)";

TEST_F(XevStartupTest, InSimpleModeACellAndThePatchWindowFollowAConsoleAControllerAndKeys)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const MidiRef pad = UseMidiControllers({"Pad"}).front();
    InProcessMidiEndpoints& system = *midi_;
    fs::create_directories(dir_.path() / "library" / "SimpleModeShow");
    std::ofstream(dir_.path() / "library" / "SimpleModeShow" / "Controls.xml") << kBoundShowControls;

    SimpleModeCellBindings::Texts texts;
    std::vector<std::pair<const char*, bool>> steps;
    float saturationBefore = -1.0F;
    float saturationAfter = -2.0F;
    int scrolledTo = -1;
    int expectedScroll = -2;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        XevPatchWindow* window = frame->GetPatchWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(window->GetCells().empty());
        XevSimpleModeCell* widget = window->GetCells().front();
        SimpleModeCell* cell = widget->GetModel();
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(widget->GetBindings(), nullptr);
        texts = widget->GetBindings()->GetTexts();
        // The toolkit's events and idle time as the running program has them.
        auto pump = [](const std::function<bool()>& condition) {
            return RunFramesUntil([&] {
                wxTheApp->ProcessPendingEvents();
                wxTheApp->Yield(true);
                wxTheApp->ProcessIdle();
                return condition();
            });
        };
        auto faded = [cell](float target) { return [cell, target] { return cell->GetIntensityTarget() == target; }; };
        const LoopbackConsole console;
        auto send = [&](int channel, uint8_t level, const std::function<bool()>& condition) {
            return pump([&] {
                console.Send(channel, level);
                return condition();
            });
        };
        steps.emplace_back("console fades in", send(12, 255, faded(1.0F)));
        steps.emplace_back("console fades out", send(12, 0, faded(0.0F)));
        system.Play(pad, {{0x90, 60, 127}});
        steps.emplace_back("note fades in", pump(faded(1.0F)));
        system.Play(pad, {{0x80, 60, 0}});
        steps.emplace_back("note off fades out", pump(faded(0.0F)));

        saturationBefore = cell->GetParameterByCode(MakeFourCharCode("SATU"));
        steps.emplace_back("first knob follows",
                           send(20, 51, [&] { return std::fabs(cell->GetParameterByCode(MakeFourCharCode("HUE_")) - 0.2F) < 1e-6F; }));
        saturationAfter = cell->GetParameterByCode(MakeFourCharCode("SATU"));

        // A key through the X server: the latch goes on, then the cell's key
        // fades in at one press and out at the next.
        WidgetInput input;
        frame->Raise();
        widget->SetFocus();
        pump([] { return true; });
        // Each press and release waits for the keyboard channel, which
        // reports one value a poll: the key is held until a whole engine
        // frame began after the press, or its bindings would see a press and
        // its release within one poll as no change, where no person's key is
        // that short.
        const Channel* latchKey = KeyboardService::Instance()->GetChannel(L"L");
        const Channel* cellKey = KeyboardService::Instance()->GetChannel(L"Q");
        auto type = [&](const Channel* key, int code) {
            input.Simulator().KeyDown(code);
            const bool down = pump([&] { return key->GetValue() == 1.0F; });
            const uint64_t pressed = EngineAdapter::Existing()->GetFrameCount();
            pump([&] { return EngineAdapter::Existing()->GetFrameCount() > pressed + 1; });
            input.Simulator().KeyUp(code);
            return pump([&] { return key->GetValue() == 0.0F; }) && down;
        };
        steps.emplace_back("latch key", type(latchKey, 'L') && pump([&] { return window->latch; }));
        steps.emplace_back("latched key fades in", type(cellKey, 'Q') && pump(faded(1.0F)));
        const uint64_t drawn = EngineAdapter::Existing()->GetFrameCount();
        pump([&] { return EngineAdapter::Existing()->GetFrameCount() > drawn + 3; });
        steps.emplace_back("the release keeps it in", cell->GetIntensityTarget() == 1.0F);
        steps.emplace_back("latched key fades out", type(cellKey, 'Q') && pump(faded(0.0F)));

        steps.emplace_back("patch 3 at level 40", send(30, 40, [&] { return window->GetCurrentPatch()->GetPatchId() == 2; }));
        steps.emplace_back("the widget shows patch 3", widget->GetModel() != cell);
        steps.emplace_back("patch 16 at level 250", send(30, 250, [&] { return window->GetCurrentPatch()->GetPatchId() == 15; }));
        steps.emplace_back("patch 1 at level 0", send(30, 0, [&] { return window->GetCurrentPatch()->GetPatchId() == 0; }));
        steps.emplace_back("the widget shows cell 1 again", widget->GetModel() == cell);

        // The display offset at full scrolls to the last position, at 0 back.
        expectedScroll = 128 - window->GetVisibleCount();
        system.Play(pad, {{0xB0, 6, 127}});
        pump([&] { return window->GetFirst() == expectedScroll; });
        scrolledTo = window->GetFirst();
        system.Play(pad, {{0xB0, 6, 0}});
        steps.emplace_back("offset 0 scrolls back", pump([&] { return window->GetFirst() == 0; }));
    }));
    EXPECT_EQ(texts, (SimpleModeCellBindings::Texts{L"Q", L"12", L"n.60"}));
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
    EXPECT_EQ(saturationAfter, saturationBefore);
    EXPECT_EQ(scrolledTo, expectedScroll);
}

// The show controls of the simple-mode show on four console channels.
constexpr const char* kShowControlChannels = R"(<Controls><Description>show controls</Description>
<Control><Target>BRIGHTNESS</Target><Dmx><Channel>dmx:0:%d:40</Channel></Dmx></Control>
<Control><Target>CONTRAST</Target><Dmx><Channel>dmx:0:%d:41</Channel></Dmx></Control>
<Control><Target>MASTERVOLUME</Target><Dmx><Channel>dmx:0:%d:42</Channel></Dmx></Control>
<Control><Target>BLACKOUT</Target><Dmx><Channel>dmx:0:%d:43</Channel></Dmx></Control></Controls>)";

TEST_F(XevStartupTest, InSimpleModeTheShowControlsDriveTheMasterFromAConsole)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    fs::create_directories(dir_.path() / "library" / "SimpleModeShow");
    std::ofstream(dir_.path() / "library" / "SimpleModeShow" / "Controls.xml") << kShowControlChannels;
    std::vector<std::pair<const char*, bool>> steps;
    int blackoutChanges = 0;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        MasterControl* master = MasterControl::Instance();
        auto value = [master](const char* code) {
            const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
            return master->FindVariable(MakeFourCharCode(letters))->GetValue();
        };
        const LoopbackConsole console;
        // Each level the console sends is watched at every frame.
        float blackout = value("MBLK");
        auto send = [&](int channel, uint8_t level, const std::function<bool()>& condition) {
            return RunFramesUntil([&] {
                console.Send(channel, level);
                wxTheApp->ProcessPendingEvents();
                if (value("MBLK") != blackout) {
                    blackout = value("MBLK");
                    ++blackoutChanges;
                }
                return condition();
            });
        };
        auto near = [&](const char* code, float target) {
            return [&value, code, target] { return std::fabs(value(code) - target) < 1e-3F; };
        };
        steps.emplace_back("brightness at full", send(40, 255, near("BRIG", 1.0F)));
        steps.emplace_back("brightness at 0.2", send(40, 51, near("BRIG", 0.2F)));
        steps.emplace_back("contrast at 0.6", send(41, 153, near("CONT", 0.6F)));
        steps.emplace_back("volume at 0.8", send(42, 204, near("MVOL", 0.8F)));
        steps.emplace_back("blackout at 0.6", send(43, 153, near("MBLK", 1.0F)));
        const uint64_t drawn = EngineAdapter::Existing()->GetFrameCount();
        send(43, 179, [&] { return EngineAdapter::Existing()->GetFrameCount() > drawn + 5; });
        steps.emplace_back("blackout still on at 0.7", value("MBLK") == 1.0F);
        steps.emplace_back("released at 0.4", send(43, 102, near("MBLK", 0.0F)));
    }));
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
    EXPECT_EQ(blackoutChanges, 2) << "on once, off once";
}

// The theater frame's cue player panel of the running program.
CuePlayerWidgetManager* RunningCuePanel()
{
    auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
    return frame != nullptr ? frame->GetCuePlayerWidgetManager() : nullptr;
}

// One list of count cues on the first cells of patch 0, ten minutes each.
CueListSet TenMinuteCues(const wchar_t* name, int count)
{
    CueListSet set;
    CueList list(name);
    for (int i = 0; i < count; ++i) {
        Cue cue(L"", set.AllocateCueId(), static_cast<int16_t>(i), 0, CueSyncMode::kFollow, false);
        cue.SetDuration(600000);
        list.AppendCue(cue);
    }
    set.AddCueList(list);
    set.SetActiveCueListIndex(0);
    return set;
}

// Lets the library dialog's running command finish.
bool WaitForLibraryDialog(LibraryManagementDlg& dialog)
{
    return ZelTest::WaitUntil(
        [&] {
            ApplicationBase::Get()->ProcessMainThreadWork();
            dialog.Poll();
            return !dialog.IsRunningCommand() && dialog.GetWaitingCommandCount() == 0;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(5));
}

TEST_F(XevStartupTest, InTheaterModeTheCuePlayerControlsFollowAConsoleAControllerAndAKey)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const MidiRef pad = UseMidiControllers({"Pad"}).front();
    InProcessMidiEndpoints& system = *midi_;
    // The show's bindings: play and the controls channel on the console, the
    // cue on a controller (its full swing reaching half), stop on a key.
    {
        ControlMappings mappings;
        mappings.SetDescription("Cues");
        auto add = [&](const char* target, const std::function<void(ControlMappingEntry&)>& bind) {
            ControlMappingEntry entry;
            entry.target = target;
            bind(entry);
            mappings.AddControl(entry);
        };
        add("CUEPLAYERPLAY", [](ControlMappingEntry& e) { e.dmx.SetChannel(20); });
        add("CUEPLAYERCONTROLS", [](ControlMappingEntry& e) { e.dmx.SetChannel(21); });
        add("CUEPLAYERCUE", [](ControlMappingEntry& e) {
            EXPECT_TRUE(e.midi.ParseChannelName("midi:all:omni:cc:9"));
            e.midi.max = 0.5F;
        });
        add("CUEPLAYERSTOP", [](ControlMappingEntry& e) { e.keyboard.key = "S"; });
        fs::create_directories(dir_.path() / "library" / "SimpleModeShow");
        ASSERT_TRUE(mappings.Save((dir_.path() / "library" / "SimpleModeShow" / "Controls.xml").wstring()));
    }

    std::vector<std::string> failures;
    auto check = [&](bool held, const std::string& what) {
        if (!held) {
            failures.push_back(what);
        }
    };
    bool stopLit = false;
    bool stopOut = true;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        EngineAdapter* engine = RunningEngine();
        ASSERT_NE(engine, nullptr);
        CuePlayerWidgetManager* panel = RunningCuePanel();
        ASSERT_NE(panel, nullptr);
        CuePlayer& player = *engine->GetCuePlayer();
        // Seventy cues in the library, read again when the library is refreshed.
        ASSERT_TRUE(CueListService::Save(TenMinuteCues(L"Show", 70)));
        LibraryManagementDlg* dialog = XevApplication::GetInstance()->GetLibraryManagementDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->RefreshLibrary();
        ASSERT_TRUE(WaitForLibraryDialog(*dialog));
        ASSERT_NE(panel->GetCueListSet().GetActiveCueList(), nullptr);
        ASSERT_EQ(panel->GetCueListSet().GetActiveCueList()->GetCueCount(), 70);

        const LoopbackConsole console;
        auto running = [&](int32_t position) { return player.GetProgress(position) > 0.0F; };
        auto state = [&](CuePlayerState expected) { return player.GetState() == expected; };
        auto send = [&](int channel, uint8_t level, const std::function<bool()>& reached) {
            return RunFramesUntil([&] {
                console.Send(channel, level);
                return reached();
            });
        };
        check(send(20, 200, [&] { return state(CuePlayerState::kPlaying) && running(0); }), "play at 200");
        check(send(21, 20, [&] { return state(CuePlayerState::kPaused); }), "pause in the band 16..23");
        // Falling to 100 plays nothing; rising to 150 plays again.
        const uint64_t frame = engine->GetFrameCount();
        check(send(20, 100, [&] { return engine->GetFrameCount() > frame + 5; }) && state(CuePlayerState::kPaused),
              "no play at 100");
        check(send(20, 150, [&] { return state(CuePlayerState::kPlaying); }), "play at 150");
        check(send(21, 45, [&] { return running(1); }), "next cue at 45");
        check(send(21, 35, [&] { return running(0) && !running(1); }), "previous cue at 35");

        // The controller's full swing jumps to the cue at index 63.
        system.Play(pad, {{0xB0, 9, 127}});
        check(RunFramesUntil([&] { return running(63); }), "jump to 63");

        TypeKey(wxEVT_KEY_DOWN, 's');
        check(RunFramesUntil([&] { return state(CuePlayerState::kStopped); }), "stop on the key");
        TypeKey(wxEVT_KEY_UP, 's');
        // The bar's 200 ms tick lights the stop button; its lamp timer puts it out.
        XevCueControl* bar = panel->GetCueControl();
        bar->Tick();
        auto* stop = dynamic_cast<XevAbstractToggleButton*>(bar->FindWindow(XevCueControl::kStopButton));
        ASSERT_NE(stop, nullptr);
        stopLit = stop->GetState() && bar->IsLampTimerRunning();
        bar->LampsOff();
        stopOut = stop->GetState();
    }));
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
    EXPECT_TRUE(stopLit);
    EXPECT_FALSE(stopOut);
}

// The cue lists the cue player panel switches to, as its controller reports them.
class CueListSwitches final : public Observer {
public:
    std::vector<int32_t> values;

protected:
    void Update(Observable* /*source*/, ObservableData* data) override
    {
        if (const auto* action = dynamic_cast<const CueAction*>(data);
            action != nullptr && action->code == CueAction::kSwitchToCueList) {
            values.push_back(action->value);
        }
    }
};

TEST_F(XevStartupTest, InTheaterModeABurstOfConsoleChangesReachesTheCuePlayerEveryOneInOrder)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    constexpr int kListChannel = 30;
    constexpr int kChangeListChannel = 31;
    constexpr int kPlayChannel = 32;
    constexpr int kNextChannel = 33;
    {
        ControlMappings mappings;
        mappings.SetDescription("Cues");
        for (const auto& [target, channel] : {std::pair{"CUEPLAYERCUELIST", kListChannel},
                                              std::pair{"CUEPLAYERCHANGECUELIST", kChangeListChannel},
                                              std::pair{"CUEPLAYERPLAY", kPlayChannel},
                                              std::pair{"CUEPLAYERNEXTCUE", kNextChannel}}) {
            ControlMappingEntry entry;
            entry.target = target;
            entry.dmx.SetChannel(channel);
            mappings.AddControl(entry);
        }
        fs::create_directories(dir_.path() / "library" / "SimpleModeShow");
        ASSERT_TRUE(mappings.Save((dir_.path() / "library" / "SimpleModeShow" / "Controls.xml").wstring()));
    }

    std::vector<int32_t> switched;
    bool nextLit = false;
    bool atFourthCue = false;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        EngineAdapter* engine = RunningEngine();
        ASSERT_NE(engine, nullptr);
        CuePlayerWidgetManager* panel = RunningCuePanel();
        ASSERT_NE(panel, nullptr);
        CuePlayer& player = *engine->GetCuePlayer();
        {
            CueListSet set;
            for (const wchar_t* name : {L"A", L"B", L"C", L"D"}) {
                CueList list(name);
                for (int16_t cell = 0; cell < 5; ++cell) {
                    Cue cue(L"", set.AllocateCueId(), cell, 0, CueSyncMode::kFollow, false);
                    cue.SetDuration(600000);
                    list.AppendCue(cue);
                }
                set.AddCueList(list);
            }
            set.SetActiveCueListIndex(0);
            ASSERT_TRUE(CueListService::Save(set));
        }
        LibraryManagementDlg* dialog = XevApplication::GetInstance()->GetLibraryManagementDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->RefreshLibrary();
        ASSERT_TRUE(WaitForLibraryDialog(*dialog));
        ASSERT_EQ(panel->GetCueListSet().GetCueListCount(), 4);
        auto* next = dynamic_cast<XevAbstractToggleButton*>(panel->GetCueControl()->FindWindow(XevCueControl::kNextButton));
        ASSERT_NE(next, nullptr);

        std::atomic<uint64_t> frames{0};
        FrameProbe probe([&frames] { frames.fetch_add(1); });
        engine->GetFrameNotifier().AddObserver(&probe);
        const LoopbackConsole console;
        std::vector<uint8_t> levels(512, 0);
        // Each change stays until the engine has read it, while this thread,
        // the user interface's, does nothing: the whole burst waits for it.
        auto hold = [&](int channel, uint8_t level) {
            levels.at(static_cast<std::size_t>(channel - 1)) = level;
            console.SendUniverse(levels);
            const uint64_t from = frames.load();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (frames.load() < from + 3 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        auto pump = [](const std::function<bool()>& condition) {
            return RunFramesUntil([&] {
                wxTheApp->ProcessPendingEvents();
                wxTheApp->Yield(true);
                return condition();
            });
        };

        // The engine's start-up ends with work of the user interface's:
        // only then does the engine run on while this thread does nothing.
        ASSERT_TRUE(pump([&] { return frames.load() > 10; }));
        CueListSwitches switches;
        panel->GetController().AddObserver(&switches);
        for (const uint8_t list : {2, 1, 3, 0}) {
            hold(kListChannel, list);
            hold(kChangeListChannel, 255);
            hold(kChangeListChannel, 0);
        }
        pump([&] { return switches.values.size() >= 4; });
        // Then half a second more, in which no other switch may come.
        const uint64_t settled = frames.load();
        pump([&] { return frames.load() > settled + 30; });
        switched = switches.values;
        panel->GetController().RemoveObserver(&switches);

        hold(kPlayChannel, 255);
        for (int press = 0; press < 3; ++press) {
            hold(kNextChannel, 255);
            hold(kNextChannel, 0);
        }
        atFourthCue = pump([&] {
            nextLit = nextLit || next->GetState();
            return nextLit && player.GetState() == CuePlayerState::kPlaying && player.GetProgress(3) > 0.0F;
        });
        engine->GetFrameNotifier().RemoveObserver(&probe);
    }));
    EXPECT_EQ(switched, (std::vector<int32_t>{2, 1, 3, 0}));
    EXPECT_TRUE(nextLit) << "the next button flashes";
    EXPECT_TRUE(atFourthCue) << "play, then three next cues";
}

TEST_F(XevStartupTest, InTheaterModeACellsCueButtonAddsACueForItsCellAndALibraryRefreshReachesTheShownCells)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    int32_t added = -1;
    int32_t addedCell = -1;
    int32_t addedPatch = -2;
    int refreshedFolder = -1;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        XevPatchWindow* strip = frame->GetPatchWindow();
        ASSERT_NE(strip, nullptr);
        ASSERT_GT(strip->GetShownEnd(), 2);
        CueList* active = RunningCuePanel()->GetCueListSet().GetActiveCueList();
        ASSERT_NE(active, nullptr);
        const int32_t before = active->GetCueCount();
        // Cell 3 in cue-player mode: a real click on its CUE button.
        XevSimpleModeCell* cell = strip->GetCells()[2];
        cell->SetDisplayMode(true, wxSize(153, 665));
        cell->Layout();
        XevTextToggleButton* cue = cell->GetCueButton();
        ASSERT_NE(cue, nullptr);
        // The push button's press and release, as its click sends them (the
        // in-process frame is not on the screen).
        for (const int value : {1, 0}) {
            wxCommandEvent push(wxEVT_BUTTON, cue->GetId());
            push.SetInt(value);
            push.SetEventObject(cue);
            cue->GetEventHandler()->ProcessEvent(push);
            if (value == 1) {
                EXPECT_EQ(active->GetCueCount(), before) << "a press alone adds nothing";
            }
        }
        added = active->GetCueCount() - before;
        if (added > 0) {
            addedCell = active->GetCues().back().GetVisualPresetIndex();
            addedPatch = active->GetCues().back().GetPatchIndex();
        }
        // A folder written behind the widget's back shows after the library's refresh.
        SimpleModeShow::Existing()->GetPatch(0)->GetCells()[1].SetParameter(SimpleModeCell::kVisualLibrary,
                                                                              9.0f / 255.0f);
        XevApplication::GetInstance()->RefreshBrisaCells();
        refreshedFolder = strip->GetCells()[1]->GetLibrarySpin()->wxSpinCtrl::GetValue();
    }));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(addedCell, 2);
    EXPECT_EQ(addedPatch, 0);
    EXPECT_EQ(refreshedFolder, 9);
}

TEST_F(XevStartupTest, InTheaterModeTheCueListsAreSavedBeforeTheLibraryRootChangesAndReadFromTheNewRoot)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path other = dir_.path() / "other";
    fs::create_directories(other);
    std::vector<std::wstring> namesAfter;
    int32_t cuesAfter = 0;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        CuePlayerWidgetManager* panel = RunningCuePanel();
        ASSERT_NE(panel, nullptr);
        // The new root already has its lists.
        ASSERT_TRUE(CueListService::Save(TenMinuteCues(L"Elsewhere", 3)));
        fs::rename(dir_.path() / "library" / "CueLists.xml", other / "CueLists.xml");
        // The old root's lists are edited in memory only.
        panel->GetCueListSet().GetActiveCueList()->SetName(L"Renamed");

        messages_->directory = other.wstring();
        LibraryManagementDlg* dialog = XevApplication::GetInstance()->GetLibraryManagementDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->ChangeRootFolder();
        ASSERT_TRUE(WaitForLibraryDialog(*dialog));
        namesAfter = panel->GetCueListSet().GetCueListNames();
        cuesAfter = panel->GetCueListSet().GetActiveCueList()->GetCueCount();
    }));
    EXPECT_EQ(namesAfter, std::vector<std::wstring>{L"Elsewhere"});
    EXPECT_EQ(cuesAfter, 3);
    const std::string old = ZelTest::ReadFileBytes(dir_.path() / "library" / "CueLists.xml");
    EXPECT_NE(old.find(std::string("R\0e\0n\0a\0m\0e\0d\0", 14)), std::string::npos) << "saved before the change";
}

TEST_F(XevStartupTest, InTheaterModeClearShowAsksThenLeavesOneEmptyListAndNoCellBinding)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    std::vector<std::wstring> namesAfterNo;
    std::vector<std::wstring> namesAfterYes;
    int32_t cuesAfterYes = 1;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        CuePlayerWidgetManager* panel = RunningCuePanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(CueListService::Save(TenMinuteCues(L"Show", 4)));
        LibraryShowControl::Current().ReloadSimpleModeShow();
        wxFrame* frame = ApplicationBase::Get()->GetMainFrame();
        auto clearShow = [&] {
            wxCommandEvent pick(wxEVT_MENU, XRCID("ID_MENU_CLEAR_SHOW"));
            pick.SetEventObject(frame);
            frame->GetEventHandler()->ProcessEvent(pick);
        };
        messages_->answers = {wxNO};
        clearShow();
        namesAfterNo = panel->GetCueListSet().GetCueListNames();
        messages_->answers = {wxYES};
        clearShow();
        namesAfterYes = panel->GetCueListSet().GetCueListNames();
        cuesAfterYes = panel->GetCueListSet().GetActiveCueList()->GetCueCount();
    }));
    ASSERT_EQ(messages_->shown.size(), 2u);
    EXPECT_EQ(messages_->shown[0].caption, L"Clear Show");
    EXPECT_EQ(messages_->shown[0].style, wxYES_NO | wxICON_INFORMATION);
    EXPECT_EQ(namesAfterNo, std::vector<std::wstring>{L"Show"});
    EXPECT_EQ(namesAfterYes, std::vector<std::wstring>{L"Cue list 001"});
    EXPECT_EQ(cuesAfterYes, 0);
}

TEST_F(XevStartupTest, TheTimesMenuShowsTheStoredTimesAndOkStoresTheEdits)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    bool inMenu = false;
    bool modal = false;
    std::array<int32_t, XevTimeCodeDialog::kFieldCount> shown{};
    float stored = -1.0F;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        TimeCodeLibrary::Instance()->SetTime(5, 61.2F);
        wxFrame* frame = ApplicationBase::Get()->GetMainFrame();
        inMenu = frame->GetMenuBar() != nullptr && frame->GetMenuBar()->FindItem(XRCID("ID_MENU_TIMES")) != nullptr;
        // Runs inside the dialog's own event loop: the user's edit and OK.
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<XevTimeCodeDialog*>(window);
                if (dialog == nullptr || !dialog->IsModal()) {
                    continue;
                }
                modal = true;
                for (int f = 0; f < XevTimeCodeDialog::kFieldCount; ++f) {
                    shown[static_cast<std::size_t>(f)] = dialog->GetSpin(5, static_cast<XevTimeCodeDialog::Field>(f))->GetValue();
                }
                dialog->GetSpin(5, XevTimeCodeDialog::kFrames)->SetValue(7);
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(dialog);
                dialog->GetEventHandler()->ProcessEvent(ok);
                if (dialog->IsModal()) {
                    ADD_FAILURE() << "OK left the dialog open";
                    dialog->EndModal(wxID_CANCEL);
                }
            }
        });
        wxCommandEvent pick(wxEVT_MENU, XRCID("ID_MENU_TIMES"));
        pick.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(pick);
        stored = TimeCodeLibrary::Instance()->GetTime(5);
    }));
    EXPECT_TRUE(inMenu);
    EXPECT_TRUE(modal);
    EXPECT_EQ(shown, (std::array<int32_t, XevTimeCodeDialog::kFieldCount>{0, 1, 1, 20}));
    EXPECT_FLOAT_EQ(stored, 61.07F);
}

TEST_F(XevStartupTest, InFixtureModeNoMidiInputOpensAndKeysDriveNothing)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    auto owned = std::make_unique<InProcessMidiEndpoints>();
    owned->AddEndpoint(MidiObjectType::Source, "Pad", "Pad");
    gFactory.midi = std::make_shared<LinuxMidiService>(std::move(owned));
    bool padOpen = true;
    bool keysEnabled = true;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        const MidiDevice* device = MidiService::Get()->FindInput(L"Pad 1");
        ASSERT_NE(device, nullptr);
        padOpen = device->IsOpen();
        keysEnabled = KeyboardService::Instance()->IsEnabled();
    }));
    EXPECT_FALSE(padOpen);
    EXPECT_FALSE(keysEnabled);
}

TEST_F(XevStartupTest, AMovieInTimeCodeModeFollowsTheTimeCodeOfTheLineInput)
{
#ifndef ZEL_TEST_MOVIES
    GTEST_SKIP() << "no movie writer in this tree";
#else
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A 30 s movie in the first slot of folder 1.
    const fs::path clips = dir_.path() / "library" / "001_Clips";
    fs::create_directories(clips);
    ZelTest::TestMovies::MovieSpec movie;
    movie.frameCount = 750;
    ASSERT_EQ(ZelTest::TestMovies::WriteMovie((clips / "001_clip.mp4").string(), movie), "");
    UseLineInput();
    std::atomic<double> position{-1.0};
    double withoutTimeCode = -1.0;
    bool followed = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        EngineAdapter* engine = RunningEngine();
        ASSERT_NE(engine, nullptr);
        Layer* layer = Project::Instance()->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        // The engine thread reads the movie's position, as the layer previews do.
        FrameProbe probe([&] {
            const auto* player = dynamic_cast<const MoviePlayer*>(layer->GetCurrentVisual());
            position.store(player != nullptr ? player->GetPosition() : -1.0);
        });
        // Restarted as the frames restart it, with the probe and the layer set while it is stopped.
        engine->StopEngine();
        engine->GetFrameNotifier().AddObserver(&probe);
        EngineTest::Show(*layer, 1);
        layer->GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
        // Step 64: no shift.
        layer->GetVariable(Layer::kMovieSpeed).SetValue(64.0F / 255.0F);
        layer->SetMovieLoopMode(11);
        EXPECT_TRUE(engine->StartEngine());
        // Until time code arrives the movie holds near its start.
        EXPECT_TRUE(RunFramesUntil([&] { return position.load() >= 0.0 && engine->GetFrameCount() >= 30; }));
        withoutTimeCode = position.load();
        // Three seconds from 00:00:10:00; the reader then holds five frames past the last one.
        PlayTimeCode({0, 0, 10, 0}, 3);
        followed = RunFramesUntil([&] { return position.load() > 12.5 && position.load() < 13.5; });
        engine->StopEngine();
        engine->GetFrameNotifier().RemoveObserver(&probe);
    }));
    EXPECT_GE(withoutTimeCode, 0.0);
    EXPECT_LT(withoutTimeCode, 1.0);
    EXPECT_TRUE(followed) << position.load();
#endif
}

TEST_F(XevStartupTest, InTheaterModeATimeCodeCueWaitsForTheLineInputsTimeCode)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseLineInput();
    float levelWithoutTimeCode = -1.0F;
    bool started = false;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        EngineAdapter* engine = RunningEngine();
        ASSERT_NE(engine, nullptr);
        SimpleModeCell* cell = SimpleModeShow::Instance()->FindCell(0, 5);
        ASSERT_NE(cell, nullptr);
        cell->SetParameter(SimpleModeCell::kVisualFile, 2.0F / 255.0F);
        // One cue at 00:00:05:00 on cell 5 of patch 0, at 40 %.
        Cue cue(L"", 1, 5, 0, CueSyncMode::kTimecode, false);
        cue.SetReferenceCueId(Cue::kOriginReference);
        cue.SetTimeCode(5000);
        cue.SetIntensity(40);
        cue.SetDuration(600000);
        CueList list(L"Show");
        list.AppendCue(cue);
        CuePlayer& player = *engine->GetCuePlayer();
        player.QueueLoadCueList(list);
        player.QueueCommand(CuePlayerCommand::kPlay);
        const uint64_t from = engine->GetFrameCount();
        EXPECT_TRUE(RunFramesUntil([&] { return engine->GetFrameCount() >= from + 30; }));
        EXPECT_EQ(player.GetState(), CuePlayerState::kPlaying);
        levelWithoutTimeCode = cell->GetIntensity();
        PlayTimeCode({0, 0, 10, 0}, 2);
        // The cue sets the cell's level; the cell's fader puts it on a layer.
        started = RunFramesUntil([&] { return SomeLayerHasTransparency(0.4F); });
        EXPECT_FLOAT_EQ(cell->GetIntensity(), 0.4F);
    }));
    EXPECT_EQ(levelWithoutTimeCode, 0.0F);
    EXPECT_TRUE(started);
}

TEST_F(XevStartupTest, InFixtureModeALayerParameterBoundToTheInputVolumeFollowsASinesLevel)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseLineInput();
    std::vector<float> reached;
    size_t spectrumPoints = 0;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        Channel* volume = ControllerService::Instance()->GetChannel(L"audio:0:volume");
        ASSERT_NE(volume, nullptr);
        // The first layer's transparency follows the channel through a
        // ranger, as it follows a console's DMX channel.
        LayerFixtureNamer namer(0);
        VariableStub* stub = ControlRoom::Instance()->GetVariableStub(namer.GetChannelName(L"TRANSPARENCY"));
        ControllerRanger::Setup ranger;
        ranger.name = namer.GetRangerName(L"TRANSPARENCY");
        ranger.coarseChannel = volume;
        stub->SetAdapter(std::make_unique<MultiChannelAdapterOne>(ranger));
        const Layer* layer = Project::Instance()->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        for (const double level : {0.5, 0.25, 0.75}) {
            // A second of 441 Hz; the last block stays the analysed one.
            std::vector<int16_t> sine(2 * 44100);
            for (size_t frame = 0; frame < sine.size() / 2; ++frame) {
                const double value = level * 32767.0 * std::sin(2.0 * std::numbers::pi * 441.0 * static_cast<double>(frame) / 44100.0);
                sine[2 * frame] = sine[2 * frame + 1] = static_cast<int16_t>(std::lround(value));
            }
            PlayInput(sine);
            if (RunFramesUntil([&] { return std::fabs(layer->GetTransparency() - level) < 0.01; })) {
                reached.push_back(static_cast<float>(level));
            }
        }
        std::vector<uint8_t> points;
        if (AudioSpectrumSource* spectrum = AudioSpectrumSource::Get(); spectrum != nullptr && spectrum->GetSpectrum(points)) {
            spectrumPoints = points.size();
        }
        stub->SetAdapter(nullptr);
    }));
    EXPECT_EQ(reached, (std::vector<float>{0.5F, 0.25F, 0.75F}));
    // 512-frame blocks: 1024 bytes of the first channel, a point per 16.
    EXPECT_EQ(spectrumPoints, 64u);
}

// The shader effects' waveform texture, made on the running engine's
// renderer, holds the analysis of the line input that the program installs:
// every few bytes of the last block with their top bit inverted.
TEST_F(XevStartupTest, TheShaderEffectsWaveformTextureHoldsTheLineInputOfTheRunningProgram)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseLineInput();
    std::vector<uint8_t> uploaded;
    std::vector<uint8_t> analysed;
    ASSERT_TRUE(Run({}, [&] {
        EngineAdapter* engine = RunningEngine();
        ASSERT_NE(engine, nullptr);
        std::vector<int16_t> ramp(2 * 512 * 8);
        for (size_t frame = 0; frame < ramp.size() / 2; ++frame) {
            ramp[2 * frame] = ramp[2 * frame + 1] = static_cast<int16_t>((frame % 512) * 97 - 24000);
        }
        PlayInput(ramp);
        std::atomic<bool> done = false;
        FrameProbe probe([&] {
            if (done.load()) {
                return;
            }
            GPU_OLD::Renderer* renderer = engine->GetRenderer();
            renderer->BeginFrame();
            {
                FXTexture_WaveForm waveform;
                if (waveform.Create(renderer, renderer->GetSize()) == 0 && UpdateWaveformTexture() == 0) {
                    auto* texture = static_cast<GPU_OLD::TextureImplOGL*>(waveform.GetTexture()->GetImplementation());
                    uploaded.resize(1024);
                    glBindTexture(texture->GetTarget(), texture->GetName());
                    glPixelStorei(GL_PACK_ALIGNMENT, 1);
                    glGetTexImage(texture->GetTarget(), 0, GL_ALPHA, GL_UNSIGNED_BYTE, uploaded.data());
                    glBindTexture(texture->GetTarget(), 0);
                    int bits = 0;
                    AudioSpectrumSource::Get()->GetWaveform(analysed, bits);
                }
            }
            renderer->EndFrame();
            done.store(true);
        });
        engine->GetFrameNotifier().AddObserver(&probe);
        EXPECT_TRUE(RunFramesUntil([&] { return done.load(); }));
        engine->GetFrameNotifier().RemoveObserver(&probe);
    }));
    // 512-frame blocks: 1024 bytes of the first channel.
    ASSERT_EQ(analysed.size(), 1024U);
    ASSERT_EQ(uploaded.size(), 1024U);
    for (size_t i = 0; i < 512; ++i) {
        const auto expected = static_cast<uint8_t>(analysed[1023 * i / 512] ^ 0x80U);
        ASSERT_EQ(uploaded[i], expected) << i;
        ASSERT_EQ(uploaded[512 + i], expected) << i;
    }
    EXPECT_NE(analysed[100], analysed[101]);
}

// The engine's starts so far: each loads the LED outputs and says so.
int EngineStarts(const std::function<std::string()>& log)
{
    Zel::Singleton<Zel::Log>::instance_->Flush();
    return ZelTest::CountOccurrences(log(), "] OnEngineStart called\n");
}

// In video-mapping mode the program's own heartbeat finds an editor started
// after it: the integration client registers in the editor's segment, the
// editor's zones become render layers with numbers, and a blackout reaches
// the editor.
TEST_F(XevStartupTest, InVideoMappingModeTheHeartbeatLinksTheRunningEditorAndItsZonesGetLayers)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const std::string segment = "StartupEditor_" + std::to_string(::getpid());
    std::unique_ptr<ZelTest::StandInEditor> editor;
    WritePreferences("DISPLAYOUTPUTMODE=\"1\" MIROVANESHAREDMEMORYNAME=\"" + segment + "\"");
    std::string state;
    int32_t linkState = 0;
    std::string connected;
    std::string mailbox;
    ASSERT_TRUE(Run({}, [&] {
        // Nothing to find at start: only the heartbeat can link it.
        PumpToolkitUntil([] { return false; }, 300ms);
        editor = ZelTest::StartPublishingEditor(segment, 2, 64, 32, 128, 32);
        ASSERT_NE(editor, nullptr);
        const auto zonesNumbered = [] {
            const Project* project = Project::Existing();
            const RenderLayerManager* manager = project != nullptr ? project->GetRenderLayerManager() : nullptr;
            return manager != nullptr && manager->GetLayerIndex(1) > 0 && manager->GetLayerIndex(2) > 0;
        };
        EXPECT_TRUE(PumpToolkitUntil(zonesNumbered, 30s));
        linkState = Project::Instance()->GetIntegrationLink()->GetLinkState();
        state = editor->Send("state");
        connected = editor->Send("mailbox");
        Project::Instance()->GetIntegrationLink()->Blackout(true);
        mailbox = editor->Send("mailbox");
    }));
    EXPECT_EQ(linkState, QoxIntegrationService::kLinkEditor);
    EXPECT_NE(state.find("clientConnected=1"), std::string::npos) << state;
    EXPECT_EQ(connected, "mailbox 1 0 0");
    EXPECT_EQ(mailbox, "mailbox 1 1 1");
}

TEST_F(XevStartupTest, AChangeOfTheVideoMappingCanvasRestartsTheEngineInThatMode)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const auto log = [this] { return Log(); };
    const auto running = [] {
        const EngineAdapter* engine = EngineAdapter::Existing();
        return engine != nullptr && engine->GetState() == EngineAdapter::kRunning;
    };
    const auto renderSize = [] {
        const GPU_OLD::Renderer* renderer = EngineAdapter::Instance()->GetRenderer();
        return renderer != nullptr ? renderer->GetSize() : GPU_OLD::Int2{0, 0};
    };
    // Long enough for a posted restart to have run.
    const auto settle = [] { PumpToolkitUntil([] { return false; }, 500ms); };

    // Video-mapping output: the canvas size and the adapter restart the engine, the adapter -1 does not.
    WritePreferences("DISPLAYOUTPUTMODE=\"1\" VIDEOMAPPINGRESOLUTIONX=\"320\" VIDEOMAPPINGRESOLUTIONY=\"240\" "
                     "VIDEOMAPPINGGPUADAPTERPREFERENCE=\"0\"");
    std::vector<GPU_OLD::Int2> sizes;
    std::vector<int> starts;
    wxSize screen;
    ASSERT_TRUE(Run({}, [&] {
        ASSERT_TRUE(PumpToolkitUntil(running, 30s));
        screen = wxGetDisplaySize();
        sizes.push_back(renderSize());
        starts.push_back(EngineStarts(log));

        Preferences::Instance()->SetVideoMappingGpuAdapterPreference(-1);
        settle();
        starts.push_back(EngineStarts(log));

        Preferences::Instance()->SetVideoMappingResolution(640, 360);
        EXPECT_TRUE(PumpToolkitUntil([&] { return EngineStarts(log) == 2 && running(); }, 30s));
        sizes.push_back(renderSize());

        Preferences::Instance()->SetVideoMappingGpuAdapterPreference(1);
        EXPECT_TRUE(PumpToolkitUntil([&] { return EngineStarts(log) == 3 && running(); }, 30s));
        settle();
        starts.push_back(EngineStarts(log));
    }));
    EXPECT_EQ(starts, (std::vector<int>{1, 1, 3}));
    ASSERT_EQ(sizes.size(), 2u);
    // Without the editor's document the library's temporary mapping gives
    // its canvas, the size of the X server's one display, before the start.
    EXPECT_EQ(sizes[0].x, screen.GetWidth());
    EXPECT_EQ(sizes[0].y, screen.GetHeight());
    EXPECT_EQ(sizes[1].x, 640);
    EXPECT_EQ(sizes[1].y, 360);
    EXPECT_TRUE(InOrder(Log(), {"] Restarting because resolution changed\n",
                                "] Restarting because needs to run on another GPU HEAD\n"}));
    EXPECT_EQ(ZelTest::CountOccurrences(Log(), "] Restarting because"), 2);

    // Normal output: the video-mapping canvas is not the engine's.
    WritePreferences();
    fs::remove_all(state_);
    int normalStarts = 0;
    ASSERT_TRUE(Run({}, [&] {
        ASSERT_TRUE(PumpToolkitUntil(running, 30s));
        Preferences::Instance()->SetVideoMappingResolution(640, 360);
        settle();
        normalStarts = EngineStarts(log);
    }));
    EXPECT_EQ(normalStarts, 1);
    EXPECT_EQ(Log().find("] Restarting because"), std::string::npos);
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(XevStartupTest, AnLEDOutputThatCannotBeLoadedIsToldOnceInABox)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    struct Case {
        const char* attributes;
        std::wstring text;
    };
    const Case cases[] = {
        {"STRANDELOUTPUTACTIVE=\"1\"", L"Failed to load Strandel output library. LED output will be disabled."},
        // The QuorlNet failure is the one told.
        {"STRANDELOUTPUTACTIVE=\"1\" QUORLNETOUTPUTACTIVE=\"1\"",
         L"Failed to load QuorlNet output library. QuorlNet output will be disabled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        messages_->shown.clear();
        fs::remove_all(state_);
        WritePreferences(c.attributes);
        ASSERT_TRUE(Run({}, [&] {
            EXPECT_TRUE(PumpToolkitUntil([&] { return !messages_->shown.empty(); }, 30s));
            // Later heartbeats show nothing more.
            PumpToolkitUntil([] { return false; }, 500ms);
        }));
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, c.text);
        EXPECT_EQ(messages_->shown[0].caption, L"Zelkor Pravion Ultor 5.3.1");
        EXPECT_EQ(messages_->shown[0].style, wxOK | wxICON_ERROR);
        // What the box told is in the log too.
        EXPECT_NE(Log().find(WideToUtf8(c.text)), std::string::npos);
    }
}

TEST_F(XevStartupTest, AThumbnailOfAPictureWithTransparencyLiesOverTheAlphaBackground)
{
    // The media hub and show-control servers listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The left half clear red, the right half opaque blue.
    {
        const wxInitializer toolkit;
        ZelTest::AddPngHandler();
        wxImage picture(64, 48);
        picture.SetRGB(wxRect(0, 0, 32, 48), 255, 0, 0);
        picture.SetRGB(wxRect(32, 0, 32, 48), 0, 0, 255);
        picture.InitAlpha();
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                picture.SetAlpha(x, y, x < 32 ? 0 : 255);
            }
        }
        fs::create_directories(dir_.path() / "library" / "003_Clips");
        ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "library" / "003_Clips" / "001_half.png",
                                            ZelTest::PngBytes(picture)));
    }
    std::optional<CITPTest::Message> thumbnail;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        CITPTest::Console console(CITPServer::Instance()->GetTcpPort());
        ASSERT_TRUE(console.IsConnected());
        // Snapshots are 260 x 196: half that size keeps every second pixel.
        ASSERT_TRUE(console.Send(CITPTest::GETh10("RGB8", 130, 98, 3, {1})));
        PumpToolkitUntil(
            [&] {
                if (!console.Receive()) {
                    return true;
                }
                for (const CITPTest::Message& message : console.Messages()) {
                    if (message.Type() == "EThn") {
                        thumbnail = message;
                    }
                }
                console.Messages().clear();
                return thumbnail.has_value();
            },
            30s);
    }));
    ASSERT_TRUE(thumbnail.has_value());
    ASSERT_EQ(CITPTest::ReadU16(thumbnail->bytes, 37), 130 * 98 * 3);
    const auto pixel = [&](int x, int y) {
        const size_t at = 39 + static_cast<size_t>(y * 130 + x) * 3;
        return std::vector<int>{thumbnail->bytes.at(at), thumbnail->bytes.at(at + 1), thumbnail->bytes.at(at + 2)};
    };
    // The background's 8-pixel squares of two greys, halved, under the clear half.
    EXPECT_EQ(pixel(1, 1), (std::vector<int>{120, 120, 120}));
    EXPECT_EQ(pixel(5, 1), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(pixel(1, 5), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(pixel(5, 5), (std::vector<int>{120, 120, 120}));
    // The opaque half keeps its colour.
    EXPECT_EQ(pixel(100, 50), (std::vector<int>{0, 0, 255}));
}

// A console's video stream shows the master preview: the quadrants of the
// still on the first layer, each in its place. The stream outlives an
// engine restart without being asked for again, one asked for while the
// engine is stopped is served by the next run, the master blackout makes it
// black, and nothing is read back while nobody subscribes.
TEST_F(XevStartupTest, AConsolesStreamShowsTheMasterPreviewAndResumesAfterAnEngineRestart)
{
    // The media hub and show-control servers listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    using Rgb = std::array<int, 3>;
    constexpr int kStillWidth = 64;
    constexpr int kStillHeight = 48;
    // Top left, top right, bottom left, bottom right.
    const std::array<Rgb, 4> quadrants = {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 255}};
    {
        const wxInitializer toolkit;
        ZelTest::AddPngHandler();
        wxImage still(kStillWidth, kStillHeight);
        for (int i = 0; i < 4; ++i) {
            still.SetRGB(wxRect((i % 2) * kStillWidth / 2, (i / 2) * kStillHeight / 2, kStillWidth / 2,
                                kStillHeight / 2),
                         static_cast<unsigned char>(quadrants[i][0]), static_cast<unsigned char>(quadrants[i][1]),
                         static_cast<unsigned char>(quadrants[i][2]));
        }
        fs::create_directories(dir_.path() / "library" / "003_Clips");
        ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "library" / "003_Clips" / "001_quadrants.png",
                                            ZelTest::PngBytes(still)));
    }
    // The output has the still's proportions, so the still fills it.
    WritePreferences("WIDTH=\"320\" HEIGHT=\"240\"");
    constexpr int kFrameWidth = 32;
    constexpr int kFrameHeight = 24;

    // Whether a stream frame shows these quadrants, sampled inside each.
    const auto shows = [&](const CITPTest::Message& frame, const std::array<Rgb, 4>& expected) {
        if (CITPTest::ReadU16(frame.bytes, 36) != kFrameWidth * kFrameHeight * 3) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            const int x = (i % 2) * kFrameWidth / 2 + kFrameWidth / 4;
            const int y = (i / 2) * kFrameHeight / 2 + kFrameHeight / 4;
            const size_t at = 38 + static_cast<size_t>(y * kFrameWidth + x) * 3;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(frame.bytes.at(at + static_cast<size_t>(c)) - expected[i][c]) > 24) {
                    return false;
                }
            }
        }
        return true;
    };
    const std::array<Rgb, 4> black{};
    const auto output = [] { return TextureToBitmapManagerPool::Instance()->Find("output"); };

    bool before = false;
    bool after = false;
    bool blackedOut = false;
    uint64_t readsUnsubscribed = 1;
    uint64_t readsSubscribed = 0;
    bool newManager = false;
    size_t requestsAfterRestart = 0;
    ASSERT_TRUE(Run({}, [&] {
        EngineAdapter* engine = RunningEngine();
        ASSERT_NE(engine, nullptr);
        Layer* layer = Project::Instance()->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        ZelTest::SetNeutralLook(*layer);
        layer->GetVariable(Layer::kVisualLibrary).SetValue(3.0F / 255.0F);
        layer->GetVariable(Layer::kVisualFile).SetValue(1.0F / 255.0F);
        layer->SetTransparency(1.0F);
        const uint64_t start = engine->GetFrameCount();
        ASSERT_TRUE(PumpToolkitUntil([&] { return engine->GetFrameCount() > start + 30; }, 30s));
        const std::shared_ptr<TextureToBitmapManager> first = output();
        ASSERT_NE(first, nullptr);
        readsUnsubscribed = first->GetReadCount();

        CITPTest::Console console(CITPServer::Instance()->GetTcpPort());
        ASSERT_TRUE(console.IsConnected());
        ASSERT_TRUE(console.Send(CITPTest::RqSt(0, "RGB8", kFrameWidth, kFrameHeight, 30, 120)));
        const auto receive = [&](const std::array<Rgb, 4>& expected) {
            console.Receive();
            console.Messages().clear();
            bool shown = false;
            PumpToolkitUntil(
                [&] {
                    if (!console.Receive()) {
                        return true;
                    }
                    while (!console.Messages().empty()) {
                        const CITPTest::Message message = std::move(console.Messages().front());
                        console.Messages().pop_front();
                        shown = shown || (message.Type() == "StFr" && shows(message, expected));
                    }
                    return shown;
                },
                30s);
            return shown;
        };
        before = receive(quadrants);
        readsSubscribed = first->GetReadCount();

        engine->StopEngine();
        // A stream asked for while the engine is stopped waits for it.
        ASSERT_TRUE(console.Send(CITPTest::RqSt(0, "RGB8", 16, 12, 30, 120)));
        PumpToolkitUntil([] { return CITPServer::Instance()->GetSubscriptionCount() == 2; }, 10s);
        ASSERT_TRUE(engine->StartEngine());
        ASSERT_TRUE(PumpToolkitUntil([&] { return engine->GetState() == EngineAdapter::kRunning; }, 30s));
        const std::shared_ptr<TextureToBitmapManager> second = output();
        ASSERT_NE(second, nullptr);
        newManager = second != first;
        // What was on its way before the restart is dropped; the frames that
        // count come from the new run's read-backs.
        PumpToolkitUntil([&] { return second->GetReadCount() > 0; }, 30s);
        requestsAfterRestart = second->GetRequests().size();
        after = receive(quadrants);
        ControlVariable* blackout = MasterControl::Instance()->FindVariable(MakeFourCharCode("MBLK"));
        ASSERT_NE(blackout, nullptr);
        blackout->SetValue(1.0F);
        blackedOut = receive(black);
        blackout->SetValue(0.0F);
    }));
    EXPECT_EQ(readsUnsubscribed, 0U);
    EXPECT_GT(readsSubscribed, 0U);
    EXPECT_TRUE(before);
    EXPECT_TRUE(newManager);
    EXPECT_EQ(requestsAfterRestart, 2U);
    EXPECT_TRUE(after);
    EXPECT_TRUE(blackedOut);
}

// The fixture edition's heartbeat carries what a console drives to the
// layer panel: a transparency moves the panel's slider at the next tick
// without a report of its own; selections between two ticks give the
// panel and the previews the last one, once.
TEST_F(XevStartupTest, InFixtureModeTheLayerPanelFollowsTheConsoleAtTheNextTick)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevUltorFrame*>(XevApplication::GetInstance()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        XevParameterPanel* panel = frame->GetParameterPanel();
        ASSERT_NE(panel, nullptr);
        Project* project = Project::Instance();
        ASSERT_GE(project->GetLayerCount(), 4);
        EXPECT_EQ(panel->GetLayer(), project->GetLayer(0));
        // The default media folder lies in the user's data folder.
        EXPECT_EQ(Path(L"defaultmedia:").GetPath().rfind((dir_.path() / "data" / "Zelkor" / "Pravion" / "Library").wstring(), 0), 0u);
        auto* slider = dynamic_cast<XevSlider*>(panel->FindWindow(XRCID("ID_LAYER_TRANSPARENCY")));
        ASSERT_NE(slider, nullptr);
        int reports = 0;
        panel->Bind(wxEVT_SCROLL_THUMBTRACK, [&](wxScrollEvent& event) {
            reports += event.GetId() == XRCID("ID_LAYER_TRANSPARENCY") ? 1 : 0;
            event.Skip();
        });
        const auto runTicks = [](const std::function<bool()>& condition) {
            return ZelTest::WaitUntil(
                [&] {
                    wxTheApp->Yield(true);
                    return condition();
                },
                std::chrono::seconds(10), std::chrono::milliseconds(2));
        };
        ControlRoom* room = ControlRoom::Instance();
        // Layer 1's TRANSPARENCY as the fixture routing writes it.
        room->FindVariableStub(LayerFixtureNamer(0).GetChannelName(L"TRANSPARENCY"))->SetValue(true, 0.6f);
        EXPECT_TRUE(runTicks([&] { return std::fabs(slider->GetValue() - 0.6f) < 1e-6f; }));
        EXPECT_EQ(reports, 0);

        // Two selections before the next tick: layer 3, then layer 4.
        const float n = static_cast<float>(project->GetLayerCount());
        const auto selectValue = [n](int layer) { return (static_cast<float>(layer) + 0.5f) / (n - 1.0f / n); };
        VariableStub* select = room->FindVariableStub(MasterFixtureNamer().GetChannelName(L"LAYERSELECT"));
        ASSERT_NE(select, nullptr);
        const int64_t passes = panel->GetUpdateCount();
        select->SetValue(true, selectValue(2));
        select->SetValue(true, selectValue(3));
        EXPECT_TRUE(runTicks([&] { return panel->GetLayer() == project->GetLayer(3); }));
        EXPECT_EQ(panel->GetUpdateCount(), passes + 1);
        EXPECT_EQ(frame->GetSelectedPreviewIndex(), 3);
    }));
}

// ---- The preferences dialog in the running program.

// The modal preferences dialog, or null.
PreferencesDialog* ModalPreferences()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<PreferencesDialog*>(window);
        if (dialog != nullptr && dialog->IsModal()) {
            return dialog;
        }
    }
    return nullptr;
}

template <typename T>
T* Control(wxWindow& dialog, const char* name)
{
    return dynamic_cast<T*>(dialog.FindWindow(XRCID(name)));
}

// Picks the Preferences menu item of the main frame; the step runs inside
// the dialog's modal loop and the dialog is cancelled after it when still open.
// Whether the dialog was shown.
bool UsePreferences(const std::function<void(PreferencesDialog&)>& step)
{
    bool shown = false;
    wxTheApp->CallAfter([&] {
        PreferencesDialog* dialog = ModalPreferences();
        if (dialog == nullptr) {
            return;
        }
        shown = true;
        step(*dialog);
        if (dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
        }
    });
    wxFrame* frame = ApplicationBase::Get()->GetMainFrame();
    wxCommandEvent pick(wxEVT_MENU, XRCID("ID_PREFERENCE_MENU"));
    pick.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(pick);
    return shown;
}

void Press(wxWindow& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

int NotebookPage(PreferencesDialog& dialog, const char* name)
{
    auto* notebook = Control<wxNotebook>(dialog, "ID_NOTEBOOK1");
    wxWindow* page = dialog.FindWindow(XRCID(name));
    return notebook != nullptr && page != nullptr ? notebook->FindPage(page) : -2;
}

class PreferencesStartupTest : public XevStartupTest {
protected:
    // A personality of the given channel count among the user's layer
    // (or master) fixtures.
    void AddFixture(const char* kind, const std::string& name, int size)
    {
        const fs::path folder = dir_.path() / "data" / "Zelkor" / "Pravion5" / "JyrFixtures" / kind;
        fs::create_directories(folder);
        std::ofstream(folder / (name + ".xml")) << "<?xml version=\"1.0\" ?><Xev_FIXTURE NAME=\"" << name
                                                << "\" GUID=\"{" << name << "}\" SIZE=\"" << size
                                                << "\"><CONTROL NAME=\"TRANSPARENCY\" OFFSET=\"0\" /></Xev_FIXTURE>";
    }
};

TEST_F(PreferencesStartupTest, InBothEditionsTheMenuItemOpensOneDialogWithTheDmxPageAtIndexTwo)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The stored preference and the run's edition apart: the dialog is the
    // run's.
    struct Case {
        const char* edition;
        const char* applicationMode;
        bool midiPage;
    };
    for (const Case& c : {Case{"-fixture", "0", false}, Case{"-simple", "1", true}, Case{"-simple", "0", true},
                          Case{"-fixture", "1", false}}) {
        SCOPED_TRACE(c.edition);
        WritePreferences(std::string("APPLICATIONMODE=\"") + c.applicationMode + "\"");
        messages_->shown.clear();
        std::vector<PreferencesDialog*> opened;
        int dmxPage = -1;
        int midiPage = -1;
        int entered = -1;
        int shownMode = -1;
        bool fixturePatchShown = false;
        ASSERT_TRUE(Run({c.edition}, [&] {
            ASSERT_NE(RunningEngine(), nullptr);
            for (int i = 0; i < 2; ++i) {
                EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
                    opened.push_back(&dialog);
                    dmxPage = NotebookPage(dialog, "ID_PANEL_DMX");
                    midiPage = NotebookPage(dialog, "ID_PANEL_MIDI");
                    shownMode = Control<wxChoice>(dialog, "ID_PREFS_APP_MODE")->GetSelection();
                    fixturePatchShown = Control<wxWindow>(dialog, "ID_ULTOR_MODE_DMX_PANEL")->IsShown();
                    auto* notebook = Control<wxNotebook>(dialog, "ID_NOTEBOOK1");
                    notebook->SetSelection(0);
                    notebook->SetSelection(2);
                    entered = notebook->GetSelection();
                }));
            }
        }));
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0], opened[1]);
        EXPECT_EQ(dmxPage, 2);
        EXPECT_EQ(midiPage != wxNOT_FOUND, c.midiPage);
        // 0 fixture, 1 theater.
        EXPECT_EQ(shownMode, c.midiPage ? 1 : 0);
        EXPECT_EQ(fixturePatchShown, !c.midiPage);
        EXPECT_EQ(entered, 2);
        // Linux has no competing serial driver to warn about.
        EXPECT_TRUE(messages_->shown.empty()) << WideToUtf8(messages_->shown.front().text);
    }
}

TEST_F(PreferencesStartupTest, EnteringTheDmxPageWarnsOfACompetingDriverEachTime)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            dialog.SetDriverProbe([] { return true; });
            auto* notebook = Control<wxNotebook>(dialog, "ID_NOTEBOOK1");
            notebook->SetSelection(0);
            notebook->SetSelection(1);
            EXPECT_TRUE(messages_->shown.empty());
            notebook->SetSelection(2);
            notebook->SetSelection(0);
            notebook->SetSelection(2);
            dialog.SetDriverProbe([] { return false; });
        }));
    }));
    ASSERT_EQ(messages_->shown.size(), 2u);
    for (const RecordingMessageBox::Message& message : messages_->shown) {
        EXPECT_EQ(message.caption, L"Warning");
        EXPECT_EQ(message.style, wxOK | wxICON_EXCLAMATION);
        EXPECT_EQ(message.text.rfind(L"DMX USB VCOM drivers have been detected on your system.\nPravion now relies on "
                                     L"embedded D2XX drivers", 0),
                  0u);
    }
}

// An address on loopback for one test's time: a whole run shares one
// network namespace, whose interfaces the tests after it list too.
class LoopbackAddress {
public:
    explicit LoopbackAddress(std::string address)
        : address_(std::move(address))
        , added_(ZelTest::RunProgram({"ip", "addr", "add", address_, "dev", "lo"}).exitCode == 0)
    {
    }
    ~LoopbackAddress()
    {
        if (added_) {
            EXPECT_EQ(ZelTest::RunProgram({"ip", "addr", "del", address_, "dev", "lo"}).exitCode, 0);
        }
    }
    LoopbackAddress(const LoopbackAddress&) = delete;
    LoopbackAddress& operator=(const LoopbackAddress&) = delete;

    bool Added() const { return added_; }

private:
    std::string address_;
    bool added_;
};

TEST_F(PreferencesStartupTest, TheArtNetNetworkListOffersAllAndEachAddressWithItsInterface)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const LoopbackAddress address("192.168.0.5/24");
    ASSERT_TRUE(address.Added());
    WritePreferences();
    std::ofstream(preferencesFolder_ / "Zelkor Pravion_preferences.xml")
        << "<Xev_Preferences><DATA ART_NET_IP_ADDRESS=\"192.168.0.5\" GRANDMA_MANET_IP_ADDRESS=\"127.0.0.1\" "
           "LIBRARYROOTFOLDER=\""
        << (dir_.path() / "library").string() << "\" /></Xev_Preferences>";
    std::vector<std::string> items;
    std::string selected;
    std::vector<std::string> manetItems;
    std::string manetSelected;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            auto* ip = Control<wxChoice>(dialog, "ID_PREFS_IP");
            auto* manet = Control<wxChoice>(dialog, "ID_MANET_IP");
            ASSERT_NE(ip, nullptr);
            ASSERT_NE(manet, nullptr);
            for (unsigned i = 0; i < ip->GetCount(); ++i) {
                items.push_back(ip->GetString(i).ToStdString());
            }
            selected = ip->GetStringSelection().ToStdString();
            for (unsigned i = 0; i < manet->GetCount(); ++i) {
                manetItems.push_back(manet->GetString(i).ToStdString());
            }
            manetSelected = manet->GetStringSelection().ToStdString();
        }));
    }));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), "ALL");
    EXPECT_NE(std::find(items.begin(), items.end(), "127.0.0.1 (lo)"), items.end());
    EXPECT_EQ(selected, "192.168.0.5 (lo)");
    EXPECT_EQ(std::find(manetItems.begin(), manetItems.end(), "ALL"), manetItems.end());
    EXPECT_EQ(manetItems.size() + 1, items.size());
    EXPECT_EQ(manetSelected, "127.0.0.1 (lo)");
}

// Input at the dialog: keys through the X server's test extension, as a
// user types them into the focused control, and the grid's own editing.
class DialogInput {
public:
    // Runs the toolkit's events until the condition holds (10 s at most).
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        return ZelTest::WaitUntil(
            [&] {
                wxTheApp->ProcessPendingEvents();
                wxTheApp->Yield(true);
                return condition();
            },
            std::chrono::seconds(10), std::chrono::milliseconds(5));
    }
    static void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The cell edited through the grid's own editor, as a user's edit ends:
    // the editor opens on the current cell, takes the text and closes, and
    // the grid sends its changing (which may veto) and changed events.
    // Whether the editor opened.
    static bool EditCell(wxGrid& grid, int row, int column, const char* text)
    {
        grid.SetGridCursor(row, column);
        grid.EnableCellEditControl();
        if (!grid.IsCellEditControlShown()) {
            return false;
        }
        wxGridCellEditor* editor = grid.GetCellEditor(row, column);
        if (auto* field = dynamic_cast<wxTextCtrl*>(editor->GetControl())) {
            field->SetValue(text);
        }
        editor->DecRef();
        grid.DisableCellEditControl();
        Settle();
        return true;
    }

    // Keys into the field: all of its text replaced (Enter would press the
    // dialog's default button, OK).
    void TypeInto(wxWindow& field, const char* text)
    {
        field.SetFocus();
        Settle();
        simulator_.Char('a', wxMOD_CONTROL);
        simulator_.Text(text);
        Settle();
    }

    // The box changed as a click changes it: its value, then its event.
    static void Toggle(wxCheckBox& box)
    {
        box.SetValue(!box.GetValue());
        wxCommandEvent changed(wxEVT_CHECKBOX, box.GetId());
        changed.SetEventObject(&box);
        changed.SetInt(box.GetValue() ? 1 : 0);
        box.GetEventHandler()->ProcessEvent(changed);
        Settle();
    }

private:
    wxUIActionSimulator simulator_;
};

// The layer patch as the grid shows it.
std::vector<std::pair<int, int>> GridPatch(wxGrid& grid)
{
    std::vector<std::pair<int, int>> patch;
    for (int row = 0; row < grid.GetNumberRows(); ++row) {
        patch.emplace_back(std::stoi(grid.GetCellValue(row, 1).ToStdString()),
                           std::stoi(grid.GetCellValue(row, 2).ToStdString()));
    }
    return patch;
}

std::vector<std::pair<int, int>> DialogPatch(const PreferencesDialog& dialog)
{
    std::vector<std::pair<int, int>> patch;
    for (const PreferencesDialog::PatchEntry& entry : dialog.GetLayerPatch()) {
        patch.emplace_back(entry.universe, entry.startChannel);
    }
    return patch;
}

std::string Status(PreferencesDialog& dialog)
{
    return Control<wxStaticText>(dialog, "ID_PREFS_PATCHING_STATUS")->GetLabel().ToStdString();
}

// Whether the page shows a refusal everywhere it should: OK and Apply off,
// the DMX page selected and its tab marked.
bool ShowsRefusal(PreferencesDialog& dialog)
{
    auto* notebook = Control<wxNotebook>(dialog, "ID_NOTEBOOK1");
    return !dialog.FindWindow(wxID_OK)->IsEnabled() &&
           !Control<wxButton>(dialog, "ID_PREFS_DMX_APPLY_BUTTON")->IsEnabled() &&
           notebook->GetSelection() == dialog.GetDmxPageIndex() && dialog.GetErrorImageIndex() >= 0 &&
           notebook->GetPageImage(static_cast<size_t>(dialog.GetDmxPageIndex())) == dialog.GetErrorImageIndex();
}

using Patch = std::vector<std::pair<int, int>>;

// Saves what the dialog shows for the documentation, when asked.
void KeepDialogScreenshot(wxWindow& dialog, const char* name)
{
    if (const char* folder = std::getenv("ZEL_DOCS_SCREENSHOTS")) {
        dialog.Raise();
        dialog.Refresh();
        dialog.Update();
        DialogInput::Settle();
        ScreenshotOfWindow(&dialog).SaveFile(wxString(folder) + "/" + name, wxBITMAP_TYPE_PNG);
    }
}

TEST_F(PreferencesStartupTest, TheLayerCountAndTheGridsEditThePatchAndShowEachRefusal)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Keys go to this test's windows only: the toolkit's, and so the engine's,
    // are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay()) << "Xvfb does not start";
    AddFixture("Layer", "Layer100", 100);
    AddFixture("Layer", "Layer40", 40);
    AddFixture("Master", "Master20", 20);
    WritePreferences("DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"1\" "
                     "LAYERSFIXTURE=\"Layer100\" MASTERFIXTURE=\"Master20\" MASTERACTIVE=\"0\"");
    Patch raised;
    Patch raisedGrid;
    std::string raisedStatus;
    bool raisedRefused = false;
    Patch aroundMaster;
    std::string masterStatus;
    Patch overlapping;
    std::string overlapStatus;
    bool overlapRefused = false;
    bool rowMarked = false;
    bool otherRowBlack = false;
    Patch afterLetters;
    std::vector<std::string> masterMessages;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            DialogInput input;
            auto* layers = Control<wxGrid>(dialog, "ID_LAYERS_FIXTURE_GRID");
            auto* master = Control<wxGrid>(dialog, "ID_MASTER_FIXTURE_GRID");
            auto* count = Control<wxSpinCtrl>(dialog, "ID_PREFS_LAYER_NUMBER");
            Control<wxNotebook>(dialog, "ID_NOTEBOOK1")->SetSelection(static_cast<size_t>(dialog.GetDmxPageIndex()));
            dialog.Raise();
            DialogInput::Settle();
            // The stored patch always holds a layer: none first.
            input.TypeInto(*count, "0");
            ASSERT_TRUE(DialogInput::PumpUntil([&] { return layers->GetNumberRows() == 0; }));
            EXPECT_TRUE(dialog.GetLayerPatch().empty());

            // Six layers of 100 channels from an empty patch: the sixth
            // finds no room in universe 0.
            input.TypeInto(*count, "6");
            DialogInput::PumpUntil([&] { return layers->GetNumberRows() == 6; });
            raised = DialogPatch(dialog);
            raisedGrid = GridPatch(*layers);
            raisedStatus = Status(dialog);
            raisedRefused = ShowsRefusal(dialog);
            KeepDialogScreenshot(dialog, "preferences-dmx-refused.png");

            // Back to none, then the master at (0, 150) with 20 channels.
            input.TypeInto(*count, "0");
            DialogInput::PumpUntil([&] { return layers->GetNumberRows() == 0; });
            DialogInput::Toggle(*Control<wxCheckBox>(dialog, "ID_PREFS_MASTER_ACTIVE"));
            EXPECT_TRUE(Control<wxCheckBox>(dialog, "ID_PREFS_MASTER_ACTIVE")->GetValue());
            EXPECT_TRUE(input.EditCell(*master, 0, 1, "150"));
            input.TypeInto(*count, "4");
            DialogInput::PumpUntil([&] { return layers->GetNumberRows() == 4; });
            aroundMaster = DialogPatch(dialog);
            masterStatus = Status(dialog);
            KeepDialogScreenshot(dialog, "preferences-dmx-valid.png");

            // The master checks, in their order.
            struct MasterCase {
                const char* universe;
                const char* channel;
            };
            for (const MasterCase& c : {MasterCase{"1", "500"}, MasterCase{"1", "20"}, MasterCase{"0", "40"},
                                        MasterCase{"0", "480"}}) {
                input.EditCell(*master, 0, 0, c.universe);
                input.EditCell(*master, 0, 1, c.channel);
                masterMessages.push_back(Status(dialog) + (ShowsRefusal(dialog) ? "" : " (accepted)"));
            }
            DialogInput::Toggle(*Control<wxCheckBox>(dialog, "ID_PREFS_MASTER_ACTIVE"));

            // 40 channels with layers 3 and 4 at 81 and 100.
            auto* fixture = Control<wxChoice>(dialog, "ID_PREFS_LAYERS_FIXTURE");
            fixture->SetStringSelection("Layer40");
            wxCommandEvent chosen(wxEVT_CHOICE, fixture->GetId());
            chosen.SetEventObject(fixture);
            fixture->GetEventHandler()->ProcessEvent(chosen);
            input.EditCell(*layers, 0, 2, "1");
            input.EditCell(*layers, 1, 2, "41");
            input.EditCell(*layers, 2, 2, "81");
            input.EditCell(*layers, 3, 1, "0");
            input.EditCell(*layers, 3, 2, "100");
            overlapping = DialogPatch(dialog);
            overlapStatus = Status(dialog);
            overlapRefused = ShowsRefusal(dialog);
            rowMarked = layers->GetCellTextColour(2, 2) == PreferencesDialog::ErrorColour() &&
                        layers->GetCellTextColour(2, 1) == PreferencesDialog::ErrorColour();
            otherRowBlack = layers->GetCellTextColour(3, 2) == *wxBLACK;

            // Letters: a universe reads 0, a start channel keeps its value.
            input.EditCell(*layers, 3, 2, "140");
            input.EditCell(*layers, 1, 1, "1");
            EXPECT_EQ(dialog.GetLayerPatch().at(1).universe, 1);
            input.EditCell(*layers, 1, 1, "abc");
            input.EditCell(*layers, 1, 2, "abc");
            afterLetters = DialogPatch(dialog);
        }));
    }));
    EXPECT_EQ(raised, (Patch{{0, 1}, {0, 101}, {0, 201}, {0, 301}, {0, 401}, {1, 1}}));
    EXPECT_EQ(raisedGrid, raised);
    EXPECT_EQ(raisedStatus, "Universe in layer 6 is higher than the universe range.");
    EXPECT_TRUE(raisedRefused);
    EXPECT_EQ(aroundMaster, (Patch{{0, 1}, {0, 170}, {0, 270}, {0, 370}}));
    EXPECT_EQ(masterStatus, "Patching is valid.");
    EXPECT_EQ(masterMessages, (std::vector<std::string>{"Master exceed universe size.",
                                                        "Universe in master is higher than the universe range.",
                                                        "The master channels are overlapping with the layer fixtures.",
                                                        "Patching is valid. (accepted)"}));
    EXPECT_EQ(overlapping, (Patch{{0, 1}, {0, 41}, {0, 81}, {0, 100}}));
    EXPECT_EQ(overlapStatus, "The layers 4 and 3 overlap.");
    EXPECT_TRUE(overlapRefused);
    EXPECT_TRUE(rowMarked);
    EXPECT_TRUE(otherRowBlack);
    EXPECT_EQ(afterLetters, (Patch{{0, 1}, {0, 41}, {0, 81}, {0, 140}}));
}

void ShowPage(PreferencesDialog& dialog, const char* name);

// The first start, with no preferences file at all, patches one layer at
// universe 0, channel 1: the DMX page shows that one layer, the console
// drives it from there, and the file the run leaves says the same, so a plain
// restart shows and drives it again.
TEST_F(PreferencesStartupTest, TheFirstStartsDmxPageShowsTheOneLayerItPatches)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path file = preferencesFolder_ / "Zelkor Pravion_preferences.xml";
    ASSERT_TRUE(fs::remove(file));
    struct Seen {
        int layers = -1;
        int rows = -1;
        std::string universe;
        std::string channel;
        float driven = -1.0F;
    };
    std::vector<Seen> runs;
    std::string saved;
    for (int run = 0; run < 2; ++run) {
        Seen seen;
        ASSERT_TRUE(Run({"-fixture"}, [&] {
            ASSERT_NE(RunningEngine(), nullptr);
            EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
                ShowPage(dialog, "ID_PANEL_DMX");
                seen.layers = Control<wxSpinCtrl>(dialog, "ID_PREFS_LAYER_NUMBER")->GetValue();
                auto* grid = Control<wxGrid>(dialog, "ID_LAYERS_FIXTURE_GRID");
                seen.rows = grid->GetNumberRows();
                if (seen.rows > 0) {
                    seen.universe = grid->GetCellValue(0, 1).ToStdString();
                    seen.channel = grid->GetCellValue(0, 2).ToStdString();
                }
            }));
            ASSERT_GE(Project::Instance()->GetLayerCount(), 1);
            Layer* first = Project::Instance()->GetLayer(0);
            const LoopbackConsole console;
            RunFramesUntil([&] {
                console.Send(1, 128);
                return std::fabs(first->GetTransparency() - 128.0F / 255.0F) < 0.01F;
            });
            seen.driven = first->GetTransparency();
        }));
        runs.push_back(seen);
        if (run == 0) {
            // The first start asked for the library root: no file was there.
            EXPECT_NE(Log().find("] You will now choose the Media Library root folder."), std::string::npos);
            saved = Utf16FileAsUtf8(file);
        }
    }
    ASSERT_EQ(runs.size(), 2u);
    for (const Seen& seen : runs) {
        EXPECT_EQ(seen.layers, 1);
        EXPECT_EQ(seen.rows, 1);
        EXPECT_EQ(seen.universe, "0");
        EXPECT_EQ(seen.channel, "1");
        EXPECT_NEAR(seen.driven, 128.0F / 255.0F, 0.01F);
    }
    EXPECT_NE(saved.find("NUMBEROFLAYERS=\"1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("LAYERSUNIVERSE_0=\"0\" LAYERSSTARTCHANNEL_0=\"1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("DMXINTERFACE=\"ArtNet\""), std::string::npos) << saved;
}

// How many pixel rows of the cell the screen shows its text's dark pixels
// on: a whole cell shows the whole height of its text.
int TextRowsOfCell(wxGrid& grid, int row, int col)
{
    const wxImage shot = ScreenshotOfWindow(grid.GetGridWindow());
    const wxRect cell = grid.CellToRect(row, col);
    const wxRect rect(grid.CalcScrolledPosition(cell.GetTopLeft()), cell.GetSize());
    int first = -1;
    int last = -1;
    for (int y = std::max(rect.y, 0); y < std::min(rect.GetBottom(), shot.GetHeight()); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.GetRight(), shot.GetWidth()); ++x) {
            if (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) < 300) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The DMX page's grids show every row whole: the master's one row and each
// layer's show as much of the height of the same "0" as the first layer's.
TEST_F(PreferencesStartupTest, TheDmxPagesPatchGridsShowTheirRowsWhole)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"1\" "
                     "MASTERACTIVE=\"1\" MASTERUNIVERSE=\"0\" MASTERSTARTCHANNEL=\"498\" LAYERSUNIVERSE_0=\"0\" "
                     "LAYERSSTARTCHANNEL_0=\"1\" LAYERSUNIVERSE_1=\"0\" LAYERSSTARTCHANNEL_1=\"69\" LAYERSUNIVERSE_2=\"0\" "
                     "LAYERSSTARTCHANNEL_2=\"137\"");
    int master = -1;
    std::vector<int> layers;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            ShowPage(dialog, "ID_PANEL_DMX");
            auto* masterGrid = Control<wxGrid>(dialog, "ID_MASTER_FIXTURE_GRID");
            auto* layerGrid = Control<wxGrid>(dialog, "ID_LAYERS_FIXTURE_GRID");
            ASSERT_EQ(layerGrid->GetNumberRows(), 3);
            master = TextRowsOfCell(*masterGrid, 0, 0);
            for (int row = 0; row < layerGrid->GetNumberRows(); ++row) {
                layers.push_back(TextRowsOfCell(*layerGrid, row, 1));
            }
        }));
    }));
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_GE(layers[0], 6);
    EXPECT_EQ(master, layers[0]);
    EXPECT_EQ(layers[1], layers[0]);
    EXPECT_EQ(layers[2], layers[0]);
}

TEST_F(PreferencesStartupTest, ApplyRestartsTheEngineAndLayerTwoFollowsItsNewStartChannel)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"1\" "
                     "MASTERACTIVE=\"0\" LAYERSUNIVERSE_0=\"0\" LAYERSSTARTCHANNEL_0=\"1\" LAYERSUNIVERSE_1=\"0\" "
                     "LAYERSSTARTCHANNEL_1=\"69\"");
    std::string status;
    bool applyEnabledAfterEdit = false;
    bool applyEnabledAfterApply = true;
    bool restarted = false;
    float before = -1.0F;
    float after = -1.0F;
    float layerOne = -1.0F;
    std::vector<PreferencesSettingsRecord::LayerAddress> running;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        const std::string logBefore = Log();
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            auto* layers = Control<wxGrid>(dialog, "ID_LAYERS_FIXTURE_GRID");
            ASSERT_EQ(layers->GetNumberRows(), 2);
            ASSERT_TRUE(DialogInput::EditCell(*layers, 1, 2, "300"));
            applyEnabledAfterEdit = Control<wxButton>(dialog, "ID_PREFS_DMX_APPLY_BUTTON")->IsEnabled();
            Press(dialog, XRCID("ID_PREFS_DMX_APPLY_BUTTON"));
            status = Status(dialog);
            applyEnabledAfterApply = Control<wxButton>(dialog, "ID_PREFS_DMX_APPLY_BUTTON")->IsEnabled();
            running = Preferences::Instance()->GetLayerAddresses();
            // The restart's log line is written by the engine as it comes up.
            restarted = RunFramesUntil([&] {
                return RunningEngine() != nullptr &&
                    Log().substr(logBefore.size()).find("Start") != std::string::npos;
            });
            Layer* second = Project::Instance()->GetLayer(1);
            before = second->GetTransparency();
            const LoopbackConsole console;
            RunFramesUntil([&] {
                console.Send(300, 128);
                return std::fabs(second->GetTransparency() - before) > 1e-3F;
            });
            after = second->GetTransparency();
            layerOne = Project::Instance()->GetLayer(0)->GetTransparency();
        }));
    }));
    EXPECT_TRUE(applyEnabledAfterEdit);
    EXPECT_EQ(status, "DMX patching applied.");
    EXPECT_FALSE(applyEnabledAfterApply);
    EXPECT_EQ(running, (std::vector<PreferencesSettingsRecord::LayerAddress>{{0, 1}, {0, 300}}));
    EXPECT_TRUE(restarted);
    EXPECT_NEAR(after, 128.0F / 255.0F, 0.01F) << "before " << before;
    EXPECT_NE(layerOne, after);
}

TEST_F(PreferencesStartupTest, OkCorrectsTheSizesAsksBeforeARestartAndSavesOnlyWhenAccepted)
{
    // OK restarts the media hub's discovery broadcaster.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The stored size is no mode of this X server: custom is ticked, which
    // leaves no exclusive mode.
    WritePreferences("APPLICATIONMODE=\"0\" AUDIOOUTPUTDEVICE=\"No Audio\" AUDIOBUFFERSIZE=\"512\" EXCLUSIVEMODE=\"0\"");
    const fs::path file = preferencesFolder_ / "Zelkor Pravion_preferences.xml";
    std::vector<std::string> corrected;
    bool refusedOpen = false;
    std::vector<std::string> restartCases;
    std::string fileAfterCancels;
    const std::string fileBefore = ZelTest::ReadFileBytes(file); // as the test wrote it
    bool gainOnlyChanged = true;
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
    int32_t gridX = 0;
    int32_t gridY = 0;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        GPUCapabilities capabilities;
        GPULevelService::Instance()->GetCapabilities(capabilities);
        capabilities.TextureSizeMax = 4096;
        GPULevelService::Instance()->Evaluate(capabilities);

        // Only the input gain: accepted, and nothing for the engine to restart.
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            Control<wxSlider>(dialog, "ID_PREFS_AUDIO_INPUT_VOLUME")->SetValue(40);
            Press(dialog, wxID_OK);
            gainOnlyChanged = dialog.GetResult().restartEngine;
            EXPECT_FALSE(dialog.IsModal());
        }));

        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            auto* custom = Control<wxCheckBox>(dialog, "ID_PREFS_CUSTOMRES");
            auto* width = Control<wxTextCtrl>(dialog, "ID_PREFS_CUSTOMWIDTH");
            auto* height = Control<wxTextCtrl>(dialog, "ID_PREFS_CUSTOMHEIGHT");
            // A stored size that no mode offers has it ticked already.
            if (!custom->GetValue()) {
                DialogInput::Toggle(*custom);
            }
            const auto refusedAs = [&](const char* w, const char* h) {
                width->ChangeValue(w);
                height->ChangeValue(h);
                Press(dialog, wxID_OK);
                corrected.push_back(width->GetValue().ToStdString() + "x" + height->GetValue().ToStdString() +
                                    (dialog.IsModal() ? " open" : " closed"));
            };
            refusedAs("x1", "600");
            refusedAs("5000", "3");
            refusedOpen = dialog.IsModal();

            // Each change that needs a restart asks; Cancel keeps the dialog
            // open and saves nothing.
            struct RestartCase {
                const char* name;
                std::function<void(bool)> change;
            };
            const auto choose = [&](const char* name) {
                return [&dialog, name](bool on) { Control<wxChoice>(dialog, name)->SetSelection(on ? 1 : 0); };
            };
            const auto tick = [&](const char* name, bool initial) {
                return [&dialog, name, initial](bool on) { Control<wxCheckBox>(dialog, name)->SetValue(on != initial); };
            };
            auto* audio = Control<wxChoice>(dialog, "ID_PREFS_AUDIO_OUTPUT");
            audio->Append("Speakers");
            const std::vector<RestartCase> cases = {
                {"APPLICATIONMODE", choose("ID_PREFS_APP_MODE")},
                {"TIMINGSOURCE", choose("ID_PREFS_TIMEREF")},
                {"DISPLAYOUTPUTMODE",
                 [&](bool on) { Control<wxChoicebook>(dialog, "ID_PREF_OUTPUTMODE_NOTEBOOK")->ChangeSelection(on ? 1 : 0); }},
                {"ENABLEOPENGLUI", tick("ID_OPENGLUI", Preferences::Instance()->GetEnableOpenGLUI())},
                {"AUDIOBUFFERSIZE",
                 [&](bool on) { Control<wxChoice>(dialog, "ID_PREFS_AUDIO_BUFFERSIZE")->SetStringSelection(on ? "1024" : "512"); }},
                {"ENABLECRASHREPORTUPLOAD",
                 tick("ID_PREFS_UPLOAD_CRASH_REPORTS", Preferences::Instance()->GetEnableCrashReportUpload())},
                {"No Audio", [&](bool on) { audio->SetStringSelection(on ? "Speakers" : "No Audio"); }},
            };
            for (const RestartCase& c : cases) {
                messages_->shown.clear();
                messages_->answers = {wxCANCEL};
                c.change(true);
                Press(dialog, wxID_OK);
                const bool asked = messages_->shown.size() == 1 &&
                                   messages_->shown[0].text ==
                                       L"In order for Pravion to apply this action it needs to restart.\nPravion will "
                                       L"restart now." &&
                                   messages_->shown[0].caption == L"Pravion" &&
                                   messages_->shown[0].style == (wxOK | wxCANCEL | wxICON_INFORMATION);
                restartCases.push_back(std::string(c.name) + (asked ? " asked" : " not asked") +
                                       (dialog.IsModal() ? "" : " closed"));
                c.change(false);
            }
            fileAfterCancels = Utf16FileAsUtf8(file);

            // Projector grid out of range, then OK without a restart.
            Control<wxTextCtrl>(dialog, "ID_PREFS_SPANW")->ChangeValue("-2");
            Control<wxTextCtrl>(dialog, "ID_PREFS_SPANH")->ChangeValue("33");
            messages_->shown.clear();
            Press(dialog, wxID_OK);
            EXPECT_TRUE(messages_->shown.empty());
            EXPECT_FALSE(dialog.IsModal());
        }));
        savedWidth = Preferences::Instance()->GetWidth();
        savedHeight = Preferences::Instance()->GetHeight();
        gridX = Preferences::Instance()->GetSoftEdgeX();
        gridY = Preferences::Instance()->GetSoftEdgeY();
    }));
    EXPECT_FALSE(gainOnlyChanged);
    EXPECT_EQ(corrected, (std::vector<std::string>{"64x600 open", "4096x8 open"}));
    EXPECT_TRUE(refusedOpen);
    EXPECT_EQ(restartCases, (std::vector<std::string>{"APPLICATIONMODE asked", "TIMINGSOURCE asked",
                                                      "DISPLAYOUTPUTMODE asked", "ENABLEOPENGLUI asked",
                                                      "AUDIOBUFFERSIZE asked", "ENABLECRASHREPORTUPLOAD asked",
                                                      "No Audio asked"}));
    // Only the accepted gain change wrote the file before.
    EXPECT_NE(fileAfterCancels.find("AUDIOINGAIN=\"40\""), std::string::npos);
    EXPECT_EQ(fileAfterCancels.find("WIDTH=\"4096\""), std::string::npos);
    EXPECT_EQ(savedWidth, 4096);
    EXPECT_EQ(savedHeight, 8);
    EXPECT_EQ(gridX, 1);
    EXPECT_EQ(gridY, 32);
    const std::string saved = Utf16FileAsUtf8(file);
    EXPECT_NE(saved.find("WIDTH=\"4096\""), std::string::npos);
    EXPECT_NE(saved.find("SOFTEDGEY=\"32\""), std::string::npos);
    EXPECT_NE(fileBefore, saved);
}

// Presses the auto-patch button; the step answers the auto-patch dialog
// inside its own modal loop. Whether that dialog was shown.
bool UseAutoPatch(PreferencesDialog& preferences, const std::function<void(AutoPatchLayersDialog&)>& step)
{
    bool shown = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<AutoPatchLayersDialog*>(window);
            if (dialog != nullptr && dialog->IsModal()) {
                shown = dialog->GetParent() == &preferences;
                step(*dialog);
                if (dialog->IsModal()) {
                    dialog->EndModal(AutoPatchLayersDialog::kCancel);
                }
            }
        }
    });
    Press(preferences, XRCID("ID_PREFS_AUTOPATCH"));
    return shown;
}

void PressIn(wxWindow& dialog, const char* name)
{
    wxWindow* button = dialog.FindWindow(XRCID(name));
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

TEST_F(PreferencesStartupTest, AutoPatchReaddressesTheLayersAndTheMasterFromTheChosenStart)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    AddFixture("Layer", "Layer100", 100);
    AddFixture("Master", "Master20", 20);
    WritePreferences("DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"4\" LAYERSFIXTURE=\"Layer100\" "
                     "MASTERFIXTURE=\"Master20\" MASTERACTIVE=\"1\" MASTERUNIVERSE=\"3\" MASTERSTARTCHANNEL=\"400\" "
                     "LAYERSUNIVERSE_0=\"0\" LAYERSSTARTCHANNEL_0=\"300\" LAYERSUNIVERSE_1=\"2\" "
                     "LAYERSSTARTCHANNEL_1=\"50\" LAYERSUNIVERSE_2=\"2\" LAYERSSTARTCHANNEL_2=\"400\"");
    Patch cancelled;
    std::pair<int, int> masterAfterCancel;
    int universeLimit = -1;
    Patch fromStart;
    std::pair<int, int> masterMoved;
    Patch keptUniverses;
    std::pair<int, int> masterKept;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            const auto master = [&] { return std::make_pair(dialog.GetMasterUniverse(), dialog.GetMasterStartChannel()); };
            EXPECT_TRUE(UseAutoPatch(dialog, [&](AutoPatchLayersDialog& autoPatch) {
                auto* universe = XRCCTRL(autoPatch, "ID_START_UNIVERSE", wxSpinCtrl);
                universe->SetValue(300);
                universeLimit = universe->GetValue();
                XRCCTRL(autoPatch, "ID_START_CHANNEL", wxSpinCtrl)->SetValue(7);
                PressIn(autoPatch, "ID_BUTTON_CANCEL");
            }));
            cancelled = DialogPatch(dialog);
            masterAfterCancel = master();

            // From universe 1, channel 5: the master takes the start, the
            // layers follow it from channel 1.
            EXPECT_TRUE(UseAutoPatch(dialog, [&](AutoPatchLayersDialog& autoPatch) {
                XRCCTRL(autoPatch, "ID_START_UNIVERSE", wxSpinCtrl)->SetValue(1);
                XRCCTRL(autoPatch, "ID_START_CHANNEL", wxSpinCtrl)->SetValue(5);
                PressIn(autoPatch, "ID_BUTTON_AUTO_PATCH");
            }));
            fromStart = DialogPatch(dialog);
            masterMoved = master();

            // Master and universes kept: each layer keeps its universe, the
            // first one's from the start channel.
            EXPECT_TRUE(UseAutoPatch(dialog, [&](AutoPatchLayersDialog& autoPatch) {
                XRCCTRL(autoPatch, "ID_START_UNIVERSE", wxSpinCtrl)->SetValue(0);
                XRCCTRL(autoPatch, "ID_START_CHANNEL", wxSpinCtrl)->SetValue(200);
                XRCCTRL(autoPatch, "ID_PRESERVE_MASTER", wxCheckBox)->SetValue(true);
                XRCCTRL(autoPatch, "ID_ID_PRESERVE_UNIVERSES", wxCheckBox)->SetValue(true);
                PressIn(autoPatch, "ID_BUTTON_AUTO_PATCH");
            }));
            keptUniverses = DialogPatch(dialog);
            masterKept = master();
        }));
    }));
    EXPECT_EQ(cancelled, (Patch{{0, 300}, {2, 50}, {2, 400}}));
    EXPECT_EQ(masterAfterCancel, std::make_pair(3, 400));
    EXPECT_EQ(universeLimit, 255);
    EXPECT_EQ(masterMoved, std::make_pair(1, 5));
    EXPECT_EQ(fromStart, (Patch{{1, 25}, {1, 125}, {1, 225}}));
    EXPECT_EQ(masterKept, std::make_pair(1, 5));
    EXPECT_EQ(keptUniverses, (Patch{{1, 200}, {1, 300}, {1, 400}}));
}

// ---- The display, LED, MIDI, audio and information pages.

// One display of the monitor list with the modes given.
class ListedModes final : public Monitor {
public:
    ListedModes(const std::wstring& name, std::initializer_list<std::pair<int, int>> modes)
        : Monitor(Describe(name), nullptr)
    {
        for (const auto& [width, height] : modes) {
            GetResolutions().AddLast(new MonitorResolution{width, height});
        }
    }
    bool Capture(const MonitorCaptureRequest&) override { return true; }
    bool Release() override { return true; }

private:
    static MonitorDescription Describe(const std::wstring& name)
    {
        MonitorDescription description;
        description.name = name;
        description.width = 1920;
        description.height = 1080;
        return description;
    }
};

// The monitor list of the test; the program's own service still makes the
// drawing surfaces. Installed while it lives.
class TestMonitors final : public MonitorService {
public:
    TestMonitors()
        : real_(MonitorService::instance_)
    {
    }
    ~TestMonitors() override = default;
    bool Init() override { return true; }
    void Refresh() override {}
    std::unique_ptr<DisplayProperties> GetDisplayProperties(wxWindow* window) override
    {
        return real_ != nullptr ? real_->GetDisplayProperties(window) : nullptr;
    }
    void FillDisplayProperties(DisplayProperties& properties, wxWindow* window) override
    {
        if (real_ != nullptr) {
            real_->FillDisplayProperties(properties, window);
        }
    }
    const std::shared_ptr<MonitorService>& Real() const { return real_; }

private:
    std::shared_ptr<MonitorService> real_;
};

std::vector<std::string> Items(const wxItemContainerImmutable& list)
{
    std::vector<std::string> items;
    for (unsigned i = 0; i < list.GetCount(); ++i) {
        items.push_back(list.GetString(i).ToStdString());
    }
    return items;
}

// The choice set as a pick in its list sets it: the selection, then its event.
void Pick(wxChoice& choice, int index)
{
    choice.SetSelection(index);
    wxCommandEvent picked(wxEVT_CHOICE, choice.GetId());
    picked.SetEventObject(&choice);
    picked.SetInt(index);
    choice.GetEventHandler()->ProcessEvent(picked);
    DialogInput::Settle();
}

// A real click at the middle of the button.
bool ClickButton(WidgetInput& input, wxWindow& button, const std::function<bool()>& done)
{
    const wxSize size = button.GetClientSize();
    return input.ClickUntil(button, wxPoint(size.x / 2, size.y / 2), done);
}

void ShowPage(PreferencesDialog& dialog, const char* name)
{
    auto* notebook = Control<wxNotebook>(dialog, "ID_NOTEBOOK1");
    notebook->SetSelection(static_cast<size_t>(NotebookPage(dialog, name)));
    dialog.Raise();
    DialogInput::Settle();
}

// The page before the DMX page holds the projector wall: the grid of
// projectors, as stored, and the button that corrects their geometry.
TEST_F(PreferencesStartupTest, InBothEditionsTheProjectorWallsPageHoldsTheProjectorGridAndItsCorrection)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    for (const char* edition : {"-fixture", "-simple"}) {
        SCOPED_TRACE(edition);
        WritePreferences("SOFTEDGEX=\"3\" SOFTEDGEY=\"2\"");
        int wallsPage = -1;
        std::vector<std::string> onTheWalls;
        std::string grid;
        ASSERT_TRUE(Run({edition}, [&] {
            ASSERT_NE(RunningEngine(), nullptr);
            EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
                wallsPage = NotebookPage(dialog, "ID_PANEL_PROJECTORS");
                ShowPage(dialog, "ID_PANEL_PROJECTORS");
                auto* walls = Control<wxWindow>(dialog, "ID_PANEL_PROJECTORS");
                for (const char* name : {"ID_PREFS_SPANW", "ID_PREFS_SPANH", "ID_PREFS_GEOMETRICORRECTION"}) {
                    auto* control = Control<wxWindow>(dialog, name);
                    if (walls->IsDescendant(control) && control->IsShownOnScreen()) {
                        onTheWalls.push_back(name);
                    }
                }
                grid = Control<wxTextCtrl>(dialog, "ID_PREFS_SPANW")->GetValue().ToStdString() + "x" +
                       Control<wxTextCtrl>(dialog, "ID_PREFS_SPANH")->GetValue().ToStdString();
                KeepDialogScreenshot(dialog, (std::string("preferences-projector-walls") + edition + ".png").c_str());
            }));
        }));
        EXPECT_EQ(wallsPage, 1);
        EXPECT_EQ(onTheWalls,
                  (std::vector<std::string>{"ID_PREFS_SPANW", "ID_PREFS_SPANH", "ID_PREFS_GEOMETRICORRECTION"}));
        EXPECT_EQ(grid, "3x2");
    }
}

TEST_F(PreferencesStartupTest, TheDisplayPageListsTheModesWithinTheTextureLimitAndSetsTheProjectorGridAtOnce)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("APPLICATIONMODE=\"0\" WIDTH=\"1280\" HEIGHT=\"720\" SELECTEDMONITOR=\"Stage\" TIMINGSOURCE=\"0\"");
    std::vector<std::string> listed;
    int selected = -1;
    bool customFirst = true;
    std::vector<std::string> otherListed;
    bool customOther = false;
    std::string customSize;
    bool resolutionsEnabled = true;
    std::vector<std::string> monitors;
    std::pair<int, int> grid;
    std::string spanTexts;
    std::vector<std::string> warnings;
    bool correctionShown = false;
    bool warpShown = false;
    std::vector<std::string> toolkitMessages;
    bool warpParent = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        GPUCapabilities capabilities;
        GPULevelService::Instance()->GetCapabilities(capabilities);
        capabilities.TextureSizeMax = 2048;
        GPULevelService::Instance()->Evaluate(capabilities);
        auto monitorList = std::make_shared<TestMonitors>();
        monitorList->AddLast(new ListedModes(L"Stage", {{1920, 1080}, {2560, 1440}, {1280, 720}}));
        monitorList->AddLast(new ListedModes(L"Wall", {{3840, 2160}, {1920, 1080}}));
        MonitorService::Install(monitorList);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            WidgetInput pointer;
            DialogInput keys;
            ShowPage(dialog, "ID_PANEL_DISPLAY");
            auto* resolutions = Control<wxChoice>(dialog, "ID_PREFS_RESOLUTIONS");
            auto* custom = Control<wxCheckBox>(dialog, "ID_PREFS_CUSTOMRES");
            monitors = Items(*Control<wxChoice>(dialog, "ID_PREFS_MONITORS"));
            listed = Items(*resolutions);
            selected = resolutions->GetSelection();
            customFirst = custom->GetValue();
            KeepDialogScreenshot(dialog, "preferences-display.png");

            // The other monitor lacks the stored size.
            Pick(*Control<wxChoice>(dialog, "ID_PREFS_MONITORS"), 1);
            otherListed = Items(*resolutions);
            customOther = custom->GetValue();
            customSize = Control<wxTextCtrl>(dialog, "ID_PREFS_CUSTOMWIDTH")->GetValue().ToStdString() + "x" +
                         Control<wxTextCtrl>(dialog, "ID_PREFS_CUSTOMHEIGHT")->GetValue().ToStdString();
            resolutionsEnabled = resolutions->IsEnabled();

            // The timing source's warning follows the choice.
            auto* timing = Control<wxChoice>(dialog, "ID_PREFS_TIMEREF");
            auto* warning = Control<wxStaticText>(dialog, "ID_PREFS_DISPLAY_WARNING_DISPLAY_TIME_REFERENCE");
            for (int i : {1, 2, 1, 0}) {
                Pick(*timing, i);
                warnings.push_back(warning->GetLabel().ToStdString());
            }

            // The projector grid typed out of range goes to the preferences
            // with the button, the dialog still open.
            ShowPage(dialog, "ID_PANEL_PROJECTORS");
            keys.TypeInto(*Control<wxTextCtrl>(dialog, "ID_PREFS_SPANW"), "-2");
            keys.TypeInto(*Control<wxTextCtrl>(dialog, "ID_PREFS_SPANH"), "33");
            spanTexts = Control<wxTextCtrl>(dialog, "ID_PREFS_SPANW")->GetValue().ToStdString() + "," +
                        Control<wxTextCtrl>(dialog, "ID_PREFS_SPANH")->GetValue().ToStdString();
            auto* correction = Control<wxButton>(dialog, "ID_PREFS_GEOMETRICORRECTION");
            correctionShown = correction->IsShown() && correction->IsEnabled();
            // The click opens the screen-warp dialog modally, on the grid stored.
            wxTimer closer;
            closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                for (wxWindow* window : wxTopLevelWindows) {
                    auto* other = dynamic_cast<wxMessageDialogBase*>(window);
                    if (other != nullptr && other->IsModal()) {
                        toolkitMessages.push_back(other->GetMessage().ToStdString());
                        other->EndModal(wxID_OK);
                    }
                }
                SWScreenWarpDialog* warp = XevApplication::GetInstance()->GetScreenWarpDialog();
                if (warp == nullptr || !warp->IsModal() || warpShown) {
                    return;
                }
                warpShown = true;
                grid = {Preferences::Instance()->GetSoftEdgeX(), Preferences::Instance()->GetSoftEdgeY()};
                warpParent = warp->GetParent() == &dialog;
                warp->EndModal(wxID_CANCEL);
            });
            closer.Start(20);
            ClickButton(pointer, *correction, [&] { return warpShown; });
            DialogInput::PumpUntil([] { return XevApplication::GetInstance()->GetScreenWarpDialog() == nullptr; });
            // What the toolkit logged meanwhile shows at idle time.
            for (int i = 0; i < 20; ++i) {
                wxTheApp->ProcessIdle();
                DialogInput::Settle();
            }
            closer.Stop();
        }));
        MonitorService::Install(monitorList->Real());
    }));
    EXPECT_EQ(monitors, (std::vector<std::string>{"Stage", "Wall"}));
    EXPECT_EQ(listed, (std::vector<std::string>{"1920x1080", "1280x720"}));
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(customFirst);
    EXPECT_EQ(otherListed, (std::vector<std::string>{"1920x1080"}));
    EXPECT_TRUE(customOther);
    EXPECT_EQ(customSize, "1280x720");
    EXPECT_FALSE(resolutionsEnabled);
    const std::string text = "(Display Time Reference privileges video smoothness over audio / video synchronization)";
    EXPECT_EQ(warnings, (std::vector<std::string>{text, "", text, ""}));
    EXPECT_EQ(spanTexts, "-2,33");
    EXPECT_TRUE(correctionShown);
    EXPECT_TRUE(toolkitMessages.empty()) << toolkitMessages.front();
    EXPECT_TRUE(warpShown);
    EXPECT_TRUE(warpParent);
    EXPECT_EQ(grid, std::make_pair(1, 32));
}

// The preferences in the C locale and in a UTF-8 one: the toolkit takes
// the locale from the environment as it starts.
class PreferencesStartupTestInLocale : public PreferencesStartupTest, public testing::WithParamInterface<const char*> {
protected:
    ZelTest::ScopedEnvironment language_{"LC_ALL", GetParam()};
};

// The LED page's two mapping files chosen under a name with an accent and
// under one with a byte that is not UTF-8: each is copied into the library,
// and the box names the imported file as the file system holds it.
TEST_P(PreferencesStartupTestInLocale, TheLedPageTakesMappingFilesOfAnyName)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("APPLICATIONMODE=\"0\" STRANDELOUTPUTACTIVE=\"0\"");
    const fs::path library = dir_.path() / "library";
    struct Chosen {
        std::string name;
        std::vector<RecordingMessageBox::Message> shown;
        std::string strandel;
        std::string quorl;
    };
    std::vector<Chosen> cases{{"plan-\xC3\xA9", {}, {}, {}}, {"plan-\xE9", {}, {}, {}}};
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            WidgetInput pointer;
            ShowPage(dialog, "ID_PANEL_LED");
            for (Chosen& chosen : cases) {
                SCOPED_TRACE(chosen.name);
                // A folder of its own under the same name as the files.
                const fs::path folder = dir_.path() / "chosen" / chosen.name / chosen.name;
                fs::create_directories(folder);
                ASSERT_TRUE(ZelTest::WriteFileBytes(folder / (chosen.name + ".stlm"), "strandel " + chosen.name));
                ASSERT_TRUE(ZelTest::WriteFileBytes(folder / (chosen.name + ".qrl"), "quorl " + chosen.name));
                dialog.SetFileChooser([&](const wxString&, const wxString& filter) {
                    const char* ending = filter.Contains("*.qrl") ? ".qrl" : ".stlm";
                    return Zel::WidePath(folder / (chosen.name + ending));
                });
                messages_->shown.clear();
                EXPECT_TRUE(ClickButton(pointer, *Control<wxButton>(dialog, "ID_STRANDEL_FILE_IMPORT"),
                                        [&] { return messages_->shown.size() == 1; }));
                chosen.shown = messages_->shown;
                chosen.strandel = ZelTest::ReadFileBytes(library / "Strandel" / "mapping.stlm");
                EXPECT_TRUE(ClickButton(pointer, *Control<wxButton>(dialog, "ID_QUORLNET_FILE_SELECT"), [&] {
                    return ZelTest::ReadFileBytes(library / "QuorlNet" / "mappings.qrl") == "quorl " + chosen.name;
                }));
                chosen.quorl = ZelTest::ReadFileBytes(library / "QuorlNet" / "mappings.qrl");
            }
        }));
    }));
    for (const Chosen& chosen : cases) {
        SCOPED_TRACE(chosen.name);
        ASSERT_EQ(chosen.shown.size(), 1u);
        EXPECT_EQ(chosen.shown[0].caption, L"Success!");
        EXPECT_EQ(chosen.shown[0].text, L"The mapping " + Zel::WideFileName(chosen.name + ".stlm") + L" was imported!");
        EXPECT_EQ(chosen.strandel, "strandel " + chosen.name);
        EXPECT_EQ(chosen.quorl, "quorl " + chosen.name);
    }
}

// The display page's project chosen under a name with an accent and under
// one with a byte that is not UTF-8, each in a folder of the same name: its
// mapping is unpacked into the library's mapping folder.
TEST_P(PreferencesStartupTestInLocale, TheDisplayPageImportsProjectsOfAnyName)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("APPLICATIONMODE=\"0\" DISPLAYOUTPUTMODE=\"1\"");
    const fs::path folder = dir_.path() / "library" / "Mirovane";
    fs::create_directories(folder);
    struct Chosen {
        std::string name;
        bool changed;
        std::string unpacked;
    };
    std::vector<Chosen> cases{{"show-\xC3\xA9", false, {}}, {"show-\xE9", false, {}}};
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            WidgetInput pointer;
            ShowPage(dialog, "ID_PANEL_DISPLAY");
            for (Chosen& chosen : cases) {
                SCOPED_TRACE(chosen.name);
                const fs::path project = dir_.path() / "chosen" / chosen.name / (chosen.name + ".qoxp");
                fs::create_directories(project.parent_path());
                ZelTest::WriteZipArchive(project, {{"Media/a.png", "png " + chosen.name}});
                int asked = 0;
                dialog.SetFileChooser([&](const wxString&, const wxString&) {
                    ++asked;
                    return Zel::WidePath(project);
                });
                ClickButton(pointer, *Control<wxButton>(dialog, "ID_MIROVANE_FILE_SELECT"), [&] {
                    return asked == 1 && ZelTest::ReadFileBytes(folder / "Media" / "a.png") == "png " + chosen.name;
                });
                chosen.changed = dialog.GetResult().videoMappingChanged;
                chosen.unpacked = ZelTest::ReadFileBytes(folder / "Media" / "a.png");
            }
        }));
    }));
    for (const Chosen& chosen : cases) {
        SCOPED_TRACE(chosen.name);
        EXPECT_TRUE(chosen.changed);
        EXPECT_EQ(chosen.unpacked, "png " + chosen.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, PreferencesStartupTestInLocale, testing::Values("C", "C.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("C") : std::string("Utf8");
                         });

TEST_F(PreferencesStartupTest, TheLedPageImportsTheMappingOnceAndSetsTheMergerValuesAtOnce)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("APPLICATIONMODE=\"0\" STRANDELOUTPUTACTIVE=\"0\"");
    const fs::path source = dir_.path() / "show.stlm";
    ASSERT_TRUE(ZelTest::WriteFileBytes(source, "mapping bytes"));
    const fs::path imported = dir_.path() / "library" / "Strandel" / "mapping.stlm";
    std::vector<RecordingMessageBox::Message> shown;
    bool tickedByImport = false;
    std::vector<float> modes;
    std::string sliderText;
    float sliderValue = -1.0F;
    float typedValue = -1.0F;
    int typedSlider = -1;
    bool mergerOffWhenUnticked = false;
    bool changed = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        MasterControl* master = MasterControl::Instance();
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            WidgetInput pointer;
            DialogInput keys;
            ShowPage(dialog, "ID_PANEL_LED");
            fs::path chosen = source;
            dialog.SetFileChooser([&](const wxString&, const wxString& filter) {
                EXPECT_EQ(filter, "Strandel Project |*.stlm");
                return chosen.wstring();
            });
            auto* import = Control<wxButton>(dialog, "ID_STRANDEL_FILE_IMPORT");
            messages_->shown.clear();
            ClickButton(pointer, *import, [&] { return messages_->shown.size() == 1; });
            tickedByImport = Control<wxCheckBox>(dialog, "ID_STRANDEL_ACTIVE")->GetValue();
            // The imported file itself.
            chosen = imported;
            ClickButton(pointer, *import, [&] { return messages_->shown.size() == 2; });
            shown = messages_->shown;

            auto* mode = Control<wxChoice>(dialog, "ID_STRANDEL_MERGER_MODE");
            for (int i = 0; i < 10; ++i) {
                Pick(*mode, i);
                modes.push_back(master->FindVariable(MakeFourCharCode("STMM"))->GetValue());
            }
            auto* slider = Control<wxSlider>(dialog, "ID_STRANDEL_MERGER_INTENSITY_SLIDER");
            pointer.DragSliderTo(*slider, 37);
            DialogInput::Settle();
            sliderText = Control<wxTextCtrl>(dialog, "ID_STRANDEL_MERGER_INTENSITY_EDIT")->GetValue().ToStdString();
            sliderValue = master->FindVariable(MakeFourCharCode("STMI"))->GetValue();
            keys.TypeInto(*Control<wxTextCtrl>(dialog, "ID_STRANDEL_MERGER_INTENSITY_EDIT"), "250");
            typedValue = master->FindVariable(MakeFourCharCode("STMI"))->GetValue();
            typedSlider = slider->GetValue();

            dialog.GetResult().strandelMappingChanged = false;
            DialogInput::Toggle(*Control<wxCheckBox>(dialog, "ID_STRANDEL_ACTIVE"));
            mergerOffWhenUnticked = !mode->IsEnabled() && !slider->IsEnabled() &&
                                    !Control<wxTextCtrl>(dialog, "ID_STRANDEL_MERGER_INTENSITY_EDIT")->IsEnabled();
            changed = dialog.GetResult().strandelMappingChanged;
            dialog.GetResult().strandelMappingChanged = false;
        }));
    }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, L"Success!");
    EXPECT_EQ(shown[0].text, L"The mapping show.stlm was imported!");
    EXPECT_EQ(shown[0].style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(ZelTest::ReadFileBytes(imported), "mapping bytes");
    EXPECT_TRUE(tickedByImport);
    EXPECT_EQ(shown[1].caption, L"Error!");
    EXPECT_EQ(shown[1].text, L"The mapping mapping.stlm failed to be imported!\nSource file is already imported!");
    EXPECT_EQ(shown[1].style, wxOK | wxICON_ERROR);
    const int steps[] = {7, 23, 39, 55, 71, 87, 103, 119, 183, 247};
    ASSERT_EQ(modes.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(modes[i], static_cast<float>(steps[i]) / 255.0F) << i;
    }
    EXPECT_EQ(sliderText, "37");
    EXPECT_FLOAT_EQ(sliderValue, 0.37F);
    EXPECT_FLOAT_EQ(typedValue, 2.5F);
    EXPECT_EQ(typedSlider, 100);
    EXPECT_TRUE(mergerOffWhenUnticked);
    EXPECT_TRUE(changed);
}

// The LED page's edit button and Edit > LED Mapping... start the same
// absent application: the button says so in the same box.
TEST_F(PreferencesStartupTest, TheLedPagesEditButtonSaysTheMappingApplicationIsNotInstalled)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("APPLICATIONMODE=\"0\" STRANDELOUTPUTACTIVE=\"0\"");
    std::vector<RecordingMessageBox::Message> shown;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            WidgetInput pointer;
            ShowPage(dialog, "ID_PANEL_LED");
            messages_->shown.clear();
            EXPECT_TRUE(ClickButton(pointer, *Control<wxButton>(dialog, "ID_STRANDEL_FILE_EDIT"),
                                    [&] { return !messages_->shown.empty(); }));
            shown = messages_->shown;
        }));
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, L"Zelkor Pravion");
    EXPECT_EQ(shown[0].text, L"The LED-mapping application is not installed.");
    EXPECT_EQ(shown[0].style, wxOK | wxICON_INFORMATION);
}

// A project exported by the editor, imported through the display page's
// button: its entries land in the mapping folder and nowhere else, and the
// dialog's result asks for the mapping to be reloaded. An archive past the
// unpacked size writes nothing.
TEST_F(PreferencesStartupTest, TheDisplayPageImportsAProjectIntoTheMappingFolderOnly)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The video-mapping output: its page of the display page holds the button.
    WritePreferences("APPLICATIONMODE=\"0\" DISPLAYOUTPUTMODE=\"1\"");
    // The folder the editor made when it first saved.
    const fs::path folder = dir_.path() / "library" / "Mirovane";
    fs::create_directories(folder);
    const fs::path rooted = dir_.path() / "rooted.txt";
    const fs::path project = dir_.path() / "show.qoxp";
    ZelTest::WriteZipArchive(project, {{"../escaped.txt", "up"},
                                       {"Media/../../escaped2.txt", "up again"},
                                       {rooted.string(), "rooted"},
                                       {"Media/a.png", "png"},
                                       {"Mapping.xml", ZelTest::ReadFileBytes(fs::path(ZEL_TEST_DATA_DIR) / "Mirovane" /
                                                                              "Mapping.xml")}});
    const fs::path large = dir_.path() / "large.qoxp";
    ZelTest::WriteZipArchive(large, {{"Other.xml", "<Mapping/>"}, {"Media/big.bin", std::string(16384, 'x')}});
    std::vector<std::wstring> filters;
    bool enabled = false;
    bool changedByLarge = true;
    bool changedByProject = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        RenderLayerManagerService::Instance()->SetImportSizeLimit(8192);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            WidgetInput pointer;
            ShowPage(dialog, "ID_PANEL_DISPLAY");
            fs::path chosen = large;
            int asked = 0;
            dialog.SetFileChooser([&](const wxString&, const wxString& filter) {
                filters.push_back(filter.ToStdWstring());
                ++asked;
                return chosen.wstring();
            });
            auto* import = Control<wxButton>(dialog, "ID_MIROVANE_FILE_SELECT");
            enabled = import->IsEnabled();
            ClickButton(pointer, *import, [&] { return asked == 1; });
            changedByLarge = dialog.GetResult().videoMappingChanged;
            chosen = project;
            ClickButton(pointer, *import, [&] { return asked == 2; });
            changedByProject = dialog.GetResult().videoMappingChanged;
        }));
        RenderLayerManagerService::Instance()->SetImportSizeLimit(RenderLayerManagerService::kDefaultImportSizeLimit);
    }));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(filters, (std::vector<std::wstring>(2, L"Mirovane Project (.qoxp)|*.qoxp")));
    EXPECT_FALSE(changedByLarge);
    EXPECT_FALSE(fs::exists(folder / "Other.xml"));
    EXPECT_FALSE(fs::exists(folder / "Media" / "big.bin"));
    EXPECT_TRUE(changedByProject);
    EXPECT_EQ(ZelTest::ReadFileBytes(folder / "Media" / "a.png"), "png");
    EXPECT_FALSE(fs::exists(dir_.path() / "library" / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir_.path() / "library" / "escaped2.txt"));
    EXPECT_FALSE(fs::exists(rooted));
    EXPECT_EQ(ZelTest::ReadFileBytes(folder / "Mapping.xml"),
              ZelTest::ReadFileBytes(fs::path(ZEL_TEST_DATA_DIR) / "Mirovane" / "Mapping.xml"));
}

// In video-mapping output, a project imported into a library that lost its
// "Mirovane" folder: the folder is made again, OK restarts the engine with
// the imported mapping, and the program goes on drawing.
TEST_F(PreferencesStartupTest, AnImportedProjectIsTakenByOkAndTheEngineDrawsItsMapping)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The toolkit's windows, and so the engine's, are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    WritePreferences("APPLICATIONMODE=\"0\" DISPLAYOUTPUTMODE=\"1\"");
    const fs::path folder = dir_.path() / "library" / "Mirovane";
    const fs::path project = dir_.path() / "show.qoxp";
    const std::string mapping = ZelTest::ReadFileBytes(fs::path(ZEL_TEST_DATA_DIR) / "Mirovane" / "Mapping.xml");
    ZelTest::WriteZipArchive(project, {{"Media/a.png", "png"}, {"Mapping.xml", mapping}});
    bool folderGone = false;
    bool imported = false;
    bool closedByOk = false;
    bool drawsAgain = false;
    int32_t stateAfter = -1;
    bool mappingLoaded = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        // Removed meanwhile, as a user tidying the library would.
        fs::remove_all(folder);
        folderGone = !fs::exists(folder);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            WidgetInput pointer;
            ShowPage(dialog, "ID_PANEL_DISPLAY");
            int asked = 0;
            dialog.SetFileChooser([&](const wxString&, const wxString&) {
                ++asked;
                return project.wstring();
            });
            ClickButton(pointer, *Control<wxButton>(dialog, "ID_MIROVANE_FILE_SELECT"), [&] { return asked == 1; });
            imported = dialog.GetResult().videoMappingChanged;
            closedByOk = ClickButton(pointer, *dialog.FindWindow(wxID_OK), [&] { return !dialog.IsModal(); });
        }));
        // Back from the dialog: the mapping was reloaded and the engine
        // started again; it draws frames.
        EngineAdapter* engine = EngineAdapter::Existing();
        ASSERT_NE(engine, nullptr);
        const uint64_t from = engine->GetFrameCount();
        drawsAgain = RunFramesUntil([&] { return engine->GetFrameCount() >= from + 10; });
        stateAfter = engine->GetState();
        const auto& link = Project::Instance()->GetIntegrationLink();
        mappingLoaded = link != nullptr && link->HasZoneSource();
    }));
    EXPECT_TRUE(folderGone);
    EXPECT_TRUE(imported);
    EXPECT_TRUE(closedByOk);
    EXPECT_TRUE(drawsAgain);
    EXPECT_EQ(stateAfter, EngineAdapter::kRunning);
    EXPECT_TRUE(mappingLoaded);
    EXPECT_EQ(ZelTest::ReadFileBytes(folder / "Mapping.xml"), mapping);
    EXPECT_EQ(ZelTest::ReadFileBytes(folder / "Media" / "a.png"), "png");
}

// The test LED plug-in for the engine's starts, sending on the one
// universe, and the library's mapping file it loads.
void InstallLedOutputSendingOn(LEDPluginTest::PluginFolder& plugins, int universe)
{
    plugins.Install("FULL");
    LEDTestPluginProbe* probe = plugins.Probe();
    ASSERT_NE(probe, nullptr);
    probe->firstUsedUniverse = universe;
    probe->usedUniverseCount = 1;
    gFactory.frameworks = plugins.Dir();
}

TEST_F(PreferencesStartupTest, AnArtNetInputOnAUniverseTheLedOutputSendsOnIsRefused)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    LEDPluginTest::PluginFolder plugins;
    ASSERT_NO_FATAL_FAILURE(InstallLedOutputSendingOn(plugins, 5));
    fs::create_directories(dir_.path() / "library" / "Strandel");
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "library" / "Strandel" / "mapping.stlm", "mapping"));
    WritePreferences("APPLICATIONMODE=\"0\" STRANDELOUTPUTACTIVE=\"1\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" "
                     "UNIVERSE=\"5\" UNIVERSE_COUNT=\"1\" MASTERACTIVE=\"0\" LAYERSUNIVERSE_0=\"5\" "
                     "LAYERSSTARTCHANNEL_0=\"1\"");
    std::string refused;
    bool okOff = false;
    std::string moved;
    bool okOn = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        // The engine started the plug-in.
        ASSERT_TRUE(RunFramesUntil([] {
            LEDOutputDLLService* service = LEDOutputDLLService::Get();
            const auto loader = service != nullptr ? service->GetPrimaryLoader() : nullptr;
            return loader != nullptr && loader->IsStarted();
        }));
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            ShowPage(dialog, "ID_PANEL_DMX");
            DialogInput keys;
            dialog.RevalidateDmx();
            refused = Control<wxStaticText>(dialog, "ID_PREFS_ERROR_LABEL")->GetLabel().ToStdString();
            okOff = !dialog.FindWindow(wxID_OK)->IsEnabled();
            // The same universe on another subnet is free.
            keys.TypeInto(*Control<wxSpinCtrl>(dialog, "ID_PREFS_SUBNET"), "1");
            DialogInput::PumpUntil([&] { return dialog.FindWindow(wxID_OK)->IsEnabled(); });
            moved = Control<wxStaticText>(dialog, "ID_PREFS_ERROR_LABEL")->GetLabel().ToStdString();
            okOn = dialog.FindWindow(wxID_OK)->IsEnabled();
        }));
    }));
    gFactory.frameworks.clear();
    EXPECT_EQ(refused, "Universe 5 at SubNet 0 is used by LED output and DMX input");
    EXPECT_TRUE(okOff);
    EXPECT_EQ(moved, "");
    EXPECT_TRUE(okOn);
}

// The dialog first opened before the LED output ran, the output then
// ticked on over the input's universe: opened again, the dialog refuses the
// shared universe at once, as it does after an edit that changes nothing
// (the universe count up and down again).
TEST_F(PreferencesStartupTest, ASharedUniverseIsJudgedAlikeAtOpeningAndAfterANullEdit)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    LEDPluginTest::PluginFolder plugins;
    ASSERT_NO_FATAL_FAILURE(InstallLedOutputSendingOn(plugins, 1));
    fs::create_directories(dir_.path() / "library" / "Strandel");
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "library" / "Strandel" / "mapping.stlm", "mapping"));
    WritePreferences("APPLICATIONMODE=\"0\" STRANDELOUTPUTACTIVE=\"0\" STRANDELMERGERMODE=\"1\" DMXINTERFACE=\"ArtNet\" "
                     "SUBNET=\"0\" UNIVERSE=\"1\" UNIVERSE_COUNT=\"1\" MASTERACTIVE=\"0\" LAYERSUNIVERSE_0=\"1\" "
                     "LAYERSSTARTCHANNEL_0=\"1\"");
    struct Verdict {
        std::string error;
        bool ok = false;
        bool operator==(const Verdict&) const = default;
    };
    Verdict opened;
    Verdict edited;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            ShowPage(dialog, "ID_PANEL_LED");
            DialogInput::Toggle(*Control<wxCheckBox>(dialog, "ID_STRANDEL_ACTIVE"));
            Press(dialog, wxID_OK);
        }));
        ASSERT_TRUE(RunFramesUntil([] {
            LEDOutputDLLService* service = LEDOutputDLLService::Get();
            const auto loader = service != nullptr ? service->GetPrimaryLoader() : nullptr;
            return loader != nullptr && loader->IsStarted();
        }));
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            const auto verdict = [&] {
                return Verdict{Control<wxStaticText>(dialog, "ID_PREFS_ERROR_LABEL")->GetLabel().ToStdString(),
                               dialog.FindWindow(wxID_OK)->IsEnabled()};
            };
            opened = verdict();
            ShowPage(dialog, "ID_PANEL_DMX");
            DialogInput keys;
            auto* count = Control<wxSpinCtrl>(dialog, "ID_PREFS_UNIVERSE_COUNT");
            keys.TypeInto(*count, "2");
            keys.TypeInto(*count, "1");
            DialogInput::Settle();
            edited = verdict();
        }));
    }));
    gFactory.frameworks.clear();
    EXPECT_EQ(opened.error, "Universe 1 at SubNet 0 is used by LED output and DMX input");
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(edited, opened);
}

// The LED-mapping output ticked on and OK: the lamp follows the running
// output's status, also when it is ticked off and on again.
TEST_F(PreferencesStartupTest, TheLedOutputLampFollowsTheOutputTickedOnInTheDialogEachTime)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    LEDPluginTest::PluginFolder plugins;
    plugins.Install("FULL");
    LEDTestPluginProbe* probe = plugins.Probe();
    ASSERT_NE(probe, nullptr);
    gFactory.frameworks = plugins.Dir();
    fs::create_directories(dir_.path() / "library" / "Strandel");
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "library" / "Strandel" / "mapping.stlm", "mapping"));
    WritePreferences("APPLICATIONMODE=\"0\" STRANDELOUTPUTACTIVE=\"0\" EXCLUSIVEMODE=\"0\"");
    std::vector<int> lamps;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevFrame*>(XevApplication::GetInstance()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        XevStatusLED* lamp = frame->GetStatusPanel() != nullptr ? frame->GetStatusPanel()->GetStrandelLED() : nullptr;
        ASSERT_NE(lamp, nullptr);
        // The heartbeat's ticks until the lamp shows the state; the state it shows.
        const auto lampAfterTicks = [&](int wanted) {
            ZelTest::WaitUntil(
                [&] {
                    wxTheApp->Yield(true);
                    return lamp->GetState() == wanted;
                },
                std::chrono::seconds(10), std::chrono::milliseconds(2));
            return lamp->GetState();
        };
        const auto tickAndOk = [&](bool on) {
            EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
                auto* active = Control<wxCheckBox>(dialog, "ID_STRANDEL_ACTIVE");
                if (active->GetValue() != on) {
                    DialogInput::Toggle(*active);
                }
                Press(dialog, wxID_OK);
            }));
        };
        lamps.push_back(lampAfterTicks(XevStatusLED::kOff));
        for (const bool on : {true, false, true}) {
            tickAndOk(on);
            lamps.push_back(lampAfterTicks(on ? XevStatusLED::kBlue : XevStatusLED::kOff));
        }
    }));
    gFactory.frameworks.clear();
    EXPECT_EQ(lamps, (std::vector<int>{XevStatusLED::kOff, XevStatusLED::kBlue, XevStatusLED::kOff,
                                       XevStatusLED::kBlue}));
}

// The first start, with no preferences file, the root chosen at start-up:
// the LED output ticked on in that run is handed the mapping file under the
// root, not the placeholder the defaults name, and its failure shows on the
// LED page with that file and why, the page's tab marked.
TEST_F(PreferencesStartupTest, AtTheFirstStartTheLedOutputTriesTheRootsMappingAndItsPageSaysWhyItFailed)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(fs::remove(preferencesFolder_ / "Zelkor Pravion_preferences.xml"));
    LEDPluginTest::PluginFolder plugins;
    plugins.Install("FULL");
    LEDTestPluginProbe* probe = plugins.Probe();
    ASSERT_NE(probe, nullptr);
    probe->initMappingResult = -1;
    // "mapping file not loaded".
    probe->status = -2;
    gFactory.frameworks = plugins.Dir();
    std::wstring root;
    std::wstring tried;
    std::wstring shown;
    bool ledTabMarked = false;
    bool displayTabMarked = true;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        root = Preferences::Instance()->GetLibraryRootFolder();
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            ShowPage(dialog, "ID_PANEL_LED");
            DialogInput::Toggle(*Control<wxCheckBox>(dialog, "ID_STRANDEL_ACTIVE"));
            Press(dialog, wxID_OK);
        }));
        ZelTest::WaitUntil(
            [&] {
                wxTheApp->Yield(true);
                std::lock_guard lock(probe->mutex);
                return !probe->mappingFile.empty();
            },
            std::chrono::seconds(20), std::chrono::milliseconds(5));
        {
            std::lock_guard lock(probe->mutex);
            tried = probe->mappingFile;
        }
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            ShowPage(dialog, "ID_PANEL_LED");
            auto* label = Control<wxStaticText>(dialog, "ID_STRANDEL_STATUS_LABEL");
            ZelTest::WaitUntil(
                [&] {
                    wxTheApp->Yield(true);
                    return !label->GetLabel().empty();
                },
                std::chrono::seconds(10), std::chrono::milliseconds(5));
            shown = label->GetLabel().ToStdWstring();
            auto* notebook = Control<wxNotebook>(dialog, "ID_NOTEBOOK1");
            ledTabMarked = notebook->GetPageImage(static_cast<size_t>(NotebookPage(dialog, "ID_PANEL_LED"))) ==
                           dialog.GetErrorImageIndex();
            displayTabMarked = notebook->GetPageImage(static_cast<size_t>(NotebookPage(dialog, "ID_PANEL_DISPLAY"))) ==
                               dialog.GetErrorImageIndex();
        }));
    }));
    gFactory.frameworks.clear();
    EXPECT_NE(Log().find("] You will now choose the Media Library root folder."), std::string::npos);
    ASSERT_FALSE(root.empty());
    const std::wstring file = root + L"/Strandel/mapping.stlm";
    EXPECT_EQ(tried, file);
    EXPECT_EQ(shown, L"Strandel mapping file is not loaded: \"" + file +
                         L"\" does not exist (Import mapping... puts one there)");
    EXPECT_TRUE(ledTabMarked);
    EXPECT_FALSE(displayTabMarked);
}

TEST_F(PreferencesStartupTest, AMidiSourceThatCannotOpenIsMarkedAndInactiveDevicesNeedNoEngineRestart)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const std::vector<MidiRef> sources = UseMidiControllers({"Pads", "Keys"});
    midi_->refused.insert(sources[0]);
    // The inputs are named after their devices, numbered.
    WritePreferences("APPLICATIONMODE=\"1\" EXCLUSIVEMODE=\"0\"", "<INACTIVEMIDIDEVICES><DEVICE NAME=\"Keys 1\" /></INACTIVEMIDIDEVICES>");
    std::vector<std::string> items;
    std::vector<bool> ticked;
    bool tickedAgain = true;
    bool omniSpinOff = false;
    bool channelSpinOn = false;
    bool restartEngine = true;
    bool closed = false;
    std::vector<std::wstring> inactive{L"unread"};
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            ShowPage(dialog, "ID_PANEL_MIDI");
            auto* list = Control<wxCheckListBox>(dialog, "ID_PREFS_MIDI_DEVICES");
            items = Items(*list);
            for (unsigned i = 0; i < list->GetCount(); ++i) {
                ticked.push_back(list->IsChecked(i));
            }
            // Ticking the source that cannot open unticks it again.
            const auto toggle = [&](unsigned item) {
                list->Check(item, !list->IsChecked(item));
                wxCommandEvent toggled(wxEVT_CHECKLISTBOX, list->GetId());
                toggled.SetEventObject(list);
                toggled.SetInt(static_cast<int>(item));
                list->GetEventHandler()->ProcessEvent(toggled);
            };
            toggle(0);
            tickedAgain = list->IsChecked(0);

            auto* omni = Control<wxRadioButton>(dialog, "ID_KEYBOARD_USE_OMNI");
            auto* channel = Control<wxRadioButton>(dialog, "ID_KEYBOARD_USE_CHANNEL");
            const auto choose = [&](wxRadioButton& radio) {
                radio.SetValue(true);
                wxCommandEvent chosen(wxEVT_RADIOBUTTON, radio.GetId());
                chosen.SetEventObject(&radio);
                radio.GetEventHandler()->ProcessEvent(chosen);
            };
            choose(*channel);
            channelSpinOn = dialog.FindWindow(XRCID("ID_KEYBOARD_CHANNEL"))->IsEnabled();
            choose(*omni);
            omniSpinOff = !dialog.FindWindow(XRCID("ID_KEYBOARD_CHANNEL"))->IsEnabled();

            // Only the inactive devices change.
            toggle(1);
            Press(dialog, wxID_OK);
            closed = !dialog.IsModal();
            restartEngine = dialog.GetResult().restartEngine;
        }));
        inactive = Preferences::Instance()->GetInactiveMidiDevices();
    }));
    EXPECT_EQ(items, (std::vector<std::string>{"Pads 1 (Could not be opened)", "Keys 1"}));
    EXPECT_EQ(ticked, (std::vector<bool>{false, false}));
    EXPECT_FALSE(tickedAgain);
    EXPECT_TRUE(channelSpinOn);
    EXPECT_TRUE(omniSpinOff);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(restartEngine);
    // The source that cannot open is never listed as inactive.
    EXPECT_TRUE(inactive.empty()) << WideToUtf8(inactive.front());
}

TEST_F(PreferencesStartupTest, OkWithAnAcceptedRestartClosesTheProgramAndStartsItAgain)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The program started again records its arguments.
    const fs::path record = dir_.path() / "arguments";
    const ZelTest::ScopedEnvironment recordTo("ZEL_RECORD_ARGUMENTS_FILE", record.c_str());
    program_ = ZEL_RECORD_ARGUMENTS_PATH;
    WritePreferences("APPLICATIONMODE=\"0\" TIMINGSOURCE=\"0\"");
    bool asked = false;
    bool closing = false;
    bool restartRequested = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            messages_->answers = {wxOK};
            Control<wxChoice>(dialog, "ID_PREFS_TIMEREF")->SetSelection(1);
            Press(dialog, wxID_OK);
            asked = messages_->shown.size() == 1;
        }));
        // The frame is closed: destroyed, or waiting for the next idle time to be.
        closing = wxPendingDelete.Member(frame) ||
                  std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), frame) == wxTopLevelWindows.end();
        restartRequested = XevApplication::GetInstance()->ShouldRestart();
    }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(closing);
    EXPECT_TRUE(restartRequested);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return fs::exists(record) && fs::file_size(record) > 0; },
                                   std::chrono::seconds(60), std::chrono::milliseconds(20)));
    // Written in one go by the program before it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ZelTest::ReadFileBytes(record), std::string(ZEL_RECORD_ARGUMENTS_PATH) + '\0' + "-fixture" + '\0');
    EXPECT_NE(Utf16FileAsUtf8(preferencesFolder_ / "Zelkor Pravion_preferences.xml").find("TIMINGSOURCE=\"1\""),
              std::string::npos);
}

// A run that the command line made the theater edition, over a stored
// fixture preference: choosing Fixture asks the restart question, and the
// program started again is the fixture edition, without the option.
TEST_F(PreferencesStartupTest, ChoosingTheOtherEditionThanTheOptionsAsksAndRestartsInIt)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path record = dir_.path() / "arguments";
    const ZelTest::ScopedEnvironment recordTo("ZEL_RECORD_ARGUMENTS_FILE", record.c_str());
    program_ = ZEL_RECORD_ARGUMENTS_PATH;
    WritePreferences("APPLICATIONMODE=\"0\"");
    std::vector<RecordingMessageBox::Message> shown;
    bool restartRequested = false;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            messages_->shown.clear();
            messages_->answers = {wxOK};
            Pick(*Control<wxChoice>(dialog, "ID_PREFS_APP_MODE"), 0);
            Press(dialog, wxID_OK);
            shown = messages_->shown;
        }));
        restartRequested = XevApplication::GetInstance()->ShouldRestart();
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"In order for Pravion to apply this action it needs to restart.\nPravion will restart now.");
    EXPECT_TRUE(restartRequested);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return fs::exists(record) && fs::file_size(record) > 0; },
                                   std::chrono::seconds(60), std::chrono::milliseconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ZelTest::ReadFileBytes(record), std::string(ZEL_RECORD_ARGUMENTS_PATH) + '\0');
    EXPECT_NE(Utf16FileAsUtf8(preferencesFolder_ / "Zelkor Pravion_preferences.xml").find("APPLICATIONMODE=\"0\""),
              std::string::npos);
}

// The sound system of the test with a second driver that never opens; on
// request the first one stops opening too.
class FailingDriverAudio final : public AudioService {
public:
    explicit FailingDriverAudio(std::shared_ptr<AudioService> inner)
        : inner_(std::move(inner))
    {
    }
    bool Open(const std::wstring& driver, const std::wstring& input, const std::wstring& output, int frames) override
    {
        return inner_->Open(driver, input, output, frames);
    }
    void Close() override { inner_->Close(); }
    bool Start() override { return inner_->Start(); }
    void Stop() override { inner_->Stop(); }
    int GetDriverCount() const override { return 2; }
    std::wstring GetDriverName(int index) const override { return index == 0 ? inner_->GetDriverName(0) : L"Broken"; }
    bool SelectDriver(const std::wstring& name) override
    {
        ++selections;
        return !allFail && name != L"Broken" && inner_->SelectDriver(name);
    }
    std::wstring GetCurrentDriverName() const override { return inner_->GetCurrentDriverName(); }
    bool IsInputActive() const override { return inner_->IsInputActive(); }
    int GetInputDeviceCount() const override { return inner_->GetInputDeviceCount(); }
    std::wstring GetInputDeviceName(int index) const override { return inner_->GetInputDeviceName(index); }
    void SelectInputDevice(const std::wstring& name) override { inner_->SelectInputDevice(name); }
    std::wstring GetCurrentInputDeviceName() const override { return inner_->GetCurrentInputDeviceName(); }
    bool IsOutputActive() const override { return inner_->IsOutputActive(); }
    int GetOutputDeviceCount() const override { return inner_->GetOutputDeviceCount(); }
    std::wstring GetOutputDeviceName(int index) const override { return inner_->GetOutputDeviceName(index); }
    void SelectOutputDevice(const std::wstring& name) override { inner_->SelectOutputDevice(name); }
    std::wstring GetCurrentOutputDeviceName() const override { return inner_->GetCurrentOutputDeviceName(); }
    void SetBufferFrames(int frames) override { inner_->SetBufferFrames(frames); }
    int GetBufferFrames() const override { return inner_->GetBufferFrames(); }
    int GetChannelCount() const override { return inner_->GetChannelCount(); }
    int GetSampleRate() const override { return inner_->GetSampleRate(); }
    int GetBytesPerSample() const override { return inner_->GetBytesPerSample(); }
    bool OutputFollowsInput() const override { return inner_->OutputFollowsInput(); }

    bool allFail = false;
    int selections = 0;

private:
    std::shared_ptr<AudioService> inner_;
};

TEST_F(PreferencesStartupTest, AFailingAudioDriverFallsBackAndEndsAfterItsMessageWhenTheFallbackFailsToo)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseLineInput();
    auto audio = std::make_shared<FailingDriverAudio>(gFactory.audio);
    gFactory.audio = audio;
    std::vector<std::string> drivers;
    size_t firstMessages = 0;
    int fellBackTo = -1;
    std::vector<std::string> inputsAfter;
    size_t secondMessages = 0;
    std::wstring text;
    std::wstring caption;
    long style = 0;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            ShowPage(dialog, "ID_PANEL_AUDIO");
            auto* choice = Control<wxChoice>(dialog, "ID_PREFS_AUDIO_DRIVERTYPE");
            drivers = Items(*choice);
            messages_->shown.clear();
            Pick(*choice, 1);
            firstMessages = messages_->shown.size();
            fellBackTo = choice->GetSelection();
            inputsAfter = Items(*Control<wxChoice>(dialog, "ID_PREFS_AUDIO_INPUT"));
            if (!messages_->shown.empty()) {
                text = messages_->shown[0].text;
                caption = messages_->shown[0].caption;
                style = messages_->shown[0].style;
            }
            audio->allFail = true;
            messages_->shown.clear();
            Pick(*choice, 1);
            secondMessages = messages_->shown.size();
            audio->allFail = false;
        }));
    }));
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_EQ(drivers[1], "Broken");
    EXPECT_EQ(firstMessages, 1u);
    EXPECT_EQ(text, L"An error occured during audio driver initialization.");
    EXPECT_EQ(caption, L"Error");
    EXPECT_EQ(style, wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(fellBackTo, 0);
    EXPECT_NE(std::find(inputsAfter.begin(), inputsAfter.end(), "Line In"), inputsAfter.end());
    // The broken driver's message, then the fallback's, and the handler ends.
    EXPECT_EQ(secondMessages, 2u);
}

TEST_F(PreferencesStartupTest, TheAudioTimecodeAndInformationControlsActOnTheRunningProgramAtOnce)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseLineInput();
    std::string gainLabel;
    float gain = -1.0F;
    int32_t offset = 0;
    std::vector<std::string> drivers;
    std::vector<std::string> inputs;
    bool setupShown = true;
    std::string log;
    std::string rewritten;
    bool statistics = false;
    int32_t layers = 0;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        layers = Project::Instance()->GetLayerCount();
        EXPECT_TRUE(UsePreferences([&](PreferencesDialog& dialog) {
            WidgetInput pointer;
            ShowPage(dialog, "ID_PANEL_AUDIO");
            drivers = Items(*Control<wxChoice>(dialog, "ID_PREFS_AUDIO_DRIVERTYPE"));
            inputs = Items(*Control<wxChoice>(dialog, "ID_PREFS_AUDIO_INPUT"));
            setupShown = dialog.FindWindow(XRCID("ID_PREFS_AUDIO_HWSETUP"))->IsShown();
            pointer.DragSliderTo(*Control<wxSlider>(dialog, "ID_PREFS_AUDIO_INPUT_VOLUME"), 75);
            DialogInput::Settle();
            gainLabel = Control<wxStaticText>(dialog, "ID_PREFS_AUDIO_INPUT_VOLUME_VALUE")->GetLabel().ToStdString();
            gain = AudioService::Get()->GetInputGain();

            auto* spin = Control<wxSpinCtrl>(dialog, "ID_PREFS_TIMECODE_OFFSET");
            spin->SetValue(12);
            wxSpinEvent spun(wxEVT_SPINCTRL, spin->GetId());
            spun.SetEventObject(spin);
            spun.SetPosition(12);
            spin->GetEventHandler()->ProcessEvent(spun);
            offset = TimeCodeLibrary::Instance()->GetOffset();

            ShowPage(dialog, "ID_PANEL_INFORMATION");
            auto* info = Control<wxTextCtrl>(dialog, "ID_PREFS_INFO_LOG");
            DialogInput::PumpUntil([&] { return !info->GetValue().empty(); });
            log = info->GetValue().ToStdString();
            info->ChangeValue("");
            DialogInput::PumpUntil([&] { return !info->GetValue().empty(); });
            rewritten = info->GetValue().ToStdString();
            DialogInput::Toggle(*Control<wxCheckBox>(dialog, "ID_PREFS_DISPLAY_INFO"));
            statistics = MemoryManagedSourceService::Get()->IsStatisticsEnabled();
            DialogInput::Toggle(*Control<wxCheckBox>(dialog, "ID_PREFS_DISPLAY_INFO"));
        }));
        TimeCodeLibrary::Instance()->SetOffset(0);
    }));
    EXPECT_EQ(drivers.size(), 1u);
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), "Line In"), inputs.end());
    EXPECT_FALSE(setupShown);
    EXPECT_EQ(gainLabel, "75%");
    EXPECT_FLOAT_EQ(gain, 0.75F);
    EXPECT_EQ(offset, 12);
    ASSERT_GT(layers, 0);
    for (int32_t i = 1; i <= layers; ++i) {
        EXPECT_NE(log.find("[Layer " + std::to_string(i) + "]\n"), std::string::npos) << i;
    }
    EXPECT_EQ(rewritten, log);
    EXPECT_TRUE(statistics);
}

} // namespace

// The popup menus of the running program as a person uses them: each menu
// that opens is read, and the item of the wanted label is chosen by the keys
// through the X server (none: the menu is closed with Escape).
class MenuChooser final : public wxEventFilter {
public:
    struct Item {
        std::string label;
        bool checked = false;
        bool enabled = true;
    };

    MenuChooser() { wxEvtHandler::AddFilter(this); }
    ~MenuChooser() override { wxEvtHandler::RemoveFilter(this); }
    MenuChooser(const MenuChooser&) = delete;
    MenuChooser& operator=(const MenuChooser&) = delete;

    // The label of the item the next menu chooses. In a menu bar a menu
    // without it hands over to the next menu, as the Right key does.
    void Choose(std::string label, bool inMenuBar = false)
    {
        wanted_ = std::move(label);
        inMenuBar_ = inMenuBar;
        opened = 0;
    }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_MENU_OPEN) {
            return Event_Skip;
        }
        wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
        if (menu == nullptr || menu->GetMenuItemCount() == 0) {
            return Event_Skip;
        }
        ++opened;
        items.clear();
        int downs = 0;
        int steps = 0;
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) {
                continue;
            }
            // The label without its accelerator.
            const std::string label = item->GetItemLabel().BeforeFirst('\t').ToStdString();
            items.push_back({label, item->IsCheckable() && item->IsChecked(), item->IsEnabled()});
            if (item->IsEnabled()) {
                ++steps;
                if (downs == 0 && label == wanted_) {
                    downs = steps;
                }
            }
        }
        wxTheApp->CallAfter([this, downs] {
            if (downs == 0) {
                simulator_.Char(inMenuBar_ ? WXK_RIGHT : WXK_ESCAPE);
                return;
            }
            // A popup starts from the first item, whichever the pointer lies
            // over; a menu of the bar opened by keys has none selected.
            int first = 0;
            if (!inMenuBar_) {
                simulator_.Char(WXK_HOME);
                first = 1;
            }
            for (int i = first; i < downs; ++i) {
                simulator_.Char(WXK_DOWN);
            }
            simulator_.Char(WXK_RETURN);
        });
        return Event_Skip;
    }

    std::vector<Item> items;
    int opened = 0;

private:
    std::string wanted_;
    bool inMenuBar_ = false;
    wxUIActionSimulator simulator_;
};

// The running program's toolkit events, idle time and engine frames.
bool PumpProgram(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(60))
{
    return ZelTest::WaitUntil(
        [&] {
            ApplicationBase::Get()->ProcessMainThreadWork();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            wxTheApp->ProcessIdle();
            return condition();
        },
        timeout, std::chrono::milliseconds(5));
}

// A real click of the button at the middle of the window, the pointer
// coming from outside it (some widgets take a click only after it entered).
void ClickMiddle(WidgetInput& input, wxWindow& window, wxMouseButton button)
{
    const wxSize size = window.GetClientSize();
    input.MoveTo(window, wxPoint(-6, -6));
    input.MoveTo(window, wxPoint(size.GetWidth() / 2, size.GetHeight() / 2));
    input.Simulator().MouseClick(button);
}

bool ClickProgramWindow(WidgetInput& input, wxWindow& window, wxMouseButton button,
                        const std::function<bool()>& done)
{
    ClickMiddle(input, window, button);
    return PumpProgram(done);
}

// As above, clicking again while nothing came of the click: a busy server
// may hand a click that follows a closing popup menu to that menu's grab.
// Only for clicks whose repeat does the same again.
bool ClickProgramWindowAgainIfLost(WidgetInput& input, wxWindow& window, wxMouseButton button,
                                   const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        ClickMiddle(input, window, button);
        if (PumpProgram(done, std::chrono::seconds(20))) {
            return true;
        }
    }
    return false;
}

// The labels of the menu's items.
std::vector<std::string> MenuLabels(const std::vector<MenuChooser::Item>& items)
{
    std::vector<std::string> labels;
    for (const MenuChooser::Item& item : items) {
        labels.push_back(item.label);
    }
    return labels;
}

// Patch 1's file read back.
std::unique_ptr<SimpleModePatch> ReadBackFirstPatch()
{
    auto patch = std::make_unique<SimpleModePatch>();
    if (!patch->Init(0, SimpleModeShow::kCellsPerPatch) || !patch->Load()) {
        return nullptr;
    }
    return patch;
}

TEST_F(XevStartupTest, InSimpleModeTheCellMenusActOnTheirCellByRealClicks)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Real clicks and keys: on the process's own X server, which holds the
    // toolkit's windows and the engine's, so no window of another test takes them.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    std::vector<std::pair<std::string, bool>> steps;
    std::vector<std::vector<MenuChooser::Item>> priorityMenus;
    std::vector<std::string> contextMenu;
    std::vector<bool> contextEnabled;
    std::vector<std::string> effectMenu;
    std::vector<std::string> outputMenu;
    std::vector<std::string> expectedOutputs;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        XevPatchWindow* window = frame->GetPatchWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_GE(window->GetShownEnd(), 2);
        frame->Raise();
        PumpProgram([&] { return frame->IsShown(); });
        XevSimpleModeCell* first = window->GetCells()[0];
        XevSimpleModeCell* second = window->GetCells()[1];
        SimpleModeCell* one = first->GetModel();
        SimpleModeCell* two = second->GetModel();
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        WidgetInput input;
        MenuChooser chooser;
        const auto note = [&](std::string step, bool held) { steps.emplace_back(std::move(step), held); };

        // The priority menu checks the cell's priority and sets the chosen one
        // with its picture.
        const std::pair<const char*, int32_t> priorities[] = {{"Background", 2}, {"Foreground", 0}, {"Normal", 1}};
        for (const auto& [label, priority] : priorities) {
            chooser.Choose(label);
            const int32_t wanted = priority;
            note(std::string("priority ") + label,
                 ClickProgramWindowAgainIfLost(input, *first->GetPriorityBitmap(), wxMOUSE_BTN_LEFT,
                                               [&] { return chooser.opened >= 1 && one->GetPriority() == wanted; }));
            priorityMenus.push_back(chooser.items);
            note(std::string("picture of ") + label,
                 first->GetPriorityBitmap()->GetBitmap().IsSameAs(*XevSimpleModeCell::GetPriorityImage(wanted)));
        }

        // Copy cell 1, paste it on the playing cell 2: it keeps its level and ids.
        one->SetParameter(SimpleModeCell::kVisualLibrary, 1.0f / 255.0f);
        one->SetParameter(SimpleModeCell::kVisualFile, 7.0f / 255.0f);
        one->SetPriority(2);
        two->SetTransparency(0.5f);
        two->SetIntensity(false, 0.5f);
        chooser.Choose("");
        note("paste offered only after a copy",
             ClickProgramWindow(input, *second->GetEditButton(), wxMOUSE_BTN_RIGHT, [&] { return chooser.opened == 1; }));
        contextMenu = MenuLabels(chooser.items);
        for (const MenuChooser::Item& item : chooser.items) {
            contextEnabled.push_back(item.enabled);
        }
        chooser.Choose("Copy Visual Preset");
        note("copy", ClickProgramWindow(input, *first->GetEditButton(), wxMOUSE_BTN_RIGHT,
                                        [&] { return window->HasClipboardCell(); }));
        chooser.Choose("Paste Visual Preset");
        note("paste", ClickProgramWindow(input, *second->GetEditButton(), wxMOUSE_BTN_RIGHT,
                                         [&] { return two->GetVisualFile() == 7; }));
        note("pasted priority", two->GetPriority() == 2);
        note("pasted cell keeps its level", two->GetTransparency() == 0.5f);
        note("pasted cell keeps its ids", two->GetCellIndex() == 1 && two->GetPatchId() == 0);
        std::unique_ptr<SimpleModePatch> saved = ReadBackFirstPatch();
        note("paste saved", saved && saved->GetCells()[1].GetVisualFile() == 7 && saved->GetCells()[1].GetPriority() == 2);

        // Clear stops the playing cell at once and saves.
        chooser.Choose("Clear Visual Preset");
        note("clear", ClickProgramWindow(input, *second->GetEditButton(), wxMOUSE_BTN_RIGHT,
                                         [&] { return two->GetVisualFile() == 0; }));
        // An engine frame that read the fader before the clear writes the
        // old level once more; the next frame takes it back to 0.
        note("cleared cell stopped",
             PumpProgram([&] { return two->GetTransparency() == 0.0f && two->GetIntensity() == 0.0f; },
                         std::chrono::seconds(5)));
        saved = ReadBackFirstPatch();
        note("clear saved", saved && saved->GetCells()[1].GetVisualFile() == 0);

        // The effect popup lists the presets, "&" shown literally; the chosen
        // one is applied and saved.
        SimpleModePresetList& effects = SimpleModePresetManager::GetEffectPresets();
        SimpleModePreset black(L"Black & White");
        black.SetValue(MakeFourCharCode("SATU"), 0.0f);
        effects.Add(black);
        one->SetParameterByCode(MakeFourCharCode("SATU"), 0.7f);
        chooser.Choose("Black && White");
        note("effect popup", ClickProgramWindow(input, *first->GetEffectChoice(), wxMOUSE_BTN_LEFT, [&] {
                 return one->GetEffectPresetName() == L"Black & White";
             }));
        effectMenu = MenuLabels(chooser.items);
        note("effect applied", one->GetParameterByCode(MakeFourCharCode("SATU")) == 0.0f);
        note("effect shown", first->GetEffectChoice()->GetLabel() == "Black & White");
        saved = ReadBackFirstPatch();
        note("effect saved", saved && saved->GetCells()[0].GetEffectPresetName() == L"Black & White");

        // Next wraps from the last preset to the first, previous back.
        note("on the last preset", first->GetEffectIndex() == effects.GetCount() - 1);
        note("next wraps", ClickProgramWindow(input, *first->GetNextButton(), wxMOUSE_BTN_LEFT,
                                              [&] { return first->GetEffectIndex() == 0; }));
        note("previous wraps", ClickProgramWindow(input, *first->GetPreviousButton(), wxMOUSE_BTN_LEFT, [&] {
                 return first->GetEffectIndex() == effects.GetCount() - 1;
             }));

        // The output popup lists the render layers in address order.
        const RenderLayerManagerService* outputs = RenderLayerManagerService::Existing();
        for (int32_t address = 0; outputs != nullptr && address < RenderLayerManagerService::kSlotCount; ++address) {
            if (const RenderLayer* layer = outputs->GetSlot(address)) {
                expectedOutputs.push_back(wxString(layer->GetName()).ToStdString());
            }
        }
        chooser.Choose("");
        note("output popup", ClickProgramWindow(input, *first->GetOutputChoice(), wxMOUSE_BTN_LEFT,
                                                [&] { return chooser.opened == 1; }));
        outputMenu = MenuLabels(chooser.items);

        // A cell whose output lost its render layer plays on "All Outputs",
        // written and saved, once the render layers change.
        one->SetOutput(77);
        RenderLayerManagerService::Instance()->AssignRenderLayers(true);
        note("lost output falls back", PumpProgram([&] { return one->GetOutput() == 0; }));
        note("fallback shown", first->GetOutputChoice()->GetLabel() == "All Outputs");
        saved = ReadBackFirstPatch();
        note("fallback saved", saved && saved->GetCells()[0].GetOutput() == 0);
    }));
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
    ASSERT_EQ(priorityMenus.size(), 3u);
    const std::vector<std::string> priorityLabels{"Foreground", "Normal", "Background"};
    // Each menu checks the priority the cell had: normal, then the one chosen before.
    const std::array<int, 3> checkedItems{1, 2, 0};
    for (size_t menu = 0; menu < priorityMenus.size(); ++menu) {
        EXPECT_EQ(MenuLabels(priorityMenus[menu]), priorityLabels);
        for (size_t item = 0; item < priorityMenus[menu].size(); ++item) {
            EXPECT_EQ(priorityMenus[menu][item].checked, static_cast<int>(item) == checkedItems[menu])
                << "menu " << menu << " item " << item;
        }
    }
    EXPECT_EQ(contextMenu, (std::vector<std::string>{"Edit Visual Preset...", "Edit Control Bindings...",
                                                     "Clear Visual Preset", "Copy Visual Preset",
                                                     "Paste Visual Preset"}));
    EXPECT_EQ(contextEnabled, (std::vector<bool>{true, true, true, true, false}));
    ASSERT_FALSE(effectMenu.empty());
    EXPECT_EQ(effectMenu.back(), "Black && White");
    EXPECT_FALSE(expectedOutputs.empty());
    EXPECT_EQ(outputMenu, expectedOutputs);
}

// ---- The output presets dialog in the running program.

// Runs the step once on the modal dialog of class T as soon as one is up,
// from a timer: the dialog opens inside the click's own handling, where a
// queued call would wait behind its modal loop. The dialog is closed after
// the step when still open.
template <typename T>
class ModalDialogStep : public wxEvtHandler {
public:
    explicit ModalDialogStep(std::function<void(T&)> step)
        : step_(std::move(step))
    {
        timer_.SetOwner(this);
        Bind(wxEVT_TIMER, &ModalDialogStep::OnTimer, this);
        timer_.Start(50);
    }
    ~ModalDialogStep() override { timer_.Stop(); }

    bool Ran() const noexcept { return ran_; }

private:
    void OnTimer(wxTimerEvent&)
    {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<T*>(window);
            if (dialog == nullptr || !dialog->IsModal() || ran_) {
                continue;
            }
            timer_.Stop();
            ran_ = true;
            step_(*dialog);
            if (dialog->IsModal()) {
                dialog->EndModal(wxID_OK);
            }
            return;
        }
    }

    std::function<void(T&)> step_;
    wxTimer timer_;
    bool ran_ = false;
};

// "Outputs.xml" as a fresh reader finds it: each surface's address by id,
// each group's address and members by name.
struct SavedOutputs {
    bool read = false;
    std::map<uint32_t, int> surfaces;
    std::map<std::string, std::pair<int, std::vector<uint32_t>>> groups;
};

SavedOutputs ReadSavedOutputs(const fs::path& file)
{
    SavedOutputs saved;
    bool hasMark = false;
    const std::string text = Utf16FileAsUtf8(file, &hasMark);
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    if (!hasMark || root == nullptr || std::string(root->Value()) != "Outputs") {
        return saved;
    }
    saved.read = true;
    for (const TiXmlElement* entry = root->FirstChildElement(); entry != nullptr; entry = entry->NextSiblingElement()) {
        const int udid = std::atoi(entry->Attribute("udid") != nullptr ? entry->Attribute("udid") : "-1");
        const int index = std::atoi(entry->Attribute("index") != nullptr ? entry->Attribute("index") : "-1");
        if (std::string(entry->Value()) == "Surface") {
            saved.surfaces[static_cast<uint32_t>(udid)] = index;
            continue;
        }
        std::vector<uint32_t> members;
        for (const TiXmlElement* member = entry->FirstChildElement("Surface"); member != nullptr;
             member = member->NextSiblingElement("Surface")) {
            members.push_back(static_cast<uint32_t>(std::atoi(member->Attribute("udid"))));
        }
        saved.groups[entry->Attribute("name") != nullptr ? entry->Attribute("name") : ""] = {index, members};
    }
    return saved;
}

class OutputPresetsStartupTest : public XevStartupTest {
protected:
    // Video-mapping output with an editor that publishes three zones, "Zone
    // 1" to "Zone 3" (ids 1 to 3), once the program runs.
    void UseEditorZones()
    {
        segment_ = "PresetsEditor_" + std::to_string(::getpid());
        WritePreferences("DISPLAYOUTPUTMODE=\"1\" MIROVANESHAREDMEMORYNAME=\"" + segment_ + "\"");
    }

    // After start: the zones have their render layers and addresses.
    bool PublishZones()
    {
        editor_ = ZelTest::StartPublishingEditor(segment_, 3, 64, 32, 192, 32);
        const auto numbered = [] {
            const RenderLayerManagerService* service = RenderLayerManagerService::Existing();
            int32_t address = 0;
            return service != nullptr && service->GetZones().size() == 3 &&
                   service->GetLayerForSurface(service->GetManager()->GetEngine().FindLayer(3).get(), address);
        };
        return editor_ != nullptr && PumpProgram(numbered);
    }

    fs::path OutputsFile() const { return dir_.path() / "library" / "Mirovane" / "Outputs.xml"; }

    std::string segment_;
    std::unique_ptr<ZelTest::StandInEditor> editor_;
};

// The names of the preset list's items.
std::vector<std::string> ChoiceItems(const wxChoice& choice)
{
    std::vector<std::string> items;
    for (unsigned int i = 0; i < choice.GetCount(); ++i) {
        items.push_back(choice.GetString(i).ToStdString());
    }
    return items;
}

// Picks the item of the preset list as the user's choice does.
void ChoosePreset(wxDialog& dialog, const std::string& name)
{
    auto* list = Control<wxChoice>(dialog, "ID_OUTPUT_PRESET_LIST");
    list->SetSelection(list->FindString(name));
    wxCommandEvent chosen(wxEVT_CHOICE, list->GetId());
    chosen.SetEventObject(list);
    chosen.SetInt(list->GetSelection());
    list->GetEventHandler()->ProcessEvent(chosen);
}

// A real click on the check box of the surface list's item (GTK draws it at
// the start of the row).
bool ToggleSurface(WidgetInput& input, wxCheckListBox& list, int item)
{
    const bool before = list.IsChecked(static_cast<unsigned int>(item));
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < list.GetClientSize().GetHeight(); ++y) {
        if (list.HitTest(wxPoint(20, y)) == item) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (top < 0) {
        return false;
    }
    input.MoveTo(list, wxPoint(-6, -6));
    input.MoveTo(list, wxPoint(12, (top + bottom) / 2));
    input.Simulator().MouseClick(wxMOUSE_BTN_LEFT);
    return PumpProgram([&] { return list.IsChecked(static_cast<unsigned int>(item)) != before; });
}

TEST_F(OutputPresetsStartupTest, InTheaterModeTheOutputButtonEditsPresetsAndAddressesAndSavesEachChange)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The toolkit's windows, and so the engine's, are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    UseEditorZones();
    std::vector<std::pair<std::string, bool>> steps;
    const auto note = [&](std::string step, bool held) { steps.emplace_back(std::move(step), held); };
    std::vector<std::string> rowTexts;
    std::vector<int> rowTops;
    std::vector<std::string> fixedLabels;
    std::vector<std::string> presetsAtStart;
    std::vector<std::wstring> asked;
    std::vector<RecordingMessageBox::Message> refusals;
    SavedOutputs afterNew;
    SavedOutputs afterTicks;
    SavedOutputs afterRename;
    SavedOutputs afterDuplicate;
    SavedOutputs afterDelete;
    SavedOutputs afterMove;
    SavedOutputs afterReservedCommands;
    std::optional<RecordingMessageBox::Message> failedSave;
    std::string version;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ASSERT_TRUE(PublishZones());
        version = wxString(XevApplication::GetInstance()->GetVersionTitle(true)).ToStdString();
        auto* frame = dynamic_cast<XevUltorFrame*>(XevApplication::GetInstance()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        wxWindow* outputButton = frame->GetParameterPanel()->FindWindow(XRCID("ID_OUTPUT_EDITION"));
        ASSERT_NE(outputButton, nullptr);
        frame->Raise();
        PumpProgram([&] { return frame->IsShown(); });
        RenderLayerManagerService* service = RenderLayerManagerService::Instance();
        WidgetInput input;

        ModalDialogStep<ZelOutputEditionDialog> step([&](ZelOutputEditionDialog& dialog) {
            DialogInput::Settle();
            // Every control the dialog looks up, of its class.
            const std::pair<const char*, wxClassInfo*> layout[] = {
                {"ID_OUTPUT_NOTEBOOK", wxCLASSINFO(wxNotebook)},
                {"ID_OUTPUT_PRESET_LIST", wxCLASSINFO(wxChoice)},
                {"ID_NEW_OUTPUT_PRESET", wxCLASSINFO(wxButton)},
                {"ID_DUPLICATE_OUTPUT_PRESET", wxCLASSINFO(wxButton)},
                {"ID_RENAME_OUTPUT_PRESET", wxCLASSINFO(wxButton)},
                {"ID_DELETE_OUTPUT_PRESET", wxCLASSINFO(wxButton)},
                {"ID_SURFACE_LIST", wxCLASSINFO(wxCheckListBox)},
                {"ID_OUTPUT_ADDRESS_LIST", wxCLASSINFO(wxScrolledWindow)},
                {"ID_ADDRESS_PANEL", wxCLASSINFO(wxPanel)},
            };
            for (const auto& [name, kind] : layout) {
                const wxWindow* control = dialog.FindWindow(XRCID(name));
                note(std::string("layout ") + name, control != nullptr && control->IsKindOf(kind));
            }
            // The address rows, 26 pixels apart.
            auto* panel = Control<wxPanel>(dialog, "ID_ADDRESS_PANEL");
            for (wxWindow* child : panel->GetChildren()) {
                auto* text = dynamic_cast<wxStaticText*>(child);
                if (text != nullptr && text->GetPosition().x == 2) {
                    rowTexts.push_back(text->GetLabel().ToStdString());
                    rowTops.push_back(text->GetPosition().y);
                }
            }
            for (const wxStaticText* label : dialog.GetRowLabels()) {
                fixedLabels.push_back(std::to_string(label->GetId()) + " " + label->GetLabel().ToStdString());
            }
            note("249 address buttons", dialog.GetRowButtons().size() == 249u &&
                                            dialog.GetRowButtons().front()->GetId() == 1 &&
                                            dialog.GetRowButtons().back()->GetId() == 249);
            auto* presets = Control<wxChoice>(dialog, "ID_OUTPUT_PRESET_LIST");
            auto* surfaces = Control<wxCheckListBox>(dialog, "ID_SURFACE_LIST");
            wxWindow* rename = dialog.FindWindow(XRCID("ID_RENAME_OUTPUT_PRESET"));
            wxWindow* remove = dialog.FindWindow(XRCID("ID_DELETE_OUTPUT_PRESET"));
            presetsAtStart = ChoiceItems(*presets);
            note("three surfaces listed", surfaces->GetCount() == 3u && surfaces->GetString(0) == "Zone 1");
            note("All Outputs fixed", !rename->IsEnabled() && !remove->IsEnabled() && !surfaces->IsEnabled() &&
                                          dialog.FindWindow(XRCID("ID_NEW_OUTPUT_PRESET"))->IsEnabled());
            note("All Outputs ticks every surface",
                 surfaces->IsChecked(0) && surfaces->IsChecked(1) && surfaces->IsChecked(2));
            KeepDialogScreenshot(dialog, "output-presets-all-outputs.png");

            // New: a surface's name is refused, then the preset is made and chosen.
            messages_->texts = {std::wstring(L"Zone 1"), std::wstring(L"Wall")};
            note("new", ClickProgramWindow(input, *dialog.FindWindow(XRCID("ID_NEW_OUTPUT_PRESET")), wxMOUSE_BTN_LEFT,
                                           [&] { return presets->GetStringSelection() == "Wall"; }));
            afterNew = ReadSavedOutputs(OutputsFile());
            note("new preset editable", rename->IsEnabled() && remove->IsEnabled() && surfaces->IsEnabled());

            // Members by real clicks, each saved at once.
            note("tick 1", ToggleSurface(input, *surfaces, 0));
            note("tick 3", ToggleSurface(input, *surfaces, 2));
            afterTicks = ReadSavedOutputs(OutputsFile());

            // Rename: its own name is refused too.
            messages_->texts = {std::wstring(L"Wall"), std::wstring(L"Stage")};
            note("rename", ClickProgramWindow(input, *rename, wxMOUSE_BTN_LEFT,
                                              [&] { return presets->GetStringSelection() == "Stage"; }));
            afterRename = ReadSavedOutputs(OutputsFile());

            // Duplicate: the same members under a new name and address.
            messages_->texts = {std::wstring(L"Copy")};
            note("duplicate", ClickProgramWindow(input, *dialog.FindWindow(XRCID("ID_DUPLICATE_OUTPUT_PRESET")),
                                                 wxMOUSE_BTN_LEFT,
                                                 [&] { return presets->GetStringSelection() == "Copy"; }));
            note("copy ticks the same", surfaces->IsChecked(0) && !surfaces->IsChecked(1) && surfaces->IsChecked(2));
            afterDuplicate = ReadSavedOutputs(OutputsFile());
            note("delete", ClickProgramWindow(input, *remove, wxMOUSE_BTN_LEFT,
                                              [&] { return presets->FindString("Copy") == wxNOT_FOUND; }));
            afterDelete = ReadSavedOutputs(OutputsFile());
            asked = messages_->asked;
            refusals = messages_->shown;

            // The address page: Zone 1 chosen for address 2 swaps with Zone 2.
            auto* notebook = Control<wxNotebook>(dialog, "ID_OUTPUT_NOTEBOOK");
            notebook->SetSelection(1);
            DialogInput::Settle();
            KeepDialogScreenshot(dialog, "output-presets-addresses.png");
            wxButton* second = dialog.GetRowButtons()[1];
            note("address 2 shows Zone 2", second->GetLabel() == "Zone 2");
            MenuChooser chooser;
            chooser.Choose("Zone 1");
            note("move", ClickProgramWindow(input, *second, wxMOUSE_BTN_LEFT,
                                            [&] { return second->GetLabel() == "Zone 1"; }));
            note("swapped", dialog.GetRowButtons()[0]->GetLabel() == "Zone 2" &&
                                wxString(service->GetSlot(1)->GetName()) == "Zone 2" &&
                                wxString(service->GetSlot(2)->GetName()) == "Zone 1");
            afterMove = ReadSavedOutputs(OutputsFile());
            notebook->SetSelection(0);

            // The fixed presets refuse the commands in their handlers too.
            const std::size_t askedBefore = messages_->asked.size();
            ChoosePreset(dialog, "All Outputs");
            for (const char* button : {"ID_DELETE_OUTPUT_PRESET", "ID_RENAME_OUTPUT_PRESET"}) {
                Press(dialog, XRCID(button));
            }
            surfaces->Check(0, false);
            wxCommandEvent toggled(wxEVT_CHECKLISTBOX, surfaces->GetId());
            toggled.SetEventObject(surfaces);
            toggled.SetInt(0);
            surfaces->GetEventHandler()->ProcessEvent(toggled);
            note("reserved untouched", presets->FindString("All Outputs") != wxNOT_FOUND &&
                                           messages_->asked.size() == askedBefore && surfaces->IsChecked(0) &&
                                           service->GetManager()->GetEngine().FindLayer(7895)->HasZone(1));
            afterReservedCommands = ReadSavedOutputs(OutputsFile());

            // A save that fails is told with the file and the reason.
            ChoosePreset(dialog, "Stage");
            fs::remove(OutputsFile());
            fs::create_directory(OutputsFile());
            messages_->shown.clear();
            note("tick 2 unsaved", ToggleSurface(input, *surfaces, 1));
            if (!messages_->shown.empty()) {
                failedSave = messages_->shown.back();
            }
            fs::remove(OutputsFile());
        });
        note("output button", ClickProgramWindow(input, *outputButton, wxMOUSE_BTN_LEFT, [&] { return step.Ran(); }));
    }));
    for (const auto& [name, held] : steps) {
        EXPECT_TRUE(held) << name;
    }
    ASSERT_EQ(rowTexts.size(), 256u);
    for (int address = 0; address < 256; ++address) {
        EXPECT_EQ(rowTexts[static_cast<std::size_t>(address)], wxString::Format(" %.3d ", address).ToStdString());
        EXPECT_EQ(rowTops[static_cast<std::size_t>(address)], 10 + 38 * address);
    }
    EXPECT_EQ(fixedLabels, (std::vector<std::string>{"0 All Outputs", "250 Strandel", "251 Quorl-Net", "252 (reserved)",
                                                     "253 (reserved)", "254 (reserved)", "255 (reserved)"}));
    EXPECT_EQ(presetsAtStart, (std::vector<std::string>{"All Outputs"}));
    const std::wstring prompt = L"Enter the name of the preset:|Preset name|";
    EXPECT_EQ(asked, (std::vector<std::wstring>{prompt, prompt, prompt, prompt, prompt}));
    ASSERT_EQ(refusals.size(), 2u);
    for (const RecordingMessageBox::Message& refusal : refusals) {
        EXPECT_EQ(refusal.text, L"This name is already used.\nPlease input another name.");
        EXPECT_EQ(wxString(refusal.caption).ToStdString(), version);
        EXPECT_EQ(refusal.style, wxOK | wxICON_EXCLAMATION);
    }
    using Group = std::pair<int, std::vector<uint32_t>>;
    ASSERT_TRUE(afterNew.read);
    EXPECT_EQ(afterNew.groups, (std::map<std::string, Group>{{"Wall", {200, {}}}}));
    EXPECT_EQ(afterTicks.groups, (std::map<std::string, Group>{{"Wall", {200, {1, 3}}}}));
    EXPECT_EQ(afterRename.groups, (std::map<std::string, Group>{{"Stage", {200, {1, 3}}}}));
    EXPECT_EQ(afterDuplicate.groups, (std::map<std::string, Group>{{"Stage", {200, {1, 3}}}, {"Copy", {201, {1, 3}}}}));
    EXPECT_EQ(afterDelete.groups, (std::map<std::string, Group>{{"Stage", {200, {1, 3}}}}));
    EXPECT_EQ(afterNew.surfaces, (std::map<uint32_t, int>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(afterMove.surfaces, (std::map<uint32_t, int>{{1, 2}, {2, 1}, {3, 3}}));
    EXPECT_EQ(afterReservedCommands.groups, afterDelete.groups);
    EXPECT_EQ(afterReservedCommands.surfaces, afterMove.surfaces);
    ASSERT_TRUE(failedSave.has_value());
    EXPECT_EQ(failedSave->text, L"The outputs could not be saved to \"" + OutputsFile().wstring() +
                                    L"\":\ntarget is a folder: Is a directory");
    EXPECT_EQ(failedSave->style, wxOK | wxICON_ERROR);
}

TEST_F(OutputPresetsStartupTest, InSimpleModeThePatchWindowOpensThePresetsWithoutTheAddressPage)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The toolkit's windows, and so the engine's, are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    UseEditorZones();
    bool ran = false;
    std::size_t pages = 0;
    std::string firstPage;
    std::vector<std::string> presets;
    bool buttonsKeepTheirLabel = false;
    unsigned int surfaceCount = 0;
    std::vector<bool> withoutSurfaces;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->GetPatchWindow(), nullptr);
        frame->Raise();
        PumpProgram([&] { return frame->IsShown(); });
        WidgetInput input;
        // Without a surface nothing can be grouped.
        ModalDialogStep<ZelOutputEditionDialog> empty([&](ZelOutputEditionDialog& dialog) {
            for (const char* name : {"ID_NEW_OUTPUT_PRESET", "ID_DUPLICATE_OUTPUT_PRESET"}) {
                withoutSurfaces.push_back(dialog.FindWindow(XRCID(name))->IsEnabled());
            }
        });
        EXPECT_TRUE(ClickProgramWindow(input, *frame->GetPatchWindow()->GetOutputsButton(), wxMOUSE_BTN_LEFT,
                                       [&] { return empty.Ran(); }));
        ASSERT_TRUE(PublishZones());
        ModalDialogStep<ZelOutputEditionDialog> step([&](ZelOutputEditionDialog& dialog) {
            auto* notebook = Control<wxNotebook>(dialog, "ID_OUTPUT_NOTEBOOK");
            pages = notebook->GetPageCount();
            firstPage = notebook->GetPageText(0).ToStdString();
            presets = ChoiceItems(*Control<wxChoice>(dialog, "ID_OUTPUT_PRESET_LIST"));
            surfaceCount = Control<wxCheckListBox>(dialog, "ID_SURFACE_LIST")->GetCount();
            buttonsKeepTheirLabel = std::all_of(dialog.GetRowButtons().begin(), dialog.GetRowButtons().end(),
                                                [](const wxButton* button) { return button->GetLabel() == "..."; });
        });
        ran = ClickProgramWindow(input, *frame->GetPatchWindow()->GetOutputsButton(), wxMOUSE_BTN_LEFT,
                                 [&] { return step.Ran(); });
    }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(withoutSurfaces, (std::vector<bool>{false, false}));
    EXPECT_EQ(pages, 1u);
    EXPECT_EQ(firstPage, "Output Presets");
    EXPECT_EQ(presets, (std::vector<std::string>{"All Outputs"}));
    EXPECT_EQ(surfaceCount, 3u);
    EXPECT_TRUE(buttonsKeepTheirLabel);
}

// With the toolkit's own boxes, the name of a new preset is asked in a box
// that belongs to the presets dialog, so that it opens over it rather than
// behind it or on another display.
TEST_F(OutputPresetsStartupTest, TheNameOfANewPresetIsAskedInABoxOverThePresetsDialog)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseEditorZones();
    const wxWindow* presets = nullptr;
    const wxWindow* asker = nullptr;
    std::string caption;
    bool boxShown = false;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ASSERT_TRUE(PublishZones());
        auto* frame = dynamic_cast<XevUltorFrame*>(XevApplication::GetInstance()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        wxWindow* outputButton = frame->GetParameterPanel()->FindWindow(XRCID("ID_OUTPUT_EDITION"));
        ASSERT_NE(outputButton, nullptr);
        frame->Raise();
        PumpProgram([&] { return frame->IsShown(); });
        XevMessageBoxService::Install(std::make_shared<WXMessageBoxService>());
        WidgetInput input;
        ModalDialogStep<ZelOutputEditionDialog> step([&](ZelOutputEditionDialog& dialog) {
            DialogInput::Settle();
            presets = &dialog;
            ModalDialogStep<wxTextEntryDialog> box([&](wxTextEntryDialog& entry) {
                asker = entry.GetParent();
                caption = entry.GetTitle().ToStdString();
                entry.EndModal(wxID_CANCEL);
            });
            boxShown = ClickProgramWindow(input, *dialog.FindWindow(XRCID("ID_NEW_OUTPUT_PRESET")), wxMOUSE_BTN_LEFT,
                                          [&] { return box.Ran(); });
        });
        EXPECT_TRUE(ClickProgramWindow(input, *outputButton, wxMOUSE_BTN_LEFT, [&] { return step.Ran(); }));
        XevMessageBoxService::Install(messages_);
    }));
    ASSERT_TRUE(boxShown);
    EXPECT_EQ(caption, "Preset name");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(asker, presets);
}

// The selector over the master preview lists the zones the editor publishes
// and a real click with a chosen item selects that zone, in both editions.
TEST_F(OutputPresetsStartupTest, InBothEditionsTheRenderZoneSelectorListsTheZonesAndSelectsTheChosenOne)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The toolkit's windows, and so the engine's, are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    for (const char* edition : {"-fixture", "-simple"}) {
        SCOPED_TRACE(edition);
        UseEditorZones();
        std::vector<std::string> listed;
        std::string label;
        uint32_t selected = 0;
        bool chosen = false;
        ASSERT_TRUE(Run({edition}, [&] {
            ASSERT_NE(RunningEngine(), nullptr);
            wxFrame* frame = ApplicationBase::Get()->GetMainFrame();
            auto* selector = dynamic_cast<XevChoice*>(frame->FindWindow(XRCID("ID_MASTER_PREVIEW_RENDERZONE_SELECTION")));
            ASSERT_NE(selector, nullptr);
            frame->Raise();
            PumpProgram([&] { return frame->IsShown(); });
            ASSERT_TRUE(PublishZones());
            RenderLayerManager* manager = Project::Instance()->GetRenderLayerManager();
            ASSERT_NE(manager, nullptr);
            WidgetInput input;
            MenuChooser chooser;
            chooser.Choose("Zone 2");
            chosen = ClickProgramWindowAgainIfLost(input, *selector, wxMOUSE_BTN_LEFT,
                                                   [&] { return manager->GetSelectedZoneId() == 2; });
            listed = MenuLabels(chooser.items);
            label = selector->GetLabel().ToStdString();
            selected = manager->GetSelectedZoneId();
        }));
        editor_.reset();
        EXPECT_TRUE(chosen);
        for (const char* zone : {"Zone 1", "Zone 2", "Zone 3"}) {
            EXPECT_NE(std::find(listed.begin(), listed.end(), zone), listed.end()) << zone << " in "
                                                                                  << testing::PrintToString(listed);
        }
        EXPECT_EQ(label, "Zone 2");
        EXPECT_EQ(selected, 2u);
    }
}

// The layer of the running dispatcher that plays the cell; -1 when none does.
int LayerOfCell(const SimpleModeCell* cell)
{
    LayerDispatcher* dispatcher = LayerDispatcher::Instance();
    for (int32_t layer = 0; layer < Project::Instance()->GetLayerCount(); ++layer) {
        if (dispatcher->GetItem(layer) == cell) {
            return layer;
        }
    }
    return -1;
}

// Ends the cell parameter dialog with Cancel whenever it is up, from a
// timer: a queued call would wait behind the dialog's own modal loop.
class CellParameterDialogCloser : public wxEvtHandler {
public:
    CellParameterDialogCloser()
    {
        timer_.SetOwner(this);
        Bind(wxEVT_TIMER, &CellParameterDialogCloser::OnTimer, this);
        timer_.Start(50);
    }
    ~CellParameterDialogCloser() override { timer_.Stop(); }

private:
    void OnTimer(wxTimerEvent&)
    {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<XevSimpleModeParameterDialog*>(window);
            if (dialog != nullptr && dialog->IsModal()) {
                dialog->EndModal(wxID_CANCEL);
            }
        }
    }

    wxTimer timer_;
};

TEST_F(XevStartupTest, InSimpleModeClicksOnALayerPreviewRevealEditAndOfferTheirCell)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Real clicks and keys: on the process's own X server, which holds the
    // toolkit's windows and the engine's, so no window of another test takes them.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    std::vector<std::pair<std::string, bool>> steps;
    std::vector<float> flash;
    std::vector<std::string> menu;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        XevPatchWindow* window = frame->GetPatchWindow();
        auto* previews = XRCCTRL(*frame, "ID_FAST_PREVIEW_PANEL", XevFastLayerPreviewsPanel);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(previews, nullptr);
        frame->Raise();
        // Cell 100 of patch 3 and cell 2 of patch 1 play on layers.
        SimpleModeCell& far = SimpleModeShow::Existing()->GetPatch(2)->GetCells()[99];
        SimpleModeCell& near = SimpleModeShow::Existing()->GetPatch(0)->GetCells()[1];
        // Only a cell with a visual or an effect takes a layer.
        for (SimpleModeCell* cell : {&far, &near}) {
            cell->SetParameter(SimpleModeCell::kVisualFile, 1.0f / 255.0f);
            cell->SetIntensity(false, 1.0f);
        }
        ASSERT_TRUE(PumpProgram([&] {
            return LayerOfCell(&far) >= 0 && LayerOfCell(&near) >= 0 &&
                   previews->GetArrangement().layerCount > static_cast<uint64_t>(std::max(LayerOfCell(&far), LayerOfCell(&near)));
        })) << LayerOfCell(&far) << " " << LayerOfCell(&near) << " " << previews->GetArrangement().layerCount << " "
            << far.GetIntensity() << " " << far.IsDispatched();
        const auto centre = [&](const SimpleModeCell& cell) {
            const PreviewArrangement::Rect rect = previews->GetArrangement().GetCellRect(LayerOfCell(&cell));
            return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
        };
        // The flash of cell 100, read before each tick of the patch window's highlight timer.
        XevSimpleModeCell* widget = window->GetCells()[99];
        const auto readFlash = [&](wxTimerEvent& event) {
            if (widget->highlight > 0.0f) {
                flash.push_back(widget->highlight);
            }
            event.Skip();
        };
        window->Bind(wxEVT_TIMER, readFlash, XevPatchWindow::kHighlightTimerId);
        WidgetInput input;
        input.MoveTo(*previews, wxPoint(-6, -6));
        input.MoveTo(*previews, centre(far));
        input.Simulator().MouseClick(wxMOUSE_BTN_LEFT);
        steps.emplace_back("a click selects the patch",
                           PumpProgram([&] { return window->GetCurrentPatch() == SimpleModeShow::Existing()->GetPatch(2); }));
        steps.emplace_back("and reveals the cell", widget->IsShown() && window->GetShownFirst() <= 99 && 99 < window->GetShownEnd());
        steps.emplace_back("the flash fades", PumpProgram([&] { return widget->highlight == 0.0f; }));
        window->Unbind(wxEVT_TIMER, readFlash, XevPatchWindow::kHighlightTimerId);

        // A double click edits the cell.
        const CellParameterDialogCloser closer;
        input.Simulator().MouseDblClick(wxMOUSE_BTN_LEFT);
        steps.emplace_back("a double click opens the cell parameters",
                           PumpProgram([&] { return Log().find("Cell parameter dialog requested for cell 100") != std::string::npos; }));

        // The right-clicked layer's cell, even after a click on another layer.
        MenuChooser chooser;
        window->SelectPatch(5);
        input.MoveTo(*previews, centre(near));
        input.Simulator().MouseClick(wxMOUSE_BTN_LEFT);
        steps.emplace_back("the other layer's patch", PumpProgram([&] {
            return window->GetCurrentPatch() == SimpleModeShow::Existing()->GetPatch(0);
        }));
        chooser.Choose("Highlight Related Visual Preset");
        input.MoveTo(*previews, centre(far));
        input.Simulator().MouseClick(wxMOUSE_BTN_RIGHT);
        steps.emplace_back("highlight from the menu", PumpProgram([&] {
            return chooser.opened == 1 && window->GetCurrentPatch() == SimpleModeShow::Existing()->GetPatch(2);
        }));
        menu = MenuLabels(chooser.items);
        steps.emplace_back("the menu's cell", frame->GetContextMenuCell() == LayerOfCell(&far));
        chooser.Choose("Edit Related Visual Preset...");
        input.MoveTo(*previews, centre(near));
        input.Simulator().MouseClick(wxMOUSE_BTN_RIGHT);
        steps.emplace_back("edit from the menu", PumpProgram([&] {
            return Log().find("Cell parameter dialog requested for cell 2") != std::string::npos;
        }));
    }));
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu[0], "Highlight Related Visual Preset");
    EXPECT_EQ(menu[1], "Edit Related Visual Preset...");
    // Full white, then ten ticks down to none.
    ASSERT_EQ(flash.size(), 10u);
    EXPECT_EQ(flash.front(), 1.0f);
    for (size_t tick = 1; tick < flash.size(); ++tick) {
        EXPECT_NEAR(flash[tick], 1.0f - 0.11f * static_cast<float>(tick), 1e-4f) << tick;
    }
}

// Patch 3's cells 1 and 2 aim their first parameter at the movie speed on
// channels of their own; cell 3's first parameter has only a channel.
constexpr const char* kMixedDestinations = R"(<Controls><Description>destinations</Description>
<Patches><Patch><Index>2</Index>
<Cell><Index>0</Index><Parameters><Parameter><Index>0</Index><Control><Target>MOVIESPEED</Target><Dmx>
<Channel>dmx:0:%d:101</Channel></Dmx></Control></Parameter></Parameters></Cell>
<Cell><Index>1</Index><Parameters><Parameter><Index>0</Index><Control><Target>MOVIESPEED</Target><Dmx>
<Channel>dmx:0:%d:102</Channel></Dmx></Control></Parameter></Parameters></Cell>
<Cell><Index>2</Index><Parameters><Parameter><Index>0</Index><Control><Dmx>
<Channel>dmx:0:%d:103</Channel></Dmx></Control></Parameter></Parameters></Cell>
</Patch></Patches></Controls>)";

// Runs body once inside the modal loop of the show settings dialog that
// the action opens, the dialog raised and drawn; body must end it.
class InShowSettingsDialog final : public wxEventFilter {
public:
    explicit InShowSettingsDialog(std::function<void(XevSimpleModeShowSettingsDialogNew&)> body)
        : body_(std::move(body))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~InShowSettingsDialog() override { wxEvtHandler::RemoveFilter(this); }
    InShowSettingsDialog(const InShowSettingsDialog&) = delete;
    InShowSettingsDialog& operator=(const InShowSettingsDialog&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        auto* dialog = dynamic_cast<XevSimpleModeShowSettingsDialogNew*>(event.GetEventObject());
        if (event.GetEventType() != wxEVT_INIT_DIALOG || dialog == nullptr || opened) {
            return Event_Skip;
        }
        opened = true;
        // Once its modal loop runs.
        wxTheApp->CallAfter([this, dialog] {
            dialog->Raise();
            PumpProgram([&] { return dialog->IsShownOnScreen(); });
            body_(*dialog);
            if (dialog->IsModal()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->EndModal(wxID_CANCEL);
            }
            ended = true;
        });
        return Event_Skip;
    }

    bool opened = false;
    bool ended = false;

private:
    std::function<void(XevSimpleModeShowSettingsDialogNew&)> body_;
};

// A real click on the row of the page's list; again when a click went by.
bool ClickPageRow(WidgetInput& input, XevSimpleModeShowSettingsMappingPage& page, int row)
{
    wxListCtrl* list = page.GetList();
    for (int attempt = 0; attempt < 3; ++attempt) {
        wxRect rect;
        if (!list->GetItemRect(row, rect)) {
            return false;
        }
        input.MoveTo(*list, wxPoint(-6, -6));
        input.MoveTo(*list, wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
        input.Simulator().MouseClick(wxMOUSE_BTN_LEFT);
        if (ZelTest::WaitUntil(
                [&] {
                    wxTheApp->ProcessPendingEvents();
                    wxTheApp->Yield(true);
                    return page.GetSelectedRow() == row;
                },
                std::chrono::seconds(10))) {
            return true;
        }
    }
    return false;
}

TEST_F(XevStartupTest, InSimpleModeACellsBindingsOpenTheVisualPresetPageOnItAndItsDestinationReachesTheWholePatch)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Real clicks and keys: on the process's own X server, which holds the
    // toolkit's windows and the engine's, so no window of another test takes them.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    fs::create_directories(dir_.path() / "library" / "SimpleModeShow");
    std::ofstream(dir_.path() / "library" / "SimpleModeShow" / "Controls.xml") << kMixedDestinations;
    std::vector<std::pair<std::string, bool>> steps;
    std::vector<std::string> rows;
    std::vector<std::string> cuePlayerRows;
    std::vector<int32_t> cuePlayerKinds;
    std::vector<uint64_t> cuePlayerTypes;
    std::vector<std::string> targets;
    std::vector<int32_t> channels;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        XevPatchWindow* window = frame->GetPatchWindow();
        ASSERT_NE(window, nullptr);
        frame->Raise();
        window->SelectPatch(2);
        window->RevealCell(11);
        PumpProgram([&] { return window->GetCells()[11]->IsShown(); });
        const auto note = [&](std::string step, bool held) { steps.emplace_back(std::move(step), held); };
        WidgetInput input;
        MenuChooser chooser;
        chooser.Choose("Edit Control Bindings...");
        XevSimpleModeCell* widget = window->GetCells()[11];
        InShowSettingsDialog inDialog(
            [&](XevSimpleModeShowSettingsDialogNew& dialog) {
                auto* page = XRCCTRL(dialog, "ID_PANEL_VISUAL_PRESETS", XevSimpleModeShowSettingsVisualPresetPage);
                auto* cuePage = XRCCTRL(dialog, "ID_PANEL_CUE_PAYER", XevSimpleModeShowSettingsCuePlayerPage);
                if (page == nullptr || cuePage == nullptr) {
                    ADD_FAILURE() << "no visual preset or cue player page";
                    dialog.EndModal(wxID_CANCEL);
                    return;
                }
                wxNotebook* pages = dialog.GetNotebook();
                note("starts on the visual presets", pages->GetCurrentPage() == page);
                note("on patch 3, cell 12", page->GetPatchIndex() == 2 && page->GetCellIndex() == 11);
                note("on the trigger", page->GetSelectedRow() == 0);
                note("one cell shows no padlocks",
                     !XRCCTRL(*page, "ID_LOCK_MIDI", wxButton)->IsShown() && !page->IsMultipleSelection());
                for (size_t row = 0; row < page->GetRowCount(); ++row) {
                    rows.push_back(page->GetRow(static_cast<int32_t>(row))->displayName);
                }

                // All cells: the padlocks show and the preview is black.
                note("all cells", ClickProgramWindow(input, *XRCCTRL(*page, "ID_CHECKBOX_CELL", wxCheckBox),
                                                     wxMOUSE_BTN_LEFT, [&] { return page->GetCellIndex() == -1; }));
                note("cell spin and arrows greyed", !XRCCTRL(*page, "ID_SPINCTRL_CELL", wxSpinCtrl)->IsEnabled() &&
                                                        !XRCCTRL(*page, "ID_PREV_CELL", wxButton)->IsEnabled() &&
                                                        !XRCCTRL(*page, "ID_NEXT_CELL", wxButton)->IsEnabled());
                note("padlocks shown", XRCCTRL(*page, "ID_LOCK_MIDI", wxButton)->IsShown() &&
                                           XRCCTRL(*page, "ID_LOCK_DESTINATION", wxButton)->IsShown());
                note("black preview", page->GetShownPreview() == page->GetBlankPreview());

                // Parameter 1 over the patch: the destinations differ.
                note("parameter 1", ClickPageRow(input, *page, 2));
                auto* destination = XRCCTRL(*page, "ID_COMBOBOX_DESTINATION", wxComboBox);
                note("mixed destination locked",
                     page->IsDestinationLocked() && !destination->IsEnabled() && destination->GetValue().empty());
                note("the padlock unlocks", ClickProgramWindow(input, *XRCCTRL(*page, "ID_LOCK_DESTINATION", wxButton),
                                                               wxMOUSE_BTN_LEFT, [&] { return destination->IsEnabled(); }));
                // The combo's choice, as its list sends it.
                destination->SetSelection(destination->FindString("Movie Speed"));
                wxCommandEvent chosen(wxEVT_COMBOBOX, destination->GetId());
                chosen.SetEventObject(destination);
                chosen.SetInt(destination->GetSelection());
                destination->GetEventHandler()->ProcessEvent(chosen);
                const ControlMappings& copy = *dialog.GetWorkingCopy();
                for (int32_t cell = 0; cell < 4; ++cell) {
                    const ControlMappingSelection read = ReadParameterSelection(copy, 2, cell, 0);
                    targets.push_back(read.GetTarget());
                    const CellMapping* mapping = copy.FindPatchCellMapping(2, cell);
                    const PatchMapping* patch = copy.FindPatch(2);
                    const ControlMappingEntry* entry = patch != nullptr ? FindCellParameterEntry(*patch, cell, 0) : nullptr;
                    channels.push_back(mapping != nullptr && entry != nullptr ? entry->GetDmxMapping().dmxChannel : 0);
                }

                // The cue player's page: its rows, and a key learned for Play.
                pages->SetSelection(static_cast<size_t>(pages->FindPage(cuePage)));
                PumpProgram([&] { return cuePage->IsShownOnScreen(); });
                for (size_t row = 0; row < cuePage->GetRowCount(); ++row) {
                    const auto* shown = cuePage->GetRow(static_cast<int32_t>(row));
                    cuePlayerRows.push_back(shown->displayName);
                    cuePlayerKinds.push_back(shown->kind);
                    cuePlayerTypes.push_back(shown->controllerTypes);
                }
                note("no padlocks on the cue player page", !XRCCTRL(*cuePage, "ID_LOCK_MIDI", wxButton)->IsShown());
                note("play", ClickPageRow(input, *cuePage, 3));
                note("nothing stored before a binding", dialog.GetWorkingCopy()->FindControl("CUEPLAYERPLAY") == nullptr);
                wxNotebook* kinds = cuePage->GetControllerNotebook();
                kinds->SetSelection(1);
                note("learn a key", ClickProgramWindow(input, *XRCCTRL(*cuePage, "ID_BUTTON_LEARN_KEYBOARD", wxButton),
                                                       wxMOUSE_BTN_LEFT, [&] { return cuePage->IsKeyboardLearning(); }));
                input.Simulator().Char('P');
                note("the key binds Play", PumpProgram([&] {
                         const ControlMappingEntry* play = dialog.GetWorkingCopy()->FindControl("CUEPLAYERPLAY");
                         return play != nullptr && play->HasKeyboardBinding();
                     }));
                note("clearing removes it",
                     ClickProgramWindow(input, *XRCCTRL(*cuePage, "ID_BUTTON_RESET_KEYBOARD", wxButton), wxMOUSE_BTN_LEFT,
                                        [&] { return dialog.GetWorkingCopy()->FindControl("CUEPLAYERPLAY") == nullptr; }));
                dialog.EndModal(wxID_CANCEL);
            });
        note("the dialog opened and closed",
             ClickProgramWindow(input, *widget->GetEditButton(), wxMOUSE_BTN_RIGHT, [&] { return inDialog.ended; }));
    }));
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Trigger", "Pause", "Parameter 1", "Parameter 2", "Parameter 3"}));
    // Every cell of the patch aims at the movie speed; the channels stay each cell's.
    EXPECT_EQ(targets, (std::vector<std::string>{"MOVIESPEED", "MOVIESPEED", "MOVIESPEED", "MOVIESPEED"}));
    EXPECT_EQ(channels, (std::vector<int32_t>{101, 102, 103, 0}));
    EXPECT_EQ(cuePlayerRows, (std::vector<std::string>{"Cue List", "Cue", "Controls", "Play", "Pause", "Stop",
                                                       "Previous Cue", "Next Cue", "Toggle Play / Pause",
                                                       "Change Cue List", "Jump To Cue"}));
    EXPECT_EQ(cuePlayerKinds, (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
    constexpr uint64_t kMidi = XevSimpleModeShowSettingsMappingPage::kMidiMask;
    constexpr uint64_t kKeys = XevSimpleModeShowSettingsMappingPage::kKeyboardMask;
    constexpr uint64_t kDmx = XevSimpleModeShowSettingsMappingPage::kDmxMask;
    EXPECT_EQ(cuePlayerTypes, (std::vector<uint64_t>{kMidi | kDmx, kMidi | kDmx, kDmx, kMidi | kKeys | kDmx,
                                                     kMidi | kKeys | kDmx, kMidi | kKeys | kDmx, kMidi | kKeys | kDmx,
                                                     kMidi | kKeys | kDmx, kMidi | kKeys | kDmx, kDmx, kDmx}));
}

TEST_F(XevStartupTest, InSimpleModeToggleFullscreenChosenInTheMenuBarPutsTheOutputFullScreenAndBack)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Real clicks and keys: on the process's own X server, which holds the
    // toolkit's windows and the engine's, so no window of another test takes them.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    std::vector<std::pair<std::string, bool>> steps;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        EngineAdapter* engine = RunningEngine();
        ASSERT_NE(engine, nullptr);
        auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        frame->Raise();
        WidgetInput input;
        MenuChooser chooser;
        for (const bool wanted : {true, false}) {
            // The window raised over the output and the focus in it, so that
            // F10 opens its menu bar.
            frame->Raise();
            ClickProgramWindow(input, *frame->GetPatchWindow()->GetPatchNumberField(), wxMOUSE_BTN_LEFT,
                               [&] { return frame->GetPatchWindow()->GetPatchNumberField()->HasFocus(); });
            chooser.Choose("Toggle Fullscreen", true);
            input.Simulator().Char(WXK_F10);
            const bool served = PumpProgram([&] {
                                   return EngineAdapter::Existing() != nullptr &&
                                          EngineAdapter::Existing()->IsFullscreen() == wanted &&
                                          EngineAdapter::Existing()->GetState() == EngineAdapter::kRunning;
                               });
            steps.emplace_back(wanted ? "full screen" : "windowed again", served);
        }
    }));
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
}

TEST_F(XevStartupTest, InFixtureModeThePreviewOptionsMenuFlipsItsPreferencesAndThePreviewsFollow)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The toolkit's windows, and so the engine's, are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    // The check items of the options menu with the switch each flips and
    // what the previews show of it.
    struct Option {
        const char* label;
        bool Preferences::Record::*field;
        bool (XevFastLayerPreviewsPanel::*shown)() const noexcept;
    };
    const Option options[] = {
        {"Show Playback Cursor", &Preferences::Record::layerPreviewPlayCursor, &XevFastLayerPreviewsPanel::GetShowPlayCursor},
        {"Show Playback Timing", &Preferences::Record::layerPreviewShowPlaybackTiming,
         &XevFastLayerPreviewsPanel::GetShowPlaybackTiming},
        {"Overlay Playback Timing", &Preferences::Record::layerPreviewOverlayPlaybackTiming,
         &XevFastLayerPreviewsPanel::GetOverlayPlaybackTiming},
    };
    {
        std::vector<std::string> steps;
        ASSERT_TRUE(Run({"-fixture"}, [&] {
            ASSERT_NE(RunningEngine(), nullptr);
            wxFrame* frame = ApplicationBase::Get()->GetMainFrame();
            auto* previews = dynamic_cast<XevFastLayerPreviewsPanel*>(frame->FindWindow(XRCID("ID_FAST_PREVIEW_PANEL")));
            ASSERT_NE(previews, nullptr);
            frame->Raise();
            WidgetInput input;
            MenuChooser chooser;
            for (const Option& option : options) {
                const bool before = Preferences::Instance()->GetSettings().*option.field;
                chooser.Choose(option.label);
                // A right click on a preview opens the menu; the item is chosen
                // by keys. The click after a menu closed may go to its grab.
                const bool flipped = ClickProgramWindowAgainIfLost(input, *previews, wxMOUSE_BTN_RIGHT, [&] {
                    return Preferences::Instance()->GetSettings().*option.field != before &&
                           (previews->*option.shown)() != before;
                });
                if (!flipped) {
                    steps.push_back(std::string(option.label) + " not flipped");
                }
            }
        }));
        EXPECT_TRUE(steps.empty()) << testing::PrintToString(steps);
    }
}

namespace {

// The screen's pixels in the rectangle.
wxImage ScreenPicture(const wxRect& rect)
{
    wxBitmap picture(rect.width, rect.height, 24);
    {
        wxMemoryDC memory(picture);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    return picture.ConvertToImage();
}

void SavePicture(const wxImage& picture, const char* file)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler()); // the toolkit owns its handlers
    }
    EXPECT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG)) << file;
}

// With the variable naming a PNG file, the window as the screen shows it is
// kept there (the pictures of the documentation).
void KeepScreenPicture(const wxWindow& window, const char* variable)
{
    const char* file = std::getenv(variable);
    if (file == nullptr || *file == '\0') {
        return;
    }
    const wxRect rect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
    // Once the server shows it drawn and uppermost (a learn banner has no title).
    const auto* top = dynamic_cast<const wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<wxWindow*>(&window)));
    const std::string title = top != nullptr ? top->GetTitle().ToStdString() : std::string();
    const wxPoint middle(rect.x + rect.width / 2, rect.y + rect.height / 2);
    // With no window manager on the test's server nothing activates a window
    // that opens: it would show its inactive look (pale ticks), unlike on a
    // desktop. The window is raised and given the focus as a desktop does.
    GtkWindow* gtk = top != nullptr ? GTK_WINDOW(top->GetHandle()) : nullptr;
    if (gtk != nullptr) {
        gtk_window_present(gtk);
    }
    PumpToolkitUntil(
        [&] {
            return WidgetInput::TopWindowTitleAt(middle) == title && WidgetInput::IsDrawn(rect) &&
                   (gtk == nullptr || gtk_window_is_active(gtk));
        },
        std::chrono::seconds(60));
    // The look of the newly active window fades in.
    PumpToolkitUntil([] { return false; }, std::chrono::milliseconds(400));
    SavePicture(ScreenPicture(rect), file);
}

// Whether the picture of a learn banner's client area shows the banner: dark
// letters inside its message's rectangle and nothing but the plain panel
// around it. What lies below an undrawn or lowered banner (the dialog's
// controls, their frames and labels) fails the second.
bool ShowsBanner(const wxImage& picture, const wxRect& message)
{
    if (!picture.IsOk() || picture.GetWidth() < 400 || picture.GetHeight() < 80) {
        return false;
    }
    const wxRect letters = message.Intersect(wxRect(picture.GetSize()));
    const wxRect around = wxRect(message).Inflate(2);
    const unsigned char* panel = picture.GetData() + 3 * (2 * picture.GetWidth() + picture.GetWidth() / 2);
    int ink = 0;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const unsigned char* pixel = picture.GetData() + 3 * (y * picture.GetWidth() + x);
            if (letters.Contains(x, y)) {
                ink += pixel[0] + pixel[1] + pixel[2] < 3 * 100 ? 1 : 0;
            } else if (!around.Contains(x, y) && !std::equal(pixel, pixel + 3, panel)) {
                return false;
            }
        }
    }
    return ink >= 200 && panel[0] + panel[1] + panel[2] > 3 * 160;
}

// The learn banner, raised until the server shows it drawn over the dialog:
// its picture is kept when the variable names a file. False when it never
// showed.
bool ShowBannerOnScreen(wxFrame& banner, const char* variable)
{
    const wxWindow* text = banner.FindWindow("staticText");
    if (text == nullptr) {
        return false;
    }
    wxImage picture;
    const bool seen = ZelTest::WaitUntil(
        [&] {
            ApplicationBase::Get()->ProcessMainThreadWork();
            banner.Raise();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            wxTheApp->ProcessIdle();
            // The toolkit learns where the server put the frame only from
            // its configure events: the rectangles are read again each time.
            const wxRect now(banner.ClientToScreen(wxPoint(0, 0)), banner.GetClientSize());
            const wxRect message(text->ClientToScreen(wxPoint(0, 0)) - now.GetTopLeft(), text->GetClientSize());
            picture = ScreenPicture(now);
            return ShowsBanner(picture, message);
        },
        std::chrono::seconds(60), std::chrono::milliseconds(20));
    const char* file = std::getenv(variable);
    if (seen && file != nullptr && *file != '\0') {
        SavePicture(picture, file);
    }
    return seen;
}

// The windows of the toolkit that a real click or key reaches: the
// pointer's arrival and the button's release as the toolkit saw them.
class ToolkitInputWatch final : public wxEventFilter {
public:
    explicit ToolkitInputWatch(const wxWindow& target)
        : target_(target)
    {
        wxEvtHandler::AddFilter(this);
    }
    ~ToolkitInputWatch() override { wxEvtHandler::RemoveFilter(this); }
    ToolkitInputWatch(const ToolkitInputWatch&) = delete;
    ToolkitInputWatch& operator=(const ToolkitInputWatch&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_ENTER_WINDOW || type == wxEVT_MOTION || type == wxEVT_LEFT_UP) {
            auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (window != nullptr && (window == &target_ || target_.IsDescendant(window))) {
                (type == wxEVT_LEFT_UP ? released_ : entered_) = true;
            }
        }
        return Event_Skip;
    }

    bool Entered() const noexcept { return entered_; }
    bool Released() const noexcept { return released_; }
    void Reset() noexcept { entered_ = released_ = false; }

private:
    const wxWindow& target_;
    bool entered_ = false;
    bool released_ = false;
};

// The show settings dialog of the running simple-mode program: its general
// page, a person's clicks and keys, and the MIDI controller "Pad". Real
// input goes to whatever the X server shows at the pointer, so each test
// runs on a display of its own, every window is waited for until the server
// shows it drawn and uppermost, and every click is seen arriving at its
// widget before its effect is awaited: nothing is clicked twice.
class ShowSettingsSession {
public:
    ShowSettingsSession() = default;

    // The dialog opened from the menu; body runs inside its modal loop and
    // must end it. The dialog's result.
    int Open(const std::function<void(XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsGeneralPage&)>& body)
    {
        wxFrame* frame = ApplicationBase::Get()->GetMainFrame();
        bool found = false;
        const WhenModal<XevSimpleModeShowSettingsDialogNew> watch([&](XevSimpleModeShowSettingsDialogNew& dialog) {
            auto* page = XRCCTRL(dialog, "ID_PANEL_GENERAL", XevSimpleModeShowSettingsGeneralPage);
            if (page == nullptr) {
                ADD_FAILURE() << "no general page";
                return;
            }
            found = true;
            dialog_ = &dialog;
            page_ = page;
            LetFramesPass();
            body(dialog, *page);
        });
        wxCommandEvent pick(wxEVT_MENU, XRCID("ID_MENU_SHOW_SETTINGS"));
        pick.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(pick);
        dialog_ = nullptr;
        page_ = nullptr;
        return found ? 0 : -1;
    }

    // While it lives, runs body inside the modal loop of the next dialog of
    // that class, once the X server shows it; the dialog is ended when body
    // leaves it open. A timer of its own asks: events queued for later are
    // not served again inside a modal loop that one of them opened.
    template <typename Dialog>
    class WhenModal {
    public:
        explicit WhenModal(std::function<void(Dialog&)> body)
            : body_(std::move(body))
            , deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(60))
        {
            timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
            timer_.Start(20);
        }
        ~WhenModal() { timer_.Stop(); }
        WhenModal(const WhenModal&) = delete;
        WhenModal& operator=(const WhenModal&) = delete;

        bool Ran() const noexcept { return ran_; }

    private:
        void Look()
        {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<Dialog*>(window);
                if (dialog == nullptr || !dialog->IsModal()) {
                    continue;
                }
                timer_.Stop();
                if (!WaitOnScreen(*dialog)) {
                    ADD_FAILURE() << "the dialog " << dialog->GetTitle() << " was not shown";
                } else {
                    body_(*dialog);
                }
                ran_ = true;
                if (dialog->IsModal()) {
                    ADD_FAILURE() << "the dialog " << dialog->GetTitle() << " was left open";
                    dialog->EndModal(wxID_CANCEL);
                }
                return;
            }
            if (std::chrono::steady_clock::now() > deadline_) {
                timer_.Stop();
                ADD_FAILURE() << "no modal dialog came";
            }
        }

        std::function<void(Dialog&)> body_;
        std::chrono::steady_clock::time_point deadline_;
        wxTimer timer_;
        bool ran_ = false;
    };

    // Raised, then waited for until the X server shows it uppermost at its
    // client area's middle, where the toolkit places it, and drawn.
    static bool WaitOnScreen(wxTopLevelWindow& window)
    {
        window.Raise();
        wxRect last;
        int steady = 0;
        return Pump([&] {
            const wxRect client(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
            steady = client == last ? steady + 1 : 0;
            last = client;
            const wxPoint middle(client.x + client.width / 2, client.y + client.height / 2);
            return steady >= 3 && WidgetInput::TopWindowTitleAt(middle) == window.GetTitle().ToStdString() &&
                WidgetInput::IsDrawn(client);
        });
    }

    // The toolkit's events, its idle time and the engine's frames.
    static bool Pump(const std::function<bool()>& condition)
    {
        return ZelTest::WaitUntil(
            [&] {
                ApplicationBase::Get()->ProcessMainThreadWork();
                wxTheApp->ProcessPendingEvents();
                wxTheApp->Yield(true);
                wxTheApp->ProcessIdle();
                return condition();
            },
            std::chrono::seconds(60), std::chrono::milliseconds(5));
    }

    // Lets the engine draw a few frames.
    static void LetFramesPass()
    {
        const uint64_t drawn = EngineAdapter::Existing()->GetFrameCount();
        Pump([&] { return EngineAdapter::Existing()->GetFrameCount() > drawn + 4; });
    }

    template <typename T>
    T* Find(const char* name) const
    {
        return XRCCTRL(*dialog_, name, T);
    }

    // A real left click at the point of the window (its middle by default),
    // then done awaited. The click goes out once the server shows the window
    // drawn and uppermost there and the toolkit saw the pointer arrive; false
    // when any of that, the click's arrival or done did not come.
    bool Click(wxWindow* window, const std::function<bool()>& done, std::optional<wxPoint> at = std::nullopt)
    {
        if (window == nullptr) {
            return false;
        }
        const wxSize size = window->GetClientSize();
        const wxPoint point = at.value_or(wxPoint(size.GetWidth() / 2, size.GetHeight() / 2));
        wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
        if (top == nullptr) {
            return false;
        }
        const std::string title = top->GetTitle().ToStdString();
        const wxRect shown(window->ClientToScreen(wxPoint(0, 0)), size);
        if (!Pump([&] {
                return WidgetInput::TopWindowTitleAt(WidgetInput::OnScreen(*window, point)) == title &&
                    WidgetInput::IsDrawn(shown);
            })) {
            ADD_FAILURE() << "not shown uppermost: " << window->GetName();
            return false;
        }
        ToolkitInputWatch watch(*window);
        // From outside: a button takes a click only after the pointer entered it.
        input_.MoveTo(*window, wxPoint(-8, -8));
        watch.Reset();
        input_.MoveTo(*window, point);
        if (!Pump([&] { return watch.Entered(); })) {
            ADD_FAILURE() << "the pointer did not reach " << window->GetName();
            return false;
        }
        input_.Simulator().MouseClick(wxMOUSE_BTN_LEFT);
        if (!Pump([&] { return watch.Released(); })) {
            ADD_FAILURE() << "the click did not reach " << window->GetName();
            return false;
        }
        return Pump(done);
    }

    bool SelectRow(int row)
    {
        wxListCtrl* list = Find<wxListCtrl>("ID_LISTBOX_CONTROLLERS");
        list->EnsureVisible(row);
        Pump([] { return true; });
        wxRect rect;
        if (!list->GetItemRect(row, rect)) {
            return false;
        }
        return Click(list, [&] { return page_->GetSelectedRow() == row; },
                     wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    }

    // A click with a key held down (WXK_SHIFT, WXK_CONTROL) throughout.
    bool ClickHolding(int key, wxWindow* window, const std::function<bool()>& done,
                      std::optional<wxPoint> at = std::nullopt)
    {
        input_.Simulator().KeyDown(key);
        const bool clicked = Click(window, done, at);
        input_.Simulator().KeyUp(key);
        Pump([] { return true; });
        return clicked;
    }

    // The text typed over the field's whole text.
    void TypeInto(wxTextCtrl& field, const std::string& text) { input_.TypeInto(field, text); }

    // A key pressed and released through the X server, as a person would.
    bool Press(int keyCode, const std::function<bool()>& done)
    {
        input_.Simulator().Char(keyCode);
        return Pump(done);
    }

    // A key (an X key-symbol name) pressed in the window after it took the
    // keyboard focus, as a window manager gives it to a dialog that opens.
    bool PressIn(const wxTopLevelWindow& window, const char* key, const std::function<bool()>& done)
    {
        return WidgetInput::PressKeyIn(window.GetTitle().ToStdString(), key) && Pump(done);
    }

    wxString MidiText() const { return Find<wxTextCtrl>("ID_TEXTCTRL_MIDI")->GetValue(); }
    wxString KeyText() const { return Find<wxTextCtrl>("ID_TEXTCTRL_KEY")->GetValue(); }
    bool StartMidiLearn()
    {
        return Click(Find<wxButton>("ID_BUTTON_LEARN_MIDI"),
                     [&] { return page_->IsMidiLearning() && page_->GetBanner() != nullptr; });
    }
    bool StartKeyboardLearn()
    {
        return Click(Find<wxButton>("ID_BUTTON_LEARN_KEYBOARD"),
                     [&] { return page_->IsKeyboardLearning() && page_->GetBanner() != nullptr; });
    }
    // The learn ended and its banner went.
    bool LearnEnded() const { return !page_->IsMidiLearning() && !page_->IsKeyboardLearning() && page_->GetBanner() == nullptr; }
    const ControlMappingEntry* Entry(const char* control) const { return dialog_->GetWorkingCopy()->FindControl(control); }

    bool PressButton(wxWindowID id)
    {
        return Click(dialog_->FindWindow(id), [&] { return !dialog_->IsModal(); });
    }

    XevSimpleModeShowSettingsDialogNew* Dialog() const noexcept { return dialog_; }

private:
    XevSimpleModeShowSettingsDialogNew* dialog_ = nullptr;
    XevSimpleModeShowSettingsGeneralPage* page_ = nullptr;
    WidgetInput input_;
};

constexpr const char* kShowSettingsControls = R"(<Controls><Description>bindings</Description>
<PatchSelectorControllerRange>16</PatchSelectorControllerRange>
<Control><Target>TOGGLELATCH</Target><Midi><Channel>midi:all:3:cc:20</Channel></Midi>
<Keyboard><Channel>keyboard:0:L</Channel></Keyboard></Control>
<Control><Target>STRANDELMERGERINTENSITY</Target><Midi><Channel>midi:all:3:cc+:21</Channel><Min>0.25</Min>
<Max>0.75</Max><Sensitivity>2</Sensitivity></Midi></Control>
<Control><Target>BRIGHTNESS</Target><Midi><Channel>midi:all:omni:cc:7</Channel></Midi></Control>
<Control><Target>CONTRAST</Target><Midi><Channel>midi:all:9:pb</Channel></Midi></Control>
<Control><Target>MASTERVOLUME</Target><Midi><Channel>midi:all:15:note:0</Channel></Midi></Control>
<Control><Target>BLACKOUT</Target><Midi><Channel>midi:all:2:cat</Channel></Midi></Control>
</Controls>)";

// The show's bindings file of the library root, written with those bindings.
fs::path WriteShowSettingsControls(const fs::path& library)
{
    const fs::path controls = library / "SimpleModeShow" / "Controls.xml";
    fs::create_directories(controls.parent_path());
    std::ofstream(controls) << kShowSettingsControls;
    return controls;
}

TEST_F(XevStartupTest, InSimpleModeTheShowSettingsDialogLearnsANoteAndKeysAndOkBindsTheShow)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The toolkit's windows, and so the engine's, are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    const MidiRef pad = UseMidiControllers({"Pad"}).front();
    InProcessMidiEndpoints& system = *midi_;
    const fs::path controls = WriteShowSettingsControls(dir_.path() / "library");

    bool inMenu = false;
    std::vector<std::string> rows;
    std::vector<int32_t> kinds;
    std::vector<bool> boldOnKeyboard;
    std::vector<bool> boldOnMidi;
    std::vector<std::pair<const char*, bool>> steps;
    std::vector<wxString> texts;
    MidiMapping learned;
    std::string learnedKey = "?";
    std::string keyAfterEscape = "?";
    std::string keyAfterDelete = "?";
    MidiMapping afterEscape;
    MidiMapping velocityZero;
    bool brightnessGone = false;
    bool keyboardEditorsOfBrightness = true;
    bool latchBoxOfToggleLatch = true;
    bool latchOn = false;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        auto* frame = dynamic_cast<XevBrisaFrame*>(ApplicationBase::Get()->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        inMenu = frame->GetMenuBar()->FindItem(XRCID("ID_MENU_SHOW_SETTINGS")) != nullptr;
        ShowSettingsSession session;
        ASSERT_EQ(session.Open([&](XevSimpleModeShowSettingsDialogNew& dialog, XevSimpleModeShowSettingsGeneralPage& page) {
            wxListCtrl* list = session.Find<wxListCtrl>("ID_LISTBOX_CONTROLLERS");
            wxNotebook* types = session.Find<wxNotebook>("ID_NOTEBOOK_CONTROLLER_TYPE");
            for (long i = 0; i < list->GetItemCount(); ++i) {
                rows.push_back(list->GetItemText(i).ToStdString());
                kinds.push_back(page.GetRow(static_cast<int32_t>(i))->kind);
                boldOnMidi.push_back(list->GetItemFont(i).GetWeight() == wxFONTWEIGHT_BOLD);
            }
            KeepScreenPicture(dialog, "ZEL_SHOW_SETTINGS_SCREENSHOT");
            types->SetSelection(1);
            for (long i = 0; i < list->GetItemCount(); ++i) {
                boldOnKeyboard.push_back(list->GetItemFont(i).GetWeight() == wxFONTWEIGHT_BOLD);
            }
            types->SetSelection(0);
            // The MIDI texts of the bound rows.
            for (int row : {3, 4, 5, 8, 0}) {
                steps.emplace_back("row selected", session.SelectRow(row));
                texts.push_back(session.MidiText());
            }
            steps.emplace_back("brightness", session.SelectRow(3));
            keyboardEditorsOfBrightness = session.Find<wxTextCtrl>("ID_TEXTCTRL_KEY")->IsShown();

            // MIDI learn on "Toggle Latch": a note off and after touch go by.
            steps.emplace_back("toggle latch", session.SelectRow(2));
            latchBoxOfToggleLatch = session.Find<wxWindow>("ID_CHECKBOX_MIDI_LATCHED")->IsShown();
            steps.emplace_back("MIDI learn starts", session.StartMidiLearn());
            // Until it draws itself the server shows what lay below.
            steps.emplace_back("the banner shows its message",
                               page.GetBanner() != nullptr &&
                                   ShowBannerOnScreen(*page.GetBanner()->GetFrame(), "ZEL_LEARN_BANNER_SCREENSHOT"));
            system.Play(pad, {{0x80, 61, 0}});
            system.Play(pad, {{0xD0, 5, 0}});
            session.LetFramesPass();
            steps.emplace_back("other messages are ignored", page.IsMidiLearning());
            system.Play(pad, {{0x90, 60, 100}});
            steps.emplace_back("the note is learned", session.Pump([&] { return session.LearnEnded() && session.MidiText() == "1/C3"; }));
            learned = session.Entry("TOGGLELATCH")->midi;

            steps.emplace_back("MIDI learn again", session.StartMidiLearn());
            steps.emplace_back("Escape ends it", session.Press(WXK_ESCAPE, [&] { return session.LearnEnded(); }));
            afterEscape = session.Entry("TOGGLELATCH")->midi;
            steps.emplace_back("the dialog stays", dialog.IsModal());

            types->SetSelection(1);
            steps.emplace_back("key learn", session.StartKeyboardLearn());
            steps.emplace_back("K is learned", session.Press('K', [&] { return session.LearnEnded() && session.KeyText() == "K"; }));
            learnedKey = session.Entry("TOGGLELATCH")->keyboard.key;
            steps.emplace_back("key learn again", session.StartKeyboardLearn());
            steps.emplace_back("Escape keeps the key", session.Press(WXK_ESCAPE, [&] { return session.LearnEnded(); }));
            keyAfterEscape = session.Entry("TOGGLELATCH")->keyboard.key;
            steps.emplace_back("Escape without a learn leaves the dialog open",
                               session.Press(WXK_ESCAPE, [&] { return true; }) && dialog.IsModal());
            steps.emplace_back("key learn a third time", session.StartKeyboardLearn());
            steps.emplace_back("Delete removes the key", session.Press(WXK_DELETE, [&] { return session.LearnEnded(); }));
            keyAfterDelete = session.Entry("TOGGLELATCH")->keyboard.key;

            // A note on at velocity 0 is learned like any.
            types->SetSelection(0);
            steps.emplace_back("merger intensity", session.SelectRow(7));
            steps.emplace_back("MIDI learn of the merger", session.StartMidiLearn());
            system.Play(pad, {{0x90, 62, 0}});
            steps.emplace_back("velocity 0 learned", session.Pump([&] { return session.LearnEnded(); }));
            if (const ControlMappingEntry* entry = session.Entry("STRANDELMERGERINTENSITY")) {
                velocityZero = entry->midi;
            }

            // The last binding of "Brightness" reset: its entry goes.
            steps.emplace_back("brightness again", session.SelectRow(3));
            steps.emplace_back("reset MIDI", session.Click(session.Find<wxButton>("ID_BUTTON_RESET_MIDI"),
                                                           [&] { return session.Entry("BRIGHTNESS") == nullptr; }));
            brightnessGone = session.Entry("BRIGHTNESS") == nullptr;
            steps.emplace_back("OK closes", session.PressButton(wxID_OK));
        }), 0);
        // The learned note flips the patch window's latch.
        XevPatchWindow* window = frame->GetPatchWindow();
        ASSERT_NE(window, nullptr);
        const bool before = window->latch;
        system.Play(pad, {{0x90, 60, 127}});
        latchOn = ShowSettingsSession::Pump([&] { return window->latch != before; });
    }));
    EXPECT_TRUE(inMenu);
    EXPECT_EQ(rows, (std::vector<std::string>{"Patch Selector", "Patch Display Offset", "Toggle Latch", "Brightness",
                                              "Contrast", "Master Volume", "Strandel Merger Mode",
                                              "Strandel Merger Intensity", "Blackout"}));
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 1, 2, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(boldOnMidi, std::vector<bool>(9, true));
    EXPECT_EQ(boldOnKeyboard, (std::vector<bool>{false, false, true, false, false, false, false, true, true}));
    EXPECT_EQ(texts, (std::vector<wxString>{"cc7", "10/pb", "16/C-2", "3/cat", "None"}));
    EXPECT_FALSE(keyboardEditorsOfBrightness);
    EXPECT_FALSE(latchBoxOfToggleLatch);
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
    EXPECT_EQ(learned.midiChannel, 0);
    EXPECT_EQ(learned.messageType, "note");
    EXPECT_EQ(learned.number, 60);
    EXPECT_FALSE(learned.latch);
    EXPECT_TRUE(learned.active);
    EXPECT_EQ(afterEscape, learned);
    EXPECT_EQ(learnedKey, "K");
    EXPECT_EQ(keyAfterEscape, "K");
    EXPECT_EQ(keyAfterDelete, "");
    EXPECT_EQ(velocityZero.messageType, "note");
    EXPECT_EQ(velocityZero.number, 62);
    EXPECT_EQ(velocityZero.midiChannel, 0);
    EXPECT_FALSE(velocityZero.latch);
    // The response settings stay as they were.
    EXPECT_EQ(velocityZero.ccEncoding, MidiMapping::kTwosComplement);
    EXPECT_FLOAT_EQ(velocityZero.min, 0.25F);
    EXPECT_FLOAT_EQ(velocityZero.max, 0.75F);
    EXPECT_FLOAT_EQ(velocityZero.sensitivity, 2.0F);
    EXPECT_TRUE(brightnessGone);
    // The file holds what the show holds.
    ControlMappings saved;
    ASSERT_TRUE(saved.LoadFile(controls.wstring()));
    ASSERT_NE(saved.FindControl("TOGGLELATCH"), nullptr);
    EXPECT_EQ(saved.FindControl("TOGGLELATCH")->midi, learned);
    EXPECT_EQ(saved.FindControl("BRIGHTNESS"), nullptr);
    ASSERT_NE(saved.FindControl("STRANDELMERGERINTENSITY"), nullptr);
    // The file keeps an encoding with controllers only.
    MidiMapping savedNote = velocityZero;
    savedNote.ccEncoding = MidiMapping::kAbsolute;
    EXPECT_EQ(saved.FindControl("STRANDELMERGERINTENSITY")->midi, savedNote);
    EXPECT_TRUE(latchOn);
}

TEST_F(XevStartupTest, InSimpleModeOnlyOkOfTheShowSettingsDialogWritesTheBindingsAndAClosedLearnRunsClean)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The toolkit's windows, and so the engine's, are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    const MidiRef pad = UseMidiControllers({"Pad"}).front();
    InProcessMidiEndpoints& system = *midi_;
    const fs::path controls = WriteShowSettingsControls(dir_.path() / "library");
    const std::string original = ZelTest::ReadFileBytes(controls);

    std::vector<std::pair<const char*, bool>> steps;
    std::vector<std::string> afterEach;
    int32_t rangeAfterX = 0;
    int32_t rangeAfter32 = 0;
    int32_t savedRange = 0;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ShowSettingsSession session;
        // A reset and then Cancel; a reset and the close box; a reset and
        // Escape (which leaves the dialog open until Cancel).
        auto resetBrightness = [&] {
            steps.emplace_back("brightness", session.SelectRow(3));
            steps.emplace_back("reset", session.Click(session.Find<wxButton>("ID_BUTTON_RESET_MIDI"),
                                                      [&] { return session.Entry("BRIGHTNESS") == nullptr; }));
        };
        session.Open([&](XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsGeneralPage&) {
            resetBrightness();
            steps.emplace_back("Cancel closes", session.PressButton(wxID_CANCEL));
        });
        afterEach.push_back(ZelTest::ReadFileBytes(controls));
        session.Open([&](XevSimpleModeShowSettingsDialogNew& dialog, XevSimpleModeShowSettingsGeneralPage&) {
            resetBrightness();
            dialog.Close();
            steps.emplace_back("the close box closes", !dialog.IsModal());
        });
        afterEach.push_back(ZelTest::ReadFileBytes(controls));
        session.Open([&](XevSimpleModeShowSettingsDialogNew& dialog, XevSimpleModeShowSettingsGeneralPage&) {
            resetBrightness();
            steps.emplace_back("Escape", session.Press(WXK_ESCAPE, [] { return true; }));
            session.LetFramesPass();
            steps.emplace_back("Escape leaves it open", dialog.IsModal());
            dialog.Close();
        });
        afterEach.push_back(ZelTest::ReadFileBytes(controls));

        // Notes at 1 kHz from another thread while learns start and the
        // dialog closes in the middle of one.
        std::atomic<bool> sending{true};
        std::thread stream([&] {
            uint8_t note = 0;
            while (sending.load()) {
                system.Play(pad, {{static_cast<uint8_t>(note % 2 == 0 ? 0xD0 : 0x90), static_cast<uint8_t>(note % 128), 90}});
                ++note;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        session.Open([&](XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsGeneralPage& page) {
            steps.emplace_back("blackout", session.SelectRow(8));
            for (int i = 0; i < 5; ++i) {
                wxCommandEvent learn(wxEVT_BUTTON, XRCID("ID_BUTTON_LEARN_MIDI"));
                learn.SetEventObject(session.Find<wxButton>("ID_BUTTON_LEARN_MIDI"));
                session.Find<wxButton>("ID_BUTTON_LEARN_MIDI")->GetEventHandler()->ProcessEvent(learn);
                session.Pump([&] { return !page.IsMidiLearning(); });
            }
            wxCommandEvent learn(wxEVT_BUTTON, XRCID("ID_BUTTON_LEARN_MIDI"));
            session.Find<wxButton>("ID_BUTTON_LEARN_MIDI")->GetEventHandler()->ProcessEvent(learn);
            steps.emplace_back("Cancel mid-learn", session.PressButton(wxID_CANCEL));
        });
        session.LetFramesPass();
        sending.store(false);
        stream.join();
        afterEach.push_back(ZelTest::ReadFileBytes(controls));

        // OK without an edit still writes the file; the range combo box.
        std::filesystem::remove(controls);
        session.Open([&](XevSimpleModeShowSettingsDialogNew& dialog, XevSimpleModeShowSettingsGeneralPage&) {
            wxComboBox* range = session.Find<wxComboBox>("ID_PATCH_SELECTOR_CONTROLLER_RANGE");
            range->SetValue("x");
            rangeAfterX = dialog.GetWorkingCopy()->GetPatchSelectorControllerRange();
            range->SetValue("32");
            rangeAfter32 = dialog.GetWorkingCopy()->GetPatchSelectorControllerRange();
            steps.emplace_back("OK", session.PressButton(wxID_OK));
        });
    }));
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
    EXPECT_EQ(afterEach, std::vector<std::string>(4, original));
    EXPECT_EQ(rangeAfterX, 16);
    EXPECT_EQ(rangeAfter32, 32);
    ControlMappings saved;
    ASSERT_TRUE(saved.LoadFile(controls.wstring()));
    savedRange = saved.GetPatchSelectorControllerRange();
    EXPECT_EQ(savedRange, 32);
    ASSERT_NE(saved.FindControl("BRIGHTNESS"), nullptr);
    EXPECT_EQ(saved.FindControl("BRIGHTNESS")->midi.number, 7);
}

// Controller templates loaded through the template page of the running
// program's dialog: what the loading dialog offers for each, and what OK,
// Enter, Escape and Cancel leave in the dialog's working copy.
constexpr const char* kTemplateControls = R"(<Controls><Description>before</Description>
<Control><Target>BLACKOUT</Target><Dmx><Channel>dmx:0:%d:9</Channel></Dmx></Control>
<Control><Target>CONTRAST</Target><Midi><Channel>midi:all:9:pb</Channel></Midi></Control>
</Controls>)";

// The pixels of a picture, alpha aside.
std::vector<unsigned char> PictureBytes(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk()) {
        return {};
    }
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* data = image.GetData();
    return {data, data + static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight()) * 3};
}

// How many rows at the bottom of the window, as the screen shows it once it
// is drawn, hold nothing but the window's own colour: the room left under its
// last control.
int PlainRowsAtBottom(wxWindow& window)
{
    const wxRect rect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
    PumpToolkitUntil([&] { return WidgetInput::IsDrawn(rect); }, std::chrono::seconds(20));
    DialogInput::Settle();
    const wxImage shown = ScreenshotOfWindow(&window);
    if (!shown.IsOk()) {
        return -1;
    }
    const int bottom = shown.GetHeight() - 1;
    const auto near = [&](int x, int y) {
        return std::abs(shown.GetRed(x, y) - shown.GetRed(0, bottom)) + std::abs(shown.GetGreen(x, y) - shown.GetGreen(0, bottom)) +
                   std::abs(shown.GetBlue(x, y) - shown.GetBlue(0, bottom)) <=
               12;
    };
    int rows = 0;
    for (int y = bottom; y >= 0; --y) {
        for (int x = 0; x < shown.GetWidth(); ++x) {
            if (!near(x, y)) {
                return rows;
            }
        }
        ++rows;
    }
    return rows;
}

// What a loading dialog showed when it came up.
struct TemplateOffer {
    std::vector<bool> boxesShown;
    std::vector<bool> boxesTicked;
    std::vector<bool> boxesEnabled;
    std::vector<bool> marksShown;
    // Per mark: 1 the tick, 0 the reset picture, -1 another.
    std::vector<int> marks;
    bool pickShown = false;
    bool replaceShown = false;
    bool okEnabled = false;
    int plainRowsAtBottom = -1;
};

TemplateOffer ReadOffer(XevLoadControllerTemplateDialog& dialog)
{
    BitmapResourceService* bitmaps = BitmapResourceService::Instance();
    const std::vector<unsigned char> tick = PictureBytes(*bitmaps->GetBitmap(Path(L"res:bitmaps/buttons/checked.png", true)));
    const std::vector<unsigned char> reset = PictureBytes(*bitmaps->GetBitmap(Path(L"res:bitmaps/buttons/reset.png", true)));
    TemplateOffer offer;
    for (const char* kind : {"MIDI", "KEY", "DMX", "DESTINATION"}) {
        const std::string name(kind);
        auto* box = XRCCTRL(dialog, ("ID_CHECKBOX_" + name).c_str(), wxCheckBox);
        auto* mark = XRCCTRL(dialog, ("ID_STATIC_" + name).c_str(), wxStaticBitmap);
        auto* label = XRCCTRL(dialog, ("ID_STATIC_TEXT_" + name).c_str(), wxStaticText);
        offer.boxesShown.push_back(box->IsShown());
        offer.boxesTicked.push_back(box->GetValue());
        offer.boxesEnabled.push_back(box->IsEnabled());
        offer.marksShown.push_back(mark->IsShown() && label->IsShown());
        const std::vector<unsigned char> shown = PictureBytes(mark->GetBitmap());
        offer.marks.push_back(shown == tick ? 1 : shown == reset ? 0 : -1);
    }
    offer.pickShown = XRCCTRL(dialog, "ID_STATIC_PICK", wxStaticText)->IsShown();
    offer.replaceShown = XRCCTRL(dialog, "ID_STATIC_REPLACE", wxStaticText)->IsShown();
    offer.okEnabled = dialog.FindWindow(wxID_OK)->IsEnabled();
    offer.plainRowsAtBottom = PlainRowsAtBottom(dialog);
    return offer;
}

std::string ManyPatchesTemplate()
{
    std::string text = "<Controls><Description>too many</Description><Patches>";
    for (int index = 0; index <= 64; ++index) {
        text += "<Patch><Index>" + std::to_string(index % 64) +
            "</Index><Cell><Index>0</Index><Control><Target>INTENSITY</Target><Midi><Channel>midi:all:0:cc:1"
            "</Channel></Midi></Control></Cell></Patch>";
    }
    return text + "</Patches></Controls>";
}

TEST_F(XevStartupTest, InSimpleModeATemplateLoadsOnlyTheKindsLeftTickedAndAnUnusableOneOffersNothing)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The toolkit's windows, and so the engine's, are on the process's own server.
    ASSERT_TRUE(ZelTest::StartProcessDisplay());
    const fs::path controls = dir_.path() / "library" / "SimpleModeShow" / "Controls.xml";
    fs::create_directories(controls.parent_path());
    std::ofstream(controls) << kTemplateControls;

    std::vector<std::pair<std::string, bool>> steps;
    std::map<std::string, TemplateOffer> offers;
    bool okAfterUntickingBoth = true;
    bool okAfterTickingMidi = false;
    std::string listed;
    std::map<std::string, std::string> copies; // the working copy after each template, saved
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        const fs::path folder(Path(L"docs:Zelkor/Pravion/Controller Templates/").GetPath());
        fs::create_directories(folder);
        std::ofstream(folder / "Both.jyrt") << R"(<Controls><Description>pads and a console</Description>
<Control><Target>MASTERVOLUME</Target><Midi><Channel>midi:all:0:cc:7</Channel></Midi></Control>
<Control><Target>BRIGHTNESS</Target><Dmx><Channel>dmx:0:%d:5</Channel></Dmx></Control></Controls>)";
        std::ofstream(folder / "Midi.jyrt") << R"(<Controls><Description>pads</Description>
<Control><Target>BRIGHTNESS</Target><Midi><Channel>midi:all:0:cc:20</Channel></Midi></Control></Controls>)";
        std::ofstream(folder / "Many.jyrt") << ManyPatchesTemplate();
        // Listed by its description, refused by the parser.
        std::ofstream(folder / "Garbage.jyrt") << "<Controls><Description>x</Description><<< not a template";
        std::ofstream(folder / "NoTemplate.jyrt") << "\x01\x02<Controls><<< not a template";
        std::ofstream(folder / "Gone.jyrt") << "<Controls><Description/></Controls>";

        ShowSettingsSession session;
        session.Open([&](XevSimpleModeShowSettingsDialogNew& dialog, XevSimpleModeShowSettingsGeneralPage&) {
            wxNotebook* notebook = session.Find<wxNotebook>("ID_MAIN_NOTEBOOK");
            wxWindow* page = session.Find<wxWindow>("ID_PANEL_TEMPLATES");
            notebook->SetSelection(static_cast<size_t>(notebook->FindPage(page)));
            wxListCtrl* list = session.Find<wxListCtrl>("ID_LISTBOX_TEMPLATES");
            std::set<std::string> names;
            for (long i = 0; i < list->GetItemCount(); ++i) {
                names.insert(list->GetItemText(i).ToStdString());
            }
            for (const std::string& name : names) {
                listed += name + " ";
            }
            // Listed, then gone: it cannot be read any more.
            fs::remove(folder / "Gone.jyrt");
            auto save = [&](const std::string& name) {
                const fs::path copy = dir_.path() / (name + ".xml");
                dialog.GetWorkingCopy()->Save(copy.wstring());
                copies[name] = ZelTest::ReadFileBytes(copy);
            };
            // Runs work in the loading dialog of the named template.
            auto load = [&](const std::string& name, const std::function<void(XevLoadControllerTemplateDialog&)>& work) {
                for (long i = 0; i < list->GetItemCount(); ++i) {
                    list->SetItemState(i, list->GetItemText(i) == name ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
                }
                const ShowSettingsSession::WhenModal<XevLoadControllerTemplateDialog> watch(
                    [&](XevLoadControllerTemplateDialog& loading) {
                        offers[name] = ReadOffer(loading);
                        work(loading);
                    });
                steps.emplace_back("load " + name, session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_LOAD"),
                                                                [&] { return watch.Ran(); }));
            };
            auto click = [&](XevLoadControllerTemplateDialog& loading, const char* name, const std::function<bool()>& done) {
                steps.emplace_back(name, session.Click(XRCCTRL(loading, name, wxWindow), done));
            };
            save("before");

            load("Both", [&](XevLoadControllerTemplateDialog& loading) {
                KeepScreenPicture(loading, "ZEL_LOAD_TEMPLATE_SCREENSHOT");
                auto* midi = XRCCTRL(loading, "ID_CHECKBOX_MIDI", wxCheckBox);
                auto* dmx = XRCCTRL(loading, "ID_CHECKBOX_DMX", wxCheckBox);
                click(loading, "ID_CHECKBOX_DMX", [&] { return !dmx->GetValue(); });
                click(loading, "ID_CHECKBOX_MIDI", [&] { return !midi->GetValue(); });
                okAfterUntickingBoth = loading.FindWindow(wxID_OK)->IsEnabled();
                click(loading, "ID_CHECKBOX_MIDI", [&] { return midi->GetValue(); });
                okAfterTickingMidi = loading.FindWindow(wxID_OK)->IsEnabled();
                steps.emplace_back("OK takes MIDI", session.Click(loading.FindWindow(wxID_OK), [&] { return !loading.IsModal(); }));
            });
            save("Both");
            load("Midi", [&](XevLoadControllerTemplateDialog& loading) {
                steps.emplace_back("Escape cancels", session.PressIn(loading, "Escape", [&] { return !loading.IsModal(); }));
            });
            save("Midi escaped");
            load("Midi", [&](XevLoadControllerTemplateDialog& loading) {
                steps.emplace_back("Enter confirms", session.PressIn(loading, "Return", [&] { return !loading.IsModal(); }));
            });
            save("Midi");
            for (const char* name : {"Many", "Garbage", "Gone"}) {
                load(name, [&](XevLoadControllerTemplateDialog& loading) {
                    steps.emplace_back(std::string("Cancel ") + name,
                                       session.Click(loading.FindWindow(wxID_CANCEL), [&] { return !loading.IsModal(); }));
                });
                save(name);
            }
            steps.emplace_back("OK", session.PressButton(wxID_OK));
        });
    }));
    for (const auto& [step, held] : steps) {
        EXPECT_TRUE(held) << step;
    }
    EXPECT_EQ(listed, "Both Garbage Gone Many Midi ");
    const std::vector<bool> all(4, true);
    const std::vector<bool> none(4, false);
    const std::vector<bool> midiAndDmx{true, false, true, false};

    const TemplateOffer& both = offers["Both"];
    EXPECT_EQ(both.boxesShown, all);
    EXPECT_EQ(both.boxesTicked, midiAndDmx);
    EXPECT_EQ(both.boxesEnabled, midiAndDmx);
    EXPECT_EQ(both.marksShown, none);
    EXPECT_TRUE(both.pickShown);
    EXPECT_FALSE(both.replaceShown);
    EXPECT_TRUE(both.okEnabled);
    EXPECT_FALSE(okAfterUntickingBoth);
    EXPECT_TRUE(okAfterTickingMidi);
    // DMX unticked: none is left, also not the one the show had.
    ControlMappings afterBoth;
    ASSERT_TRUE(afterBoth.LoadFile((dir_.path() / "Both.xml").wstring()));
    EXPECT_FALSE(afterBoth.HasDmxBindings());
    EXPECT_EQ(afterBoth.GetDescription(), "pads and a console");
    ASSERT_NE(afterBoth.FindControl("MASTERVOLUME"), nullptr);
    EXPECT_EQ(afterBoth.FindControl("MASTERVOLUME")->midi.number, 7);
    EXPECT_EQ(afterBoth.FindControl("CONTRAST"), nullptr);

    const TemplateOffer& midi = offers["Midi"];
    EXPECT_EQ(midi.boxesShown, none);
    EXPECT_EQ(midi.marksShown, all);
    EXPECT_EQ(midi.marks, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_FALSE(midi.pickShown);
    EXPECT_TRUE(midi.replaceShown);
    EXPECT_TRUE(midi.okEnabled);
    EXPECT_EQ(copies["Midi escaped"], copies["Both"]);
    ControlMappings afterMidi;
    ASSERT_TRUE(afterMidi.LoadFile((dir_.path() / "Midi.xml").wstring()));
    EXPECT_EQ(afterMidi.GetDescription(), "pads");
    ASSERT_NE(afterMidi.FindControl("BRIGHTNESS"), nullptr);
    EXPECT_EQ(afterMidi.FindControl("BRIGHTNESS")->midi.number, 20);
    EXPECT_EQ(afterMidi.FindControl("MASTERVOLUME"), nullptr);

    // Each dialog ends under its buttons, whichever of its rows it shows.
    for (const auto& [name, offer] : offers) {
        EXPECT_GE(offer.plainRowsAtBottom, 0) << name;
        EXPECT_LE(offer.plainRowsAtBottom, 20) << name;
    }
    for (const char* name : {"Many", "Garbage", "Gone"}) {
        const TemplateOffer& offer = offers[name];
        EXPECT_EQ(offer.boxesShown, none) << name;
        EXPECT_EQ(offer.marksShown, all) << name;
        EXPECT_EQ(offer.marks, (std::vector<int>{0, 0, 0, 0})) << name;
        EXPECT_TRUE(offer.replaceShown) << name;
        EXPECT_FALSE(offer.okEnabled) << name;
        EXPECT_EQ(copies[name], copies["Midi"]) << name;
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Control mappings hold more than 64 patches"), std::string::npos);
    EXPECT_NE(log.find("Error parsing control mappings file"), std::string::npos);
    // OK of the settings dialog writes what the last load left.
    EXPECT_EQ(ZelTest::ReadFileBytes(controls), copies["Midi"]);
}

// ---- Keeping and sharing controller templates on the template page ----

// A controller template file with that description and those controls.
std::string TemplateText(const std::string& description, const std::string& controls)
{
    return "<Controls><Description>" + description + "</Description>" + controls + "</Controls>";
}

constexpr const char* kMidiControl =
    "<Control><Target>BRIGHTNESS</Target><Midi><Channel>midi:all:0:cc:7</Channel></Midi></Control>";
constexpr const char* kDmxControl = "<Control><Target>BLACKOUT</Target><Dmx><Channel>dmx:0:%d:9</Channel></Dmx></Control>";
constexpr const char* kKeyControl = "<Control><Target>CONTRAST</Target><Keyboard><Channel>keyboard:0:L</Channel></Keyboard></Control>";
// A cell parameter bound to a destination of the whole patch.
constexpr const char* kDestinationPatch =
    "<Patches><Patch><Index>0</Index><Cell><Index>0</Index><Parameters><Parameter><Index>1</Index><Control>"
    "<Target>SPEED</Target><Midi><Channel>midi:all:2:cc:20</Channel></Midi></Control></Parameter></Parameters>"
    "</Cell></Patch></Patches>";

const char* const kLongDescription =
    "A description far wider than the page: every pad of the left bank starts a cell, the faders of the right "
    "bank set the layer intensities, and the master fader drives the brightness of every output at once.";

// The template page of the show settings dialog of the running program,
// with preinstalled templates of the test's own: the program's resources
// are those of the tree with a "Controllers" folder beside them.
class TemplatePageTest : public XevStartupTest {
protected:
    void SetUp() override
    {
        XevStartupTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        fs::create_directories(resources_ / "Controllers");
        for (const fs::directory_entry& entry : fs::directory_iterator(ZEL_PRAVION_RESOURCES_DIR)) {
            fs::create_symlink(entry.path(), resources_ / entry.path().filename());
        }
        gFactory.resources = resources_;
    }

    // The XDG documents folder, where the user's templates go.
    void UseDocuments(const fs::path& folder)
    {
        fs::create_directories(dir_.path() / "config");
        std::ofstream(dir_.path() / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << folder.string() << "\"\n";
        userFolder_ = folder / "Zelkor" / "Pravion" / "Controller Templates";
        fs::create_directories(userFolder_);
    }

    void WritePreinstalled(const std::string& name, const std::string& text)
    {
        std::ofstream(resources_ / "Controllers" / (name + ".jyrt")) << text;
    }
    void WriteUser(const std::string& name, const std::string& text)
    {
        std::ofstream(userFolder_ / (name + ".jyrt")) << text;
    }
    // The show's own bindings.
    void WriteShow(const std::string& text)
    {
        const fs::path controls = dir_.path() / "library" / "SimpleModeShow" / "Controls.xml";
        fs::create_directories(controls.parent_path());
        std::ofstream(controls) << text;
    }

    // Runs body on the template page of the dialog opened from the menu;
    // body must end the dialog.
    void OnTemplatePage(ShowSettingsSession& session,
                        const std::function<void(XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsTemplatePage&,
                                                 wxListCtrl&)>& body)
    {
        session.Open([&](XevSimpleModeShowSettingsDialogNew& dialog, XevSimpleModeShowSettingsGeneralPage&) {
            wxNotebook* notebook = session.Find<wxNotebook>("ID_MAIN_NOTEBOOK");
            auto* page = session.Find<XevSimpleModeShowSettingsTemplatePage>("ID_PANEL_TEMPLATES");
            auto* list = session.Find<wxListCtrl>("ID_LISTBOX_TEMPLATES");
            ASSERT_NE(page, nullptr);
            ASSERT_NE(list, nullptr);
            steps_.emplace_back("the template tab", session.Click(notebook, [&] { return notebook->GetCurrentPage() == page; },
                                                                  TabPoint(*notebook, notebook->FindPage(page))));
            body(dialog, *page, *list);
        });
    }

    // The middle of the notebook's tab of that page.
    static wxPoint TabPoint(wxNotebook& notebook, int page)
    {
        // The tabs stand left to right from the notebook's top left corner:
        // the last is found by hit-testing along the tab row.
        for (int x = 2; x < notebook.GetClientSize().GetWidth(); x += 4) {
            for (int y = 4; y < 40; y += 4) {
                if (notebook.HitTest(wxPoint(x, y)) == page) {
                    return wxPoint(x + 8, y);
                }
            }
        }
        return wxPoint(0, 0);
    }

    // The texts of the list's items, in its order.
    static std::vector<std::string> ItemTexts(wxListCtrl& list)
    {
        std::vector<std::string> texts;
        for (long item = 0; item < list.GetItemCount(); ++item) {
            texts.push_back(list.GetItemText(item).utf8_string());
        }
        return texts;
    }

    // The item of exactly that text (the list's own search ignores case).
    static long ItemOf(wxListCtrl& list, const std::string& text)
    {
        for (long item = 0; item < list.GetItemCount(); ++item) {
            if (list.GetItemText(item).utf8_string() == text) {
                return item;
            }
        }
        return -1;
    }
    static std::vector<long> Selected(wxListCtrl& list)
    {
        std::vector<long> items;
        for (long item = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
             item = list.GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
            items.push_back(item);
        }
        return items;
    }
    // A real click on the item's text (with a key held when given), waited
    // for until it is among the selected items.
    bool ClickItem(ShowSettingsSession& session, wxListCtrl& list, const std::string& text, int key = 0)
    {
        const long item = ItemOf(list, text);
        wxRect rect;
        if (item < 0 || !list.GetItemRect(item, rect)) {
            ADD_FAILURE() << "no item " << text;
            return false;
        }
        const wxPoint at(rect.x + 12, rect.y + rect.height / 2);
        const auto done = [&] { return (list.GetItemState(item, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) != 0; };
        return key == 0 ? session.Click(&list, done, at) : session.ClickHolding(key, &list, done, at);
    }

    // Which of Load, Rename, Export and Delete are enabled.
    static std::vector<bool> Commands(ShowSettingsSession& session)
    {
        std::vector<bool> enabled;
        for (const char* name : {"ID_BUTTON_TEMPLATE_LOAD", "ID_BUTTON_TEMPLATE_RENAME", "ID_BUTTON_TEMPLATE_EXPORT",
                                 "ID_BUTTON_TEMPLATE_DELETE"}) {
            enabled.push_back(session.Find<wxButton>(name)->IsEnabled());
        }
        return enabled;
    }

    // The messages shown since the last call, as "caption: text".
    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> texts;
        for (const RecordingMessageBox::Message& message : messages_->shown) {
            texts.push_back(WideToUtf8(message.caption) + ": " + WideToUtf8(message.text));
        }
        messages_->shown.clear();
        return texts;
    }

    void ExpectSteps()
    {
        for (const auto& [step, held] : steps_) {
            EXPECT_TRUE(held) << step;
        }
    }

    fs::path resources_ = dir_.path() / "resources";
    fs::path userFolder_;
    std::vector<std::pair<std::string, bool>> steps_;
};

TEST_F(TemplatePageTest, InSimpleModePreinstalledTemplatesComeFirstInBoldAndTheSelectionSetsTheCommands)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseDocuments(dir_.path() / "documents");
    WritePreinstalled("Console", TemplateText("a lighting console", kDmxControl));
    WritePreinstalled("Pads", TemplateText("the pads", kMidiControl));
    WriteUser("Pads", TemplateText("my pads", kMidiControl));
    WriteUser("Mine", TemplateText("short", kMidiControl));
    WriteUser("Long", TemplateText(kLongDescription, kKeyControl));

    std::vector<std::string> texts;
    std::vector<bool> bold;
    std::map<std::string, std::vector<bool>> commands;
    std::string shortDescription;
    std::string longDescription;
    int holderWidth = 0;
    int widestLine = 0;
    std::vector<std::string> afterDelete;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ShowSettingsSession session;
        OnTemplatePage(session, [&](XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsTemplatePage& page,
                                    wxListCtrl& list) {
            for (long item = 0; item < list.GetItemCount(); ++item) {
                texts.push_back(list.GetItemText(item).ToStdString());
                bold.push_back(list.GetItemFont(item).IsOk() && list.GetItemFont(item).GetWeight() == wxFONTWEIGHT_BOLD);
            }
            steps_.emplace_back("click Mine", ClickItem(session, list, "Mine"));
            commands["Mine"] = Commands(session);
            shortDescription = session.Find<wxStaticText>("ID_STATIC_TEMPLATE_DESCRIPTION")->GetLabel().ToStdString();
            steps_.emplace_back("shift-click Long", ClickItem(session, list, "Long", WXK_SHIFT));
            commands["Mine to Long"] = Commands(session);
            steps_.emplace_back("click Console", ClickItem(session, list, "Console (Preinstalled)"));
            commands["Console"] = Commands(session);
            steps_.emplace_back("shift-click Long", ClickItem(session, list, "Long", WXK_SHIFT));
            commands["Console to Long"] = Commands(session);
            // A click below the items clears the selection.
            steps_.emplace_back("click below the items", session.Click(&list, [&] { return Selected(list).empty(); },
                                                                       wxPoint(20, list.GetClientSize().GetHeight() - 8)));
            commands["none"] = Commands(session);
            steps_.emplace_back("click Long", ClickItem(session, list, "Long"));
            commands["Long"] = Commands(session);
            auto* description = session.Find<wxStaticText>("ID_STATIC_TEMPLATE_DESCRIPTION");
            longDescription = description->GetLabel().ToStdString();
            holderWidth = description->GetParent()->GetClientSize().GetWidth();
            for (const wxString& line : wxSplit(description->GetLabel(), '\n')) {
                widestLine = std::max(widestLine, description->GetTextExtent(line).GetWidth());
            }
            KeepScreenPicture(page, "ZEL_TEMPLATE_PAGE_SCREENSHOT");
            // The key moves the selection to the preinstalled entry above the user's.
            const long top = 1;
            steps_.emplace_back("click the first user entry", ClickItem(session, list, texts.at(2)));
            steps_.emplace_back("Up", session.Press(WXK_UP, [&] { return Selected(list) == std::vector<long>{top}; }));
            commands["Up"] = Commands(session);

            // Delete asks; No keeps, Yes removes the selected user files.
            steps_.emplace_back("click Mine", ClickItem(session, list, "Mine"));
            messages_->answers = {wxNO};
            steps_.emplace_back("Delete, No", session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_DELETE"), [&] {
                return !messages_->shown.empty();
            }));
            steps_.emplace_back("No kept Mine", fs::exists(userFolder_ / "Mine.jyrt"));
            messages_->answers = {wxYES};
            steps_.emplace_back("Delete, Yes", session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_DELETE"), [&] {
                return ItemOf(list, "Mine") < 0;
            }));
            for (long item = 0; item < list.GetItemCount(); ++item) {
                afterDelete.push_back(list.GetItemText(item).ToStdString());
            }
            steps_.emplace_back("Cancel", session.PressButton(wxID_CANCEL));
        });
    }));
    ExpectSteps();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.begin() + 2),
              (std::set<std::string>{"Console (Preinstalled)", "Pads (Preinstalled)"}));
    EXPECT_EQ(std::set<std::string>(texts.begin() + 2, texts.end()), (std::set<std::string>{"Pads", "Mine", "Long"}));
    EXPECT_EQ(bold, (std::vector<bool>{true, true, false, false, false}));
    // Load, Rename, Export, Delete.
    EXPECT_EQ(commands["Mine"], (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(commands["Mine to Long"], (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(commands["Console"], (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(commands["Console to Long"], (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(commands["none"], (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(commands["Long"], (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(commands["Up"], (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(shortDescription, "short");
    EXPECT_NE(longDescription.find('\n'), std::string::npos) << longDescription;
    EXPECT_LE(widestLine, holderWidth - 30);
    EXPECT_GT(widestLine, holderWidth - 130);
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{
                                  "Delete Controller Templates: Are you sure you want to definitively delete the selected "
                                  "controller templates from the disk?",
                                  "Delete Controller Templates: Are you sure you want to definitively delete the selected "
                                  "controller templates from the disk?"}));
    EXPECT_FALSE(fs::exists(userFolder_ / "Mine.jyrt"));
    EXPECT_TRUE(fs::exists(userFolder_ / "Long.jyrt"));
    EXPECT_TRUE(fs::exists(resources_ / "Controllers" / "Pads.jyrt"));
    EXPECT_EQ(afterDelete.size(), 4u);
}

// What a save dialog showed when it came up.
struct SaveOffer {
    std::vector<bool> boxesShown;
    std::vector<bool> boxesTicked;
    std::vector<bool> boxesEnabled;
    bool replaceEnabled = false;
    int plainRowsAtBottom = -1;
};

SaveOffer ReadSaveOffer(wxDialog& dialog)
{
    SaveOffer offer;
    for (const char* kind : kControllerTemplateKindBoxes) {
        auto* box = XRCCTRL(dialog, kind, wxCheckBox);
        offer.boxesShown.push_back(box->IsShown());
        offer.boxesTicked.push_back(box->GetValue());
        offer.boxesEnabled.push_back(box->IsEnabled());
    }
    offer.replaceEnabled = XRCCTRL(dialog, "ID_RADIOBUTTON_REPLACE_TEMPLATE", wxWindow)->IsEnabled();
    offer.plainRowsAtBottom = PlainRowsAtBottom(dialog);
    return offer;
}

// The bindings' file as the model writes it.
std::string SavedText(const ControlMappings& mappings, const fs::path& file)
{
    mappings.Save(file.wstring());
    return ZelTest::ReadFileBytes(file);
}

TEST_F(TemplatePageTest, InSimpleModeSaveRefusesNamesInOrderReplacesAfterAskingAndKeepsOnlyTheChosenKinds)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseDocuments(dir_.path() / "documents");
    WriteShow(TemplateText("the show", std::string(kMidiControl) + kDmxControl));
    WritePreinstalled("Console", TemplateText("a lighting console", kDmxControl));
    WriteUser("Mine", TemplateText("my first", kMidiControl));
    WritePreinstalled("WithCells", TemplateText("cells", std::string(kMidiControl) + kDestinationPatch));
    std::ofstream(resources_ / "Controllers" / "CellsOnly.jyrt") << TemplateText("cells only", std::string(kDestinationPatch).replace(
        std::string(kDestinationPatch).find("<Midi>"), std::string("<Midi><Channel>midi:all:2:cc:20</Channel></Midi>").size(), ""));

    SaveOffer offer;
    bool saveAfterUntickingBoth = true;
    bool saveAfterTickingAgain = false;
    std::string workingAll;
    std::string workingMidiOnly;
    std::string savedAll;
    std::string savedMidiOnly;
    std::string replaceDescription;
    std::string firstUserTemplate;
    std::string firstDescription = "?";
    std::string backToNewDescription;
    std::vector<std::string> refusals;
    std::vector<std::string> afterReplace;
    std::vector<std::string> cellsOnlySave;
    bool cellsHeld = false;
    bool destinationOnlyLeftNothing = false;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ShowSettingsSession session;
        OnTemplatePage(session, [&](XevSimpleModeShowSettingsDialogNew& dialog, XevSimpleModeShowSettingsTemplatePage& page,
                                    wxListCtrl& list) {
            wxButton* save = session.Find<wxButton>("ID_BUTTON_TEMPLATE_SAVE");
            // Runs work in the save dialog opened by a real click.
            const auto inSaveDialog = [&](const char* step, const std::function<void(wxDialog&)>& work) {
                const ShowSettingsSession::WhenModal<XevSaveControllerTemplateDialog> watch(
                    [&](XevSaveControllerTemplateDialog& saving) { work(saving); });
                steps_.emplace_back(step, session.Click(save, [&] { return watch.Ran(); }));
            };
            const auto click = [&](wxDialog& in, const char* name, const std::function<bool()>& done) {
                steps_.emplace_back(name, session.Click(XRCCTRL(in, name, wxWindow), done));
            };
            const auto typeName = [&](wxDialog& in, const std::string& name) {
                session.TypeInto(*XRCCTRL(in, "ID_TEXTCTRL_PRESET_NAME", wxTextCtrl), name);
            };
            const size_t before = page.GetTemplates().size();

            inSaveDialog("save all", [&](wxDialog& saving) {
                offer = ReadSaveOffer(saving);
                KeepScreenPicture(saving, "ZEL_SAVE_TEMPLATE_SCREENSHOT");
                auto* midi = XRCCTRL(saving, "ID_CHECKBOX_MIDI", wxCheckBox);
                auto* dmx = XRCCTRL(saving, "ID_CHECKBOX_DMX", wxCheckBox);
                click(saving, "ID_CHECKBOX_MIDI", [&] { return !midi->GetValue(); });
                click(saving, "ID_CHECKBOX_DMX", [&] { return !dmx->GetValue(); });
                saveAfterUntickingBoth = saving.FindWindow(wxID_SAVE)->IsEnabled();
                click(saving, "ID_CHECKBOX_MIDI", [&] { return midi->GetValue(); });
                click(saving, "ID_CHECKBOX_DMX", [&] { return dmx->GetValue(); });
                saveAfterTickingAgain = saving.FindWindow(wxID_SAVE)->IsEnabled();
                // Refused in order: the invalid, the empty, a user's, a preinstalled name.
                for (const std::string name : {"a/b", "", "Mine", "Console"}) {
                    typeName(saving, name);
                    const size_t shown = messages_->shown.size();
                    steps_.emplace_back("refused " + name, session.Click(saving.FindWindow(wxID_SAVE), [&] {
                        return messages_->shown.size() > shown;
                    }));
                    steps_.emplace_back("stays open after " + name, saving.IsModal());
                }
                refusals = TakeMessages();
                session.TypeInto(*XRCCTRL(saving, "ID_TEXTCTRL_DESCRIPTION", wxTextCtrl), "pads & console");
                typeName(saving, "Both");
                steps_.emplace_back("Enter saves", session.Press(WXK_RETURN, [&] { return !saving.IsModal(); }));
            });
            steps_.emplace_back("listed", page.GetTemplates().size() == before + 1);
            ControlMappings all(*dialog.GetWorkingCopy());
            all.SetDescription("pads & console");
            workingAll = SavedText(all, dir_.path() / "all.xml");
            savedAll = ZelTest::ReadFileBytes(userFolder_ / "Both.jyrt");

            inSaveDialog("save MIDI only", [&](wxDialog& saving) {
                auto* dmx = XRCCTRL(saving, "ID_CHECKBOX_DMX", wxCheckBox);
                click(saving, "ID_CHECKBOX_DMX", [&] { return !dmx->GetValue(); });
                typeName(saving, "MidiOnly");
                steps_.emplace_back("Save", session.Click(saving.FindWindow(wxID_SAVE), [&] { return !saving.IsModal(); }));
            });
            ControlMappings midiOnly(*dialog.GetWorkingCopy());
            midiOnly.ClearDmxBindings();
            midiOnly.SetDescription("");
            workingMidiOnly = SavedText(midiOnly, dir_.path() / "midi.xml");
            savedMidiOnly = ZelTest::ReadFileBytes(userFolder_ / "MidiOnly.jyrt");

            // Replace mode shows the first user template's description and
            // asks; No returns to the dialog.
            inSaveDialog("replace", [&](wxDialog& saving) {
                auto* description = XRCCTRL(saving, "ID_TEXTCTRL_DESCRIPTION", wxTextCtrl);
                auto* replace = XRCCTRL(saving, "ID_RADIOBUTTON_REPLACE_TEMPLATE", wxRadioButton);
                auto* fresh = XRCCTRL(saving, "ID_RADIOBUTTON_NEW_TEMPLATE", wxRadioButton);
                auto* chosen = XRCCTRL(saving, "ID_COMBOBOX_PRESETS", wxComboBox);
                click(saving, "ID_RADIOBUTTON_REPLACE_TEMPLATE", [&] { return replace->GetValue() && chosen->IsShown(); });
                replaceDescription = description->GetValue().ToStdString();
                firstUserTemplate = chosen->GetString(0).ToStdString();
                for (const ControllerTemplateEntry& entry : page.GetTemplates()) {
                    if (!entry.preinstalled && WideToUtf8(entry.name) == firstUserTemplate) {
                        firstDescription = entry.description;
                    }
                }
                click(saving, "ID_RADIOBUTTON_NEW_TEMPLATE", [&] { return fresh->GetValue() && !chosen->IsShown(); });
                backToNewDescription = description->GetValue().ToStdString();
                click(saving, "ID_RADIOBUTTON_REPLACE_TEMPLATE", [&] { return replace->GetValue() && chosen->IsShown(); });
                messages_->answers = {wxNO, wxYES};
                steps_.emplace_back("No", session.Click(saving.FindWindow(wxID_SAVE), [&] { return messages_->shown.size() == 1; }));
                steps_.emplace_back("open after No", saving.IsModal());
                steps_.emplace_back("Yes", session.Click(saving.FindWindow(wxID_SAVE), [&] { return !saving.IsModal(); }));
            });
            afterReplace = TakeMessages();

            // Destinations alone are no template.
            const auto load = [&](const std::string& name) {
                const ShowSettingsSession::WhenModal<XevLoadControllerTemplateDialog> watch(
                    [&](XevLoadControllerTemplateDialog& loading) {
                        steps_.emplace_back("OK " + name, session.Click(loading.FindWindow(wxID_OK), [&] { return !loading.IsModal(); }));
                    });
                steps_.emplace_back("select " + name, ClickItem(session, list, name));
                steps_.emplace_back("load " + name, session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_LOAD"),
                                                                 [&] { return watch.Ran(); }));
            };
            load("WithCells (Preinstalled)");
            cellsHeld = dialog.GetWorkingCopy()->HasPatchBindings() && dialog.GetWorkingCopy()->HasMidiBindings();
            const size_t listed = page.GetTemplates().size();
            inSaveDialog("save destinations only", [&](wxDialog& saving) {
                auto* midi = XRCCTRL(saving, "ID_CHECKBOX_MIDI", wxCheckBox);
                click(saving, "ID_CHECKBOX_MIDI", [&] { return !midi->GetValue(); });
                typeName(saving, "Cells");
                steps_.emplace_back("Save", session.Click(saving.FindWindow(wxID_SAVE), [&] { return !saving.IsModal(); }));
            });
            destinationOnlyLeftNothing = page.GetTemplates().size() == listed;
            load("CellsOnly (Preinstalled)");
            const ShowSettingsSession::WhenModal<XevSaveControllerTemplateDialog> never(
                [&](XevSaveControllerTemplateDialog& saving) {
                    ADD_FAILURE() << "a save dialog came";
                    saving.EndModal(wxID_CANCEL);
                });
            steps_.emplace_back("Save with cells only", session.Click(save, [&] { return !messages_->shown.empty(); }));
            cellsOnlySave = TakeMessages();
            steps_.emplace_back("Cancel", session.PressButton(wxID_CANCEL));
        });
    }));
    ExpectSteps();
    const std::vector<bool> midiAndDmx{true, false, true, false};
    EXPECT_EQ(offer.boxesShown, std::vector<bool>(4, true));
    EXPECT_GE(offer.plainRowsAtBottom, 0);
    EXPECT_LE(offer.plainRowsAtBottom, 20) << "under the save dialog's buttons";
    EXPECT_EQ(offer.boxesTicked, midiAndDmx);
    EXPECT_EQ(offer.boxesEnabled, midiAndDmx);
    EXPECT_TRUE(offer.replaceEnabled);
    EXPECT_FALSE(saveAfterUntickingBoth);
    EXPECT_TRUE(saveAfterTickingAgain);
    const std::string invalid = "Invalid filename: Invalid template name.\nPlease use only characters allowed in a filename.";
    EXPECT_EQ(refusals, (std::vector<std::string>{
                            invalid, invalid,
                            "Save Controller Template: A Controller Template with this name already exists.\nUse "
                            "\"Replace existing template\" instead to overwrite a template.",
                            "Save Controller Template: A Predefined Controller Template with this name already "
                            "exists.\nUse a different name"}));
    EXPECT_FALSE(fs::exists(userFolder_ / ".jyrt"));
    EXPECT_EQ(savedAll, workingAll);
    EXPECT_EQ(savedMidiOnly, workingMidiOnly);
    EXPECT_EQ(replaceDescription, firstDescription);
    EXPECT_EQ(backToNewDescription, "");
    EXPECT_EQ(afterReplace, (std::vector<std::string>(2, "Save Controller Template: Are you sure you want to overwrite the existing template?")));
    ControlMappings replaced;
    ASSERT_TRUE(replaced.LoadFile((userFolder_ / (firstUserTemplate + ".jyrt")).wstring())) << firstUserTemplate;
    EXPECT_EQ(replaced.GetDescription(), firstDescription);
    EXPECT_TRUE(replaced.HasDmxBindings());
    EXPECT_TRUE(cellsHeld);
    EXPECT_TRUE(destinationOnlyLeftNothing);
    EXPECT_FALSE(fs::exists(userFolder_ / "Cells.jyrt"));
    EXPECT_EQ(cellsOnlySave, (std::vector<std::string>{"Save Controller Templates: No controller mapping is defined. Nothing to save."}));
    // Nothing but the templates: no temporary file was left.
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(userFolder_)) {
        files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::set<std::string>{"Both.jyrt", "Mine.jyrt", "MidiOnly.jyrt"}));
}

TEST_F(TemplatePageTest, InSimpleModeASaveOntoAFullDeviceIsToldAndLeavesTheTemplateAndTheList)
{
    // The documents folder on a small file system of its own; the Art-Net
    // input and the media hub server listen on every interface.
    ZEL_TEST_ON_SMALL_FILE_SYSTEM(folder, 256);
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path documents = folder;
    UseDocuments(documents);
    WriteShow(TemplateText("the show", std::string(kMidiControl) + kDmxControl));
    const std::string mine = TemplateText("my first", kMidiControl);
    WriteUser("Mine", mine);
    std::ofstream filler(documents / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
    filler.close();

    std::vector<std::string> texts;
    std::vector<std::string> after;
    std::vector<std::string> told;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ShowSettingsSession session;
        OnTemplatePage(session, [&](XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsTemplatePage&,
                                    wxListCtrl& list) {
            texts = ItemTexts(list);
            const ShowSettingsSession::WhenModal<XevSaveControllerTemplateDialog> watch(
                [&](XevSaveControllerTemplateDialog& saving) {
                    steps_.emplace_back("replace", session.Click(XRCCTRL(saving, "ID_RADIOBUTTON_REPLACE_TEMPLATE", wxWindow),
                                                                [&] { return XRCCTRL(saving, "ID_COMBOBOX_PRESETS", wxWindow)->IsShown(); }));
                    messages_->answers = {wxYES};
                    steps_.emplace_back("Save", session.Click(saving.FindWindow(wxID_SAVE), [&] { return !saving.IsModal(); }));
                });
            steps_.emplace_back("Save...", session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_SAVE"),
                                                        [&] { return watch.Ran() && messages_->shown.size() >= 2; }));
            for (long item = 0; item < list.GetItemCount(); ++item) {
                after.push_back(list.GetItemText(item).ToStdString());
            }
            steps_.emplace_back("Cancel", session.PressButton(wxID_CANCEL));
        });
    }));
    ExpectSteps();
    told = TakeMessages();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], "Save Controller Templates: The controller template \"Mine\" could not be saved:\nNo space left on device");
    EXPECT_EQ(after, texts);
    EXPECT_EQ(ZelTest::ReadFileBytes(userFolder_ / "Mine.jyrt"), mine);
    EXPECT_EQ(std::distance(fs::directory_iterator(userFolder_), fs::directory_iterator()), 1);
}

TEST_F(TemplatePageTest, InSimpleModeRenameResetAndTheirRefusals)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseDocuments(dir_.path() / "documents");
    WriteShow(TemplateText("the show", std::string(kMidiControl) + kDmxControl + kDestinationPatch));
    WritePreinstalled("Console", TemplateText("a lighting console", kDmxControl));
    WriteUser("Mine", TemplateText("my first", kMidiControl));
    WriteUser("Pads", TemplateText("pads", kMidiControl));

    std::vector<std::string> refusals;
    std::string shownName;
    std::string shownDescription;
    std::vector<bool> resetTicked;
    std::vector<bool> resetEnabled;
    bool okAfterUntickingAll = true;
    bool cellsAfterReset = true;
    bool midiAfterReset = false;
    std::string descriptionAfterReset = "?";
    std::vector<std::string> resetQuestions;
    std::string saved;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ShowSettingsSession session;
        OnTemplatePage(session, [&](XevSimpleModeShowSettingsDialogNew& dialog, XevSimpleModeShowSettingsTemplatePage&,
                                    wxListCtrl& list) {
            const auto inRename = [&](const std::string& item, const std::function<void(wxDialog&)>& work) {
                steps_.emplace_back("select " + item, ClickItem(session, list, item));
                const ShowSettingsSession::WhenModal<XevRenameControllerTemplateDialog> watch(
                    [&](XevRenameControllerTemplateDialog& renaming) { work(renaming); });
                steps_.emplace_back("rename " + item, session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_RENAME"),
                                                                   [&] { return watch.Ran(); }));
            };
            const auto refuse = [&](wxDialog& renaming, const std::string& name) {
                session.TypeInto(*XRCCTRL(renaming, "ID_TEXTCTRL_PRESET_NAME", wxTextCtrl), name);
                const size_t shown = messages_->shown.size();
                steps_.emplace_back("refused " + name, session.Click(renaming.FindWindow(wxID_OK), [&] {
                    return messages_->shown.size() > shown;
                }));
                steps_.emplace_back("open after " + name, renaming.IsModal());
            };
            inRename("Mine", [&](wxDialog& renaming) {
                KeepScreenPicture(renaming, "ZEL_RENAME_TEMPLATE_SCREENSHOT");
                shownName = XRCCTRL(renaming, "ID_TEXTCTRL_PRESET_NAME", wxTextCtrl)->GetValue().ToStdString();
                shownDescription = XRCCTRL(renaming, "ID_TEXTCTRL_DESCRIPTION", wxTextCtrl)->GetValue().ToStdString();
                for (const std::string name : {"CON", "a:b", "dot.", "", "Pads"}) {
                    refuse(renaming, name);
                }
                refusals = TakeMessages();
                // The description alone: no name test.
                session.TypeInto(*XRCCTRL(renaming, "ID_TEXTCTRL_PRESET_NAME", wxTextCtrl), "Mine");
                session.TypeInto(*XRCCTRL(renaming, "ID_TEXTCTRL_DESCRIPTION", wxTextCtrl), "my own");
                steps_.emplace_back("OK", session.Click(renaming.FindWindow(wxID_OK), [&] { return !renaming.IsModal(); }));
            });
            inRename("Mine", [&](wxDialog& renaming) {
                session.TypeInto(*XRCCTRL(renaming, "ID_TEXTCTRL_PRESET_NAME", wxTextCtrl), "mine");
                steps_.emplace_back("Enter", session.PressIn(renaming, "Return", [&] { return !renaming.IsModal(); }));
            });
            steps_.emplace_back("listed as mine", ItemOf(list, "mine") >= 0 && ItemOf(list, "Mine") < 0);
            inRename("mine", [&](wxDialog& renaming) {
                session.TypeInto(*XRCCTRL(renaming, "ID_TEXTCTRL_PRESET_NAME", wxTextCtrl), "gone");
                steps_.emplace_back("Escape", session.PressIn(renaming, "Escape", [&] { return !renaming.IsModal(); }));
            });

            // Reset: the kinds the working copy holds, the question, then the
            // destinations alone.
            wxButton* reset = session.Find<wxButton>("ID_BUTTON_TEMPLATE_RESET");
            const auto inReset = [&](const char* step, const std::function<void(wxDialog&)>& work) {
                const ShowSettingsSession::WhenModal<XevResetControllerTemplateDialog> watch(
                    [&](XevResetControllerTemplateDialog& resetting) { work(resetting); });
                steps_.emplace_back(step, session.Click(reset, [&] { return watch.Ran(); }));
            };
            inReset("reset", [&](wxDialog& resetting) {
                KeepScreenPicture(resetting, "ZEL_RESET_TEMPLATE_SCREENSHOT");
                std::vector<wxCheckBox*> boxes;
                for (const char* name : kControllerTemplateKindBoxes) {
                    boxes.push_back(XRCCTRL(resetting, name, wxCheckBox));
                    resetTicked.push_back(boxes.back()->GetValue());
                    resetEnabled.push_back(boxes.back()->IsEnabled());
                }
                for (const int kind : {0, 2, 3}) {
                    steps_.emplace_back("untick", session.Click(boxes[static_cast<size_t>(kind)], [&] {
                        return !boxes[static_cast<size_t>(kind)]->GetValue();
                    }));
                }
                okAfterUntickingAll = resetting.FindWindow(wxID_OK)->IsEnabled();
                steps_.emplace_back("tick cells", session.Click(boxes[3], [&] { return boxes[3]->GetValue(); }));
                messages_->answers = {wxNO, wxYES};
                steps_.emplace_back("No", session.Click(resetting.FindWindow(wxID_OK), [&] { return messages_->shown.size() == 1; }));
                steps_.emplace_back("open after No", resetting.IsModal());
                steps_.emplace_back("Yes", session.Click(resetting.FindWindow(wxID_OK), [&] { return !resetting.IsModal(); }));
            });
            resetQuestions = TakeMessages();
            cellsAfterReset = dialog.GetWorkingCopy()->HasPatchBindings();
            midiAfterReset = dialog.GetWorkingCopy()->HasMidiBindings();
            descriptionAfterReset = dialog.GetWorkingCopy()->GetDescription();
            steps_.emplace_back("OK", session.PressButton(wxID_OK));
        });
    }));
    ExpectSteps();
    EXPECT_EQ(shownName, "Mine");
    EXPECT_EQ(shownDescription, "my first");
    const std::string invalid = "Invalid filename: Invalid template name.\nPlease use only characters allowed in a filename.";
    EXPECT_EQ(refusals, (std::vector<std::string>{invalid, invalid, invalid, invalid,
                                                  "Rename Controller Template: A Controller Template with this name already exists."}));
    EXPECT_FALSE(fs::exists(userFolder_ / "Mine.jyrt"));
    EXPECT_FALSE(fs::exists(userFolder_ / "gone.jyrt"));
    ControlMappings renamed;
    ASSERT_TRUE(renamed.LoadFile((userFolder_ / "mine.jyrt").wstring()));
    EXPECT_EQ(renamed.GetDescription(), "my own");
    EXPECT_TRUE(renamed.HasMidiBindings());
    EXPECT_EQ(resetTicked, (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(resetEnabled, (std::vector<bool>{true, false, true, true}));
    EXPECT_FALSE(okAfterUntickingAll);
    EXPECT_EQ(resetQuestions, (std::vector<std::string>(2, "Reset Controller Template: Current controller mappings will "
                                                           "be definitely lost.\nAre you sure you want to continue?")));
    EXPECT_FALSE(cellsAfterReset);
    EXPECT_TRUE(midiAfterReset);
    EXPECT_EQ(descriptionAfterReset, "");
    ControlMappings show;
    ASSERT_TRUE(show.LoadFile((dir_.path() / "library" / "SimpleModeShow" / "Controls.xml").wstring()));
    EXPECT_FALSE(show.HasPatchBindings());
    EXPECT_TRUE(show.HasDmxBindings());
}

// An archive entry of our own making: name, bytes, and the Unix mode of a link.
struct HostileEntry {
    std::string name;
    std::string data;
    bool link = false;
};

void WriteHostileArchive(const fs::path& path, const std::vector<HostileEntry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const HostileEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.name;
        if (entry.link) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        files.insert(entry.path().lexically_relative(folder).string());
    }
    return files;
}

TEST_F(TemplatePageTest, InSimpleModeExportPacksTheSelectionAndImportAsksOnceForEachExistingName)
{
    // The Art-Net input and the media hub server listen on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseDocuments(dir_.path() / "documents");
    WriteUser("Mine", TemplateText("my first", kMidiControl));
    WriteUser("v1.2 Pads", TemplateText("pads & faders", kMidiControl));
    WriteUser("Other", TemplateText("other", kKeyControl));
    const fs::path exported = dir_.path() / "exchange" / "Two.jyrtl";
    fs::create_directories(exported.parent_path());
    const fs::path hostile = dir_.path() / "exchange" / "Hostile.jyrtl";
    WriteHostileArchive(hostile, {
                                     {"../x.jyrt", TemplateText("up", kMidiControl)},
                                     {"/tmp/absolute.jyrt", TemplateText("root", kMidiControl)},
                                     {"Link.jyrt", "/etc/passwd", true},
                                     {"Huge.jyrt", std::string((64U << 20) + 1, ' ')},
                                     {"sub/Deep.jyrt", TemplateText("deep", kMidiControl)},
                                     {"Fine.jyrt", TemplateText("fine", kMidiControl)},
                                     {"notes.txt", "not a template"},
                                 });

    std::vector<std::string> exportMessages;
    std::vector<std::vector<std::string>> importMessages;
    std::vector<std::string> questions;
    std::array<std::wstring, 4> labels;
    std::set<std::string> listedAfterHostile;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ShowSettingsSession session;
        OnTemplatePage(session, [&](XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsTemplatePage&,
                                    wxListCtrl& list) {
            steps_.emplace_back("click Mine", ClickItem(session, list, "Mine"));
            steps_.emplace_back("ctrl-click v1.2 Pads", ClickItem(session, list, "v1.2 Pads", WXK_CONTROL));
            messages_->saveFile = exported.wstring();
            steps_.emplace_back("Export", session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_EXPORT"),
                                                       [&] { return !messages_->shown.empty(); }));
            exportMessages = TakeMessages();

            wxButton* import = session.Find<wxButton>("ID_BUTTON_TEMPLATE_IMPORT");
            const auto importOnce = [&](const fs::path& archive, std::deque<int> answers) {
                messages_->file = archive.wstring();
                messages_->fourWayAnswers = std::move(answers);
                const size_t asked = messages_->asked.size();
                steps_.emplace_back("Import", session.Click(import, [&] { return messages_->asked.size() > asked; }));
                session.LetFramesPass();
                importMessages.push_back(TakeMessages());
            };
            // Every name exists: Never at the first question, then Always.
            importOnce(exported, {wxCANCEL});
            importOnce(exported, {wxHELP});
            labels = messages_->fourWayLabels;
            // One question for each, answered No then Yes.
            importOnce(exported, {wxNO, wxYES});
            importOnce(hostile, {});
            for (long item = 0; item < list.GetItemCount(); ++item) {
                listedAfterHostile.insert(list.GetItemText(item).ToStdString());
            }
            steps_.emplace_back("Cancel", session.PressButton(wxID_CANCEL));
        });
    }));
    ExpectSteps();
    EXPECT_EQ(exportMessages, (std::vector<std::string>{
                                  "Export Controller Templates: 2 controller template[s] have been successfully exported."}));
    const std::string mine = "Controller Template Import: A controller with the name \"Mine\" already exists.\nDo you want to overwrite it?";
    const std::string pads = "Controller Template Import: A controller with the name \"v1.2 Pads\" already exists.\nDo you want to overwrite it?";
    ASSERT_EQ(importMessages.size(), 4u);
    // The archive keeps the selection's order; Never asks once and imports nothing.
    EXPECT_EQ(importMessages[0], (std::vector<std::string>{mine}));
    EXPECT_EQ(importMessages[1], (std::vector<std::string>{
                                     mine, "Import Controller Templates: 2 controller template[s] have been successfully imported."}));
    EXPECT_EQ(labels, (std::array<std::wstring, 4>{L"Yes", L"No", L"Never", L"Always"}));
    EXPECT_EQ(importMessages[2], (std::vector<std::string>{
                                     mine, pads, "Import Controller Templates: 1 controller template[s] have been successfully imported."}));
    // Fine and the text file; nothing of the rest.
    EXPECT_EQ(importMessages[3], (std::vector<std::string>{
                                     "Import Controller Templates: 2 controller template[s] have been successfully imported."}));
    EXPECT_EQ(FilesBelow(userFolder_.parent_path().parent_path().parent_path()),
              (std::set<std::string>{"Zelkor", "Zelkor/Pravion", "Zelkor/Pravion/Controller Templates",
                                     "Zelkor/Pravion/Controller Templates/Mine.jyrt",
                                     "Zelkor/Pravion/Controller Templates/v1.2 Pads.jyrt",
                                     "Zelkor/Pravion/Controller Templates/Other.jyrt",
                                     "Zelkor/Pravion/Controller Templates/Fine.jyrt",
                                     "Zelkor/Pravion/Controller Templates/notes.txt"}));
    EXPECT_FALSE(fs::exists(userFolder_.parent_path() / "x.jyrt"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.jyrt"));
    EXPECT_EQ(listedAfterHostile, (std::set<std::string>{"Mine", "v1.2 Pads", "Other", "Fine"}));
    EXPECT_NE(Log().find("Huge.jyrt"), std::string::npos);

    // The archive as another unpacker sees it: one top-level entry per
    // template, its description as the entry's comment.
    const ZelTest::ProgramResult listing = ZelTest::RunProgram({"unzip", "-l", exported.string()});
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find(" Mine.jyrt\n"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find(" v1.2 Pads.jyrt\n"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("2 files"), std::string::npos) << listing.output;
    const ZelTest::ProgramResult info = ZelTest::RunProgram({"zipinfo", "-v", exported.string()});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("my first"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("pads & faders"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("/Mine.jyrt"), std::string::npos) << info.output;
}

} // namespace

// --- The screen-warp dialog in the running program ---

#include <wx/clipbrd.h>
#include <wx/tglbtn.h>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "UI/SWScreenWarpDialog.h"
#include "UI/SWScreenWarpGeomCorrPanel.h"
#include "UI/SWScreenWarpOutputSelectionWidget.h"
#include "UI/SWScreenWarpSoftEdgePanel.h"
#include "UI/XevApplication.h"
#include "UIBase/Widgets/XevToggleButtons.h"

namespace {

// Opens the screen-warp dialog as the display page does; the step runs in
// its modal loop, and the dialog is closed after it (as its title bar's
// close button closes it) when still open.
bool UseScreenWarpDialog(const std::function<void(SWScreenWarpDialog&)>& step)
{
    bool shown = false;
    wxTheApp->CallAfter([&] {
        SWScreenWarpDialog* dialog = XevApplication::GetInstance()->GetScreenWarpDialog();
        if (dialog == nullptr) {
            return;
        }
        shown = true;
        dialog->Raise();
        PumpProgram([&] { return dialog->IsShownOnScreen(); });
        step(*dialog);
        if (dialog->IsModal()) {
            dialog->Close();
        }
    });
    XevApplication::GetInstance()->OpenScreenWarpDialog(ApplicationBase::Get()->GetMainFrame());
    return shown;
}

wxPoint Middle(const wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    return {size.x / 2, size.y / 2};
}

// The chooser's cell centre.
wxPoint CellCentre(const SWScreenWarpOutputSelectionWidget& chooser, int32_t index)
{
    int cw = 0;
    int ch = 0;
    chooser.GetCellSize(cw, ch);
    return chooser.GetCellOrigin(index) + wxSize(cw / 2, ch / 2);
}

// The combo box's popup opened by a click on its arrow, the item reached
// with the arrow keys from the shown one and taken with Return, as a user
// picks it.
bool ChooseItem(WidgetInput& input, wxComboBox& combo, int item)
{
    const int from = combo.GetSelection();
    const wxSize size = combo.GetClientSize();
    input.MoveTo(combo, wxPoint(size.x - 10, size.y / 2));
    input.Simulator().MouseClick();
    DialogInput::Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DialogInput::Settle();
    for (int i = from; i != item; i += item > from ? 1 : -1) {
        input.Simulator().Char(item > from ? WXK_DOWN : WXK_UP);
        DialogInput::Settle();
    }
    input.Simulator().Char(WXK_RETURN);
    return PumpProgram([&] { return combo.GetSelection() == item; });
}

// The notebook's tab of the page clicked where the toolkit finds it.
bool ClickTab(WidgetInput& input, wxNotebook& notebook, int page)
{
    const wxSize size = notebook.GetClientSize();
    for (int y = 2; y < std::min(size.y, 60); y += 4) {
        for (int x = 2; x < size.x; x += 4) {
            if (notebook.HitTest(wxPoint(x, y)) == page) {
                return input.ClickUntil(notebook, wxPoint(x + 6, y + 4),
                                        [&] { return notebook.GetSelection() == page; });
            }
        }
    }
    return false;
}

// The text put into the field as a user pastes it: all of it replaced at once.
void PasteInto(WidgetInput& input, wxTextCtrl& field, const std::string& text)
{
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text)); // the clipboard owns its data
        wxTheClipboard->Close();
    }
    field.SetFocus();
    PumpProgram([&] { return wxWindow::FindFocus() == &field; });
    field.SelectAll();
    input.Simulator().Char('v', wxMOD_CONTROL);
    DialogInput::Settle();
}

template <typename T>
T& Find(wxWindow& dialog, const char* name)
{
    T* control = Control<T>(dialog, name);
    EXPECT_NE(control, nullptr) << name;
    return *control;
}

// The template page in the C locale and in a UTF-8 one.
class TemplatePageTestInLocale : public TemplatePageTest, public testing::WithParamInterface<const char*> {
protected:
    ZelTest::ScopedEnvironment language_{"LC_ALL", GetParam()};
};

// A template exported to an archive named with an accent and to one named
// with a byte that is not UTF-8, each in a folder of the same name, and
// imported back from it over a changed copy.
TEST_P(TemplatePageTestInLocale, InSimpleModeExportAndImportTakeArchivesOfAnyName)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    UseDocuments(dir_.path() / "documents");
    WriteUser("Mine", TemplateText("my first", kMidiControl));
    const std::string mine = ZelTest::ReadFileBytes(userFolder_ / "Mine.jyrt");
    const std::vector<std::string> names = {"set-\xC3\xA9", "set-\xE9"};
    std::vector<std::vector<std::string>> messages;
    std::vector<std::string> restored;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ShowSettingsSession session;
        OnTemplatePage(session, [&](XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsTemplatePage&,
                                    wxListCtrl& list) {
            for (const std::string& name : names) {
                const fs::path archive = dir_.path() / "exchange" / name / (name + ".jyrtl");
                fs::create_directories(archive.parent_path());
                steps_.emplace_back("click Mine", ClickItem(session, list, "Mine"));
                messages_->saveFile = Zel::WidePath(archive);
                steps_.emplace_back("Export", session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_EXPORT"),
                                                           [&] { return !messages_->shown.empty(); }));
                WriteUser("Mine", TemplateText("changed", kMidiControl));
                messages_->file = Zel::WidePath(archive);
                messages_->fourWayAnswers = {wxYES};
                const size_t asked = messages_->asked.size();
                steps_.emplace_back("Import", session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_IMPORT"),
                                                           [&] { return messages_->asked.size() > asked; }));
                session.LetFramesPass();
                messages.push_back(TakeMessages());
                restored.push_back(ZelTest::ReadFileBytes(userFolder_ / "Mine.jyrt"));
            }
            steps_.emplace_back("Cancel", session.PressButton(wxID_CANCEL));
        });
    }));
    ExpectSteps();
    const std::vector<std::string> expected = {
        "Export Controller Templates: 1 controller template[s] have been successfully exported.",
        "Controller Template Import: A controller with the name \"Mine\" already exists.\nDo you want to overwrite it?",
        "Import Controller Templates: 1 controller template[s] have been successfully imported."};
    EXPECT_EQ(messages, std::vector<std::vector<std::string>>(names.size(), expected));
    EXPECT_EQ(restored, std::vector<std::string>(names.size(), mine));
}

// A home whose name holds a byte outside UTF-8, the user folders naming
// "$HOME/Documents" as the documents folder: the page lists the user's
// templates from there, one whose name holds such a byte shown with one
// U+FFFD, and that one keeps its name through an export and an import.
TEST_P(TemplatePageTestInLocale, InSimpleModeTemplatesOfAHomeOfAnyNameAreListedAndKeepTheirNamesThroughAnArchive)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path home = dir_.path() / "h\xE9me";
    const ZelTest::ScopedEnvironment homeVariable{"HOME", home.c_str()};
    fs::create_directories(dir_.path() / "config");
    std::ofstream(dir_.path() / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
    userFolder_ = home / "Documents" / "Zelkor" / "Pravion" / "Controller Templates";
    fs::create_directories(userFolder_);
    const std::string name = "Faders-\xE9";
    WriteUser(name, TemplateText("faders", kMidiControl));
    const std::string faders = ZelTest::ReadFileBytes(userFolder_ / (name + ".jyrt"));
    const fs::path archive = dir_.path() / "exchange.jyrtl";
    std::vector<std::string> listed;
    std::vector<std::vector<std::string>> messages;
    ASSERT_TRUE(Run({"-simple"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        ShowSettingsSession session;
        OnTemplatePage(session, [&](XevSimpleModeShowSettingsDialogNew&, XevSimpleModeShowSettingsTemplatePage&,
                                    wxListCtrl& list) {
            listed = ItemTexts(list);
            steps_.emplace_back("click Faders", ClickItem(session, list, "Faders-\xEF\xBF\xBD"));
            messages_->saveFile = Zel::WidePath(archive);
            steps_.emplace_back("Export", session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_EXPORT"),
                                                       [&] { return !messages_->shown.empty(); }));
            messages.push_back(TakeMessages());
            fs::remove(userFolder_ / (name + ".jyrt"));
            messages_->file = Zel::WidePath(archive);
            steps_.emplace_back("Import", session.Click(session.Find<wxButton>("ID_BUTTON_TEMPLATE_IMPORT"),
                                                       [&] { return !messages_->shown.empty(); }));
            session.LetFramesPass();
            messages.push_back(TakeMessages());
            steps_.emplace_back("Cancel", session.PressButton(wxID_CANCEL));
        });
    }));
    ExpectSteps();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Faders-\xEF\xBF\xBD"), listed.end())
        << testing::PrintToString(listed);
    EXPECT_EQ(messages, (std::vector<std::vector<std::string>>{
                            {"Export Controller Templates: 1 controller template[s] have been successfully exported."},
                            {"Import Controller Templates: 1 controller template[s] have been successfully imported."}}));
    std::vector<std::string> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(userFolder_)) {
        kept.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(kept, std::vector<std::string>{name + ".jyrt"});
    EXPECT_EQ(ZelTest::ReadFileBytes(userFolder_ / (name + ".jyrt")), faders);
    EXPECT_EQ(Log().find("Failed to convert string"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(Locales, TemplatePageTestInLocale, testing::Values("C", "C.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("C") : std::string("Utf8");
                         });

TEST_F(XevStartupTest, TheScreenWarpDialogPicksOutputsAndEditsGridsByRealClicksOnAFourByThreeWall)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("SOFTEDGEX=\"4\" SOFTEDGEY=\"3\"");
    struct Seen {
        wxSize chooser;
        std::wstring cellTitle;
        std::vector<SoftEdgeScreenOutput*> neighbours;
        std::vector<SoftEdgeScreenOutput*> expected;
        std::wstring frameTitle;
        int32_t frameSelected = -1;
        std::vector<int32_t> columnsUp;
        bool addColumnsAtLimit = true;
        std::vector<int32_t> columnsDown;
        std::vector<int32_t> rowsUp;
        bool addRowsAtLimit = true;
        std::vector<int32_t> rowsDown;
        std::pair<int32_t, int32_t> nurbs;
        std::vector<int32_t> kindsAfterOverallCurve;
        std::vector<float> setup;
        std::vector<bool> lit;
        wxSize view;
        int blackColumns = -1;
    } seen;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        GeometricCorrectionSettings& geometric = MasterControl::Instance()->GetGeometricCorrectionSettings();
        CustomSoftEdgeSettings& softEdges = MasterControl::Instance()->GetCustomSoftEdgeSettings();
        ControlVariable* setup = MasterControl::Instance()->FindVariable(MakeFourCharCode("SEST"));
        ASSERT_NE(setup, nullptr);
        EXPECT_TRUE(UseScreenWarpDialog([&](SWScreenWarpDialog& dialog) {
            WidgetInput input;
            auto& chooser = Find<SWScreenWarpOutputSelectionWidget>(dialog, "ID_GEOMCORR_OUTPUTSELECTION");
            auto& panel = Find<SWScreenWarpSoftEdgePanel>(dialog, "ID_GEOMCORR_SOFTEDGEPANEL");
            seen.chooser = chooser.GetSize();
            ASSERT_TRUE(input.ClickUntil(chooser, CellCentre(chooser, 6), [&] { return dialog.GetSelectedOutput() == 6; }));
            seen.cellTitle = dialog.GetTitle().ToStdWstring();
            seen.neighbours.assign(panel.GetNeighbours().begin(), panel.GetNeighbours().end());
            for (int32_t i : {5, 2, 7, 10}) {
                seen.expected.push_back(softEdges.GetOutput(i));
            }
            // The frame's left strip, outside every cell.
            ASSERT_TRUE(input.ClickUntil(chooser, wxPoint(SWScreenWarpOutputSelectionWidget::kMargin - 3, 20),
                                         [&] { return dialog.GetSelectedOutput() == 999; }));
            seen.frameTitle = dialog.GetTitle().ToStdWstring();
            seen.frameSelected = chooser.GetSelectedOutput();

            // Output A1 in linear mode: its points doubled and halved across and down.
            ASSERT_TRUE(input.ClickUntil(chooser, CellCentre(chooser, 0), [&] { return dialog.GetSelectedOutput() == 0; }));
            auto& mode = Find<wxComboBox>(dialog, "ID_GEOMCORR_SWMODE");
            ASSERT_TRUE(ChooseItem(input, mode, 1));
            GeometricCorrectionOutput& a1 = *geometric.GetOutput(0);
            const auto step = [&](const char* button, const std::function<int32_t()>& count,
                                  std::vector<int32_t>& counts, bool up) {
                auto& control = Find<wxButton>(dialog, button);
                for (int i = 0; i < 8 && control.IsEnabled(); ++i) {
                    const int32_t before = count();
                    input.ClickUntil(control, Middle(control), [&] { return count() != before; });
                    counts.push_back(count());
                    if (!up && count() == 2) {
                        break;
                    }
                }
            };
            const auto columns = [&] { return a1.GetColumnCount(); };
            const auto rows = [&] { return a1.GetRowCount(); };
            step("ID_GEOMCORR_ADDHORZCTRPTS", columns, seen.columnsUp, true);
            seen.addColumnsAtLimit = Find<wxButton>(dialog, "ID_GEOMCORR_ADDHORZCTRPTS").IsEnabled();
            step("ID_GEOMCORR_REMHORZCTRPTS", columns, seen.columnsDown, false);
            step("ID_GEOMCORR_ADDVERTCTRPTS", rows, seen.rowsUp, true);
            seen.addRowsAtLimit = Find<wxButton>(dialog, "ID_GEOMCORR_ADDVERTCTRPTS").IsEnabled();
            step("ID_GEOMCORR_REMVERTCTRPTS", rows, seen.rowsDown, false);
            ASSERT_TRUE(ChooseItem(input, mode, 3));
            seen.nurbs = {a1.GetColumnCount(), a1.GetRowCount()};

            // B1 has a kind of its own; curve chosen for the overall output
            // reaches only the outputs set to none.
            ASSERT_TRUE(input.ClickUntil(chooser, CellCentre(chooser, 4), [&] { return dialog.GetSelectedOutput() == 4; }));
            ASSERT_TRUE(ChooseItem(input, mode, 1));
            ASSERT_TRUE(input.ClickUntil(chooser, wxPoint(SWScreenWarpOutputSelectionWidget::kMargin - 3, 20),
                                         [&] { return dialog.GetSelectedOutput() == 999; }));
            ASSERT_TRUE(ChooseItem(input, mode, 2));
            seen.kindsAfterOverallCurve.push_back(geometric.GetOverall().GetType());
            for (int32_t i = 0; i < geometric.GetOutputCount(); ++i) {
                seen.kindsAfterOverallCurve.push_back(geometric.GetOutput(i)->GetType());
            }

            auto& test = Find<XevToggleButton>(dialog, "ID_GEOMCORR_SHOWTESTSCREEN");
            for (int i = 0; i < 4; ++i) {
                const float before = setup->GetValue();
                input.ClickUntil(test, Middle(test), [&] { return setup->GetValue() != before; });
                seen.setup.push_back(setup->GetValue());
                seen.lit.push_back(test.GetState());
            }
            KeepDialogScreenshot(dialog, "screen-warp-geometric-correction.png");

            // The warp view as the screen shows it: its drawing reaches its
            // right edge (a surface left at an older, smaller size leaves a
            // black band there).
            auto& view = Find<wxWindow>(dialog, "ID_LENSCORRECTIONGRID");
            view.Refresh();
            view.Update();
            DialogInput::Settle();
            const wxImage shown = ScreenshotOfWindow(&view);
            seen.view = shown.GetSize();
            seen.blackColumns = 0;
            for (int x = shown.GetWidth() - 1; x >= 0; --x) {
                bool black = true;
                for (int y = 0; y < shown.GetHeight() && black; ++y) {
                    black = shown.GetRed(x, y) < 16 && shown.GetGreen(x, y) < 16 && shown.GetBlue(x, y) < 16;
                }
                if (!black) {
                    break;
                }
                ++seen.blackColumns;
            }
        }));
    }));
    EXPECT_EQ(seen.chooser, wxSize(300, 65));
    EXPECT_EQ(seen.cellTitle, L"Geometric Correction: Output B3");
    EXPECT_EQ(seen.neighbours, seen.expected);
    EXPECT_EQ(seen.frameTitle, L"Geometric Correction: Overall Output");
    EXPECT_EQ(seen.frameSelected, 999);
    EXPECT_EQ(seen.columnsUp, (std::vector<int32_t>{3, 5, 9, 17, 33}));
    EXPECT_FALSE(seen.addColumnsAtLimit);
    EXPECT_EQ(seen.columnsDown, (std::vector<int32_t>{17, 9, 5, 3, 2}));
    EXPECT_EQ(seen.rowsUp, (std::vector<int32_t>{3, 5, 9, 17, 33}));
    EXPECT_FALSE(seen.addRowsAtLimit);
    EXPECT_EQ(seen.rowsDown, (std::vector<int32_t>{17, 9, 5, 3, 2}));
    EXPECT_EQ(seen.nurbs, std::make_pair(4, 4));
    // Overall curve; A1 NURBS and B1 linear keep theirs; the rest become curve.
    std::vector<int32_t> kinds(13, GeometricCorrectionOutput::kCurve);
    kinds[1] = GeometricCorrectionOutput::kBezier;
    kinds[5] = GeometricCorrectionOutput::kLinear;
    EXPECT_EQ(seen.kindsAfterOverallCurve, kinds);
    ASSERT_EQ(seen.setup.size(), 4u);
    EXPECT_FLOAT_EQ(seen.setup[0], 0.2F);
    EXPECT_FLOAT_EQ(seen.setup[1], 0.4F);
    EXPECT_FLOAT_EQ(seen.setup[2], 0.6F);
    EXPECT_FLOAT_EQ(seen.setup[3], 0.0F);
    EXPECT_EQ(seen.lit, (std::vector<bool>{true, true, true, false}));
    EXPECT_GT(seen.view.x, 0);
    EXPECT_EQ(seen.blackColumns, 0) << "of the warp view's " << seen.view.x << " columns";
}


// Every value of the two settings equals what the files hold when read back.
void ExpectSavedAsShown(const GeometricCorrectionSettings& geometric, const CustomSoftEdgeSettings& softEdges)
{
    GeometricCorrectionSettings geometricBack;
    ASSERT_TRUE(geometricBack.Load());
    ASSERT_EQ(geometricBack.GetOutputCount(), geometric.GetOutputCount());
    for (int32_t i = -1; i < geometric.GetOutputCount(); ++i) {
        const GeometricCorrectionOutput& shown = i < 0 ? geometric.GetOverall() : *geometric.GetOutput(i);
        const GeometricCorrectionOutput& back = i < 0 ? geometricBack.GetOverall() : *geometricBack.GetOutput(i);
        EXPECT_EQ(back.GetType(), shown.GetType()) << i;
        EXPECT_EQ(back.GetControlPoints(), shown.GetControlPoints()) << i;
    }
    CustomSoftEdgeSettings softBack;
    ASSERT_TRUE(softBack.Load());
    EXPECT_EQ(softBack.GetUseCustomSettings(), softEdges.GetUseCustomSettings());
    EXPECT_EQ(softBack.GetUseSymetricValues(), softEdges.GetUseSymetricValues());
    ASSERT_EQ(softBack.GetOutputCount(), softEdges.GetOutputCount());
    for (int32_t i = 0; i < softEdges.GetOutputCount(); ++i) {
        for (size_t edge = 0; edge < 4; ++edge) {
            const SoftEdgeFade& shown = softEdges.GetOutput(i)->edges[edge];
            const SoftEdgeFade& back = softBack.GetOutput(i)->edges[edge];
            EXPECT_TRUE(back.FadeEquals(shown)) << i << " " << edge;
            EXPECT_EQ(back.gammaLock, shown.gammaLock) << i << " " << edge;
        }
    }
    EXPECT_TRUE(softBack.GetGlobalSoftEdge().FadeEquals(const_cast<CustomSoftEdgeSettings&>(softEdges).GetGlobalSoftEdge()));
}

// The red levels of the running output beside the seam in its middle (a
// 2 x 1 wall), at distances that are shares of its width, on A1's side and
// on A2's, along a row the screen-warp dialog leaves uncovered. Each is the
// brightest within kSeamRadius pixels, so the test screen's thin lines are
// not taken for the blend.
constexpr std::array<double, 5> kSeamDistances{0.005, 0.01, 0.02, 0.03, 0.1};
constexpr int kSeamRadius = 4;
constexpr int kSeamRow = 100;
// Filtering and rounding between the ramp and the screen.
constexpr int kSeamTolerance = 24;

struct SeamLevels {
    std::vector<int> a1;
    std::vector<int> a2;
    int width = 0;
};

SeamLevels ReadSeam()
{
    const ZelTest::CapturedWindow output = ZelTest::CaptureWindowTitled(EngineAdapter::kOutputWindowTitle);
    SeamLevels levels;
    if (output.width < 100 || output.height <= kSeamRow) {
        return levels;
    }
    levels.width = output.width;
    const int seam = output.width / 2;
    for (const double share : kSeamDistances) {
        const int at = static_cast<int>(std::lround(share * output.width));
        int a1 = 0;
        int a2 = 0;
        for (int k = -kSeamRadius; k <= kSeamRadius; ++k) {
            a1 = std::max<int>(a1, output.At(seam - 1 - at + k, kSeamRow).r);
            a2 = std::max<int>(a2, output.At(seam + at + k, kSeamRow).r);
        }
        levels.a1.push_back(a1);
        levels.a2.push_back(a2);
    }
    return levels;
}

// What the edge's fade gives at those distances on white: its ramp runs
// from the seam across a strip of kStripShare x its width of the output's
// width, read at the farthest pixel of each reading.
std::vector<int> ExpectedSeam(const SoftEdgeFade& fade, int width)
{
    const SoftEdgeRamp::Words ramp =
        SoftEdgeRamp::Compute(fade.fadeCurve, fade.centreLum, fade.gamma[0], fade.gamma[1], fade.gamma[2]);
    const double strip = SoftEdgeCells::kStripShare * fade.width * width;
    std::vector<int> levels;
    for (const double share : kSeamDistances) {
        const double along = (std::lround(share * width) + kSeamRadius + 0.5) / strip;
        const int texel = std::min(static_cast<int>(along * SoftEdgeRamp::kLength), SoftEdgeRamp::kLength - 1);
        levels.push_back(along >= 1.0 ? 255 : static_cast<int>((ramp[static_cast<size_t>(texel)] >> 16) & 0xFF));
    }
    return levels;
}

TEST_F(XevStartupTest, TheSoftEdgePageEditsTheRunningWallByRealDragsAndTypingAndClosingSavesBothFiles)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("SOFTEDGEX=\"2\" SOFTEDGEY=\"1\" WIDTH=\"1280\" HEIGHT=\"720\" AUTOFULLSCREEN=\"1\" FITTOSCREEN=\"0\"");
    struct Seen {
        std::vector<std::string> fresh;
        bool linkPressed = false;
        bool freshDisabled = false;
        float mirroredLeft = -1.0F;
        float mirroredRight = -1.0F;
        float typed = -1.0F;
        int typedSlider = -1;
        std::string limitedText;
        float limited = -1.0F;
        std::string backText;
        float back = -1.0F;
        std::string hostileText;
        float hostile = -1.0F;
        std::array<int, 3> gammaSliders{};
        std::array<float, 3> gammas{};
        bool customTicked = false;
        bool enabledAtOnce = false;
        bool gridWhileOpen = false;
        SeamLevels seamBefore;
        SeamLevels seamAfter;
        std::vector<int> seamExpectedA1;
        std::vector<int> seamExpectedA2;
    } seen;
    bool gridAfter = true;
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        GeometricCorrectionSettings& geometric = MasterControl::Instance()->GetGeometricCorrectionSettings();
        CustomSoftEdgeSettings& softEdges = MasterControl::Instance()->GetCustomSoftEdgeSettings();
        EXPECT_TRUE(UseScreenWarpDialog([&](SWScreenWarpDialog& dialog) {
            WidgetInput input;
            auto& grid = Find<XevToggleButton>(dialog, "ID_GEOMCORR_SHOWFULLSCREENGRID");
            input.ClickUntil(grid, Middle(grid), [&] { return geometric.GetShowGrid(); });
            seen.gridWhileOpen = geometric.GetShowGrid();
            ASSERT_TRUE(ClickTab(input, Find<wxNotebook>(dialog, "ID_GEOMCORRDIAGNOTEBOOK"), 1));
            for (const char* name : {"ID_GEOMCORR_LEFT_WIDTH_VALTXTINPUT", "ID_GEOMCORR_LEFT_CURVE_VALTXTINPUT",
                                     "ID_GEOMCORR_LEFT_CENTERV_VALTXTINPUT", "ID_GEOMCORR_LEFT_GAMMA_R_VALTXTINPUT"}) {
            seen.fresh.push_back(Find<wxTextCtrl>(dialog, name).GetValue().ToStdString());
            }
            seen.linkPressed = Find<wxToggleButton>(dialog, "ID_GAMMA_LINK_LEFT3").GetValue();
            seen.freshDisabled = !Find<wxSlider>(dialog, "ID_GEOMCORR_LEFT_WIDTH").IsEnabled();

            // Output A2: its left edge faces A1's right edge. Symmetric
            // values off: the width slider mirrors all the same.
            auto& symmetric = Find<wxCheckBox>(dialog, "ID_SYMETRIC_VALUE_CHECKBOX");
            if (symmetric.GetValue()) {
                input.ClickUntil(symmetric, Middle(symmetric), [&] { return !softEdges.GetUseSymetricValues(); });
            }
            // A1's left edge faces no neighbour: off until ticked.
            auto& enable = Find<wxCheckBox>(dialog, "ID_GEOMCORR_LEFT_ENABLE");
            ASSERT_TRUE(input.ClickUntil(enable, wxPoint(8, enable.GetClientSize().y / 2),
                                         [&] { return softEdges.GetOutput(0)->edges[0].enabled; }));
            seen.customTicked = Find<wxCheckBox>(dialog, "ID_GEOMCORR_USECUSTOMSOFTEDGE").GetValue();
            seen.enabledAtOnce = Find<wxSlider>(dialog, "ID_GEOMCORR_LEFT_WIDTH").IsEnabled();
            auto& chooser = Find<SWScreenWarpOutputSelectionWidget>(dialog, "ID_GEOMCORR_OUTPUTSELECTION");
            ASSERT_TRUE(input.ClickUntil(chooser, CellCentre(chooser, 1), [&] { return dialog.GetSelectedOutput() == 1; }));
            auto& width = Find<wxSlider>(dialog, "ID_GEOMCORR_LEFT_WIDTH");
            // The test screen's white under the wall, so that the blend shows.
            auto& testScreen = Find<XevToggleButton>(dialog, "ID_GEOMCORR_SHOWTESTSCREEN");
            const ControlVariable* setup = MasterControl::Instance()->FindVariable(MakeFourCharCode("SEST"));
            for (int i = 0; i < 2; ++i) {
                const float before = setup->GetValue();
                input.ClickUntil(testScreen, Middle(testScreen), [&] { return setup->GetValue() != before; });
            }
            const auto white = [](const std::vector<int>& levels) {
                return !levels.empty() && *std::min_element(levels.begin(), levels.end()) >= 235;
            };
            PumpProgram([&] {
                const SeamLevels levels = ReadSeam();
                return white(levels.a1) && white(levels.a2);
            });
            seen.seamBefore = ReadSeam();
            EXPECT_TRUE(input.DragSliderTo(width, 100));
            const auto near = [](const std::vector<int>& levels, const std::vector<int>& expected) {
                if (levels.size() != expected.size()) {
                    return false;
                }
                for (size_t i = 0; i < levels.size(); ++i) {
                    if (std::abs(levels[i] - expected[i]) > kSeamTolerance) {
                        return false;
                    }
                }
                return true;
            };
            const int outputWidth = seen.seamBefore.width;
            seen.seamExpectedA1 = ExpectedSeam(softEdges.GetOutput(0)->edges[SoftEdgeScreenOutput::kRight], outputWidth);
            seen.seamExpectedA2 = ExpectedSeam(softEdges.GetOutput(1)->edges[SoftEdgeScreenOutput::kLeft], outputWidth);
            PumpProgram([&] {
                const SeamLevels levels = ReadSeam();
                return near(levels.a1, seen.seamExpectedA1) && near(levels.a2, seen.seamExpectedA2);
            });
            seen.seamAfter = ReadSeam();
            seen.mirroredLeft = softEdges.GetOutput(1)->edges[SoftEdgeScreenOutput::kLeft].width;
            seen.mirroredRight = softEdges.GetOutput(0)->edges[SoftEdgeScreenOutput::kRight].width;

            auto& widthText = Find<wxTextCtrl>(dialog, "ID_GEOMCORR_LEFT_WIDTH_VALTXTINPUT");
            input.TypeInto(widthText, "144");
            seen.typed = softEdges.GetOutput(1)->edges[0].width;
            seen.typedSlider = width.GetValue();
            widthText.SetFocus();
            DialogInput::Settle();
            widthText.SelectAll();
            input.Simulator().Text("300");
            PumpProgram([&] { return widthText.GetValue() == "288.00"; });
            seen.limitedText = widthText.GetValue().ToStdString();
            seen.limited = softEdges.GetOutput(1)->edges[0].width;
            input.TypeInto(widthText, "144");
            PasteInto(input, widthText, "1.2x");
            seen.backText = widthText.GetValue().ToStdString();
            seen.back = softEdges.GetOutput(1)->edges[0].width;
            PasteInto(input, widthText, std::string(400, '7'));
            seen.hostileText = widthText.GetValue().ToStdString();
            seen.hostile = softEdges.GetOutput(1)->edges[0].width;

            auto& red = Find<wxSlider>(dialog, "ID_GEOMCORR_LEFT_GAMMA_R");
            EXPECT_TRUE(input.DragSliderTo(red, 1200));
            seen.gammaSliders = {red.GetValue(), Find<wxSlider>(dialog, "ID_GEOMCORR_LEFT_GAMMA_G").GetValue(),
                                 Find<wxSlider>(dialog, "ID_GEOMCORR_LEFT_GAMMA_B").GetValue()};
            for (size_t c = 0; c < 3; ++c) {
                seen.gammas[c] = softEdges.GetOutput(1)->edges[0].gamma[c];
            }
            KeepDialogScreenshot(dialog, "screen-warp-soft-edge.png");
        }));
        gridAfter = geometric.GetShowGrid();
        ExpectSavedAsShown(geometric, softEdges);
    }));
    EXPECT_EQ(seen.fresh, (std::vector<std::string>{"0.00", "100.00", "1.0000", "2.20"}));
    EXPECT_TRUE(seen.linkPressed);
    EXPECT_TRUE(seen.freshDisabled);
    EXPECT_TRUE(seen.customTicked);
    EXPECT_TRUE(seen.enabledAtOnce);
    EXPECT_FLOAT_EQ(seen.mirroredLeft, 0.2F);
    EXPECT_FLOAT_EQ(seen.mirroredRight, 0.2F);
    EXPECT_FLOAT_EQ(seen.typed, 0.5F);
    EXPECT_EQ(seen.typedSlider, 250);
    EXPECT_EQ(seen.limitedText, "288.00");
    EXPECT_FLOAT_EQ(seen.limited, 1.0F);
    EXPECT_EQ(seen.backText, "144.00");
    EXPECT_FLOAT_EQ(seen.back, 0.5F);
    EXPECT_EQ(seen.hostileText, "144.00");
    EXPECT_FLOAT_EQ(seen.hostile, 0.5F);
    EXPECT_EQ(seen.gammaSliders, (std::array<int, 3>{1200, 1200, 1200}));
    for (float gamma : seen.gammas) {
        EXPECT_FLOAT_EQ(gamma, 2.4F);
    }
    EXPECT_TRUE(seen.gridWhileOpen);
    EXPECT_FALSE(gridAfter);
    // No blend before the drag: white up to the seam on both sides; after
    // it the ramp of each facing edge, dark at the seam.
    EXPECT_EQ(seen.seamBefore.a1, std::vector<int>(kSeamDistances.size(), 255));
    EXPECT_EQ(seen.seamBefore.a2, std::vector<int>(kSeamDistances.size(), 255));
    ASSERT_EQ(seen.seamAfter.a1.size(), kSeamDistances.size());
    ASSERT_EQ(seen.seamAfter.a2.size(), kSeamDistances.size());
    for (size_t i = 0; i < kSeamDistances.size(); ++i) {
        EXPECT_NEAR(seen.seamAfter.a1[i], seen.seamExpectedA1[i], kSeamTolerance) << kSeamDistances[i];
        EXPECT_NEAR(seen.seamAfter.a2[i], seen.seamExpectedA2[i], kSeamTolerance) << kSeamDistances[i];
    }
    EXPECT_LT(seen.seamAfter.a2[0], 60);
}

TEST_F(XevStartupTest, ScreenWarpFilesThatCannotBeSavedAreToldWithTheirNames)
{
    // The media hub server listens on every interface.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("SOFTEDGEX=\"2\" SOFTEDGEY=\"1\"");
    // A folder where each file goes: neither can replace it.
    fs::create_directories(dir_.path() / "library" / "GeometricSettings.xml" / "kept");
    fs::create_directories(dir_.path() / "library" / "CustomSoftEdgeSettings.xml" / "kept");
    ASSERT_TRUE(Run({"-fixture"}, [&] {
        ASSERT_NE(RunningEngine(), nullptr);
        messages_->shown.clear();
        EXPECT_TRUE(UseScreenWarpDialog([](SWScreenWarpDialog&) {}));
    }));
    std::vector<std::wstring> told;
    for (const RecordingMessageBox::Message& message : messages_->shown) {
        if (message.caption == L"Error") {
            EXPECT_EQ(message.style & wxICON_ERROR, wxICON_ERROR);
            told.push_back(message.text);
        }
    }
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find(L"\"GeometricSettings.xml\" could not be saved: the file could not be written"),
              std::wstring::npos);
    EXPECT_NE(told[1].find(L"\"CustomSoftEdgeSettings.xml\" could not be saved"), std::wstring::npos);
    EXPECT_TRUE(fs::is_directory(dir_.path() / "library" / "GeometricSettings.xml" / "kept"));
}

} // namespace

namespace {

// The texts our own widgets paint (a cell's mapping card, a media slot's
// label, the rate meter's numbers), which no control of the toolkit measures.
std::vector<ZelTest::WxWindowFit::DrawnText> PaintedTexts(const wxWindow& window)
{
    std::vector<ZelTest::WxWindowFit::DrawnText> texts;
    if (const auto* card = dynamic_cast<const XevCellMappingText*>(&window); card != nullptr) {
        for (const XevCellMappingText::TextPlace& text : card->TextPlaces()) {
            texts.push_back({wxString(text.text).utf8_string(), text.place});
        }
    }
    if (const auto* slot = dynamic_cast<const XevMediaFilesItem*>(&window); slot != nullptr) {
        const XevMediaFilesItem::DrawnLabel& label = slot->GetDrawnLabel();
        texts.push_back({wxString(label.text).utf8_string(), label.place});
    }
    if (const auto* meter = dynamic_cast<const XevStatusText*>(&window); meter != nullptr) {
        for (const XevStatusText::TextPlace& text : meter->TextPlaces()) {
            texts.push_back({wxString(text.text).utf8_string(), text.place, text.row});
        }
    }
    return texts;
}

// What the toolkit complained of on the standard error since it was last
// asked (while the watch of its messages lives), told as a problem of the
// window with the controls it lays out in less room than it asks for.
void ToolkitComplaints(wxWindow& window, std::vector<std::string>& problems, const std::string& where = "")
{
    ZelTest::ToolkitMessages* messages = ZelTest::ToolkitMessages::Active();
    const std::vector<std::string> told = messages != nullptr ? messages->Take() : std::vector<std::string>();
    if (told.empty()) {
        return;
    }
    std::string problem = ZelTest::WxWindowFit::Title(window) + where + ": " + ZelTest::ToolkitMessages::Summary(told);
    const std::vector<std::string> squeezed = ZelTest::WxWindowFit::Squeezed(window);
    for (size_t i = 0; i < squeezed.size(); ++i) {
        problem += (i == 0 ? "; squeezed: " : "; ") + squeezed[i];
    }
    problems.push_back(problem);
}

// The window's own check and one for each page of every book control in it,
// at the size it has now; with what the toolkit complained of meanwhile.
void CheckEveryPage(wxWindow& window, std::vector<std::string>& problems)
{
    window.Layout();
    wxTheApp->Yield(true);
    for (const std::string& problem : ZelTest::WxWindowFit::Problems(window, PaintedTexts)) {
        problems.push_back(problem);
    }
    ToolkitComplaints(window, problems);
    std::vector<wxBookCtrlBase*> books;
    std::function<void(wxWindow&)> find = [&](wxWindow& parent) {
        for (wxWindow* child : parent.GetChildren()) {
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(child); book != nullptr && book->IsShown()) {
                books.push_back(book);
            }
            if (child != nullptr && !child->IsTopLevel()) {
                find(*child);
            }
        }
    };
    find(window);
    for (wxBookCtrlBase* book : books) {
        const int shown = book->GetSelection();
        for (size_t page = 0; page < book->GetPageCount(); ++page) {
            if (static_cast<int>(page) == shown) {
                continue;
            }
            book->ChangeSelection(page);
            window.Layout();
            wxTheApp->Yield(true);
            for (const std::string& problem : ZelTest::WxWindowFit::Problems(*book->GetPage(page), PaintedTexts)) {
                problems.push_back(problem + " (page \"" + book->GetPageText(page).utf8_string() + "\")");
            }
            ToolkitComplaints(window, problems, " (page \"" + book->GetPageText(page).utf8_string() + "\")");
            // A page shows something to read or use.
            const wxWindowList& parts = book->GetPage(page)->GetChildren();
            if (std::none_of(parts.begin(), parts.end(), [](const wxWindow* part) { return part->IsShown(); })) {
                problems.push_back(ZelTest::WxWindowFit::Title(window) + ": the page \"" +
                                   book->GetPageText(page).utf8_string() + "\" is empty");
            }
        }
        if (shown != wxNOT_FOUND) {
            book->ChangeSelection(static_cast<size_t>(shown));
        }
    }
}

// The window as it opens, then at its minimum size; with ZEL_DOCS_SCREENSHOTS
// naming a folder, its picture as it opens goes there as the picture's name.
std::vector<std::string> CheckAtBothSizes(wxTopLevelWindow& window, const std::string& picture)
{
    std::vector<std::string> problems;
    CheckEveryPage(window, problems);
    KeepDialogScreenshot(window, (picture + ".png").c_str());
    const wxSize opened = window.GetSize();
    const wxSize least = window.GetEffectiveMinSize();
    if (least.x > 0 && least.y > 0 && least != opened) {
        window.SetSize(least);
        std::vector<std::string> small;
        CheckEveryPage(window, small);
        for (const std::string& problem : small) {
            problems.push_back(problem + " (at the minimum size " + std::to_string(least.x) + " x " +
                               std::to_string(least.y) + ")");
        }
        window.SetSize(opened);
    }
    return problems;
}

// The window at a client height below the one it opens with, its width
// kept; none when it opens that low or cannot be made so low.
std::vector<std::string> CheckAtClientHeight(wxTopLevelWindow& window, int height)
{
    std::vector<std::string> problems;
    const wxSize opened = window.GetSize();
    const wxSize client = window.GetClientSize();
    const wxSize least = window.GetEffectiveMinSize();
    if (client.y <= height || least.y > opened.y - client.y + height) {
        return problems;
    }
    window.SetClientSize(client.x, height);
    std::vector<std::string> lower;
    CheckEveryPage(window, lower);
    const wxSize has = window.GetClientSize();
    for (const std::string& problem : lower) {
        problems.push_back(problem + " (at the client size " + std::to_string(has.x) + " x " +
                           std::to_string(has.y) + ")");
    }
    window.SetSize(opened);
    window.Layout();
    wxTheApp->Yield(true);
    return problems;
}

// The screen's pixels over the window's place on it, read from the root
// window: whatever windows, the engine's own among them, show there.
std::vector<ZelTest::Bgra> ScreenPixelsOver(const wxWindow& window)
{
    const wxRect place = window.GetScreenRect();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || place.IsEmpty()) {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
        return {};
    }
    XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
    std::vector<ZelTest::Bgra> pixels;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), place.x, place.y,
                                  static_cast<unsigned>(place.width), static_cast<unsigned>(place.height), AllPlanes,
                                  ZPixmap)) {
        for (int y = 0; y < place.height; ++y) {
            for (int x = 0; x < place.width; ++x) {
                const unsigned long value = XGetPixel(image, x, y);
                pixels.push_back({static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                                  static_cast<uint8_t>((value >> 16) & 0xFF), 255});
            }
        }
        XDestroyImage(image);
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return pixels;
}

// The layer previews of the program, nothing playing, as the
// screen shows them once the engine drew them: the grid's background and
// its cells' numbers in the caption grey, not a panel of one colour.
std::vector<std::string> LayerPreviewsProblems(wxFrame& frame)
{
    auto* panel = dynamic_cast<XevFastLayerPreviewsPanel*>(frame.FindWindow(XRCID("ID_FAST_PREVIEW_PANEL")));
    if (panel == nullptr || !panel->IsShownOnScreen()) {
        return {ZelTest::WxWindowFit::Title(frame) + ": the layer previews are not shown"};
    }
    constexpr ZelTest::Bgra kGridBackground{31, 27, 25, 255};
    constexpr ZelTest::Bgra kNumbers{166, 166, 166, 255};
    const auto count = [](const std::vector<ZelTest::Bgra>& pixels, const ZelTest::Bgra& colour) {
        return std::count_if(pixels.begin(), pixels.end(), [&](const ZelTest::Bgra& p) {
            return p.r == colour.r && p.g == colour.g && p.b == colour.b;
        });
    };
    std::vector<ZelTest::Bgra> shown;
    const bool drawn = PumpProgram(
        [&] {
            shown = ScreenPixelsOver(*panel);
            return count(shown, kGridBackground) > 0 && count(shown, kNumbers) > 0;
        });
    if (drawn) {
        return {};
    }
    std::string colour = "nothing";
    if (!shown.empty()) {
        const ZelTest::Bgra& first = shown.front();
        const bool one = count(shown, first) == static_cast<long>(shown.size());
        colour = (one ? "one colour (" : "first pixel (") + std::to_string(first.r) + ", " + std::to_string(first.g) +
                 ", " + std::to_string(first.b) + ")";
    }
    const wxRect place = panel->GetScreenRect();
    return {ZelTest::WxWindowFit::Title(frame) + ": the layer previews at " + std::to_string(place.x) + ", " +
            std::to_string(place.y) + ", " + std::to_string(place.width) + " x " + std::to_string(place.height) +
            " show no numbered cells on the screen: " + colour + ", grid background on " +
            std::to_string(count(shown, kGridBackground)) + " and number grey on " +
            std::to_string(count(shown, kNumbers)) + " pixels"};
}

// The pop-up windows over the screen (menus), seen from a connection of
// their own: also while the toolkit runs a menu's loop.
int ShownPopups()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int shown = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes popup{};
            if (XGetWindowAttributes(display, children[i], &popup) != 0 && popup.map_state == IsViewable &&
                popup.override_redirect != 0 && popup.width > 1 && popup.height > 1) {
                ++shown;
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    XCloseDisplay(display);
    return shown;
}

// Every dialog the program's resources hold, by name, with the class the
// program makes it as (empty for the toolkit's own).
std::map<std::string, std::string> ResourceDialogClasses()
{
    std::map<std::string, std::string> names;
    wxXmlDocument resources;
    if (!resources.Load(wxString((fs::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc").string()))) {
        return names;
    }
    for (wxXmlNode* node = resources.GetRoot()->GetChildren(); node != nullptr; node = node->GetNext()) {
        if (node->GetType() == wxXML_ELEMENT_NODE && node->GetAttribute("class") == "wxDialog") {
            names[node->GetAttribute("name").utf8_string()] = node->GetAttribute("subclass").utf8_string();
        }
    }
    return names;
}

std::set<std::string> ResourceDialogs()
{
    std::set<std::string> names;
    for (const auto& [name, subclass] : ResourceDialogClasses()) {
        names.insert(name);
    }
    return names;
}

// The picture of the dialog of that name in the documentation's folder.
std::string PictureOf(const std::string& dialog)
{
    static const std::map<std::string, std::string> kNamed = {
        {"ID_PREFERENCES", "preferences"},          {"ID_TEXT_DIALOG", "text-library"},
        {"ID_TIMECODE_DIALOG", "timecode-library"}, {"ID_LIBRARY_DLG", "library"},
        {"ID_OUTPUT_DIALOG", "outputs"},            {"ID_ABOUT_DIALOG", "about"},
        {"ID_SHOWSETTINGS_NEW", "show-settings"},
        {"ID_LOADCONTROLLERTEMPLATE", "load-controller-template"},
        {"ID_SAVECURRENTCONTROLLERMAPPING", "save-controller-template"},
        {"ID_RENAMECONTROLMAPPING", "rename-controller-template"},
        {"ID_RESETCONTROLLERTEMPLATE", "reset-controller-template"}};
    if (const auto found = kNamed.find(dialog); found != kNamed.end()) {
        return found->second;
    }
    std::string picture = dialog.rfind("ID_", 0) == 0 ? dialog.substr(3) : dialog;
    for (char& c : picture) {
        c = c == '_' || c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return picture;
}

// While it lives, each dialog that comes on the screen, however it was
// opened, is looked at inside its own loop: its picture as the display shows
// it, then its fit at both sizes on every page; then what opens from it is
// opened (and looked at in turn), and it is closed. A timer of its own asks:
// a modal loop runs timers.
class DialogWalk {
public:
    // What the dialog of that name opens from it, as its buttons do.
    using Openers = std::map<std::string, std::function<void(wxDialog&)>>;

    DialogWalk(std::string edition, Openers openers) : edition_(std::move(edition)), openers_(std::move(openers))
    {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        timer_.Start(50);
    }
    ~DialogWalk() { timer_.Stop(); }
    DialogWalk(const DialogWalk&) = delete;
    DialogWalk& operator=(const DialogWalk&) = delete;

    const std::set<std::string>& Opened() const noexcept { return opened_; }
    const std::vector<std::string>& Problems() const noexcept { return problems_; }
    size_t Looked() const noexcept { return looked_; }

    // Until the dialogs this one opened are looked at and closed.
    bool WaitClosed(wxWindow* frame) const
    {
        return ShowSettingsSession::Pump([&] { return looking_ == 0 && ShownDialogsOf(frame).empty(); });
    }

private:
    static std::set<wxWindow*> ShownDialogsOf(wxWindow* frame)
    {
        std::set<wxWindow*> shown;
        for (wxWindow* window : wxTopLevelWindows) {
            if (window != frame && window->IsShown() && dynamic_cast<wxDialog*>(window) != nullptr &&
                dynamic_cast<ZelSplashScreenWidget*>(window) == nullptr && !wxTheApp->IsScheduledForDestruction(window)) {
                shown.insert(window);
            }
        }
        return shown;
    }

    void Look()
    {
        // A closed dialog's place may be taken by a new one.
        for (auto it = handled_.begin(); it != handled_.end();) {
            const bool alive = std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), *it) != wxTopLevelWindows.end();
            it = alive && (*it)->IsShown() ? std::next(it) : handled_.erase(it);
        }
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            // The start-up's splash goes on its own.
            if (dialog == nullptr || !dialog->IsShown() || handled_.count(dialog) != 0 ||
                dynamic_cast<ZelSplashScreenWidget*>(dialog) != nullptr || wxTheApp->IsScheduledForDestruction(dialog)) {
                continue;
            }
            handled_.insert(dialog);
            ++looking_;
            LookAt(*dialog);
            --looking_;
            // The list changed while the dialog was looked at.
            return;
        }
    }

    void LookAt(wxDialog& dialog)
    {
        ++looked_;
        std::string name = dialog.GetName().utf8_string();
        // A dialog the program names after what it shows is known by its class.
        const std::string made = wxString(dialog.GetClassInfo()->GetClassName()).utf8_string();
        for (const auto& [resource, subclass] : classes_) {
            if (!subclass.empty() && subclass == made) {
                name = resource;
            }
        }
        // One of the toolkit's, as a message box, by its title.
        if (classes_.count(name) == 0 && !dialog.GetTitle().empty()) {
            name = "message " + dialog.GetTitle().utf8_string();
        }
        opened_.insert(name);
        if (!ShowSettingsSession::WaitOnScreen(dialog)) {
            problems_.push_back(name + ": never shown uppermost on the screen");
        }
        // A dialog gets its time to draw; one that stays black or blank is told.
        std::vector<std::string> drawing;
        ZelTest::WaitUntil(
            [&] {
                DialogInput::Settle();
                drawing = ZelTest::WxWindowFit::DrawingProblems(dialog, ScreenshotOfWindow(&dialog));
                return drawing.empty();
            },
            std::chrono::seconds(3), std::chrono::milliseconds(100));
        problems_.insert(problems_.end(), drawing.begin(), drawing.end());
        for (const std::string& problem : CheckAtBothSizes(dialog, edition_ + PictureOf(name))) {
            problems_.push_back(problem);
        }
        if (const auto opener = openers_.find(name); opener != openers_.end()) {
            // A timer is not served again while its own event runs: the
            // dialogs opened from this one are found by one of their own.
            wxTimer inner;
            inner.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
            inner.Start(50);
            opener->second(dialog);
        }
        if (dialog.IsModal()) {
            dialog.EndModal(wxID_CANCEL);
        } else {
            dialog.Hide();
        }
        // The next dialog may be made where this one was.
        handled_.erase(&dialog);
    }

    std::string edition_;
    Openers openers_;
    std::map<std::string, std::string> classes_ = ResourceDialogClasses();
    wxTimer timer_;
    std::set<wxWindow*> handled_;
    std::set<std::string> opened_;
    std::vector<std::string> problems_;
    size_t looked_ = 0;
    int looking_ = 0;
};

// The recording message box, but for the program's own delete question,
// which is one of its dialogs, and the questions the walk opens from the
// menus, which are the toolkit's message boxes.
class RealDeleteQuestion final : public XevMessageBoxService {
public:
    explicit RealDeleteQuestion(std::shared_ptr<RecordingMessageBox> recording) : recording_(std::move(recording)) {}
    int Show(const std::wstring& text, const std::wstring& caption, long style) override
    {
        if (caption == L"Clear Patch") {
            return real_.Show(text, caption, style);
        }
        return recording_->Show(text, caption, style);
    }
    std::wstring ChooseDirectory(const std::wstring& title, const std::wstring& start) override
    {
        return recording_->ChooseDirectory(title, start);
    }
    bool ConfirmDelete(const std::wstring& text, bool& dontAskAgain) override
    {
        return real_.ConfirmDelete(text, dontAskAgain);
    }

private:
    std::shared_ptr<RecordingMessageBox> recording_;
    WXMessageBoxService real_;
};

// The start-up's splash as the screen shows it, read from a connection of
// its own every few milliseconds while the start-up runs on this thread:
// each picture of it that differs from the one before.
class SplashWatch {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    // The connection is made here: the library reads the environment for it,
    // which the start-up may change meanwhile on its own thread.
    SplashWatch() : display_(XOpenDisplay(nullptr))
    {
        if (display_ != nullptr) {
            thread_ = std::thread([this] { Watch(display_); });
        }
    }
    ~SplashWatch()
    {
        Stop();
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    SplashWatch(const SplashWatch&) = delete;
    SplashWatch& operator=(const SplashWatch&) = delete;

    // Ends the watch; the pictures seen, in their order.
    std::vector<wxImage> Stop()
    {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        std::vector<wxImage> pictures;
        for (std::vector<unsigned char>& rgb : seen_) {
            wxImage picture(kWidth, kHeight, false);
            std::copy(rgb.begin(), rgb.end(), picture.GetData());
            pictures.push_back(std::move(picture));
        }
        seen_.clear();
        return pictures;
    }

private:
    void Watch(Display* display)
    {
        while (!stop_) {
            Window root = 0;
            Window up = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count) != 0) {
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes window{};
                    // The splash is the start-up's only window of its size.
                    if (XGetWindowAttributes(display, children[i], &window) == 0 || window.map_state != IsViewable ||
                        window.width != kWidth || window.height != kHeight) {
                        continue;
                    }
                    // From the screen, as a picture of the whole screen shows it:
                    // the window's own contents leave out what its inner windows draw.
                    int x = 0;
                    int y = 0;
                    Window child = 0;
                    XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
                    XImage* image = XGetImage(display, root, x, y, kWidth, kHeight, AllPlanes, ZPixmap);
                    if (image == nullptr) {
                        continue;
                    }
                    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
                    for (int y = 0; y < kHeight; ++y) {
                        for (int x = 0; x < kWidth; ++x) {
                            const unsigned long pixel = XGetPixel(image, x, y);
                            unsigned char* out = rgb.data() + 3 * (static_cast<size_t>(y) * kWidth + x);
                            out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
                            out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
                            out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
                        }
                    }
                    XDestroyImage(image);
                    if (seen_.empty() || seen_.back() != rgb) {
                        seen_.push_back(std::move(rgb));
                    }
                }
                if (children != nullptr) {
                    XFree(children);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Display* display_ = nullptr;
    std::atomic<bool> stop_ = false;
    std::vector<std::vector<unsigned char>> seen_;
    std::thread thread_;
};

// How many pixels of the place differ clearly between the two pictures.
int Differing(const wxImage& shown, const wxImage& picture, const wxRect& place)
{
    int differing = 0;
    for (int y = place.y; y < place.GetBottom() + 1; ++y) {
        for (int x = place.x; x < place.GetRight() + 1; ++x) {
            const bool inside = x < picture.GetWidth() && y < picture.GetHeight();
            const int red = inside ? picture.GetRed(x, y) : 0;
            const int green = inside ? picture.GetGreen(x, y) : 0;
            const int blue = inside ? picture.GetBlue(x, y) : 0;
            differing += std::abs(shown.GetRed(x, y) - red) + std::abs(shown.GetGreen(x, y) - green) +
                                     std::abs(shown.GetBlue(x, y) - blue) > 96
                             ? 1
                             : 0;
        }
    }
    return differing;
}

// Whether the splash's picture shows one of the program's splash pictures
// and its progress line over it: the band the line is drawn in differs
// from the picture there, the rest above it does not.
bool ShowsProgressLine(const wxImage& shown)
{
    // Where the splash draws its progress line (below it the version line).
    const wxRect line(15, 262, 370, 14);
    const wxRect above(0, 0, 400, 250);
    for (const wchar_t* name : {L"res:bitmaps/splash/zel_image.png", L"res:bitmaps/splash/pravion_st_scr-brz.png",
                                L"res:bitmaps/splash/pravion_st_scr-ultor.png"}) {
        const std::shared_ptr<wxBitmap> bitmap = BitmapResourceService::Instance()->GetBitmap(Path(name));
        if (!bitmap || !bitmap->IsOk()) {
            continue;
        }
        const wxImage picture = bitmap->ConvertToImage();
        // The picture, save a few stray pixels, with a few letters' strokes over it.
        if (Differing(shown, picture, above) < above.width * above.height / 100 &&
            Differing(shown, picture, line) >= 40) {
            return true;
        }
    }
    return false;
}

// The middle of a shown widget of the toolkit on the screen.
std::optional<wxPoint> MiddleOnScreen(GtkWidget* widget)
{
    if (widget == nullptr || !gtk_widget_get_mapped(widget) || gtk_widget_get_window(widget) == nullptr) {
        return std::nullopt;
    }
    GtkAllocation place{};
    gtk_widget_get_allocation(widget, &place);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    return wxPoint(x + place.x + place.width / 2, y + place.y + place.height / 2);
}

// Chooses the command of the frame's menu bar with the mouse, as a person
// does: a click on its menu's title, then one on its item. False when either
// is not on the screen.
bool ClickMenuItem(wxFrame& frame, int id)
{
    wxMenu* menu = nullptr;
    wxMenuItem* item = frame.GetMenuBar() != nullptr ? frame.GetMenuBar()->FindItem(id, &menu) : nullptr;
    if (item == nullptr || menu == nullptr) {
        return false;
    }
    while (menu->GetParent() != nullptr) {
        menu = menu->GetParent();
    }
    wxUIActionSimulator mouse;
    const auto clickAt = [&](GtkWidget* widget) {
        std::optional<wxPoint> at;
        if (!DialogInput::PumpUntil([&] { return (at = MiddleOnScreen(widget)).has_value(); })) {
            return false;
        }
        mouse.MouseMove(*at);
        DialogInput::Settle();
        mouse.MouseClick();
        return true;
    };
    if (!clickAt(menu->m_owner)) {
        return false;
    }
    DialogInput::Settle();
    // The click on the item opens its window, whose loop the walk runs in.
    return clickAt(item->GetMenuItem());
}

// A point of the window's client area that none of its shown children
// covers and its parent shows, where a click reaches the window itself;
// the lowest such, left first, away from the edges.
std::optional<wxPoint> BarePointOf(const wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    const wxWindow* parent = window.GetParent();
    const wxRect shown = parent != nullptr ? wxRect(parent->ClientToScreen(wxPoint(0, 0)), parent->GetClientSize())
                                           : wxRect(window.ClientToScreen(wxPoint(0, 0)), size);
    for (int y = size.y - 4; y >= 4; y -= 2) {
        for (int x = 4; x < size.x - 4; x += 2) {
            const wxPoint at(x, y);
            if (!shown.Contains(window.ClientToScreen(at))) {
                continue;
            }
            const wxWindowList& children = window.GetChildren();
            if (std::none_of(children.begin(), children.end(), [&](const wxWindow* child) {
                    return child->IsShown() && child->GetRect().Inflate(2).Contains(at);
                })) {
                return at;
            }
        }
    }
    return std::nullopt;
}

// A command of a window, as its button or menu item sends it.
void SendCommand(wxWindow& window, wxEventType type, int id, int value = 0)
{
    wxCommandEvent command(type, id);
    command.SetEventObject(&window);
    command.SetInt(value);
    window.GetEventHandler()->ProcessEvent(command);
}

// The dialogs of the resources one edition never opens, each opened by the
// other: the show settings and its controller templates are the simple
// edition's, as are its cells' parameters and its cue player's delete
// question; a rotary button's value entry is on the fixture edition's panels.
const std::map<std::string, std::set<std::string>> kOtherEditionsDialogs = {
    {"-fixture",
     {"ID_SHOWSETTINGS_NEW", "ID_LOADCONTROLLERTEMPLATE", "ID_SAVECURRENTCONTROLLERMAPPING", "ID_RENAMECONTROLMAPPING",
      "ID_RESETCONTROLLERTEMPLATE", "ID_CONFIRMDELETEDIALOG", "ID_PARAMETERS"}},
    {"-simple", {"ID_EDITINPUTVALUE"}}};

} // namespace

class WindowFitTest : public TemplatePageTest, public testing::WithParamInterface<const char*> {};

TEST(WindowFitEditions, EveryDialogOfTheResourcesIsOpenedByOneEditionOrTheOther)
{
    const std::set<std::string>& fixture = kOtherEditionsDialogs.at("-fixture");
    const std::set<std::string>& simple = kOtherEditionsDialogs.at("-simple");
    const std::set<std::string> all = ResourceDialogs();
    ASSERT_FALSE(all.empty());
    for (const std::string& name : all) {
        EXPECT_FALSE(fixture.count(name) != 0 && simple.count(name) != 0) << name << " is opened by neither edition";
    }
    for (const std::set<std::string>* excluded : {&fixture, &simple}) {
        for (const std::string& name : *excluded) {
            EXPECT_EQ(all.count(name), 1U) << name << " is no dialog of the resources";
        }
    }
}

// Every window the menus open shows all its text and every control within
// its window and beside the others, as it opens and at its minimum size.
TEST_P(WindowFitTest, EveryWindowTheMenusOpenShowsAllItsTextAtItsDefaultAndMinimumSize)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const bool simple = std::string(GetParam()) == "-simple";
    // A template of the user's and bindings of the show: the template page's
    // dialogs all open.
    UseDocuments(dir_.path() / "documents");
    WriteShow(TemplateText("the show", kMidiControl));
    WriteUser("Mine", TemplateText("my first", kMidiControl));
    XevMessageBoxService::Install(std::make_shared<RealDeleteQuestion>(messages_));
    std::vector<std::string> problems;
    std::set<std::string> opened;
    // The toolkit's complaints on the standard error fail the run too.
    ZelTest::ToolkitMessages toolkit;
    SplashWatch splash;
    ASSERT_TRUE(Run({GetParam()}, [&] {
        const std::string edition = std::string("pravion-") + (simple ? "simple" : "fixture") + "-";
        // The splash as it showed the start-up's last step it told.
        const std::vector<wxImage> splashes = splash.Stop();
        auto told = std::find_if(splashes.rbegin(), splashes.rend(), ShowsProgressLine);
        if (told == splashes.rend()) {
            problems.push_back("the splash never showed its progress line on the screen (" +
                               std::to_string(splashes.size()) + " pictures of it seen)");
            // The last one seen, as it was.
            told = splashes.rbegin();
        }
        if (const char* folder = std::getenv("ZEL_DOCS_SCREENSHOTS"); folder != nullptr && told != splashes.rend()) {
            told->SaveFile(wxString(folder) + "/" + edition + "splash.png", wxBITMAP_TYPE_PNG);
        }
        ASSERT_NE(RunningEngine(), nullptr);
        wxFrame* frame = ApplicationBase::Get()->GetMainFrame();
        ASSERT_NE(frame, nullptr);
        const auto press = [](wxWindow* window, const char* button) {
            if (window != nullptr) {
                SendCommand(*window, wxEVT_BUTTON, wxXmlResource::GetXRCID(button));
            }
        };
        DialogWalk walk(
            edition,
            {{"ID_PREFERENCES",
              [&](wxDialog& preferences) {
                  press(&preferences, "ID_PREFS_AUTOPATCH");
                  press(&preferences, "ID_PREFS_GEOMETRICORRECTION");
              }},
             {"ID_SHOWSETTINGS_NEW", [&](wxDialog& settings) {
                  auto* page = XRCCTRL(settings, "ID_PANEL_TEMPLATES", XevSimpleModeShowSettingsTemplatePage);
                  auto* list = XRCCTRL(settings, "ID_LISTBOX_TEMPLATES", wxListCtrl);
                  if (page == nullptr || list == nullptr) {
                      return;
                  }
                  // The user's template chosen before each: a dialog's end
                  // may fill the list again.
                  for (const char* button : {"ID_BUTTON_TEMPLATE_LOAD", "ID_BUTTON_TEMPLATE_SAVE",
                                             "ID_BUTTON_TEMPLATE_RENAME", "ID_BUTTON_TEMPLATE_RESET"}) {
                      for (long item = 0; item < list->GetItemCount(); ++item) {
                          const bool mine = list->GetItemText(item) == "Mine";
                          list->SetItemState(item, mine ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
                      }
                      press(page, button);
                  }

              }}});
        // Just above the height where the simple edition's window takes its
        // compact layout, before the window has ever been that low: the
        // normal layout holds everything there too.
        const int lowNormalHeight = XevBrisaFrame::kCompactBelowHeight + 10;
        // Freshly started, nothing playing: the previews show their cells.
        for (const std::string& problem : LayerPreviewsProblems(*frame)) {
            problems.push_back(problem);
        }
        for (const std::string& problem : CheckAtClientHeight(*frame, lowNormalHeight)) {
            problems.push_back(problem);
        }
        // And again at the size the window opened with, before its picture
        // is kept: the engine draws them on its own thread.
        for (const std::string& problem : LayerPreviewsProblems(*frame)) {
            problems.push_back(problem + " (back at the size it opened with)");
        }
        for (const std::string& problem : CheckAtBothSizes(*frame, edition + "main-window")) {
            problems.push_back(problem);
        }
        // The cells beside the cue player, which the row's CUEPLAYER button
        // shows: clicked as a person clicks it.
        if (simple) {
            auto* brisa = dynamic_cast<XevBrisaFrame*>(frame);
            ASSERT_NE(brisa, nullptr);
            ASSERT_NE(brisa->GetPatchWindow(), nullptr);
            // A cell's parameters, which a double click on it opens: with
            // the mouse, on the cell's own background.
            for (wxWindow* child : brisa->GetPatchWindow()->GetChildren()) {
                if (auto* cell = dynamic_cast<XevSimpleModeCell*>(child); cell != nullptr && cell->IsShownOnScreen()) {
                    const std::optional<wxPoint> bare = BarePointOf(*cell);
                    ASSERT_TRUE(bare.has_value()) << "the cell shows none of its own background";
                    const size_t before = walk.Looked();
                    ZelTest::XPointer pointer;
                    const wxPoint at = cell->ClientToScreen(*bare);
                    pointer.MoveTo(at.x, at.y);
                    DialogInput::Settle();
                    // Two clicks in a row, which the toolkit makes one double click.
                    for (int click = 0; click < 2; ++click) {
                        pointer.Button(1, true);
                        pointer.Button(1, false);
                    }
                    // The clicks come through the X server: its dialog opens once they arrive.
                    EXPECT_TRUE(ShowSettingsSession::Pump([&] { return walk.Looked() > before; }))
                        << "the cell's double click opened no window";
                    EXPECT_TRUE(walk.WaitClosed(frame)) << "the cell's double click left a dialog open";
                    break;
                }
            }
            wxWindow* button = brisa->GetPatchWindow()->GetCuePlayerButton();
            ASSERT_NE(button, nullptr);
            wxUIActionSimulator mouse;
            const auto click = [&] {
                mouse.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
                DialogInput::Settle();
                mouse.MouseClick();
                DialogInput::Settle();
            };
            click();
            EXPECT_TRUE(brisa->IsCuePlayerShown());
            int cueCells = 0;
            for (wxWindow* child : brisa->GetPatchWindow()->GetChildren()) {
                if (auto* cell = dynamic_cast<XevSimpleModeCell*>(child); cell != nullptr && cell->IsShown()) {
                    cueCells += cell->IsCueMode() ? 1 : 0;
                }
            }
            EXPECT_GT(cueCells, 0);
            for (const std::string& problem : CheckAtBothSizes(*frame, edition + "main-window-cue-player")) {
                problems.push_back(problem + " (cue player)");
            }
            for (const std::string& problem : CheckAtClientHeight(*frame, lowNormalHeight)) {
                problems.push_back(problem + " (cue player)");
            }
            // The cue properties' pages, which a selected cue shows: a cue
            // added with the bar's add button and its tile clicked, then
            // each page's tab clicked.
            CuePlayerWidgetManager* cues = brisa->GetCuePlayerWidgetManager();
            ASSERT_NE(cues, nullptr);
            XevCuePropertiesPanel* properties = cues->GetPropertiesPanel();
            ASSERT_NE(properties, nullptr);
            const auto clickAt = [&](const wxPoint& at) {
                mouse.MouseMove(at);
                DialogInput::Settle();
                mouse.MouseClick();
                DialogInput::Settle();
            };
            wxWindow* add = cues->GetCueControl()->FindWindow(XevCueControl::kAddButton);
            ASSERT_NE(add, nullptr);
            clickAt(add->GetScreenRect().GetPosition() + add->GetSize() / 2);
            XevCuePlayerViewer* viewer = cues->GetViewer();
            clickAt(viewer->ClientToScreen(wxPoint(60, viewer->GetStripTop() + 80)));
            EXPECT_FALSE(properties->IsListMode()) << "the cue's tile selected no cue";
            const std::pair<int, const char*> tabs[] = {{XevCuePropertiesPanel::kBaseTab, "base"},
                                                        {XevCuePropertiesPanel::kTimeTab, "time"},
                                                        {XevCuePropertiesPanel::kFadeTab, "fade"}};
            for (const auto& [id, name] : tabs) {
                // The tabs' ids repeat fields' ids: the tab is the panel's own child.
                const wxWindowList& children = properties->GetChildren();
                const auto found = std::find_if(children.begin(), children.end(), [&](const wxWindow* child) {
                    return dynamic_cast<const XevToggleButton*>(child) != nullptr && child->GetId() == id;
                });
                ASSERT_NE(found, children.end()) << name;
                wxWindow* tab = *found;
                clickAt(tab->GetScreenRect().GetPosition() + tab->GetSize() / 2);
                for (const std::string& problem :
                     CheckAtBothSizes(*frame, edition + "main-window-cue-" + name + "-page")) {
                    problems.push_back(problem + " (cue player, " + name + " page)");
                }
            }
            // The time page's other layouts, which its sync mode's pop-up
            // menu chooses: its last item (Crossfade) and the one above
            // (Timecode), picked with the keys while the menu is open.
            struct SyncLayout {
                const char* mode;
                std::vector<const char*> keys;
                const char* name;
            };
            const wxWindowList& children = properties->GetChildren();
            const auto timeTab = std::find_if(children.begin(), children.end(), [&](const wxWindow* child) {
                return dynamic_cast<const XevToggleButton*>(child) != nullptr &&
                       child->GetId() == XevCuePropertiesPanel::kTimeTab;
            });
            ASSERT_NE(timeTab, children.end());
            clickAt((*timeTab)->GetScreenRect().GetPosition() + (*timeTab)->GetSize() / 2);
            for (const SyncLayout& layout : {SyncLayout{"Timecode", {"End", "Up"}, "timecode"},
                                             SyncLayout{"Crossfade", {"End"}, "crossfade"}}) {
                wxWindow* choice = properties->GetSyncModeChoice();
                ASSERT_TRUE(choice->IsShownOnScreen()) << layout.name;
                std::atomic<bool> picked = false;
                std::atomic<bool> done = false;
                const int popupsBefore = ShownPopups();
                // The menu runs a loop of its own until it closes: the keys
                // come from another connection once it is on the screen.
                // Keys a busy menu missed leave it open: they come again, and
                // one that never closes gets Escape, so that the test tells.
                std::thread keys([&] {
                    ZelTest::XPointer pointer;
                    const auto closed = [&] { return ShownPopups() <= popupsBefore; };
                    if (!ZelTest::WaitUntil([&] { return !closed(); }, std::chrono::seconds(30),
                                            std::chrono::milliseconds(20))) {
                        done = true;
                        return;
                    }
                    for (int attempt = 0; attempt < 3 && !picked; ++attempt) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        for (const char* key : layout.keys) {
                            pointer.Key(key);
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        }
                        pointer.Key("Return");
                        picked = ZelTest::WaitUntil(closed, std::chrono::seconds(10), std::chrono::milliseconds(20));
                    }
                    for (int escape = 0; escape < 20 && !closed(); ++escape) {
                        pointer.Key("Escape");
                        std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    }
                    done = true;
                });
                clickAt(choice->GetScreenRect().GetPosition() + choice->GetSize() / 2);
                // A click the toolkit takes late opens the menu only while
                // events run: they run until the keys are done.
                while (!done) {
                    DialogInput::Settle();
                }
                keys.join();
                DialogInput::Settle();
                EXPECT_TRUE(picked) << "no menu opened for " << layout.name;
                EXPECT_EQ(choice->GetLabel(), layout.mode);
                for (const std::string& problem :
                     CheckAtBothSizes(*frame, edition + "main-window-cue-time-page-" + layout.name)) {
                    problems.push_back(problem + " (cue player, time page, " + layout.name + ")");
                }
            }
            // The bar's remove button asks before the cue goes.
            if (wxWindow* remove = cues->GetCueControl()->FindWindow(XevCueControl::kRemoveButton); remove != nullptr) {
                SendCommand(*remove, wxEVT_BUTTON, XevCueControl::kRemoveButton, 0);
            }
            walk.WaitClosed(frame);
            click();
            EXPECT_FALSE(brisa->IsCuePlayerShown());
        } else {
            // A rotary button's value entry, which its pop-up menu opens.
            std::function<XevRotaryButton*(wxWindow&)> rotary = [&](wxWindow& parent) -> XevRotaryButton* {
                for (wxWindow* child : parent.GetChildren()) {
                    if (auto* button = dynamic_cast<XevRotaryButton*>(child); button != nullptr && button->IsShownOnScreen()) {
                        return button;
                    }
                    if (XevRotaryButton* inner = rotary(*child); inner != nullptr) {
                        return inner;
                    }
                }
                return nullptr;
            };
            XevRotaryButton* button = rotary(*frame);
            ASSERT_NE(button, nullptr);
            SendCommand(*button, wxEVT_MENU, XevRotaryButton::kEditValueCommand);
            walk.WaitClosed(frame);
        }
        // Each menu command that opens a window.
        std::vector<const char*> commands = {"ID_PREFERENCE_MENU", "ID_MENU_TEXTS",   "ID_MENU_TIMES",
                                             "ID_MENU_LIBRARY",    "ID_MENU_OUTPUTS", "wxID_MENU_ABOUT"};
        if (simple) {
            commands.emplace_back("ID_MENU_SHOW_SETTINGS");
            // Its question is the toolkit's message box, answered No.
            commands.emplace_back("ID_MENU_CLEAR_PATCH");
        }
        for (const char* command : commands) {
            const size_t before = walk.Looked();
            // With the mouse: a window opened so was seen to stay black.
            EXPECT_TRUE(ClickMenuItem(*frame, wxXmlResource::GetXRCID(command))) << command << " is not on the screen";
            EXPECT_TRUE(walk.WaitClosed(frame)) << command << " left a dialog open";
            EXPECT_GT(walk.Looked(), before) << command << " opened no window";
        }
        opened = walk.Opened();
        problems.insert(problems.end(), walk.Problems().begin(), walk.Problems().end());
    }));
    // What the toolkit complained of after the last window was looked at.
    if (const std::vector<std::string> late = toolkit.Take(); !late.empty()) {
        problems.push_back("after the walk: " + ZelTest::ToolkitMessages::Summary(late));
    }
    // Every picture of the windows opened (the library dialog's folder
    // icons and progress wheel among them) loaded.
    const std::string log = Log();
    for (size_t at = log.find("Failed to load image"); at != std::string::npos;
         at = log.find("Failed to load image", at + 1)) {
        problems.push_back("the log: " + log.substr(at, log.find('\n', at) - at));
    }
    // Every dialog of the resources this edition has was opened.
    const std::set<std::string>& other = kOtherEditionsDialogs.at(GetParam());
    for (const std::string& name : ResourceDialogs()) {
        if (other.count(name) == 0 && opened.count(name) == 0) {
            problems.push_back(name + ": never opened");
        }
    }
    std::string all;
    for (const std::string& problem : problems) {
        all += problem + "\n";
    }
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Editions, WindowFitTest, testing::Values("-fixture", "-simple"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param + 1);
                         });
