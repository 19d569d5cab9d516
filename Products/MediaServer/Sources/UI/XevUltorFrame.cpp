/*
 * Builds the layer edition's main window, wires its fixture controls and keeps the render engine
 * running. Init loads the window, wires layers and master, then starts the engine and the timers;
 * after that each heartbeat does the regular work. Engine notices and layer selections may come
 * from other threads, so they only raise atomic flags, which the next heartbeat turns into an
 * engine restart or a change of panel. Engine starts made here go through StartEngineNotingLink,
 * so the link state at the last start is known when the link changes. OnClose ends the
 * observations, and the destructor removes the callbacks on the master variables.
 */
#include "UI/XevUltorFrame.h"

#include <wx/utils.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

#include "Application/EngineAdapter.h"
#include "Application/MSEX/CITPServer.h"
#include "Breakpad/ReportingGuard.h"
#include "Engine/GPU/DisplayerService.h"
#include "Log/ZelLog.h"
#include "Model/ControlVariable.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/RenderLayerManagerService.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "System/TimeService.h"
#include "UI/PreferencesDialog.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevApplication.h"
#include "UI/XevDeckPreview.h"
#include "UI/XevEditionFrameSupport.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevParameterPanel.h"
#include "UI/XevStatusPanel.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevMainSplitterWindow.h"
#include "UIBase/Widgets/XevStaticBitmap.h"

using namespace EditionFrame;

XevUltorFrame::XevUltorFrame(std::unique_ptr<XevEngineControl> engine)
    : XevFrame(wxSize(1215, 800))
    , engine_(engine ? std::move(engine) : MakeEngineAdapterControl())
{
    Bind(wxEVT_CLOSE_WINDOW, &XevUltorFrame::OnClose, this);
    Bind(wxEVT_MENU, &XevUltorFrame::OnToggleFullscreen, this, XRCID("ID_MENU_FULLSCREEN"));
    Bind(wxEVT_MENU, &XevUltorFrame::OnPreferences, this, XRCID("ID_PREFERENCE_MENU"));
    Bind(wxEVT_MENU, &XevUltorFrame::OnPreferences, this, XRCID("ID_PREFERENCE_MENU_MAC"));
    Bind(wxEVT_IDLE, &XevUltorFrame::OnIdle, this);
    // OnIdle runs the application's main-thread work, so the frame asks for idle events even when
    // the application limits them to windows that want them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
}

XevUltorFrame::~XevUltorFrame()
{
    // An exception leaving a destructor would end the program, hence the wrapped steps. The
    // callbacks point at this frame and must be gone before it is.
    RunReportingExceptions([this] {
        if (MasterControl* master = MasterControl::Existing()) {
            for (const char* code : {"LSEL", "STMM", "STMI"}) {
                // The loop variable is a plain pointer, so the letters are copied into a
                // terminated array of five: "LSEL" becomes L, S, E, L and a null. The fixed
                // indexes need codes of four letters.
                const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
                if (ControlVariable* variable = master->FindVariable(MakeFourCharCode(letters))) {
                    UnregisterCallback(variable);
                }
            }
        }
        // The pointer does not own the panel, so it is used here, while the toolkit's windows
        // still exist.
        if (parameterPanel_ != nullptr) {
            parameterPanel_->Shutdown();
        }
    });
    ReleaseGui();
    RunReportingExceptions([] { ReleaseMasterVariables(); });
}

void XevUltorFrame::ReleaseMasterVariables()
{
    // The master lives on past the control room's stubs; they bound it here.
    if (MasterControl* master = MasterControl::Existing()) {
        // Parameter values serve as plain indexes from 0; one without a variable gives null and is
        // passed over.
        for (int32_t i = 0; i < master->GetVariableCount(); ++i) {
            if (ControlVariable* variable = master->GetVariable(static_cast<MasterControl::Parameter>(i))) {
                variable->DetachStub();
            }
        }
    }
}

