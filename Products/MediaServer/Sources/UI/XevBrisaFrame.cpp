/*
 * Runs the simple-mode main window: Init loads the frame from its resource and connects the patch
 * window, the cue player, the previews and the engine, while OnClose and the destructor take them
 * apart. After Init a heartbeat timer drives the work: a tick updates the project, the fade times
 * and the cue list, then lets ServeEngine handle fullscreen requests and engine restarts. Whoever
 * wants a restart only sets engineRestart_. DMX, MIDI and keyboard input reaches the master
 * parameters through adapters that must be unbound before their mappings change and bound again
 * afterwards.
 */
#include "UI/XevBrisaFrame.h"

#include <algorithm>

#include <wx/gbsizer.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "Application/EngineAdapter.h"
#include "Application/MSEX/CITPServer.h"
#include "Breakpad/ReportingGuard.h"
#include "Engine/GPU/DisplayerService.h"
#include "Log/ZelLog.h"
#include "Model/ControlVariable.h"
#include "Model/LayerDispatcher.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/RenderLayerManagerService.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModePatch.h"
#include "Model/SimpleModeShow.h"
#include "Services/Keyboard/KeyboardService.h"
#include "System/MainThreadTasks.h"
#include "System/TimeService.h"
#include "UI/PreferencesDialog.h"
#include "UI/XevApplication.h"
#include "UI/XevDeckPreview.h"
#include "UI/XevEditionFrameSupport.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevPatchWindow.h"
#include "UI/XevSimpleModeCell.h"
#include "UI/XevSimpleModeShowSettingsDialogNew.h"
#include "UI/XevStatusPanel.h"
#include "UI/XevUltorFrame.h"
#include "UIBase/Widgets/CuePlayerWidgetManager.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevMainSplitterWindow.h"

using namespace EditionFrame;

namespace {

// The patch window's geometry: its size, a cell's size and thumbnail.
const wxSize kPatchWindowSize(800, 725);
const wxSize kCellSize(153, 665);
const wxSize kThumbnailSize(128, 96);
// The strip's height under the cue player and without it, and the cells'
// size beside the cue player.
constexpr int kStripBase = 638;
// The least width of the splitter's second pane, set in Init.
constexpr int kPreviewsWidth = 250;
// As wide as kCellSize but 30 lower: 635 against 665.
const wxSize kCueCellSize(153, 585 + 50);

// Without the cue player the strip is 638 + 30 = 668 high, with it 638 - 180 = 458. In the compact
// layout these become 618 and 438, so compacting takes 50 without the cue player but only 20 with
// it.
int StripHeight(bool cuePlayerShown, bool compact)
{
    if (compact) {
        return cuePlayerShown ? kStripBase - 200 : kStripBase - 20;
    }
    return cuePlayerShown ? kStripBase - 180 : kStripBase + 30;
}

// Reads exactly four characters, so the code must not be shorter. The result can be null, when
// there is no master control for instance, and the callers test for that.
ControlVariable* MasterVariable(const char* code)
{
    MasterControl* master = MasterControl::Existing();
    const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
    return master != nullptr ? master->FindVariable(MakeFourCharCode(letters)) : nullptr;
}

// The show controls' master parameters, in the order of their names; the
// last one is the blackout.
constexpr const char* kShowControlCodes[XevBrisaFrame::kShowControlCount] = {"BRIG", "CONT", "MVOL",
                                                                            "STMM", "STMI", "MBLK"};
// Must stay the index of "MBLK" above and of "BLACKOUT" in ShowControlNames, because
// ApplyShowControl treats this one control as a switch.
constexpr int kBlackoutControl = 5;

// The show's position of the patch of that id; -1 when none has it.
int32_t PatchPosition(SimpleModeShow& show, int32_t patchId)
{
    // With patch ids 7, 9 and 12 the id 9 gives position 1. If an id occurred twice, the first
    // position would win.
    for (int32_t i = 0; i < show.GetPatchCount(); ++i) {
        if (show.GetPatch(i)->GetPatchId() == patchId) {
            return i;
        }
    }
    return -1;
}

} // namespace

// The index is what ties the tables together: entry i here is looked up in the show's mappings,
// and its adapters then drive kShowControlCodes[i]. "MASTERVOLUME" at index 2 drives "MVOL", so a
// change of order has to be made in both tables.
const std::array<const char*, XevBrisaFrame::kShowControlCount>& XevBrisaFrame::ShowControlNames()
{
    static const std::array<const char*, kShowControlCount> names = {
        "BRIGHTNESS", "CONTRAST", "MASTERVOLUME", "STRANDELMERGERMODE", "STRANDELMERGERINTENSITY", "BLACKOUT"};
    return names;
}

