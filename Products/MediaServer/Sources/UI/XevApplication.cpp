/*
 * Starts the media server in one of two editions, serves its windows while it runs and takes it
 * down again. Initialize works through a fixed order: command line, preferences, edition, an empty
 * frame, devices and services, libraries, and at last the frame's contents; a required step that
 * fails ends it with false. applicationMode_ selects the frame, the servers and the inputs
 * throughout. Shutdown removes the frames first and then the services they use, allowing for a
 * start-up that stopped half-way. In between, ApplyControlPreferences exchanges the control
 * inputs, and the larger dialogs are made on first request and kept.
 */
#include "UI/XevApplication.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <boost/locale/generator.hpp>
#include <boost/locale/localization_backend.hpp>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/xrc/xmlres.h>

#include "Application/DepotryServer.h"
#include "Application/EngineAdapter.h"
#include "System/MainThreadTasks.h"
#include "Application/MSEX/CITPServer.h"
#include "Application/XevVisualSizer.h"
#include "ArtNet/ZelArtNetService.h"
#include "Breakpad/Breakpad.h"
#include "Controllers/ControlRoom.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "File/ZelFileName.h"
#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Effects/BuiltIn/BuiltInEffects.h"
#include "Effects/EffectLibrary.h"
#include "Effects/QuartzComposer/QuartzComposerEffectLoader.h"
#include "Effects/ShaderFXLoader/ShaderFXLoader.h"
#include "Engine/GPU/AlphaBackgroundProvider.h"
#include "Generators/GeneratorLibrary.h"
#include "Engine/Graph/AudioAnalyzer.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionTransparency.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "GPU/GPUResourceService.h"
#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/VisualSource.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "Log/ZelLog.h"
#include "Model/Configuration.h"
#include "Model/MediaLibrary.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevSimpleModeParameterDialog.h"
#include "UI/XevSimpleModeCell.h"
#include "UIBase/Widgets/XevCueControl.h"
#include "UIBase/Widgets/XevCuePropertiesPanel.h"
#include "UI/PreferencesDialog.h"
#include "UI/SWScreenWarpDialog.h"
#include "System/SetupData.h"
#include "Model/MediaLibraryPrompts.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/RenderLayerManagerService.h"
#include "Model/SimpleModeShow.h"
#include "Model/TextLibrary.h"
#include "Model/TimeCodeLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "Service/GPULevelService.h"
#include "Service/GPUService.h"
#include "Services/Audio/AudioMixer.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "Services/DMX/DMXArtNetDevice.h"
#include "Services/DMX/DMXService.h"
#include "Services/DMX/EnttecProService.h"
#include "Services/Keyboard/KeyboardService.h"
#include "Services/Midi/MidiService.h"
#include "Services/Midi/MultiMIDIInputAdapter.h"
#include "Services/Tempo/TempoService.h"
#include "Services/TimeCode/TimeCode.h"
#include "System/AudioService.h"
#include "System/MonitorService.h"
#include "System/Path.h"
#include "System/SetupData.h"
#include "System/RegistryService.h"
#include "System/UpdateCheck.h"
#include "System/WebWrapper.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "Tracing/ZelTracingManager.h"
#include "UI/VersionAvailableDialog.h"
#include "UI/XevCommandLine.h"
#include "UI/XevForcedCrash.h"
#include "UI/XevLibraryPrompts.h"
#include "UI/XevMapperDLLService.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevProjectHost.h"
#include "UI/XevSimpleModeCell.h"
#include "UI/XevSplashScreen.h"
#include "UI/XevFrame.h"
#include "UI/ZelOutputEditionDialog.h"

namespace {

// The version title and the three number getters use these; CheckForUpdate passes only the major
// number on to UpdateCheck::Evaluate.
constexpr int kVersionMajor = 5;
constexpr int kVersionMinor = 3;
constexpr int kVersionRevision = 1;
constexpr int32_t kSimpleModePatches = 64;
constexpr const wchar_t* kEnttecInterfaceName = L"Enttec Pro USB-DMX";

// The media hub server's address and port, from the setup keys
// "DEPOTRYSERVERADDRESS" and "DEPOTRYSERVERPORT" when they are set.
DepotryServerSettings ReadDepotrySettings()
{
    // Each setup key overrides its own field alone, so a missing, empty or out-of-range entry
    // leaves that field at its default.
    DepotryServerSettings settings;
    SetupData* setup = SetupData::GetInstance();
    std::wstring address;
    if (setup->GetString(L"DEPOTRYSERVERADDRESS", address) && !address.empty()) {
        settings.address = WideToUtf8(address);
    }
    int port = 0;
    // The range test comes before the cast to 16 bits, which would otherwise wrap: 70000 would
    // become port 4464.
    if (setup->GetInt(L"DEPOTRYSERVERPORT", port) && port > 0 && port <= 65535) {
        settings.port = static_cast<std::uint16_t>(port);
    }
    return settings;
}

// Replaces the process-wide C++ locale with one generated by Boost.Locale's ICU backend.
// Formatting is not among the requested categories, so Boost.Locale adds no number or date
// formatting of its own.
void InstallGlobalLocale()
{
    boost::locale::localization_backend_manager manager = boost::locale::localization_backend_manager::global();
    manager.select("icu");
    boost::locale::generator generator(manager);
    generator.characters(boost::locale::all_characters);
    generator.categories(boost::locale::convert_facet | boost::locale::collation_facet |
                         boost::locale::codepage_facet);
    // The constructor calls this, so an exception that escaped here would leave the program
    // without an application object; the C locale is installed instead.
    try {
        std::locale::global(generator(""));
    } catch (const std::runtime_error&) {
        std::locale::global(generator("C"));
        ZEL_LOG_INFO("Default locale generation failed - installed C locale.");
    }
}

// A step's text on the splash window, while it is open.
void Splash(const wchar_t* message)
{
    if (ZelSplashScreenWidget* widget = XevSplashScreen::Instance()->GetWidget()) {
        // The text goes in as an argument and not as the format, so a percent sign in it is shown
        // as written.
        widget->SetMessage(L"%ls", message);
    }
}

void SplashVersion(const std::wstring& title)
{
    if (ZelSplashScreenWidget* widget = XevSplashScreen::Instance()->GetWidget()) {
        widget->SetVersionText(L"%ls", title.c_str());
    }
}

} // namespace