// The order of the steps matters: the window must be loaded before its parts can be looked up. A
// failed load returns false before anything is wired or started.
bool XevUltorFrame::Init(int argc, wchar_t** argv)
{
    XevApplication* application = XevApplication::GetInstance();
    const wxString title = application != nullptr ? wxString(application->GetVersionTitle(true)) : wxString();
    if (!LoadFrameWindow(title)) {
        return false;
    }
    InitSkin();
    // Before the engine runs, so no DMX value reaches a half-wired layer.
    Project* project = Project::Existing();
    if (project != nullptr) {
        for (int32_t i = 0; i < project->GetLayerCount(); ++i) {
            WireLayerFixture(i, project->GetLayer(i));
        }
    }
    WireMasterFixture();
    // Comes after the wiring because the defaults travel through the stubs: a layer without its
    // stubs would be skipped and keep its old values.
    ResetFixtureDefaults();

    // The cast gives null for a missing window and for one of another class alike; Init then goes
    // on without that part.
    splitter_ = dynamic_cast<XevMainSplitterWindow*>(FindWindow(XRCID("ID_ULTOR_SPLITTERWINDOW")));
    if (splitter_ != nullptr) {
        // With the panes side by side the minimums take 770 + 260 = 1030 of the 1215 that the
        // constructor asks for as width.
        splitter_->firstMinimumSize = 770;
        splitter_->secondMinimumSize = 260;
        splitter_->SetWindowStyleFlag(splitter_->GetWindowStyleFlag() | wxSP_LIVE_UPDATE);
    }
    parameterPanel_ = dynamic_cast<XevParameterPanel*>(FindWindow(XRCID("ID_PARAM_PANEL")));
    if (parameterPanel_ != nullptr) {
        parameterPanel_->SetBackgroundColour(XevApplication::GetBackgroundColour());
        parameterPanel_->BindControls();
        // Layer 0 fills the panel until a selection arrives, matching the 0 that
        // GetSelectedPreviewIndex gives without a master.
        if (project != nullptr && project->GetLayer(0) != nullptr) {
            parameterPanel_->SetLayer(project->GetLayer(0));
        }
    }
    masterPreviewPanel_ = FindWindow(XRCID("ID_MASTER_PREVIEW_PANEL_ULTOR"));
    if (masterPreviewPanel_ != nullptr) {
        masterPreviewPanel_->Bind(wxEVT_SIZE, &XevUltorFrame::OnMasterPreviewPanelSize, this);
    }
    if (XevChoice* zones = GetRenderZoneSelector()) {
        zones->LoadBitmaps(L"combo-dropdown");
        zones->fillColour = XevApplication::GetPanelColour();
        zones->Refresh(false);
        zones->SetBackgroundColour(GetBackgroundColour());
        zones->SetForegroundColour(XevApplication::GetTextColour());
        zones->Bind(wxEVT_LEFT_DOWN, &XevFrame::OnRenderZoneSelectorClick, static_cast<XevFrame*>(this));
        zones->Bind(wxEVT_RIGHT_DOWN, &XevFrame::OnRenderZoneSelectorClick, static_cast<XevFrame*>(this));
    }
    if (XevDeckPreview* preview = GetMasterPreview()) {
        preview->SetBackgroundColour(*wxBLACK);
        preview->ClearBackground();
        preview->Bind(wxEVT_SIZE, &XevUltorFrame::OnMasterPreviewSize, this);
    }
    if (QoxIntegrationService* link = IntegrationLink()) {
        link->SetFrameLink(this);
    }
    CreateDisplayers(argc, argv);
    EngineAdapter* engine = EngineAdapter::Instance();
    // Registered before the start, so that a notice sent while the engine comes up already reaches
    // Update.
    engine->AddObserver(this);
    // InitSkin has looked up this window; a layout without it passes null.
    engine->SetFullscreen(false, contextWindow_);
    StartEngineNotingLink();
    engine->ObservePreferences();
    if (wxWindow* icon = FindWindow(XRCID("ID_PARAM_VISUALICON"))) {
        icon->Bind(wxEVT_LEFT_DOWN, &XevUltorFrame::OnVisualIconClicked, this);
    }
    if (wxWindow* icon = FindWindow(XRCID("ID_PARAM_EFFECTICON"))) {
        icon->Bind(wxEVT_LEFT_DOWN, &XevUltorFrame::OnEffectIconClicked, this);
    }
    UpdateFullscreenMenuItem();
    ObservePreferences();
    UpdateRenderZoneSelector(false);
    ObserveRenderLayers();
    // Runs after ObserveRenderLayers, so a change announced by the refresh reaches the zone
    // selector.
    if (RenderLayerManager* manager = project != nullptr ? project->GetRenderLayerManager() : nullptr) {
        manager->RefreshOutputs(true);
    }
    ObserveIntegration();
    // The timers come last, since a heartbeat uses the panel, the engine and the previews set up
    // above. Their result decides whether Init succeeded.
    return StartTimers();
}