// A caller may hand in its own engine control, which the frame then owns; with null the frame
// makes the one for the engine adapter. The rest of the set-up waits for Init, which can report
// failure.
XevBrisaFrame::XevBrisaFrame(std::unique_ptr<XevEngineControl> engine)
    : XevFrame(wxSize(1080, 800))
    , engine_(engine ? std::move(engine) : MakeEngineAdapterControl())
{
    ZEL_LOG_INFO("Loading Main UI Frame");
    Bind(wxEVT_CLOSE_WINDOW, &XevBrisaFrame::OnClose, this);
    Bind(wxEVT_MENU, &XevBrisaFrame::OnToggleFullscreen, this, XRCID("ID_MENU_FULLSCREEN"));
    Bind(wxEVT_MENU, &XevBrisaFrame::OnPreferences, this, XRCID("ID_PREFERENCE_MENU"));
    Bind(wxEVT_MENU, &XevBrisaFrame::OnPreferences, this, XRCID("ID_PREFERENCE_MENU_MAC"));
    // This binds a range of ids, so kHighlightCellCommand must not be greater than
    // kEditCellCommand. OnCellMenu tells the two apart by the event's id.
    Bind(wxEVT_MENU, &XevBrisaFrame::OnCellMenu, this, kHighlightCellCommand, kEditCellCommand);
    Bind(wxEVT_MENU, &XevBrisaFrame::OnClearPatch, this, XRCID("ID_MENU_CLEAR_PATCH"));
    Bind(wxEVT_MENU, &XevBrisaFrame::OnClearShow, this, XRCID("ID_MENU_CLEAR_SHOW"));
    Bind(wxEVT_MENU, &XevBrisaFrame::OnShowSettings, this, XRCID("ID_MENU_SHOW_SETTINGS"));
    Bind(wxEVT_MENU, &XevBrisaFrame::OnReleaseCommand, this, XRCID("ID_MENU_RELEASE_PATCH"));
    Bind(wxEVT_MENU, &XevBrisaFrame::OnReleaseCommand, this, XRCID("ID_MENU_RELEASE_ALL"));
}

XevBrisaFrame::~XevBrisaFrame()
{
    // An exception that leaves a destructor ends the program, so the steps that call into other
    // services run under a guard.
    RunReportingExceptions([this] {
        // OnClose has normally done this already. Adapters that are no longer bound are skipped,
        // so the second call does them no harm, and a frame destroyed without a close still lets
        // go of its callbacks.
        UnbindShowControls();
        for (const char* code : {"STMM", "STMI"}) {
            if (ControlVariable* variable = MasterVariable(code)) {
                UnregisterCallback(variable);
            }
        }
        if (patchWindow_ != nullptr) {
            if (cuePlayer_) {
                // The patch window was given plain pointers to the cue player and its viewer. They
                // have to be taken back before cuePlayer_ is reset below, or they would dangle.
                patchWindow_->RemoveCellObserver(cuePlayer_->GetViewer());
                patchWindow_->RemoveCellObserver(cuePlayer_.get());
            }
            patchWindow_->Shutdown();
        }
    });
    XevSimpleModeCell::ReleaseSharedImages();
    // Saves the cue lists while its widgets still exist.
    cuePlayer_.reset();
    ReleaseGui();
    RunReportingExceptions([] { XevUltorFrame::ReleaseMasterVariables(); });
}

// False when the frame resource is missing or the timers don't start. Other missing parts, such as
// the patch window or the cue player, are logged or skipped and leave a null pointer, which the
// other methods test before use.
bool XevBrisaFrame::Init(int argc, wchar_t** argv)
{
    if (!LoadFrameWindow(VersionTitle(), "ID_FRAME_SIMPLEMODE")) {
        ZEL_LOG_ERROR("The resources have no simple-mode frame");
        return false;
    }
    ZEL_LOG_INFO("Initializing skin");
    if (QoxIntegrationService* link = IntegrationLink()) {
        link->SetFrameLink(this);
    }
    InitSkin();
    // Cleared before the frame becomes the engine's observer, so only requests made from then on
    // lead to a restart.
    engineRestart_ = false;
    ZEL_LOG_INFO("Loading medias");
    ZEL_LOG_INFO("Wiring controls");
    WireMasterControls();
    splitter_ = dynamic_cast<XevMainSplitterWindow*>(FindWindow(XRCID("ID_BRISA_SPLITTERWINDOW")));
    if (splitter_ != nullptr) {
        splitter_->SetWindowStyleFlag(splitter_->GetWindowStyleFlag() | wxSP_LIVE_UPDATE);
        // The previews' column keeps room for the master preview.
        splitter_->secondMinimumSize = kPreviewsWidth;
    }
    ZEL_LOG_INFO("Creating parameter panel");
    // A failure here is only logged; the frame still comes up.
    if (!XevSimpleModeCell::LoadSharedImages()) {
        ZEL_LOG_ERROR("The simple-mode cell pictures could not be loaded");
    }
    // The patch window has to exist before the cue player, because BuildCuePlayer registers the
    // player and its viewer as observers of the cells.
    BuildPatchWindow();
    BuildCuePlayer();
    masterPreviewPanel_ = FindWindow(XRCID("ID_MASTER_PREVIEW_PANEL_BRIS"));
    if (masterPreviewPanel_ != nullptr) {
        masterPreviewPanel_->Bind(wxEVT_SIZE, &XevBrisaFrame::OnMasterPreviewPanelSize, this);
    }
    InitRenderZoneSelector();
    if (XevDeckPreview* preview = GetMasterPreview()) {
        preview->SetBackgroundColour(*wxBLACK);
        preview->ClearBackground();
        preview->Bind(wxEVT_SIZE, &XevBrisaFrame::OnMasterPreviewSize, this);
    }
    ZEL_LOG_INFO("Firing up engine");
    CreateDisplayers(argc, argv);
    EngineAdapter* engine = EngineAdapter::Instance();
    // From here on the engine's notifications arrive in Update, which asks for a restart at the
    // next heartbeat.
    engine->AddObserver(this);
    engine->SetFullscreen(false, contextWindow_);
    StartEngineNotingLink();
    engine->ObservePreferences();
    // Keys drive the simple mode's controls in this edition only.
    KeyboardService::Instance()->Enable();
    if (!StartTimers()) {
        return false;
    }
    UpdateFullscreenMenuItem();
    ObserveNotifiers();
    UpdateRenderZoneSelector(false);
    if (SimpleModeShow* show = SimpleModeShow::Existing(); show != nullptr && patchWindow_ != nullptr &&
                                                            show->GetPatchCount() > 0) {
        // Showing the first patch must not write it to storage step by step, so saving is held
        // back and the patch is saved once at the end.
        show->SetSavingSuspended(true);
        patchWindow_->ShowPatch(show->GetPatch(0), true);
        show->SetSavingSuspended(false);
        show->GetPatch(0)->Save();
    }
    if (patchWindow_ != nullptr) {
        patchWindow_->UpdateControlBindings(XevSimpleModeCell::kAllBindings);
    }
    // Comes after BuildCuePlayer, since it also binds the cue player's own controls. The same
    // holds for the next call, which reads the names of the cue lists.
    BindShowControls();
    UpdateAutoStartCueListName();
    Layout();
    return true;
}