XevApplication::XevApplication()
{
    // Initialize dereferences this singleton when it loads the configuration, so it has to exist
    // before Initialize runs.
    Zel::Singleton<Zel::DebugVariables>::Create();
    InstallGlobalLocale();
}

XevApplication::~XevApplication() = default;

// Gives null when the installed application is of another class, so callers have to be ready for
// that.
XevApplication* XevApplication::GetInstance()
{
    return dynamic_cast<XevApplication*>(ApplicationBase::Get());
}

// Runs the whole start-up and returns true once the frame is shown. A false can come from many
// points, with later members still unset, which is why Shutdown tests what it takes down. Quit
// requests are looked for after the update notice, before BootServices and before InitializeFrame,
// since a dialog shown on the way can let one in.
bool XevApplication::Initialize(int argc, wchar_t** argv)
{
    // Made here, on the user-interface thread, before any thread can post.
    MainThreadTasks::Instance()->BindToCurrentThread();
    const XevCommandLine commandLine(argc, argv);

    // Tracing first, so that everything after it can be traced.
    commandLine.ApplyTraceOptions(Zel::Singleton<Zel::TracingManager>::instance_, XevCommandLine::LogFolder());

    // The notice runs its own event loop, in which the user can ask to quit; the test that follows
    // ends start-up before any service or window is made.
    CheckForUpdate();
    if (AbstractBootApp::QuitRequested()) {
        return false;
    }

    // Kept for a restart: GetRestartArguments hands them out, and DropEditionOption takes the
    // edition options from them.
    arguments_ = commandLine.GetArguments();
    Zel::DebugVariables& variables = *Zel::Singleton<Zel::DebugVariables>::instance_;
    Configuration::Load(variables);
    // Applied after Configuration::Load, so the command line works on variables that already hold
    // the configured values.
    const XevCommandLineOptions options =
        commandLine.ApplyOptions(variables, Zel::Singleton<Zel::Log>::instance_.get());
    forcedCrash_ = options.forcedCrash;
    modeOption_ = options.applicationMode;

    ZEL_LOG_INFO("version: %ls", GetVersionTitle(true).c_str());

    ZelResourcesService::Create();
    ZelResourcesService::Get()->AddArchive(Path(L"res:resources.dat"));

    XevSplashScreen::Instance()->Open(Path(L"res:bitmaps/splash/zel_image.png"));
    Splash(L"Loading Application");
    SplashVersion(GetVersionTitle(true));

    ZEL_LOG_INFO("Init Resources");
    Splash(L"Init Resources");
    // The toolkit builds a control from a resource file only when its handler is registered, so
    // this has to come before the first dialog is loaded.
    wxXmlResource::Get()->InitAllHandlers();
    // A missing file is checked first: the toolkit's loader would search
    // the folder for it and complain about a folder that does not exist.
    const Path windowResources(L"res:resources.xrc");
    // The preferences, library, output and other dialogs are all loaded from this resource file,
    // so start-up ends here without it.
    if (!windowResources.Exists() || !wxXmlResource::Get()->Load(wxString(windowResources.GetPath()))) {
        XevMessageBoxService::ShowMessage(L"could not load .xrc file", L"Media Server", wxOK | wxICON_INFORMATION);
        return false;
    }

    ZEL_LOG_INFO("Create Visual Service");
    // The source services are only installed here. BootServices initialises them later, when the
    // threading option has been read.
    MemoryManagedSourceService::Install(std::make_shared<MemoryManagedSourceService>());
    VisualSourceService::Install(std::make_shared<VisualSourceService>());
    VisualSourceService::Get()->SetSnapshotSizer(std::make_unique<XevSnapshotSizer>());

    ZEL_LOG_INFO("Reading arguments");
    Splash(L"Reading arguments");

    ZEL_LOG_INFO("Installing aliases");
    Splash(L"Installing aliases");
    // Paths further on, such as "bitmap:AlphaBG.png", are written with these aliases, so the
    // aliases have to be set before the first of those paths is used.
    Path::SetAlias(L"fx", L"res:FXFiles");
    Path::SetAlias(L"gen", L"res:GENFiles");
    Path::SetAlias(L"bitmap", L"res:bitmaps");
    Path::SetAlias(L"font", L"res:fonts");
    Path::SetAlias(L"docs", wxStandardPaths::Get().GetDocumentsDir().ToStdWstring());

    ZEL_LOG_INFO("Creating window frame");
    Splash(L"Creating window frame");
    {
        bool firstFlag = false;
        bool secondFlag = false;
        bool thirdFlag = false;
        CreateGPUService(firstFlag, secondFlag, thirdFlag);
    }

    ZEL_LOG_INFO("Restoring/Init Preferences");
    Splash(L"Restauring/Init Preferences");
    Preferences* preferences = Preferences::Instance();
    // Loaded ahead of the crash reporter, the choice of edition and the audio and DMX set-up,
    // which all take their settings from it.
    preferences->Load();
    if (const std::filesystem::path& kept = preferences->GetKeptUnreadableFile(); !kept.empty()) {
        // Otherwise the reset would only show as a first start.
        ZEL_LOG_ERROR("The preferences could not be read and were reset; the file is kept as \"%s\"", kept.c_str());
        XevMessageBoxService::ShowNotice(L"The preferences could not be read and were reset to their defaults.\n"
                                          L"The file that could not be read is kept as \"" +
                                              Zel::WidePath(kept) + L"\".",
                                          L"Preferences", wxOK | wxICON_WARNING);
    }

    ZEL_LOG_INFO("Initializing Reporting System");
    Splash(L"Initializing Reporting System");
    StartCrashReporter(preferences->GetEnableCrashReportUpload(), true, true,
                       {{"fullappname", WideToUtf8(GetVersionTitle(true))}});
    // Placed after the reporter has started, so that there is a reporter to catch the crash.
    // Values outside 1 to 4 let start-up go on.
    if (forcedCrash_ >= 1 && forcedCrash_ <= 4) {
        CarryOutForcedCrash(forcedCrash_);
    }

    // The text and time libraries live in the media library's root, which the
    // media library may only choose further on.
    const std::wstring rootAtLoad = preferences->GetLibraryRootFolder();
    ZEL_LOG_INFO("Loading text library");
    TextLibrary::Instance()->Load();

    ZEL_LOG_INFO("Loading time library");
    TimeCodeLibrary::Instance()->Load();
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The options choose the edition for this run only; the preference stays.
    const uint8_t mode = modeOption_.value_or(preferences->GetApplicationMode() != 0 ? 1 : 0);
    // GetVersionTitle compares this limit with kLayerCount, so the assignment shapes the titles
    // made from here on; BootServices later passes the same limit to the project.
    layerLimit_ = kLayerCount;
    StartArtNet(mode);

    SplashVersion(GetVersionTitle(true));
    if (ZelSplashScreenWidget* widget = XevSplashScreen::Instance()->GetWidget()) {
        // Mode 1 is the Brisa edition.
        widget->SetBitmap(Path(mode == 1 ? L"res:bitmaps/splash/pravion_st_scr-brz.png"
                                         : L"res:bitmaps/splash/pravion_st_scr-ultor.png"));
    }

    // GetMainFrame and GetEditionFrame choose by this member, so it is set before the frame is
    // made and before BootServices asks for that frame.
    applicationMode_ = mode;
    // The model and the control room are told the edition; they never ask the application.
    ControlRoom::Instance()->SetApplicationMode(mode);
    // Setup data is named after the title, which names the edition.
    SetupData::Instance()->SetApplicationTitle(GetVersionTitle(false));
    // Only the window object is made now. BootServices needs it to find the display whose GPU
    // level counts, while InitializeFrame fills it after the services and libraries are ready.
    if (applicationMode_ == 1) {
        brisaFrame_ = new XevBrisaFrame(); // a toolkit window: the toolkit deletes it
    } else {
        ultorFrame_ = new XevUltorFrame(); // a toolkit window: the toolkit deletes it
    }

    const bool threading = Configuration::GetBool(variables, "threading", true);
    if (AbstractBootApp::QuitRequested() || !BootServices(options.forcedLevelValue, threading)) {
        return false;
    }

    AlphaBackgroundProvider::Install(std::make_shared<AlphaBackgroundProvider>(Path(L"bitmap:AlphaBG.png")));
    // The players lay their snapshots with transparency over it.
    AlphaBackground::SetShared(AlphaBackground::LoadAlphaBackground(Path(L"bitmap:AlphaBG.png")));

    FillEffectLibraries();

    ZEL_LOG_INFO("Initialize audio input");

    ZEL_LOG_INFO("Initialize beat detection and tempo services");
    TempoService::Install(std::make_shared<TempoService>(false));

    ZEL_LOG_INFO("Initialize timecode");
    timeCode_ = std::make_unique<TimeCode>();
    // Unlike a missing Art-Net service, a time-code reader that fails to initialise ends start-up.
    // timeCode_ stays set, so Shutdown still shuts the reader down.
    if (!timeCode_->Init()) {
        ZEL_LOG_INFO("Initializing timecode failed!");
        return false;
    }
    // Before the frames start the engine: each start hands it to the graph.
    EngineAdapter::Instance()->SetTimeCode(timeCode_.get());

    ZEL_LOG_INFO("Initialize LED output plug-ins");
    // Loads the LED-mapping plug-in with the Art-Net service and the setup
    // data ready, before the engine first starts.
    XevMapperDLLService::Instance();

    ZEL_LOG_INFO("Initialize audio analyser and controller source");
    // The result is not looked at: the server starts without a running audio service too.
    StartAudioUsers();

    ZEL_LOG_INFO("Initialize generator library");
    Splash(L"Initializing generator library");
    GeneratorLibrary::GetInstance()->Load();
    // The prompts have to be in place before MediaLibrary::Load, during which a root folder may be
    // chosen. Prompts that are installed already are kept.
    if (MediaLibraryPrompts::Get() == nullptr) {
        MediaLibraryPrompts::Install(std::make_shared<XevLibraryPrompts>());
    }
    Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
    // The library is told the edition before Load, so the value is there while the library is
    // being read.
    Zel::Singleton<MediaLibrary>::instance_->SetBrisaMode(applicationMode_ == 1);
    Zel::Singleton<MediaLibrary>::instance_->Load();
    // Read from a root chosen just now, or the next save writes the defaults
    // over the libraries already there.
    if (Preferences::Instance()->GetLibraryRootFolder() != rootAtLoad) {
        TextLibrary::Instance()->Load();
        TimeCodeLibrary::Instance()->Load();
    }

    // Only mode 0 runs this server; ApplyControlPreferences and Shutdown test the same mode before
    // they stop it.
    if (applicationMode_ == 0) {
        ZEL_LOG_INFO("Starting CITP Server");
        CITPServer::Instance()->SetSettings(CITPServerSettings::Read());
        CITPServer::Instance()->Start();
    }

    ZEL_LOG_INFO("Starting Depotry Server");
    DepotryServer::Install(std::make_shared<DepotryServer>(ZelConnect::DiscoveryNetwork{}, ReadDepotrySettings()));
    DepotryServer::Get()->Start();
    DepotryServer::Get()->RestartDiscovery(WideToUtf8(preferences->GetArtNetNodeName()));

    // Reads the show before InitializeFrame, so the patches and control mappings exist when the
    // frame is built.
    if (applicationMode_ == 1) {
        ZEL_LOG_INFO("Loading Brisa mode data");
        LoadBrisaData();
    }

    ZEL_LOG_INFO("Initialize frame");
    if (AbstractBootApp::QuitRequested() || !InitializeFrame(argc, argv)) {
        return false;
    }

    ZEL_LOG_INFO("Showing frame");
    Splash(L"Showing frame");
    ShowFrame();

    ZEL_LOG_INFO("Application initialized");
    Splash(L"Application initialized");
    CloseSplash();
    // Maximising follows ShowFrame, which has set the normal size; that is the size the window
    // goes back to when it is restored.
    if (preferences->GetAutoMaximize()) {
        GetMainFrame()->Maximize();
    }
    return true;
}