void XevUltorFrame::InitSkin()
{
    contextWindow_ = FindWindow(XRCID("ID_DUMMY_CONTEXT_WINDOW"));
    if (contextWindow_ != nullptr) {
        // The user never sees or operates this window; it is there to be handed to SetFullscreen.
        contextWindow_->Hide();
        contextWindow_->Disable();
    }
    ShowPicture(FindWindow(XRCID("ID_LOGO")), L"res:bitmaps/skin/zel_logo_ultor.png");
    ShowPicture(FindWindow(XRCID("ID_LOGOTOP")), L"res:bitmaps/skin/zel_toplogo.png");
}

void XevUltorFrame::OnHeartbeat()
{
    // Ticks never overlap: a slow tick delays the next one.
    wxTimer& heartbeat = GetHeartbeatTimer();
    heartbeat.Stop();
    // Held until the function ends, whichever way it ends. A message box opened by ServeEngine can
    // run its own event loop, and a running timer would then enter this function a second time.
    const HeartbeatRestart restart(heartbeat, kHeartbeatMilliseconds);
    const double now = TimeService::Instance()->GetElapsedSeconds();
    if (parameterPanel_ != nullptr) {
        parameterPanel_->UpdatePlaybackPosition();
        parameterPanel_->UpdateTransparency();
    }
    UpdateProjectAndMaster(now);
    // Joins the engine's own restart flag before ServeEngine reads it, so both requests together
    // cost one restart.
    if (TakeLedRestartRequest()) {
        engineRestart_ = true;
    }
    ServeEngine();
    // Several selections between two ticks: the last one, once.
    if (selectedLayerChanged_.exchange(false)) {
        // The flag is already cleared when the selection is read. A selection made from here on
        // raises it again and is followed on the next tick; clearing it after the read could lose
        // that one.
        const int selected = GetSelectedPreviewIndex();
        Project* project = Project::Existing();
        Layer* layer = project != nullptr ? project->GetLayer(selected) : nullptr;
        // If no layer has this index the panel keeps the one it shows, while the preview cell
        // below is still selected.
        if (parameterPanel_ != nullptr && layer != nullptr) {
            parameterPanel_->SetLayer(layer);
        }
        if (XevFastLayerPreviewsPanel* previews = GetLayerPreviewsPanel()) {
            previews->SelectCell(selected);
        }
    }
}

void XevUltorFrame::ServeEngine()
{
    EngineAdapter* engine = EngineAdapter::Instance();
    // A restart asked for meanwhile waits for the next tick.
    if (ServeFullscreenRequest(*engine_, [this] { StartEngineNotingLink(); })) {
        return;
    }
    if (engineRestart_.exchange(false)) {
        // Read before the stop, which may change it: the branch below depends on how the last
        // start went.
        const int32_t state = engine_->GetState();
        engine_->StopEngine();
        // A failed setup is reported and then tried once more with full screen off. In any other
        // state the engine is simply stopped and started.
        if (state == EngineAdapter::kSetupFailed) {
            XevMessageBoxService::ShowMessage(L"The engine failed to start, please check the display preferences.",
                                              VersionTitle(), wxOK | wxICON_ERROR);
            RequestCrashReport();
            engine->SetFullscreen(false, nullptr);
        }
        StartEngineNotingLink();
    } else {
        // Ticks that restart the engine leave the strip as it was.
        if (XevStatusPanel* status = GetStatusPanel()) {
            status->Update();
        }
        CITPServer::Instance()->Tick();
        ShowLedOutputLoadError(*engine);
    }
}

void XevUltorFrame::StartEngineNotingLink()
{
    // Noted before the start, not after: if the link changes while the engine starts, the stored
    // state differs from the new one and the change is still noticed.
    startLinkState_ = LinkState();
    engine_->StartEngine();
}

void XevUltorFrame::RestartEngine(bool resetParameters, bool keepControlSettings)
{
    wxTimer& heartbeat = GetHeartbeatTimer();
    // No tick may find the engine half stopped or start it in between, so the heartbeat rests
    // until the engine has been started again.
    heartbeat.Stop();
    engine_->StopEngine();
    // The defaults are written while the engine is stopped, so it starts with them already in
    // place.
    if (resetParameters) {
        ResetFixtureDefaults();
    }
    if (!keepControlSettings) {
        if (XevApplication* application = XevApplication::GetInstance()) {
            application->ApplyControlPreferences();
        }
    }
    StartEngineNotingLink();
    heartbeat.Start(kHeartbeatMilliseconds, wxTIMER_CONTINUOUS);
}

void XevUltorFrame::OnToggleFullscreen(wxCommandEvent&)
{
    ToggleFullscreen(*engine_, [this] { StartEngineNotingLink(); });
}