// The hidden, disabled window found here is later handed to the engine's SetFullscreen as its
// context window. It stays null when the resource has none.
void XevBrisaFrame::InitSkin()
{
    contextWindow_ = FindWindow(XRCID("ID_DUMMY_CONTEXT_WINDOW"));
    if (contextWindow_ != nullptr) {
        contextWindow_->Hide();
        contextWindow_->Disable();
    }
    // Only a project of exactly 12 layers gets the first logo; any other count, or no project at
    // all, gets the second.
    const Project* project = Project::Existing();
    ShowPicture(FindWindow(XRCID("ID_LOGO")), project != nullptr && project->GetLayerCount() == 12
                                                   ? L"res:bitmaps/skin/zel_logo_brisa.png"
                                                   : L"res:bitmaps/skin/zel_logo_ultor.png");
    ShowPicture(FindWindow(XRCID("ID_LOGOTOP")), L"res:bitmaps/skin/zel_toplogo.png");
}

void XevBrisaFrame::BuildPatchWindow()
{
    patchWindow_ = dynamic_cast<XevPatchWindow*>(FindWindow(XRCID("ID_PATCHWINDOW")));
    if (patchWindow_ == nullptr) {
        ZEL_LOG_ERROR("The simple-mode frame has no patch window");
        return;
    }
    patchWindow_->SetBackgroundColour(XevApplication::GetBackgroundColour());
    patchWindow_->Create(this, kPatchWindowSize, kCellSize, kThumbnailSize);
}

// On return leftPanel_ is either null or a panel with a sizer, which is why ShowCuePlayer uses the
// sizer without testing it. Without the panel no cue player is made and cuePlayer_ stays empty.
void XevBrisaFrame::BuildCuePlayer()
{
    leftPanel_ = dynamic_cast<wxPanel*>(FindWindow(XRCID("ID_LEFTPANEL")));
    if (leftPanel_ == nullptr || leftPanel_->GetSizer() == nullptr) {
        ZEL_LOG_ERROR("The simple-mode frame has no left panel");
        leftPanel_ = nullptr;
        return;
    }
    cuePlayer_ = std::make_unique<CuePlayerWidgetManager>(leftPanel_, this);
    wxSizer* sizer = leftPanel_->GetSizer();
    sizer->Add(cuePlayer_->GetSizer(), 0, wxEXPAND | wxALL, 5);
    // The player starts hidden, although it is built and already observes the cells; ShowCuePlayer
    // brings it up.
    sizer->Hide(cuePlayer_->GetSizer(), true);
    // The cells' cue buttons add cues and put cells on the selected cues.
    if (patchWindow_ != nullptr) {
        patchWindow_->AddCellObserver(cuePlayer_->GetViewer());
        patchWindow_->AddCellObserver(cuePlayer_.get());
    }
}

void XevBrisaFrame::InitRenderZoneSelector()
{
    XevChoice* zones = GetRenderZoneSelector();
    if (zones == nullptr) {
        return;
    }
    zones->LoadBitmaps(L"combo-dropdown");
    zones->SetLabel("------");
    zones->fillColour = XevApplication::GetPanelColour();
    zones->Refresh(false);
    zones->SetBackgroundColour(GetBackgroundColour());
    zones->SetForegroundColour(XevApplication::GetTextColour());
    // The handler is a member of the base class, so the sink is passed as that type. Left and
    // right clicks go to the same handler.
    zones->Bind(wxEVT_LEFT_DOWN, &XevFrame::OnRenderZoneSelectorClick, static_cast<XevFrame*>(this));
    zones->Bind(wxEVT_RIGHT_DOWN, &XevFrame::OnRenderZoneSelectorClick, static_cast<XevFrame*>(this));
}

void XevBrisaFrame::WireMasterControls()
{
    // The master fixture's channels drive the master parameters; each
    // parameter keeps its value until a channel moves.
    XevUltorFrame::BindMasterControls(true);
    // The LED merger hears the current mode and intensity at once.
    if (ControlVariable* mode = MasterVariable("STMM")) {
        // These two callbacks last until the destructor removes them. UnbindShowControls doesn't
        // touch them, as they follow the parameters and not an input.
        RegisterCallback(mode, &XevBrisaFrame::OnStrandelModeChanged);
        OnStrandelModeChanged(mode, nullptr);
    }
    if (ControlVariable* intensity = MasterVariable("STMI")) {
        RegisterCallback(intensity, &XevBrisaFrame::OnStrandelIntensityChanged);
        OnStrandelIntensityChanged(intensity, nullptr);
    }
}