// Fetches the latest release record and leaves the decision to UpdateCheck::Evaluate, which shows
// the notice through the callback. The record starts with its default values, so those are what
// Evaluate sees if the fetch fills nothing in.
void XevApplication::CheckForUpdate()
{
    WebWrapper::Install(CreateWebWrapper());
    LatestVersionInfo latest;
    WebWrapper::Get()->GetLatestVersion(latest);
    UpdateCheck::Evaluate(latest, kVersionMajor, RegistryService::Get(), [](const LatestVersionInfo& release) {
        VersionAvailableDialog dialog;
        dialog.BuildContents(release);
        dialog.ShowModal();
    });
}

// Takes the mode as a parameter because Initialize calls this before it assigns applicationMode_.
// The mode decides only the short node name.
void XevApplication::StartArtNet(uint8_t mode)
{
    const std::string shortName = mode == 1 ? "#0001 [0001] Theater" : "#0001 [0001] Fixture";
    const bool allowMultiple =
        Configuration::GetBool(*Zel::Singleton<Zel::DebugVariables>::instance_, "allowMultipleArtNetApplications", false);
    try {
        Zel::Singleton<Zel::ArtNetService>::Create(kArtNetLongName, shortName, allowMultiple);
    } catch (const std::system_error& error) {
        // Without its worker thread there is no Art-Net; the rest still runs.
        ZEL_LOG_ERROR("Could not start the Art-Net service: %s", error.what());
    }
    // Reached with or without a service, since a failed creation is only logged.
    Preferences::Instance()->ApplyArtNetInput();
}