void XevUltorFrame::OnPreferences(wxCommandEvent&)
{
    XevApplication* application = XevApplication::GetInstance();
    PreferencesDialogResult* result = application != nullptr ? application->RunPreferencesDialog() : nullptr;
    // Null means there is no application or the dialog gave nothing to apply; only the menu item
    // is brought up to date.
    if (result == nullptr) {
        UpdateFullscreenMenuItem();
        return;
    }
    ApplyPreferences(*result);
}

// Applies the mapping first, then the engine restart, then quitting or relaunching. For example, a
// changed mapping alone stops the engine once for the reload; with restartEngine also set that
// reload is left out, and RestartEngine's single stop serves both.
void XevUltorFrame::ApplyPreferences(PreferencesDialogResult& result)
{
    if (result.videoMappingChanged || result.quorlNetMappingChanged || result.strandelMappingChanged) {
        // A restart reloads it while the engine is stopped.
        if (!result.restartEngine) {
            ReloadMappingWithEngineStopped(*engine_, [this] { StartEngineNotingLink(); });
        }
        // The video-mapping flag stays: every later OK reloads the mapping.
        result.quorlNetMappingChanged = false;
        result.strandelMappingChanged = false;
    }
    if (result.restartEngine) {
        const wxBusyCursor busy;
        // When the program is about to close or relaunch, the control preferences are kept back
        // instead of being applied to a process that is ending.
        RestartEngine(result.resetParameters, result.restartApplication || result.quit);
    }
    // Quitting wins when a relaunch is asked for as well. Close(true) sends an event that cannot
    // be vetoed, so OnClose does not refuse it in full screen.
    if (result.quit) {
        Close(true);
    } else if (result.restartApplication) {
        // Must come before Close, which calls OnClose at once, where the relaunch request is read.
        RequestRelaunch();
        Close(true);
    } else {
        UpdateFullscreenMenuItem();
    }
}

void XevUltorFrame::OnIdle(wxIdleEvent& event)
{
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->ProcessMainThreadWork();
    }
    // Skipping lets the toolkit go on with its own idle handling.
    event.Skip();
}

void XevUltorFrame::ObservePreferences()
{
    if (!observingPreferences_) {
        RegisterCallback(&Preferences::Instance()->GetNotifier(), &XevUltorFrame::OnPreferencesChanged);
        observingPreferences_ = true;
    }
}

void XevUltorFrame::StopObservingPreferences()
{
    if (observingPreferences_) {
        // Without the preferences object there is nothing to unregister from. The flag drops
        // either way, so a second call does nothing.
        if (Preferences* preferences = Preferences::Existing()) {
            UnregisterCallback(&preferences->GetNotifier());
        }
        observingPreferences_ = false;
    }
}

void XevUltorFrame::ObserveRenderLayers()
{
    if (!observingRenderLayers_) {
        RegisterCallback(RenderLayerManagerService::Instance(), &XevUltorFrame::OnRenderLayersChanged);
        observingRenderLayers_ = true;
    }
}

void XevUltorFrame::StopObservingRenderLayers()
{
    if (observingRenderLayers_) {
        if (RenderLayerManagerService* outputs = RenderLayerManagerService::Existing()) {
            UnregisterCallback(outputs);
        }
        observingRenderLayers_ = false;
    }
}

void XevUltorFrame::ObserveIntegration()
{
    QoxIntegrationService* link = IntegrationLink();
    // While there is no link the flag stays false, so a later call can still register.
    if (!observingLink_ && link != nullptr) {
        RegisterCallback(&link->GetLinkNotifier(), &XevUltorFrame::OnIntegrationChanged);
        observingLink_ = true;
    }
}

void XevUltorFrame::StopObservingIntegration()
{
    if (observingLink_) {
        if (QoxIntegrationService* link = IntegrationLink()) {
            UnregisterCallback(&link->GetLinkNotifier());
        }
        observingLink_ = false;
    }
}

void XevUltorFrame::OnPreferencesChanged(Observable*, ObservableData*)
{
    UpdateFullscreenMenuItem();
    if (XevDeckPreview* preview = GetMasterPreview()) {
        preview->Refresh(false);
    }
}

void XevUltorFrame::OnRenderLayersChanged(Observable*, ObservableData*)
{
    UpdateRenderZoneSelector(true);
}

void XevUltorFrame::OnIntegrationChanged(Observable*, ObservableData*)
{
    FollowIntegrationLink(*engine_, startLinkState_, [this] { StartEngineNotingLink(); });
}

int XevUltorFrame::GetSelectedPreviewIndex()
{
    const MasterControl* master = MasterControl::Existing();
    return master != nullptr ? master->GetSelectedLayer() : 0;
}