// Keeps one rule for the adapters: a callback is registered exactly while the adapter is bound.
// Calling this twice is therefore harmless, but an adapter that is still bound also keeps its old
// mapping. To bring in changed mappings, call UnbindShowControls first, as ApplyPreferences and
// ShowSettingsUnbound do.
void XevBrisaFrame::BindShowControls()
{
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (show != nullptr) {
        for (size_t i = 0; i < showControls_.size(); ++i) {
            const ControlMappingEntry* entry = show->GetControlMappings().FindControl(ShowControlNames()[i]);
            // A control without an entry in the show keeps its adapters as they are; the others
            // are still bound.
            if (entry == nullptr) {
                continue;
            }
            ShowControlAdapters& adapters = showControls_[i];
            // A bound adapter keeps its one callback.
            if (!adapters.dmx.IsBound()) {
                adapters.dmx.SetMapping(entry->GetDmxMapping());
                // A mapping can leave the adapter unbound, and then no callback is registered for
                // it. The same test follows for MIDI and the keyboard.
                if (adapters.dmx.IsBound()) {
                    RegisterCallback(&adapters.dmx, &XevBrisaFrame::OnShowControl);
                }
            }
            if (!adapters.midi.IsBound()) {
                adapters.midi.SetMapping(entry->GetMidiMapping());
                if (adapters.midi.IsBound()) {
                    RegisterCallback(&adapters.midi, &XevBrisaFrame::OnShowControl);
                }
            }
            if (!adapters.keyboard.IsBound()) {
                adapters.keyboard.SetMapping(entry->GetKeyboardMapping());
                if (adapters.keyboard.IsBound()) {
                    RegisterCallback(&adapters.keyboard, &XevBrisaFrame::OnShowControl);
                }
            }
        }
    }
    if (cuePlayer_) {
        cuePlayer_->BindControls();
    }
}

void XevBrisaFrame::UnbindShowControls()
{
    for (ShowControlAdapters& adapters : showControls_) {
        // The three adapters are of different classes, so the casts give the list one common
        // element type.
        for (ControlChannelAdapter* adapter :
             {static_cast<ControlChannelAdapter*>(&adapters.dmx), static_cast<ControlChannelAdapter*>(&adapters.midi),
              static_cast<ControlChannelAdapter*>(&adapters.keyboard)}) {
            if (adapter->IsBound()) {
                // The callback goes while the adapter still counts as bound. After Unbind the test
                // above would skip it, and the callback would stay registered.
                UnregisterCallback(adapter);
                adapter->Unbind();
            }
        }
    }
    if (cuePlayer_) {
        cuePlayer_->UnbindControls();
    }
}

// All the adapters share this one callback, so the sender's address tells which control moved. The
// index found is the control's number in both tables: a change from showControls_[1].midi sets the
// contrast.
void XevBrisaFrame::OnShowControl(Observable* source, ObservableData*)
{
    for (size_t i = 0; i < showControls_.size(); ++i) {
        ShowControlAdapters& adapters = showControls_[i];
        for (ControlChannelAdapter* adapter : {static_cast<ControlChannelAdapter*>(&adapters.dmx),
                                               static_cast<ControlChannelAdapter*>(&adapters.midi),
                                               static_cast<ControlChannelAdapter*>(&adapters.keyboard)}) {
            if (source == adapter) {
                ApplyShowControl(static_cast<int>(i), adapter->GetValue());
                return;
            }
        }
    }
}

void XevBrisaFrame::ApplyShowControl(int control, float value)
{
    // Negative values are dropped, so they can never reach a master parameter.
    if (value < 0.0f || control < 0 || control >= kShowControlCount) {
        return;
    }
    ControlVariable* variable = MasterVariable(kShowControlCodes[control]);
    if (variable == nullptr) {
        return;
    }
    if (control != kBlackoutControl) {
        variable->SetValue(value);
        return;
    }
    // The blackout is a switch made from a continuous value: 0.5 is still off, 0.51 is on.
    const bool on = value > 0.5f;
    // Only a real change goes on. A fader moving from 0.6 to 0.9 with the blackout on does nothing
    // here; at 0.3 it switches it off. Without this test each small movement would send the link
    // another command.
    if (on == (variable->GetValue() > 0.5f)) {
        return;
    }
    variable->SetValue(on ? 1.0f : 0.0f);
    // The video-mapping link is the user-interface thread's.
    MainThreadTasks::Instance()->Post([on] {
        // The task captures only the value, not the frame, so it can still run once the frame is
        // gone. The link is looked up when the task runs and may be absent by then.
        if (QoxIntegrationService* link = IntegrationLink()) {
            link->Blackout(on);
        }
    });
}

void XevBrisaFrame::OnHeartbeat()
{
    // Ticks never overlap: a slow tick delays the next one.
    wxTimer& heartbeat = GetHeartbeatTimer();
    heartbeat.Stop();
    // Nothing else in this method starts the timer again; this object does so when it goes out of
    // scope. It has to live to the end of the method, so that the interval counts from the end of
    // the tick.
    const HeartbeatRestart restart(heartbeat, kHeartbeatMilliseconds);
    const double now = TimeService::Instance()->GetElapsedSeconds();
    UpdateProjectAndMaster(now);
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        show->UpdateFadeTimes();
    }
    if (cuePlayer_) {
        cuePlayer_->GetController().SyncCueList();
    }
    // Turned into the common restart flag before ServeEngine runs, so it can be served within this
    // same tick.
    if (TakeLedRestartRequest()) {
        engineRestart_ = true;
    }
    ServeEngine();
}