// Fills the one effect library from three places in turn: the built-in effects, the shader files
// and the compositions. The composition loader remembers the library it is given, so SetLibrary
// has to come before its two load calls, and Shutdown makes the loader let go of it again. The
// transition library gets a single entry, the fade.
void XevApplication::FillEffectLibraries()
{
    ZEL_LOG_INFO("Initialize effect library");
    Splash(L"Initializing effect library");
    EffectLibrary& effects = *EffectLibrary::GetInstance();
    AddBuiltInEffects(effects);
    ShaderFXLoader::GetInstance()->LoadEffects(&effects);

    ZEL_LOG_INFO("Installing Quartz-Composer effects");
    QuartzComposerEffectLoader* compositions = QuartzComposerEffectLoader::GetInstance();
    compositions->SetLibrary(&effects);
    compositions->LoadSystemEffects(Path(L"res:QuartzComposerEffectLibrary.xml", true));
    compositions->LoadUserEffects(Path(L"userres:Quartz Composer/Effects"));

    ZEL_LOG_INFO("Initialize transition library");
    Splash(L"Initializing transition library");
    std::unique_ptr<Transition> fade = std::make_unique<TransitionTransparency>(0);
    TransitionLibrary::GetInstance()->AddTransition(fade, L"Fade");
}

// Connects the analyser and the mixer first and starts the audio service last, so both are
// attached when it begins to run. Returns whether it started; without an audio service the result
// is false, with the analyser and mixer still connected.
bool XevApplication::StartAudioUsers()
{
    AudioAnalyzer* analyzer = AudioAnalyzer::GetInstance();
    analyzer->StartObserving();
    // Holds a pointer to the analyser, so Shutdown resets this source before it stops the
    // analyser.
    audioControllerSource_ = std::make_unique<AudioControllerSource>(analyzer);
    // The singleton registry owns the analyser; the installation only points at it.
    AudioSpectrumSource::Install(std::shared_ptr<AudioSpectrumSource>(std::shared_ptr<void>(), analyzer));
    AudioMixer* mixer = AudioMixer::Instance();
    mixer->Subscribe();
    mixer->SetVolume(1.0f);
    AudioService* audio = AudioService::Get();
    if (audio == nullptr) {
        return false;
    }
    const bool started = audio->Start();
    // The preference is a percentage: 150 becomes a gain of 1.5. It is set even when Start has
    // failed.
    audio->SetInputGain(static_cast<float>(Preferences::Instance()->GetAudioInGain()) / 100.0f);
    return started;
}

void XevApplication::LoadBrisaData()
{
    EngineAdapter::Instance();
    SimpleModeShow* show = SimpleModeShow::Instance();
    // The patches are created before LoadPatches runs, so that there is a full set of 64 to fill.
    show->CreatePatches(kSimpleModePatches);
    show->Load();
    show->LoadPatches();
    // Mappings are built anew only when the stored ones cannot be loaded, so a user's own
    // assignments are not replaced by generated ones.
    if (!show->LoadControlMappings()) {
        show->BuildControlMappings();
    }
    // The value stored with the show takes the place of the one in the preferences.
    Preferences::Instance()->SetFadeOutOnPatchChange(show->GetFadeOutOnPatch());
}

// Builds the contents of the edition's frame and returns false when the frame is missing or its
// Init fails. In mode 1 it also opens the cue player and starts the cue list as the preferences
// ask.
bool XevApplication::InitializeFrame(int argc, wchar_t** argv)
{
    if (applicationMode_ != 1) {
        return ultorFrame_ && ultorFrame_->Init(argc, argv);
    }
    if (!brisaFrame_ || !brisaFrame_->Init(argc, argv)) {
        return false;
    }
    const Preferences* preferences = Preferences::Instance();
    // Starting the cue list needs the cue player, so either preference opens it. One combined test
    // keeps the toggle to a single call: with both preferences on, two calls would open the player
    // and close it again.
    if (preferences->GetCuePlayerOn() || preferences->GetAutoStartCueList()) {
        // The handler is called directly, so a default-made event serves merely as its argument.
        wxCommandEvent toggle;
        brisaFrame_->OnToggleCuePlayer(toggle);
    }
    if (preferences->GetAutoStartCueList()) {
        brisaFrame_->StartCueList();
    }
    return true;
}

// Settles title, size, layout, position and font before Show, so the window appears in its final
// form. InitializeFrame must have succeeded, because the frame pointer is used without a fallback.
void XevApplication::ShowFrame()
{
    XevFrame* frame = GetEditionFrame();
    // The File menu stays: this desktop has no application menu to take
    // Preferences and Quit from it.
    UpdateTitle();
    const wxSize size = frame->GetInitialClientSize();
    frame->SetClientSize(size);
    // The initial size is also the minimum, so the user can enlarge the window but not shrink it
    // below that.
    frame->SetMinClientSize(size);
    // Fit takes the size from the sizer; a frame without one keeps the initial client size set
    // above.
    if (frame->GetSizer() != nullptr) {
        frame->Fit();
    }
    frame->Layout();
    frame->Centre(wxBOTH);
    ApplyDefaultFont(frame);
    frame->Show();
}