void XevUltorFrame::OnPreviewClicked(int layer, const wxPoint&)
{
    // Neither panel nor preview is touched here. The master's change of selection comes back
    // through OnLayerSelectChanged, so a click and a fixture take the same path.
    if (MasterControl* master = MasterControl::Existing()) {
        master->SelectLayer(layer);
    }
}

void XevUltorFrame::OnPreviewDoubleClicked(int layer, const wxPoint& screenPosition)
{
    // The panel follows the new selection at a heartbeat, which can tick while the dialog is open.
    // The visual goes to the layer the panel holds when the dialog closes.
    OnPreviewClicked(layer, screenPosition);
    ChooseVisual();
}

void XevUltorFrame::OnPreviewContextMenu(int, const wxPoint& screenPosition)
{
    wxMenu menu;
    ShowPreviewOptionsMenu(&menu, ScreenToClient(screenPosition));
}

void XevUltorFrame::ChooseVisual()
{
    XevApplication* application = XevApplication::GetInstance();
    LibraryManagementDlg* dialog = application != nullptr ? application->GetLibraryManagementDialog() : nullptr;
    if (dialog == nullptr) {
        return;
    }
    dialog->CentreOnParent();
    // The application hands out this dialog, so a choice from an earlier opening could still be in
    // it and be loaded by a bare OK.
    dialog->ClearVisualSelection();
    if (dialog->ShowModal() != wxID_OK || parameterPanel_ == nullptr) {
        return;
    }
    int32_t folder = 0;
    int32_t slot = 0;
    if (dialog->GetSelectedVisual(folder, slot)) {
        parameterPanel_->LoadVisual(folder, slot);
    }
}

void XevUltorFrame::OnVisualIconClicked(wxMouseEvent& event)
{
    ChooseVisual();
    event.Skip();
}

void XevUltorFrame::OnEffectIconClicked(wxMouseEvent& event)
{
    event.Skip();
}

void XevUltorFrame::OnMasterPreviewPanelSize(wxSizeEvent& event)
{
    if (DisplayerService* displays = DisplayerService::Get()) {
        displays->InvalidateMainDisplayer();
    }
    if (XevChoice* zones = GetRenderZoneSelector()) {
        // Centres the selector and keeps its height: in a panel 800 wide, a selector 200 wide goes
        // to 400 - 100 = 300. OnMasterPreviewSize sets the other coordinate.
        const int x = event.GetSize().x / 2 - zones->GetSize().x / 2;
        zones->Move(x, zones->GetPosition().y);
    }
    event.Skip();
}

void XevUltorFrame::OnMasterPreviewSize(wxSizeEvent& event)
{
    XevChoice* zones = GetRenderZoneSelector();
    XevDeckPreview* preview = GetMasterPreview();
    if (zones != nullptr && preview != nullptr) {
        // Keeps the selector 5 below the preview: a preview at 10 with height 300 puts it at 315.
        // The event carries the new height.
        zones->Move(zones->GetPosition().x, preview->GetPosition().y + event.GetSize().y + 5);
    }
    // Skipped so that the toolkit's own size handling, such as the layout of children, still runs.
    event.Skip();
}

void XevUltorFrame::Update(Observable*, ObservableData*)
{
    // Only a flag, because this can run on the engine's notifying thread, where windows must not
    // be touched. Several notices before a tick make one restart.
    engineRestart_ = true;
}

void XevUltorFrame::OnLayerSelectChanged(Observable*, ObservableData*)
{
    selectedLayerChanged_.store(true);
}

void XevUltorFrame::OnClose(wxCloseEvent& event)
{
    const Project* project = Project::Existing();
    const bool editorControlsFullscreen = project != nullptr && project->GetIntegrationLink() &&
                                          project->GetIntegrationLink()->GetLinkState() == 1;
    // All conditions must hold for a refusal. A forced close in full screen, for instance, fails
    // CanVeto and goes through.
    if (EngineFullscreen() && !IsClosingRequested() && !editorControlsFullscreen && !IsRelaunchRequested() &&
        event.CanVeto()) {
        Raise();
        XevMessageBoxService::ShowMessage(
            L"Cannot exit application while fullscreen is activated. Please leave fullscreen first.",
            L"Zelkor Pravion", wxOK | wxICON_INFORMATION);
        event.Veto();
        return;
    }
    // Reached only when the close goes ahead. Ending the observations before the veto would leave
    // an open frame deaf to later changes.
    StopObservingPreferences();
    StopObservingRenderLayers();
    StopObservingIntegration();
    CloseFrame(event);
}