// A tick does one of three things: serve a fullscreen request, restart the engine, or refresh the
// status and the cue viewer and run the CITP server's tick. The early return leaves engineRestart_
// set, so a pending restart isn't lost.
void XevBrisaFrame::ServeEngine()
{
    EngineAdapter* engine = EngineAdapter::Instance();
    // A restart asked for meanwhile waits for the next tick.
    if (ServeFullscreenRequest(*engine_, [this] { StartEngineNotingLink(); })) {
        return;
    }
    // Reading and clearing happen in one step, before the restart begins. Several requests since
    // the last tick give one restart, and a request that arrives during the restart stays for the
    // next tick.
    if (engineRestart_.exchange(false)) {
        // Read before the engine is stopped, as stopping it may change the state that tells of the
        // failed set-up.
        const int32_t state = engine_->GetState();
        engine_->StopEngine();
        // After a failed set-up the user is told and fullscreen is given up before the engine is
        // started again below, so the new attempt doesn't repeat the fullscreen set-up.
        if (state == EngineAdapter::kSetupFailed) {
            XevMessageBoxService::ShowMessage(L"The engine failed to start, please check the display preferences.",
                                              VersionTitle(), wxOK | wxICON_ERROR);
            RequestCrashReport();
            engine->SetFullscreen(false, nullptr);
        }
        StartEngineNotingLink();
        // The cells are refreshed with every flag set, because the engine has just been replaced
        // under them.
        RefreshShownCells(XevSimpleModeCell::kAllBindings);
    } else {
        // Ticks that restart the engine leave the strip as it was.
        if (XevStatusPanel* status = GetStatusPanel()) {
            status->Update();
        }
        if (cuePlayer_ && engine_->GetState() == EngineAdapter::kRunning) {
            cuePlayer_->RefreshViewer();
        }
        CITPServer::Instance()->Tick();
        ShowLedOutputLoadError(*engine);
    }
}

// The link's state is noted before the start, so that OnIntegrationChanged can pass on the state
// this start was made with. Starts that go around this method would leave an old state in
// startLinkState_.
void XevBrisaFrame::StartEngineNotingLink()
{
    startLinkState_ = LinkState();
    engine_->StartEngine();
}

void XevBrisaFrame::Update(Observable*, ObservableData*)
{
    // Only the flag is set. Stopping and starting the engine from inside its own notification is
    // left to the next heartbeat.
    engineRestart_ = true;
}

void XevBrisaFrame::OnToggleFullscreen(wxCommandEvent&)
{
    ToggleFullscreen(*engine_, [this] { StartEngineNotingLink(); });
}

void XevBrisaFrame::OnPreferences(wxCommandEvent&)
{
    XevApplication* application = XevApplication::GetInstance();
    if (PreferencesDialog* dialog = application != nullptr ? application->GetPreferencesDialog() : nullptr;
        dialog != nullptr && cuePlayer_) {
        // The dialog gets the cue lists as they are now, before it opens, since lists may have
        // been added, renamed or removed since it was last shown.
        autoStartCueListName_ = dialog->SyncAutoStartCueLists(cuePlayer_->GetCueListSet().GetCueListNames());
    }
    PreferencesDialogResult* result = application != nullptr ? application->RunPreferencesDialog() : nullptr;
    if (result == nullptr) {
        return;
    }
    ApplyPreferences(*result);
}

// Applies the changes in order of weight: first the output mapping, then an engine restart with
// new control inputs, and last leaving or relaunching the program. When the engine is to restart
// anyway, the mapping isn't reloaded separately, which spares a second stop and start.
void XevBrisaFrame::ApplyPreferences(PreferencesDialogResult& result)
{
    XevApplication* application = XevApplication::GetInstance();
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
        wxTimer& heartbeat = GetHeartbeatTimer();
        // No tick may serve the engine while it is down, so the heartbeat rests until the bindings
        // are back.
        heartbeat.Stop();
        // The engine stays stopped while the application reloads the output mapping, the DMX input
        // and the routing, and starts again only with the new settings in place.
        engine_->StopEngine();
        if (application != nullptr) {
            application->ApplyControlPreferences();
        }
        StartEngineNotingLink();
        RefreshShownCells(XevSimpleModeCell::kAllBindings);
        if (patchWindow_ != nullptr) {
            // Bindings made before still belong to the old inputs. They are dropped first and then
            // made again from the mappings; the show controls follow in the same way below.
            patchWindow_->UnbindControls(XevSimpleModeCell::kAllBindings);
            patchWindow_->UpdateControlBindings(XevSimpleModeCell::kAllBindings);
        }
        UnbindShowControls();
        BindShowControls();
        heartbeat.Start(kHeartbeatMilliseconds, wxTIMER_CONTINUOUS);
    }
    // Quitting wins when both flags are set. Close(true) can't be vetoed, so the refusal in
    // OnClose doesn't hold up either case.
    if (result.quit) {
        Close(true);
    } else if (result.restartApplication) {
        // Must come before Close, because OnClose and the code after it read the relaunch request.
        RequestRelaunch();
        Close(true);
    } else {
        UpdateFullscreenMenuItem();
        UpdateAutoStartCueListName();
    }
}