// Brings up input, sources, audio, monitors, GPU level, DMX, MIDI and the project. Monitors, a
// supported GPU and the project are required, and a failure there returns false; trouble with
// audio or DMX input does not stop start-up.
bool XevApplication::BootServices(int32_t forcedLevel, bool threading)
{
    Splash(L"Booting services");

    ZEL_LOG_INFO("Init Keyboard Service");
    KeyboardService::Instance()->Init();

    ZEL_LOG_INFO("Booting VisualSource Service");
    if (VisualSourceService* sources = VisualSourceService::Get()) {
        sources->Initialize(threading, true);
    }
    if (MemoryManagedSourceService* managed = MemoryManagedSourceService::Get()) {
        managed->CreateOutOfMemorySource();
    }

    ZEL_LOG_INFO("Init Audio Service");
    const Preferences* preferences = Preferences::Instance();
    if (AudioService* audio = AudioService::Get()) {
        // Audio is only opened here; StartAudioUsers starts it later, after the analyser and the
        // mixer are connected.
        audio->Open(preferences->GetAudioDriverType(), preferences->GetAudioInputDevice(),
                    preferences->GetAudioOutputDevice(), preferences->GetAudioBufferSize());
    }

    ZEL_LOG_INFO("Initializing monitor service");
    MonitorService* monitors = MonitorService::Get();
    if (monitors == nullptr || !monitors->Init()) {
        ShowError(L"Failed to initialize monitor services");
        return false;
    }

    ZEL_LOG_INFO("Catching GPU Level");
    GPULevelService* gpuLevel = GPULevelService::Instance();
    {
        // The display record is needed for the detection alone, and the block frees it straight
        // after.
        std::unique_ptr<DisplayProperties> display = monitors->GetDisplayProperties(GetEditionFrame());
        gpuLevel->DetectLevel(display.get());
    }
    // A negative value means that no level is forced. Otherwise the low byte counts, so 258
    // becomes 2. Forcing comes after the detection, so the forced level stands, and before the
    // test below, which therefore judges the forced level.
    if (forcedLevel >= 0) {
        gpuLevel->ForceLevel(static_cast<uint8_t>(forcedLevel & 0xFF));
    }
    if (gpuLevel->GetLevel() == GPULevelService::kNotSupported) {
        ShowError(L"Failed to initialize Video Engine: insuffiscent hardware");
        return false;
    }

    ZEL_LOG_INFO("Initializing GPU Resources");
    GPUResourceService::Install(std::make_shared<GPUResourceService>());

    // A missing service or a failed scan is logged and passed over, since input can also come from
    // the Art-Net device added below.
    if (EnttecProService* enttec = EnttecProService::Get(); enttec == nullptr || !enttec->ScanDevices(kEnttecInterfaceName)) {
        ZEL_LOG_ERROR("Failed to initialize %ls service.", kEnttecInterfaceName);
    }
    DMXService* dmx = DMXService::Instance();
    dmx->Init();
    // Added before OpenDmxInput, so its fallback to the first device has at least this one to
    // find.
    dmx->AddDevice(std::make_unique<DMXArtNetDevice>(L"ArtNet", preferences->GetSubnet(), preferences->GetUniverse(),
                                                     preferences->GetUniverseCount()));
    OpenDmxInput();

    // MIDI inputs belong to mode 1 alone; ApplyControlPreferences applies the same test when it
    // updates them.
    if (applicationMode_ == 1) {
        MultiMIDIInputAdapter* midi = MultiMIDIInputAdapter::Instance();
        midi->Init();
        midi->UpdateInputs(preferences->GetInactiveMidiDevices());
    }

    ZEL_LOG_INFO("Installing Quartz-Composer sources");
    QuartzComposerService::Instance()->Install();

    ZEL_LOG_INFO("Installing sizers");
    if (VisualSourceService* sources = VisualSourceService::Get()) {
        for (int kind = 0; kind <= 4; ++kind) {
            sources->SetSizer(kind, XevVisualSizer::Instance()->GetSizer(kind));
        }
    }

    const bool ultor = applicationMode_ == 0;
    if (ultor) {
        Splash(L"Reading fixtures");
    }
    // Stays at (0, 0) when the splash window is not open; the project receives the position either
    // way.
    wxPoint splashPosition(0, 0);
    if (ZelSplashScreenWidget* widget = XevSplashScreen::Instance()->GetWidget()) {
        splashPosition = widget->GetScreenPosition();
    }
    Project* project = Project::Instance();
    // The host is set before Initialize, so the project can already turn to it while it sets
    // itself up.
    project->SetHost(MakeXevProjectHost());
    if (!project->Initialize(layerLimit_, ultor, splashPosition.x, splashPosition.y)) {
        return false;
    }

    // Comes last, when the DMX input, the MIDI inputs and the project are all set up.
    // ApplyControlPreferences likewise builds the routing only after the inputs are open again.
    ControlRoom::Instance()->BuildRouting();
    return true;
}

// Opens the device named in the preferences and keeps it in dmxInput_, which does not own it. A
// failed Init or Start leaves dmxInput_ null. With no device at all the member is not touched, so
// ApplyControlPreferences clears it before it calls this.
bool XevApplication::OpenDmxInput()
{
    DMXService* dmx = DMXService::Instance();
    Preferences* preferences = Preferences::Instance();
    DMXDevice* device = dmx->FindDevice(preferences->GetDmxInterface());
    if (device == nullptr) {
        device = dmx->GetFirstDevice();
        if (device == nullptr) {
            return false;
        }
        // The whole record is read, changed in one field and written back, so the other settings
        // keep their values. From then on the preferences name the device that is really in use.
        Preferences::Record record = preferences->GetSettings();
        record.dmxInterface = device->GetDeviceName();
        preferences->SetSettings(record);
    }
    // The network settings go to the device before Init and Start, and again at each opening, so
    // changed preferences take effect when the input is reopened. The cast keeps any other class
    // of device out.
    if (device->GetInterfaceKind() == 0) {
        if (auto* artNet = dynamic_cast<DMXArtNetDevice*>(device)) {
            artNet->SetSubnet(preferences->GetSubnet());
            artNet->SetUniverseRange(preferences->GetUniverse(), preferences->GetUniverseCount());
            artNet->SetIpAddress(preferences->GetArtNetIpAddress());
        }
    }
    dmxInput_ = device;
    if (!device->Init()) {
        ZEL_LOG_ERROR("Initializing DMX interface \"%ls\"", device->GetDeviceName().c_str());
        dmxInput_ = nullptr;
        return false;
    }
    if (!device->Start()) {
        ZEL_LOG_ERROR("Starting DMX interface \"%ls\"", device->GetDeviceName().c_str());
        // Init has succeeded by this point and must be undone; after a failed Init, above, there
        // is nothing to undo.
        device->Uninit();
        dmxInput_ = nullptr;
        return false;
    }
    ZEL_LOG_INFO("Opened dmx interface:%ls", device->GetDeviceName().c_str());
    return true;
}