// Closing is refused only when the engine is fullscreen, the event can be vetoed, and neither a
// requested close, a relaunch nor the link's editor is behind it. Once past that test the close
// goes through: the show is saved, the callbacks are removed and CloseFrame finishes the work.
void XevBrisaFrame::OnClose(wxCloseEvent& event)
{
    // The refusal comes first and changes nothing.
    const bool editorControlsFullscreen = LinkState() == QoxIntegrationService::kLinkEditor;
    if (EngineFullscreen() && !IsClosingRequested() && !editorControlsFullscreen && !IsRelaunchRequested() &&
        event.CanVeto()) {
        Raise();
        XevMessageBoxService::ShowMessage(
            L"Cannot exit application while fullscreen is activated. Please leave fullscreen first.",
            L"Zelkor Pravion", wxOK | wxICON_INFORMATION);
        event.Veto();
        return;
    }
    // Runs while the cue player still exists, as it compares the remembered name with the player's
    // lists.
    ValidateAutoStartCueList();
    StopObservingNotifiers();
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        show->Save();
    }
    UnbindShowControls();
    CloseFrame(event);
}

// A flag for each notifier keeps a repeated call from registering twice. When there is no
// integration link its flag stays false, so a later call can still register.
void XevBrisaFrame::ObserveNotifiers()
{
    if (!observingPreferences_) {
        RegisterCallback(&Preferences::Instance()->GetNotifier(), &XevBrisaFrame::OnPreferencesChanged);
        observingPreferences_ = true;
    }
    if (!observingRenderLayers_) {
        RegisterCallback(RenderLayerManagerService::Instance(), &XevBrisaFrame::OnRenderLayersChanged);
        observingRenderLayers_ = true;
    }
    QoxIntegrationService* link = IntegrationLink();
    if (!observingLink_ && link != nullptr) {
        RegisterCallback(&link->GetLinkNotifier(), &XevBrisaFrame::OnIntegrationChanged);
        observingLink_ = true;
    }
}

// The counterpart of ObserveNotifiers. A service that no longer exists has nothing to unregister,
// but its flag is cleared all the same.
void XevBrisaFrame::StopObservingNotifiers()
{
    if (observingPreferences_) {
        if (Preferences* preferences = Preferences::Existing()) {
            UnregisterCallback(&preferences->GetNotifier());
        }
        observingPreferences_ = false;
    }
    if (observingRenderLayers_) {
        if (RenderLayerManagerService* outputs = RenderLayerManagerService::Existing()) {
            UnregisterCallback(outputs);
        }
        observingRenderLayers_ = false;
    }
    if (observingLink_) {
        if (QoxIntegrationService* link = IntegrationLink()) {
            UnregisterCallback(&link->GetLinkNotifier());
        }
        observingLink_ = false;
    }
}

void XevBrisaFrame::OnPreferencesChanged(Observable*, ObservableData*)
{
    UpdateFullscreenMenuItem();
    if (XevDeckPreview* preview = GetMasterPreview()) {
        preview->Refresh(false);
    }
}

// The selector's list and the cells both depend on the outputs: the zones are read again, then the
// cells check whether their output still exists.
void XevBrisaFrame::OnRenderLayersChanged(Observable*, ObservableData*)
{
    UpdateRenderZoneSelector(true);
    OnOutputsChanged();
}

void XevBrisaFrame::OnOutputsChanged()
{
    if (patchWindow_ != nullptr) {
        patchWindow_->RecheckCellOutputs();
    }
}

// Hands over the link state noted at the last engine start, along with the means to start the
// engine again.
void XevBrisaFrame::OnIntegrationChanged(Observable*, ObservableData*)
{
    FollowIntegrationLink(*engine_, startLinkState_, [this] { StartEngineNotingLink(); });
}

// Switches the patch window between its two heights and shows or hides the player. The three
// freezes avoid flicker and are undone in reverse order; the early return comes before the first
// one, so they stay balanced.
void XevBrisaFrame::ShowCuePlayer(bool show)
{
    const wxBusyCursor busy;
    if (patchWindow_ == nullptr || leftPanel_ == nullptr || !cuePlayer_) {
        return;
    }
    Freeze();
    leftPanel_->Freeze();
    patchWindow_->Freeze();
    // In a window of normal height the strip becomes 458 high with the player and 668 without it;
    // in a compact one 438 and 618.
    patchWindow_->SetCuePlayerMode(show, wxSize(kPatchWindowSize.x, StripHeight(show, compact_)), kCueCellSize);
    wxSizer* sizer = leftPanel_->GetSizer();
    if (show) {
        sizer->Show(cuePlayer_->GetSizer(), true, false);
    } else {
        sizer->Hide(cuePlayer_->GetSizer(), true);
    }
    // Layout goes from the inside out: the panel's sizer, the panel's parent and then the frame,
    // each needing the new sizes of the one before.
    sizer->Layout();
    if (wxWindow* cells = leftPanel_->GetParent()) {
        cells->Layout();
    }
    Layout();
    patchWindow_->Thaw();
    leftPanel_->Thaw();
    Thaw();
}

void XevBrisaFrame::OnFrameSized(const wxSize&)
{
    if (patchWindow_ == nullptr) {
        return;
    }
    // The compact layout is recorded, so a taller window gets the normal
    // one back.
    const bool compact = GetClientSize().y < kCompactBelowHeight;
    // Acts only when the height crosses the limit. A resize that stays on one side would otherwise
    // rebuild the strip on each event. A client height equal to the limit counts as normal.
    if (compact == compact_) {
        return;
    }
    compact_ = compact;
    patchWindow_->SetCompactMode(compact, StripHeight(IsCuePlayerShown(), compact));
    Layout();
}

void XevBrisaFrame::OnMasterPreviewPanelSize(wxSizeEvent& event)
{
    if (DisplayerService* displays = DisplayerService::Get()) {
        displays->InvalidateMainDisplayer();
    }
    if (XevChoice* zones = GetRenderZoneSelector()) {
        // Centres the selector and keeps its height: in a panel 250 wide, a selector 100 wide goes
        // to 125 - 50 = 75.
        zones->Move(event.GetSize().x / 2 - zones->GetSize().x / 2, zones->GetPosition().y);
    }
    event.Skip();
}

void XevBrisaFrame::OnMasterPreviewSize(wxSizeEvent& event)
{
    XevChoice* zones = GetRenderZoneSelector();
    XevDeckPreview* preview = GetMasterPreview();
    if (zones != nullptr && preview != nullptr) {
        // Keeps the selector 5 pixels below the preview: a preview at 10 with a height of 140 puts
        // it at 155. The horizontal place belongs to OnMasterPreviewPanelSize.
        zones->Move(zones->GetPosition().x, preview->GetPosition().y + event.GetSize().y + 5);
    }
    event.Skip();
}

// Turns the stored index into a name, which still identifies the list after others are added or
// removed. With three lists the indexes 0 to 2 give a name. An empty name means that there is
// nothing to check at closing.
void XevBrisaFrame::UpdateAutoStartCueListName()
{
    const Preferences* preferences = Preferences::Existing();
    autoStartCueListName_.clear();
    if (preferences == nullptr || !preferences->GetAutoStartCueList() || !cuePlayer_) {
        return;
    }
    const std::vector<std::wstring> names = cuePlayer_->GetCueListSet().GetCueListNames();
    const int32_t index = preferences->GetAutoStartCueListIndex();
    // An index past the lists names none.
    if (index >= 0 && static_cast<size_t>(index) < names.size()) {
        autoStartCueListName_ = names[static_cast<size_t>(index)];
    }
}

// Switches the automatic start off when its list is gone, since the stored index might then point
// at a different list. Names are compared exactly, so a renamed list counts as gone too.
void XevBrisaFrame::ValidateAutoStartCueList()
{
    if (autoStartCueListName_.empty() || !cuePlayer_) {
        return;
    }
    const std::vector<std::wstring> names = cuePlayer_->GetCueListSet().GetCueListNames();
    if (std::find(names.begin(), names.end(), autoStartCueListName_) == names.end()) {
        if (Preferences* preferences = Preferences::Existing()) {
            preferences->SetAutoStartCueList(false);
        }
    }
}

void XevBrisaFrame::OnPreviewClicked(int layer, const wxPoint&)
{
    HighlightCell(layer);
}

void XevBrisaFrame::OnPreviewDoubleClicked(int layer, const wxPoint&)
{
    EditCell(layer);
}

void XevBrisaFrame::OnPreviewContextMenu(int layer, const wxPoint& screenPosition)
{
    ShowCellMenu(layer, screenPosition);
}

// A layer leads to its cell through the dispatcher; a layer without a cell does nothing. The cell
// knows its patch by id, while the patch window wants a position, hence PatchPosition.
void XevBrisaFrame::HighlightCell(int layer)
{
    const SimpleModeCell* cell = LayerDispatcher::Instance()->GetItem(layer);
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (cell == nullptr || show == nullptr) {
        return;
    }
    if (XevFastLayerPreviewsPanel* previews = GetLayerPreviewsPanel()) {
        previews->SelectCell(layer);
    }
    SelectPatchCell(cell->GetCellIndex(), PatchPosition(*show, cell->GetPatchId()));
}

void XevBrisaFrame::EditCell(int layer)
{
    const SimpleModeCell* cell = LayerDispatcher::Instance()->GetItem(layer);
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (cell == nullptr || show == nullptr || patchWindow_ == nullptr) {
        return;
    }
    if (XevFastLayerPreviewsPanel* previews = GetLayerPreviewsPanel()) {
        previews->SelectCell(layer);
    }
    // The patch is selected first, because EditCell takes only a cell index and works on the patch
    // that is shown.
    patchWindow_->SelectPatch(PatchPosition(*show, cell->GetPatchId()));
    patchWindow_->EditCell(cell->GetCellIndex());
}

void XevBrisaFrame::ShowCellMenu(int layer, const wxPoint& screenPosition)
{
    // The menu event carries only the command's id, so the layer is kept here for OnCellMenu.
    contextMenuCell_ = layer;
    wxMenu menu;
    menu.Append(kHighlightCellCommand, wxGetTranslation("Highlight Related Visual Preset"));
    menu.Append(kEditCellCommand, wxGetTranslation("Edit Related Visual Preset..."));
    menu.AppendSeparator();
    // The position arrives in screen coordinates, while the menu opens relative to the frame. The
    // menu lives on the stack and must be done with when this call returns.
    ShowPreviewOptionsMenu(&menu, ScreenToClient(screenPosition));
}

void XevBrisaFrame::OnCellMenu(wxCommandEvent& event)
{
    if (event.GetId() == kHighlightCellCommand) {
        HighlightCell(contextMenuCell_);
    } else if (event.GetId() == kEditCellCommand) {
        EditCell(contextMenuCell_);
    }
}

void XevBrisaFrame::SelectPatchCell(int32_t cellIndex, int32_t patchIndex)
{
    if (patchWindow_ != nullptr) {
        // The patch comes before the cell, as the index refers to a cell of the shown patch.
        patchWindow_->SelectPatch(patchIndex);
        patchWindow_->RevealCell(cellIndex);
    }
}