void XevApplication::UpdateDmxInput()
{
    if (dmxInput_ != nullptr) {
        dmxInput_->TouchAllChannels();
    }
}

// Resets the output manager service even when there is no project, then reloads the mapping
// through the project's link. The mapping is loaded before RefreshOutputs, so the outputs are
// refreshed from the new one.
void XevApplication::ReloadOutputMapping()
{
    RenderLayerManagerService::Instance()->Reset();
    Project* project = Project::Existing();
    if (project == nullptr) {
        return;
    }
    if (const auto& link = project->GetIntegrationLink()) {
        link->LoadMapping();
    }
    if (RenderLayerManager* manager = project->GetRenderLayerManager()) {
        manager->RefreshOutputs(true);
    }
}

// Exchanges the control inputs while the server runs: it takes down the CITP server, the routing
// and the DMX input, opens the input from the current preferences, and builds the routing and the
// server up again. The order matters, because the routing should be neither in place while its
// input is closed nor built before the new input is open.
void XevApplication::ApplyControlPreferences()
{
    ReloadOutputMapping();
    if (applicationMode_ == 0) {
        CITPServer::Instance()->Stop();
    }
    ControlRoom* room = ControlRoom::Instance();
    room->Reset();
    // The input is stopped before it is uninitialised, as in Shutdown, and the pointer is cleared
    // because OpenDmxInput may return without setting it.
    if (dmxInput_ != nullptr) {
        dmxInput_->Stop();
        dmxInput_->Uninit();
        dmxInput_ = nullptr;
    }
    OpenDmxInput();
    if (applicationMode_ == 1) {
        MultiMIDIInputAdapter::Instance()->UpdateInputs(Preferences::Instance()->GetInactiveMidiDevices());
    }
    room->BuildRouting();
    UpdateDmxInput();
    if (applicationMode_ == 0) {
        CITPServer::Instance()->Start();
    }
}

void XevApplication::UpdateTitle()
{
    if (wxFrame* frame = GetMainFrame()) {
        const wchar_t* edition = applicationMode_ == 1 ? L" / Theater mode" : L" / Fixture mode";
        frame->SetTitle(wxString(GetVersionTitle(true) + edition));
    }
}

void XevApplication::CloseSplash()
{
    // Existing() is used so that closing does not create a splash screen merely to close it.
    if (XevSplashScreen* splash = XevSplashScreen::Existing()) {
        splash->Close();
    }
}

void XevApplication::ShowError(const std::wstring& text)
{
    XevMessageBoxService::ShowMessage(text, GetVersionTitle(true), wxOK | wxICON_ERROR);
}

// Takes the application down with users before the services they use. Objects are fetched with
// Existing() or tested for null, because start-up may have ended before they were made, and asking
// for an instance could create one now.
void XevApplication::Shutdown()
{
    // A frame that start-up made but did not show, or whose deletion the
    // toolkit still defers, goes first: it shuts the project down while the
    // services it uses exist.
    DestroyFrames();
    CloseSplash();

    GPU_OLD::Service::Release();
    // dmxInput_ points at a device of the DMX service, so it is stopped and cleared before that
    // service shuts down.
    if (dmxInput_ != nullptr) {
        dmxInput_->Stop();
        dmxInput_->Uninit();
        dmxInput_ = nullptr;
    }
    if (DMXService* dmx = DMXService::Existing()) {
        dmx->Shutdown();
    }
    if (TimeCodeLibrary* library = TimeCodeLibrary::Existing()) {
        library->Save();
    }
    AlphaBackgroundProvider::Release();
    AlphaBackground::SetShared(nullptr);
    AudioService* audio = AudioService::Get();
    if (audio != nullptr) {
        audio->Close();
    }
    if (QuartzComposerService* compositions = QuartzComposerService::Existing()) {
        compositions->Uninstall();
    }
    if (QuartzComposerEffectLoader* loader = QuartzComposerEffectLoader::Existing()) {
        loader->ClearLibrary();
    }
    if (applicationMode_ == 0) {
        if (CITPServer* server = CITPServer::Existing()) {
            server->Stop();
        }
    }
    if (DepotryServer* server = DepotryServer::Get()) {
        server->Stop();
    }
    // The library goes before the prompts that it can call on, the reverse of the order in
    // Initialize.
    Zel::Singleton<MediaLibrary>::instance_.reset();
    MediaLibraryPrompts::Release();
    if (audio != nullptr) {
        audio->Stop();
        audio->Close();
    }
    if (AudioMixer* mixer = AudioMixer::Existing()) {
        mixer->Unsubscribe();
    }
    TempoService::Release();
    audioControllerSource_.reset();
    if (AudioAnalyzer* analyzer = AudioAnalyzer::Existing()) {
        // Releases the installed spectrum source only when it is this analyser; a different one
        // put in its place is left alone.
        if (AudioSpectrumSource::Get() == analyzer) {
            AudioSpectrumSource::Release();
        }
        analyzer->StopObserving();
    }
    if (timeCode_) {
        // The frames have stopped the engine; it keeps no pointer to a reader that stops.
        if (EngineAdapter* engine = EngineAdapter::Existing()) {
            engine->SetTimeCode(nullptr);
        }
        timeCode_->Shutdown();
    }
    // The merged input lets go of the devices before the service frees them.
    if (MultiMIDIInputAdapter* midi = MultiMIDIInputAdapter::Existing()) {
        midi->CloseInputs();
    }
    MidiService::Release();
    if (ShaderFXLoader* shaders = ShaderFXLoader::Existing()) {
        shaders->Clear();
    }
    MemoryManagedSourceService::Release();
    VisualSourceService::Release();
    // Follows the two source services, so the GPU resources are still there while the sources are
    // released.
    GPUResourceService::Release();
    QoxIntegrationService::Release();
    RegistryService::Release();
    Zel::Singleton<Zel::ArtNetService>::instance_.reset();
}

// Deletes the frames directly. The toolkit's Destroy would put the deletion off until the event
// loop is idle, and Shutdown needs the frames gone before it goes on to the services.
void XevApplication::DestroyFrames()
{
    // Deleting a frame also takes it off the toolkit's list of windows to delete.
    if (XevBrisaFrame* frame = brisaFrame_.get()) {
        delete frame;
    }
    if (XevUltorFrame* frame = ultorFrame_.get()) {
        delete frame;
    }
}

void XevApplication::RefreshBrisaCells()
{
    if (brisaFrame_) {
        brisaFrame_->RefreshShownCells(XevSimpleModeCell::kAllBindings);
        brisaFrame_->Refresh(false);
    }
}

// Refreshes only the kinds of binding named by the flags and then repaints the frame without
// erasing its background. Does nothing when there is no mode 1 frame; RefreshBrisaCells is the
// same with all kinds.
void XevApplication::UpdateBrisaCells(int flags)
{
    if (brisaFrame_) {
        brisaFrame_->RefreshShownCells(flags);
        brisaFrame_->Refresh(false);
    }
}

// Makes the dialog on the first request and returns the same one afterwards. The member is set
// only when the dialog is complete, so a failed load is tried again at the next request.
XevSimpleModeParameterDialog* XevApplication::GetCellParameterDialog()
{
    if (cellParameterDialog_) {
        return cellParameterDialog_.get();
    }
    auto* dialog = new XevSimpleModeParameterDialog(); // a child of the main frame, destroyed with it
    if (!wxXmlResource::Get()->LoadDialog(dialog, GetMainFrame(), "ID_PARAMETERS")) {
        ZEL_LOG_ERROR("Cannot create the cell parameter dialog");
        delete dialog;
        return nullptr;
    }
    dialog->BuildControls();
    cellParameterDialog_ = dialog;
    return dialog;
}

// Adds only the entries that the camera says it supports, so the menu may stay as it was. The menu
// ids are the same numbers the camera is asked about.
void XevApplication::AddCameraMenuItems(wxMenu& menu, Camera& camera)
{
    if (camera.SupportsMenuCommand(kCameraSetupCommand)) {
        menu.Append(kCameraSetupCommand, wxGetTranslation("Setup..."));
    }
    if (camera.SupportsMenuCommand(kCameraQualityCommand)) {
        menu.AppendCheckItem(kCameraQualityCommand, wxGetTranslation("High Quality"));
    }
    CameraHandler::Instance();
}

LibraryManagementDlg* XevApplication::GetLibraryManagementDialog()
{
    if (libraryDialog_) {
        return libraryDialog_.get();
    }
    auto* dialog = new LibraryManagementDlg(); // a child of the main frame, destroyed with it
    if (!wxXmlResource::Get()->LoadDialog(dialog, GetMainFrame(), "ID_LIBRARY_DLG")) {
        ZEL_LOG_ERROR("Cannot create the library dialog");
        // The load failed, so the object can simply be deleted. After a failed Init, below, a real
        // window exists and goes through Destroy.
        delete dialog;
        return nullptr;
    }
    if (!dialog->Init()) {
        ZEL_LOG_ERROR("Cannot create the library dialog");
        dialog->Destroy();
        return nullptr;
    }
    libraryDialog_ = dialog;
    return dialog;
}

// The dialog lives on the stack for one showing, unlike the dialogs that are kept. How it was
// closed is not looked at: after each showing the frame is repainted and told that the outputs
// changed.
void XevApplication::ShowOutputDialog()
{
    ZEL_LOG_INFO("Output dialog requested");
    wxFrame* frame = GetMainFrame();
    if (frame == nullptr) {
        return;
    }
    ZelOutputEditionDialog dialog;
    if (!wxXmlResource::Get()->LoadDialog(&dialog, frame, "ID_OUTPUT_DIALOG") || !dialog.Init()) {
        ZEL_LOG_ERROR("Cannot create the output dialog");
        return;
    }
    dialog.Update();
    dialog.Centre(wxBOTH);
    ZEL_LOG_INFO("Output dialog shown");
    dialog.ShowModal();
    frame->Refresh();
    if (auto* edition = dynamic_cast<XevFrame*>(frame)) {
        edition->OnOutputsChanged();
    }
}

PreferencesDialog* XevApplication::GetPreferencesDialog()
{
    if (preferencesDialog_) {
        return preferencesDialog_.get();
    }
    auto* dialog = new PreferencesDialog(); // a child of the main frame, destroyed with it
    if (!wxXmlResource::Get()->LoadDialog(dialog, GetMainFrame(), "ID_PREFERENCES")) {
        ZEL_LOG_ERROR("Cannot create the preferences dialog");
        delete dialog;
        return nullptr;
    }
    if (!dialog->BuildPages()) {
        ZEL_LOG_ERROR("Cannot create the preferences dialog");
        dialog->Destroy();
        return nullptr;
    }
    preferencesDialog_ = dialog;
    return dialog;
}

// Points the one kept dialog at the given cell and runs it. The cell has to stay alive while the
// dialog is open, as edits go straight into it. wxID_CANCEL means that the dialog could not be
// made, not that the user dismissed it.
int XevApplication::EditCellParameters(wxWindow*, SimpleModeCell& cell, int32_t cellNumber)
{
    ZEL_LOG_INFO("Cell parameter dialog requested for cell %d", cellNumber);
    XevSimpleModeParameterDialog* dialog = GetCellParameterDialog();
    if (dialog == nullptr) {
        return wxID_CANCEL;
    }
    dialog->SetCell(&cell);
    dialog->SetCellId(cellNumber);
    dialog->CentreOnParent(wxBOTH);
    dialog->ShowModal();
    // Every edit reached the cell while the dialog was open.
    return wxID_OK;
}