void XevBrisaFrame::RefreshShownCells(int flags)
{
    if (patchWindow_ != nullptr) {
        patchWindow_->RefreshShownCells(flags);
    }
}

void XevBrisaFrame::SaveCueLists()
{
    if (cuePlayer_) {
        cuePlayer_->SaveCueLists();
    }
}

void XevBrisaFrame::ResetCuePlayer()
{
    if (cuePlayer_) {
        cuePlayer_->ReloadCueLists();
    }
}

void XevBrisaFrame::StartCueList()
{
    // Set even when there is no cue player to start.
    cueListStarted_ = true;
    if (cuePlayer_) {
        cuePlayer_->Play();
    }
}

void XevBrisaFrame::OnClearPatch(wxCommandEvent&)
{
    const int answer = XevMessageBoxService::ShowMessage(
        L"Would you like to proceed clearing the currently selected Patch?", L"Clear Patch",
        wxYES_NO | wxICON_INFORMATION);
    // Fetched after the answer, so the patch cleared is the one current at that moment.
    SimpleModePatch* patch = patchWindow_ != nullptr ? patchWindow_->GetCurrentPatch() : nullptr;
    if (answer != wxYES || patch == nullptr) {
        return;
    }
    patch->ClearCellBindings();
    patch->Save();
    patchWindow_->RefreshAllCells();
}

void XevBrisaFrame::OnClearShow(wxCommandEvent&)
{
    const int answer = XevMessageBoxService::ShowMessage(
        L"Would you like to proceed clearing ALL Patches and Cue Lists?\nThis operation will take long and will "
        L"freeze the User Interface for some time.",
        L"Clear Show", wxYES_NO | wxICON_INFORMATION);
    if (answer != wxYES) {
        return;
    }
    const wxBusyCursor busy;
    // Everything is cleared in memory first and saved afterwards, the cue lists before the
    // patches, and the cells are drawn again once at the end. Without a show only the cue lists
    // are cleared.
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (show != nullptr) {
        for (int32_t i = 0; i < show->GetPatchCount(); ++i) {
            show->GetPatch(i)->ClearCellBindings();
        }
    }
    if (cuePlayer_) {
        cuePlayer_->ClearShow();
        cuePlayer_->SaveCueLists();
    }
    if (show != nullptr) {
        show->SaveAllPatches();
    }
    if (patchWindow_ != nullptr) {
        patchWindow_->RefreshAllCells();
    }
}

int XevBrisaFrame::ShowSettingsDialog(wxWindow* parent)
{
    XevSimpleModeShowSettingsDialogNew dialog;
    return RunShowSettings(parent, &dialog);
}

int XevBrisaFrame::ShowSettingsDialogForCell(wxWindow* parent, int32_t patch, int32_t cell)
{
    // Callers count patches and cells from 1, the dialog from 0: patch 3, cell 12 becomes 2 and
    // 11.
    XevSimpleModeShowSettingsDialogNew dialog(patch - 1, cell - 1);
    return RunShowSettings(parent, &dialog);
}

// Loads the layout into a dialog that the caller has constructed and still owns. When the resource
// is missing the result is wxID_CANCEL, the same as if the user had cancelled.
int XevBrisaFrame::RunShowSettings(wxWindow* parent, XevSimpleModeShowSettingsDialogNew* dialog)
{
    if (!wxXmlResource::Get()->LoadDialog(dialog, parent, "ID_SHOWSETTINGS_NEW")) {
        ZEL_LOG_ERROR("The resources have no show settings dialog");
        return wxID_CANCEL;
    }
    return dialog->ShowModal();
}

void XevBrisaFrame::OnShowSettings(wxCommandEvent&)
{
    // Zero for both means no particular cell.
    ShowSettingsUnbound(0, 0);
}

void XevBrisaFrame::ShowSettingsUnbound(int32_t patch, int32_t cell)
{
    // No binding may call into the show while its bindings are replaced.
    if (patchWindow_ != nullptr) {
        // The patch window and the cells hold separate bindings, so both are unbound here and both
        // are bound again after the dialog.
        patchWindow_->UnbindControls(XevSimpleModeCell::kAllBindings);
        for (XevSimpleModeCell* cell : patchWindow_->GetCells()) {
            cell->UnbindControls(XevSimpleModeCell::kAllBindings);
        }
    }
    UnbindShowControls();
    // Both numbers must be positive; patch 2 with cell 0 opens the general dialog. The dialog's
    // result is not needed, as the bindings have to be restored after a cancel too.
    if (patch > 0 && cell > 0) {
        ShowSettingsDialogForCell(this, patch, cell);
    } else {
        ShowSettingsDialog(this);
    }
    if (patchWindow_ != nullptr) {
        patchWindow_->UpdateControlBindings(XevSimpleModeCell::kAllBindings);
        for (XevSimpleModeCell* cell : patchWindow_->GetCells()) {
            cell->UpdateControlBindings(XevSimpleModeCell::kAllBindings);
        }
    }
    // The adapters were unbound above, so this takes up the mappings as the dialog left them.
    BindShowControls();
}

void XevBrisaFrame::OnReleaseCommand(wxCommandEvent& event)
{
    if (patchWindow_ == nullptr) {
        return;
    }
    // Both release commands arrive here; whatever isn't "release all" releases the current bank.
    if (event.GetId() == XRCID("ID_MENU_RELEASE_ALL")) {
        patchWindow_->OnReleaseAll(event);
    } else {
        patchWindow_->OnReleaseBank(event);
    }
}