// Returns null when the dialog could not be made, a quit is pending or the user did not confirm.
// The result is not a copy and does not belong to the caller; it should be used before the dialog
// is opened again.
PreferencesDialogResult* XevApplication::RunPreferencesDialog()
{
    PreferencesDialog* dialog = GetPreferencesDialog();
    if (dialog == nullptr || AbstractBootApp::QuitRequested()) {
        return nullptr;
    }
    ZEL_LOG_INFO("Preferences dialog shown");
    // Judged afresh at each opening: the LED output may have started on a
    // universe of the input since, and an edit that changes nothing must not
    // change the verdict.
    dialog->RevalidateDmx();
    return dialog->ShowModal() == wxID_OK ? &dialog->GetResult() : nullptr;
}

void XevApplication::OpenScreenWarpDialog(wxWindow* parent)
{
    // ShowModal runs an event loop, so a second request can arrive while the dialog is open. The
    // member is set for just that time and turns such a request into a no-op.
    if (screenWarpDialog_ != nullptr) {
        return;
    }
    // The owning pointer frees the dialog on the early return below; after the showing, ownership
    // goes to the toolkit.
    auto dialog = std::make_unique<SWScreenWarpDialog>();
    if (!wxXmlResource::Get()->LoadDialog(dialog.get(), parent, "ID_GEOMETRICCORRECTIONDIALOG")) {
        ZEL_LOG_ERROR("Cannot create the screen-warp dialog");
        return;
    }
    dialog->Init();
    ZEL_LOG_INFO("Screen-warp dialog shown");
    screenWarpDialog_ = dialog.get();
    dialog->ShowModal();
    screenWarpDialog_ = nullptr;
    // A top-level window goes through the toolkit's deferred deletion.
    dialog.release()->Destroy();
}

// Null until Initialize has made the frame of the current mode, so callers that may run earlier or
// during shutdown have to test it. The cast gives both branches one common type.
wxFrame* XevApplication::GetMainFrame()
{
    return applicationMode_ == 1 ? static_cast<wxFrame*>(brisaFrame_.get()) : ultorFrame_.get();
}

XevFrame* XevApplication::GetEditionFrame() const
{
    return applicationMode_ == 1 ? static_cast<XevFrame*>(brisaFrame_.get()) : ultorFrame_.get();
}

void XevApplication::OpenDocument(const wchar_t*)
{
}

void XevApplication::PostFrameCommand()
{
    if (XevFrame* frame = GetEditionFrame()) {
        frame->PostMainThreadWork();
    }
}

void XevApplication::CloseMainFrame()
{
    if (XevFrame* frame = GetEditionFrame()) {
        // Marked before Close, so the flag is already set when the frame handles the close event.
        // Passing true means that a handler cannot veto the closing.
        frame->SetClosingRequested();
        frame->Close(true);
    }
}

const wchar_t* XevApplication::GetCompanyName()
{
    return L"Zelkor";
}

const wchar_t* XevApplication::GetProductName()
{
    return L"Pravion";
}

// Joins company, product and, on request, the version, so the numbers above give an ending of "
// 5.3.1". A null or empty suffix adds nothing, not even the separating blank.
std::wstring XevApplication::GetVersionTitle(bool withVersion)
{
    std::wstring product = GetProductName();
    if (layerLimit_ == kLayerCount) {
        product += L" Ultor";
    }
    std::wstring title = std::wstring(GetCompanyName()) + L" " + product;
    if (withVersion) {
        title += L" " + std::to_wstring(kVersionMajor) + L"." + std::to_wstring(kVersionMinor) + L"." +
                 std::to_wstring(kVersionRevision);
        if (const wchar_t* suffix = GetVersionSuffix(); suffix != nullptr && *suffix != L'\0') {
            title += L" ";
            title += suffix;
        }
    }
    // Taking the smaller length makes this a cut only; resizing to the limit alone would pad a
    // shorter title with null characters.
    title.resize(std::min(title.size(), kMaxTitleLength));
    return title;
}

int XevApplication::GetVersionMajor()
{
    return kVersionMajor;
}

int XevApplication::GetVersionMinor()
{
    return kVersionMinor;
}

int XevApplication::GetVersionRevision()
{
    return kVersionRevision;
}

const wchar_t* XevApplication::GetVersionSuffix()
{
    return L"";
}

std::vector<std::wstring> XevApplication::GetRestartArguments()
{
    return arguments_;
}

// Removes both edition options, so a restart with the remaining arguments takes the edition from
// the preferences. Only exact matches go; other arguments keep their order.
void XevApplication::DropEditionOption()
{
    std::erase_if(arguments_, [](const std::wstring& argument) {
        return argument == L"-simple" || argument == L"-fixture";
    });
}

bool XevApplication::ShouldRestart()
{
    return restartRequested_;
}

// Sets the font on every child but not on the window itself, and descends through the tree. A
// cell, a cue control or a cue properties panel still gets the font, but the descent ends there
// and its children keep theirs.
void XevApplication::ApplyDefaultFont(wxWindow* window)
{
    if (window == nullptr) {
        return;
    }
    const wxFont font = GetDefaultFont();
    for (wxWindow* child : window->GetChildren()) {
        child->SetFont(font);
        // A cell and the cue player's bar give their children their own
        // smaller font, the cue properties panel the one that fits its pages.
        if (dynamic_cast<XevSimpleModeCell*>(child) == nullptr && dynamic_cast<XevCueControl*>(child) == nullptr &&
            dynamic_cast<XevCuePropertiesPanel*>(child) == nullptr) {
            ApplyDefaultFont(child);
        }
    }
}

void XevApplication::RemoveFileMenu(wxMenuBar* menuBar)
{
    if (menuBar == nullptr) {
        return;
    }
    // The toolkit ignores mnemonic marks in the search, so a menu titled "&File" is found as well.
    const int position = menuBar->FindMenu("File");
    if (position == wxNOT_FOUND) {
        return;
    }
    // Remove only detaches the menu and hands it to the caller, so it has to be deleted here.
    delete menuBar->Remove(static_cast<size_t>(position));
}

// The returned pointer does not own the application: once the local shared pointer is gone, the
// installed one has to keep the object alive.
ApplicationBase* CreateApplication()
{
    auto application = std::make_shared<XevApplication>();
    ApplicationBase::Install(application);
    return application.get();
}
