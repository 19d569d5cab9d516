/*
 * Runs the main window: it builds the window, routes menu commands and timer ticks to the services
 * behind them, and stops and restarts the engine around changes of fullscreen or output mapping.
 * CreateFrameWindow or LoadFrameWindow makes the panes first, since CreateDisplayers hands them to
 * the display service. A wish for fullscreen waits in fullscreenRequested_ until the engine runs.
 * Settings are read as one record, changed and written back whole. Closing and destruction both
 * stop the timers, then the engine, and then take the frame off the engine's observers.
 */
#include "UI/XevFrame.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <wx/accel.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include "Application/DepotryServer.h"
#include "Application/EngineAdapter.h"
#include "Breakpad/ReportingGuard.h"
#include "File/ZelFileName.h"
#include "System/MainThreadTasks.h"
#include "Controllers/ControlRoom.h"
#include "Engine/GPU/DisplayerService.h"
#include "LED/LEDOutputDLLService.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Log/ZelLog.h"
#include "Model/ControlVariable.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Pointers/ZelSingleton.h"
#include "System/Path.h"
#include "System/RegistryService.h"
#include "System/WideText.h"
#include "System/ScopedAutoReleasePool.h"
#include "System/System.h"
#include "Tracing/ZelTracingManager.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/K70ServerControlService.h"
#include "UI/PreferencesDialog.h"
#include "UI/XevApplication.h"
#include "UI/Xev_AboutDialog.h"
#include "UI/XevDeckPreview.h"
#include "UI/XevEditionFrameSupport.h"
#include "UI/XevEngineControl.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/XevMasterControlPanel.h"
#include "UI/XevStatusPanel.h"
#include "UI/XevMessageBoxService.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UI/XevTextDialog.h"
#include "UIBase/Widgets/XevTimeCodeDialog.h"

namespace {

// Sent by PostMainThreadWork and received by OnMainThreadWork. It carries no data of its own and
// only tells the main thread to let the application process its work.
wxDEFINE_EVENT(EVT_XEV_MAIN_THREAD_WORK, wxCommandEvent);

// Used by MakerWebPage when the settings give no usable address.
constexpr const wchar_t* kMakerWebPage = L"https://www.zelkor.com/";
// The master preview's size in the main window: the output at 16:9.
constexpr int kMasterPreviewWidth = 640;
constexpr int kMasterPreviewHeight = 360;

// One entry of the preferred arrangement menu. The cell count decides whether the entry can be
// chosen for the project's number of layers; 0 marks the entry that fits any number.
struct Arrangement {
    const wchar_t* label;
    int cells;
};

// The index in this table is what the preferences store and what is added to
// kFirstArrangementCommand for the menu id. Moving or inserting an entry would change the meaning
// of stored preferences, so a new one belongs at the end, together with a larger
// kArrangementCount.
constexpr Arrangement kArrangements[XevFrame::kArrangementCount] = {
    {L"Auto", 0},  {L"3x2", 6},  {L"3x4", 12}, {L"4x3", 12}, {L"6x1", 6},  {L"6x2", 12},  {L"6x3", 18},
    {L"6x6", 36},  {L"9x1", 9},  {L"9x2", 18}, {L"9x4", 36}, {L"12x1", 12}, {L"12x3", 36},
};

// The steady clock never jumps when the system time is set, so the project's time can't run
// backwards. Its zero point is arbitrary: only differences between two readings mean something.
double SecondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Without an engine adapter the answer is false, so callers can ask at any time, also while the
// program starts or closes.
bool IsEngineFullscreen()
{
    const EngineAdapter* engine = EngineAdapter::Existing();
    return engine != nullptr && engine->IsFullscreen();
}

// The observers receive the base type. A null source, or one that is no ControlVariable, makes the
// cast give null and counts as 0.
float ValueOf(Observable* source)
{
    const auto* variable = dynamic_cast<const ControlVariable*>(source);
    return variable != nullptr ? variable->GetValue() : 0.0f;
}

// Preferences are written on the user-interface thread only.
template <typename Change>
void ChangePreferencesOnMainThread(Change change)
{
    // The change is captured by copy because the posted work can run after the caller has
    // returned. The record is read inside the lambda, at the time of writing, so that changes made
    // to other settings in the meantime aren't overwritten with old values.
    auto write = [change]() {
        Preferences* preferences = Preferences::Instance();
        Preferences::Record record = preferences->GetSettings();
        change(record);
        preferences->SetSettings(record);
    };
    if (wxIsMainThread()) {
        write();
    } else {
        // Off the main thread the preferences may still hold the old value when this function
        // returns; a caller that needs the new one at once has to pass it on itself, as the
        // Strandel handlers do.
        MainThreadTasks::Instance()->Post(write);
    }
}

// The label is translated here, so callers pass the untranslated text. Text without a translation,
// such as "3x2", is shown as it stands.
void AppendCheckItem(wxMenu* menu, int id, const wxString& label, bool checked, bool enabled = true)
{
    wxMenuItem* item = menu->AppendCheckItem(id, wxGetTranslation(label));
    item->Check(checked);
    item->Enable(enabled);
}

// The documents are installed with the program's resources.
void OpenInstalledDocument(const wchar_t* aliasPath)
{
    const std::wstring path = Path(aliasPath).GetPath();
    ZEL_LOG_INFO("open document %s", Zel::FileNameBytes(path).c_str());
    if (System* system = System::Get()) {
        system->OpenFile(path);
    }
}

// The maker's web page, unless the settings name another address.
std::wstring MakerWebPage()
{
    // Three cases lead to the built-in page: no settings service, no stored value, and a value of
    // nothing but blanks. Any other value is returned as stored, with its surrounding blanks.
    std::wstring address;
    RegistryService* settings = RegistryService::Get();
    if (settings == nullptr || !settings->GetString(XevFrame::kMakerWebPageKey, address) ||
        address.find_first_not_of(L" \t\r\n") == std::wstring::npos) {
        return kMakerWebPage;
    }
    return address;
}

} // namespace

XevFrame::XevFrame(const wxSize& initialClientSize)
    : heartbeat_(this, kHeartbeatTimerId)
    , serverControl_(this, kServerControlTimerId)
    , initialClientSize_(initialClientSize)
    , discovery_(this, kDiscoveryTimerId)
{
    // XRCID gives the same number for a name wherever it is asked, so the handlers can be bound
    // before the layout with these items is loaded. An item that the layout lacks just leaves its
    // handler idle.
    Bind(wxEVT_MENU, &XevFrame::OnQuit, this, XRCID("ID_QUIT"));
    Bind(wxEVT_MENU, &XevFrame::OnQuit, this, XRCID("ID_QUIT_MAC"));
    Bind(EVT_XEV_MAIN_THREAD_WORK, &XevFrame::OnMainThreadWork, this);
    Bind(wxEVT_MENU, &XevFrame::OnOpenDocumentation, this, XRCID("ID_MENU_DOCDOC"));
    Bind(wxEVT_MENU, &XevFrame::OnOpenReleaseNotes, this, XRCID("ID_MENU_DOCRELEASE"));
    Bind(wxEVT_MENU, &XevFrame::OnOpenSite, this, XRCID("ID_MENU_SITE"));
    Bind(wxEVT_MENU, &XevFrame::OnAbout, this, XRCID("wxID_MENU_ABOUT"));
    Bind(wxEVT_MENU, &XevFrame::OnTimes, this, XRCID("ID_MENU_TIMES"));
    Bind(wxEVT_MENU, &XevFrame::OnTexts, this, XRCID("ID_MENU_TEXTS"));
    Bind(wxEVT_SIZE, &XevFrame::OnSize, this);
    Bind(wxEVT_MENU, &XevFrame::OnToggleCuePlayer, this, XRCID("ID_MENU_CUEPLAYER"));
    Bind(wxEVT_MENU, &XevFrame::OnOutputs, this, XRCID("ID_MENU_OUTPUTS"));
    Bind(wxEVT_MENU, &XevFrame::OnResync, this, XRCID("ID_MENU_RESYNC"));
    Bind(wxEVT_MENU, &XevFrame::OnLaunchVideoMappingEditor, this, XRCID("ID_MENU_MIROVANE"));
    Bind(wxEVT_MENU, &XevFrame::OnLaunchDepotry, this, XRCID("ID_MENU_DEPOTRY"));
    Bind(wxEVT_MENU, &XevFrame::OnOpenLibrary, this, XRCID("ID_MENU_LIBRARY"));
    Bind(wxEVT_MENU, &XevFrame::OnLaunchStrandel, this, XRCID("ID_MENU_LED"));
    Bind(wxEVT_MENU, &XevFrame::OnLaunchQuorlNetMapper, this, XRCID("ID_MENU_QUORLNET"));
    // One handler serves the whole range of ids. Every id that ShowPreviewOptionsMenu hands out
    // has to lie between these two, or choosing that entry would do nothing.
    Bind(wxEVT_MENU, &XevFrame::OnPreviewOptionsMenu, this, kFirstTextOpacityCommand, kLastPreviewOptionsCommand);
    Bind(wxEVT_TIMER, &XevFrame::OnHeartbeatTimer, this, kHeartbeatTimerId);
    Bind(wxEVT_TIMER, &XevFrame::OnServerControlTimer, this, kServerControlTimerId);
    Bind(wxEVT_TIMER, &XevFrame::OnDiscoveryTimer, this, kDiscoveryTimerId);
    // No menu built here holds this command; it comes from the keyboard shortcut that StartTimers
    // installs.
    Bind(wxEVT_MENU, &XevFrame::OnToggleTracing, this, kToggleTracingCommand);
}

XevFrame::~XevFrame()
{
    // StopTimers would leave the timers running while the engine is fullscreen, and a tick must
    // not reach a frame that is being destroyed.
    StopAllTimers();
    if (masterPanel_ != nullptr) {
        masterPanel_->Shutdown();
    }
    // The engine thread notifies this frame: it stops before the frame goes.
    RunReportingExceptions([this] {
        // CloseFrame has normally done these steps already; they are repeated for a frame that is
        // destroyed without being closed. An exception that left the destructor would end the
        // process, hence the wrapper here and around the saving below.
        if (EngineAdapter* engine = EngineAdapter::Existing()) {
            // No preferences change restarts the engine once the frame goes.
            engine->StopObservingPreferences();
            engine->StopEngine();
            engine->RemoveObserver(this);
        }
    });
    // A frame that goes because of a relaunch leaves the stored preferences as they are. Saving
    // has its own wrapper, apart from the one around the engine.
    if (!relaunchRequested_) {
        RunReportingExceptions([] {
            if (Preferences* preferences = Preferences::Existing()) {
                preferences->Save();
            }
        });
    }
}

// Builds the window in code, with a small menu bar and no render zone selector, so the code that
// uses renderZoneSelector_ has to cope with null. Returns false only when the window itself can't
// be created; missing status or master panels are accepted.
bool XevFrame::CreateFrameWindow(const wxString& title)
{
    if (!Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE)) {
        return false;
    }
    auto* menuBar = new wxMenuBar(); // the frame owns its menu bar
    menuBar->Append(new wxMenu(), "File");
    auto* edit = new wxMenu(); // the menu bar owns its menus
    edit->Append(XRCID("ID_MENU_TIMES"), wxGetTranslation("Times..."));
    menuBar->Append(edit, "Edit");
    auto* library = new wxMenu(); // the menu bar owns its menus
    library->Append(XRCID("ID_MENU_LIBRARY"), wxGetTranslation("Media Library..."));
    menuBar->Append(library, "Library");
    auto* help = new wxMenu(); // the menu bar owns its menus
    help->Append(XRCID("wxID_MENU_ABOUT"), wxGetTranslation("About..."));
    menuBar->Append(help, "Help");
    SetMenuBar(menuBar);
    SetClientSize(initialClientSize_);

    // The frame's only child fills it; the toolkit owns the windows.
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(XevApplication::GetBackgroundColour());
    masterPreview_ = new XevDeckPreview(content, wxID_ANY, wxSize(kMasterPreviewWidth, kMasterPreviewHeight));
    masterPreview_->SetBackgroundColour(*wxBLACK);
    masterPreview_->ClearBackground();
    auto* scroller = new XevFastLayerPreviewsPanelScroller(); // the content panel owns it
    scroller->Create(content, XRCID("ID_FAST_PREVIEW_PANEL_SCROLLER"));
    previewsPanel_ = new XevFastLayerPreviewsPanel(); // the scroller owns it
    previewsPanel_->Create(scroller, XRCID("ID_FAST_PREVIEW_PANEL"));
    // Panel and scroller have to know each other, so the link is set in both directions once both
    // windows exist.
    previewsPanel_->SetOwner(this, scroller);
    scroller->SetPanel(previewsPanel_);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(masterPreview_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    column->Add(scroller, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    {
        // Frames made without the program's layouts go without the strip.
        wxLogNull quiet;
        // Both pointers stay null when the resource is missing or describes another class; later
        // uses test for that. The log is silenced only inside this block, so later messages appear
        // as usual.
        statusPanel_ = dynamic_cast<XevStatusPanel*>(wxXmlResource::Get()->LoadPanel(content, "ID_STATUS_PANEL"));
        masterPanel_ =
            dynamic_cast<XevMasterControlPanel*>(wxXmlResource::Get()->LoadPanel(content, "ID_MASTER_CONTROL_PANEL"));
    }
    if (masterPanel_ != nullptr) {
        column->Add(masterPanel_, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    }
    if (statusPanel_ != nullptr) {
        column->Add(statusPanel_, 0, wxEXPAND);
    }
    content->SetSizer(column);
    Layout();
    // The panels are initialised after Layout, when the sizer has already given them their places
    // and sizes.
    if (statusPanel_ != nullptr) {
        statusPanel_->Init();
    }
    if (masterPanel_ != nullptr) {
        masterPanel_->Init();
    }
    return true;
}

// The other way to make the window: the resource describes the frame and its controls, which are
// then looked up by id. A control that is absent or of another class gives a null pointer and its
// feature is left out; only a missing frame resource makes the call fail.
bool XevFrame::LoadFrameWindow(const wxString& title, const char* resource)
{
    if (!wxXmlResource::Get()->LoadFrame(this, nullptr, resource)) {
        return false;
    }
    SetTitle(title);
    SetClientSize(initialClientSize_);
    if (wxMenuBar* menus = GetMenuBar()) {
        // Replaces the label that came with the resource; the item keeps its id, so OnOpenSite
        // still answers it.
        if (wxMenuItem* site = menus->FindItem(XRCID("ID_MENU_SITE"))) {
            site->SetItemLabel("Zelkor Web Site...");
        }
    }
    masterPreview_ = dynamic_cast<XevDeckPreview*>(FindWindow(XRCID("ID_MASTER_PREVIEW")));
    previewsPanel_ = dynamic_cast<XevFastLayerPreviewsPanel*>(FindWindow(XRCID("ID_FAST_PREVIEW_PANEL")));
    statusPanel_ = dynamic_cast<XevStatusPanel*>(FindWindow(XRCID("ID_STATUS_PANEL")));
    masterPanel_ = dynamic_cast<XevMasterControlPanel*>(FindWindow(XRCID("ID_MASTER_CONTROL_PANEL")));
    // Set here and not in CreateFrameWindow, so the zone menu works only in a frame loaded from a
    // resource that has this control.
    renderZoneSelector_ = dynamic_cast<XevChoice*>(FindWindow(XRCID("ID_MASTER_PREVIEW_RENDERZONE_SELECTION")));
    if (previewsPanel_ != nullptr) {
        auto* scroller =
            dynamic_cast<XevFastLayerPreviewsPanelScroller*>(FindWindow(XRCID("ID_FAST_PREVIEW_PANEL_SCROLLER")));
        previewsPanel_->SetOwner(this, scroller);
        if (scroller != nullptr) {
            scroller->SetPanel(previewsPanel_);
        }
    }
    Layout();
    if (masterPanel_ != nullptr) {
        masterPanel_->Init();
    }
    if (statusPanel_ != nullptr) {
        statusPanel_->Init();
    }
    return true;
}

// Needs the panes, so it has to follow CreateFrameWindow or LoadFrameWindow. It connects them to
// the display service, gives the preview panel its stored look, and works out whether the program
// should go fullscreen.
void XevFrame::CreateDisplayers(int argc, wchar_t** argv)
{
    ZEL_LOG_INFO("Initializing Displayers");
    const Preferences::Record record = Preferences::Instance()->GetSettings();
    if (DisplayerService* displays = DisplayerService::Get()) {
        if (masterPreview_ != nullptr) {
            displays->CreateMasterDisplayer(masterPreview_);
        }
        if (previewsPanel_ != nullptr) {
            displays->CreateFastPreviewDisplayer(previewsPanel_);
        }
    }
    if (previewsPanel_ != nullptr) {
        previewsPanel_->SetDisplaySettings(record.layerPreviewTextOpacity, record.layerPreviewTextBold,
                                           record.layerPreviewTextOutline, record.layerPreviewPlayCursor,
                                           record.layerPreviewShowPlaybackTiming,
                                           record.layerPreviewOverlayPlaybackTiming,
                                           record.layerPreviewPreferredArrangement);
    }
    fullscreenRequested_ = record.autoFullScreen;
    // Starts at 1 to skip the program's name and ends at the first match. The argument must be
    // exactly "-fullscreen", in lower case. When the preference already asks for fullscreen, the
    // arguments aren't read.
    for (int i = 1; i < argc && !fullscreenRequested_; ++i) {
        fullscreenRequested_ = argv[i] != nullptr && std::wstring(argv[i]) == L"-fullscreen";
    }
    // The engine starts windowed; the request is served once it runs.
    EngineAdapter::Instance()->SetFullscreen(false, nullptr);
}

void XevFrame::RestartEngine(bool, bool)
{
}

// OnSize calls this before it lays out the children; here it has no effect.
void XevFrame::OnFrameSized(const wxSize&)
{
}

// Besides starting the three timers, this adjusts the menu to the project and installs the tracing
// shortcut. The project is looked at once, so the menu doesn't follow a later change of its layer
// count.
bool XevFrame::StartTimers()
{
    heartbeat_.Start(kHeartbeatMilliseconds, wxTIMER_CONTINUOUS);
    serverControl_.Start(kServerControlMilliseconds, wxTIMER_CONTINUOUS);
    discovery_.Start(kDiscoveryMilliseconds, wxTIMER_CONTINUOUS);

    const Project* project = Project::Existing();
    // With exactly 12 layers the Mirovane entry is taken out of the Edit menu. The menu is found
    // by its title, so one with another title keeps the entry.
    if (project != nullptr && project->GetLayerCount() == 12) {
        if (wxMenuBar* menuBar = GetMenuBar()) {
            const int position = menuBar->FindMenu("Edit");
            if (position != wxNOT_FOUND) {
                wxMenu* edit = menuBar->GetMenu(static_cast<size_t>(position));
                if (edit->FindItem(XRCID("ID_MENU_MIROVANE")) != nullptr) {
                    // Destroy removes the item and deletes it too; Remove would leave the item for
                    // the caller to delete.
                    edit->Destroy(XRCID("ID_MENU_MIROVANE"));
                }
            }
        }
    }

    wxAcceleratorEntry entries[1];
    // Ctrl+Alt+Home sends kToggleTracingCommand. Setting the table replaces the frame's former
    // one, so further shortcuts of this kind have to be added to the same array.
    entries[0].Set(wxACCEL_ALT | wxACCEL_CTRL, WXK_HOME, kToggleTracingCommand);
    SetAcceleratorTable(wxAcceleratorTable(1, entries));
    return true;
}

// While the engine is fullscreen the timers go on, as the heartbeat is still needed for its
// output; only a requested close stops them in that state. Code that must stop them whatever the
// mode calls StopAllTimers.
void XevFrame::StopTimers()
{
    if (IsEngineFullscreen() && !closingRequested_) {
        return;
    }
    StopAllTimers();
}

void XevFrame::StopAllTimers()
{
    heartbeat_.Stop();
    serverControl_.Stop();
    discovery_.Stop();
}

// May be called from any thread: AddPendingEvent queues a copy of the event and returns at once.
// The work is done later, when the main thread's event loop reaches OnMainThreadWork.
void XevFrame::PostMainThreadWork()
{
    wxCommandEvent event(EVT_XEV_MAIN_THREAD_WORK, GetId());
    event.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(event);
}

// In fullscreen the user is told to leave that mode first and the program goes on. A close or
// relaunch that was already requested gets past this test.
void XevFrame::OnQuit(wxCommandEvent&)
{
    if (IsEngineFullscreen() && !closingRequested_ && !relaunchRequested_) {
        // Brings the frame to the front before the message is shown.
        Raise();
        XevMessageBoxService::ShowMessage(
            L"Cannot exit application while fullscreen is activated. Please leave fullscreen first.",
            L"Zelkor Pravion", wxOK | wxICON_INFORMATION);
        return;
    }
    // The argument forces the close, so a handler of the close event can't veto it.
    Close(true);
}

void XevFrame::OnSize(wxSizeEvent& event)
{
    // The size the frame was made with is also its smallest, so the user can enlarge the window
    // but not shrink it below that.
    SetMinClientSize(initialClientSize_);
    OnFrameSized(event.GetSize());
    // The event isn't skipped, so the toolkit's own size handling doesn't follow and the children
    // have to be laid out here. The main displayer is invalidated afterwards, when its pane has
    // its new size.
    Layout();
    if (DisplayerService* displays = DisplayerService::Get()) {
        displays->InvalidateMainDisplayer();
    }
}

void XevFrame::OnToggleCuePlayer(wxCommandEvent&)
{
    // The member is flipped first, and the window, the menu mark and the stored preference are
    // then all set from it, so that they agree.
    cuePlayerShown_ = !cuePlayerShown_;
    ShowCuePlayer(cuePlayerShown_);
    // Also when the start-up or the patch window's button toggles it, the
    // menu's mark tells whether the player shows.
    if (wxMenuBar* menuBar = GetMenuBar()) {
        if (wxMenuItem* item = menuBar->FindItem(XRCID("ID_MENU_CUEPLAYER")); item != nullptr && item->IsCheckable()) {
            item->Check(cuePlayerShown_);
        }
    }
    Refresh();
    Preferences* preferences = Preferences::Instance();
    Preferences::Record record = preferences->GetSettings();
    record.cuePlayerOn = cuePlayerShown_;
    // Changes the settings in memory; they are saved with the rest, for instance when the frame is
    // destroyed.
    preferences->SetSettings(record);
}

void XevFrame::OnOpenDocumentation(wxCommandEvent&)
{
    OpenInstalledDocument(L"res:Documentation/Documentation.pdf");
}

void XevFrame::OnOpenReleaseNotes(wxCommandEvent&)
{
    OpenInstalledDocument(L"res:Documentation/ReleaseNotes.pdf");
}

void XevFrame::OnOutputs(wxCommandEvent&)
{
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->ShowOutputDialog();
    }
}

void XevFrame::OnResync(wxCommandEvent&)
{
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->UpdateDmxInput();
    }
}

void XevFrame::OnAbout(wxCommandEvent&)
{
    // The dialog can live on the stack because ShowModal returns only once it has been closed.
    // Without its layout the command does nothing.
    Xev_AboutDialog dialog;
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_ABOUT_DIALOG")) {
        return;
    }
    dialog.Init();
    dialog.ShowModal();
}

// The dialog is made at the first use and kept for the next ones. The member is set only after
// loading has succeeded, so a failed attempt is made afresh the next time.
void XevFrame::OnTimes(wxCommandEvent&)
{
    if (timeCodeDialog_ == nullptr) {
        auto* dialog = new XevTimeCodeDialog(); // a child of the frame once loaded
        if (!dialog->Load(this)) {
            delete dialog;
            return;
        }
        timeCodeDialog_ = dialog;
    }
    timeCodeDialog_->CentreOnParent();
    timeCodeDialog_->ShowModal();
    Refresh();
}

// Works like OnTimes, with two kinds of failure. If loading fails there is no window yet and the
// object is simply deleted. If Init fails the window exists, and Destroy lets the toolkit take it
// down.
void XevFrame::OnTexts(wxCommandEvent&)
{
    if (textDialog_ == nullptr) {
        auto* dialog = new XevTextDialog(); // a child of the frame once loaded
        if (!wxXmlResource::Get()->LoadDialog(dialog, this, "ID_TEXT_DIALOG")) {
            delete dialog;
            return;
        }
        if (!dialog->Init()) {
            dialog->Destroy();
            return;
        }
        textDialog_ = dialog;
    }
    textDialog_->CentreOnParent(wxBOTH);
    textDialog_->ShowModal();
    Refresh();
}

void XevFrame::OnOpenSite(wxCommandEvent&)
{
    // Without a system service nothing is opened and nothing is logged.
    if (System* system = System::Get()) {
        const std::wstring address = MakerWebPage();
        ZEL_LOG_INFO("open web page %s", WideToUtf8(address).c_str());
        system->OpenURL(address);
    }
}

void XevFrame::OnLaunchVideoMappingEditor(wxCommandEvent&)
{
    PreferencesDialog::LaunchVideoMappingEditor();
}

void XevFrame::OnOpenLibrary(wxCommandEvent&)
{
    XevApplication* application = XevApplication::GetInstance();
    LibraryManagementDlg* dialog = application != nullptr ? application->GetLibraryManagementDialog() : nullptr;
    if (dialog != nullptr) {
        // The same dialog is shown each time, so the selection of the previous visit is cleared
        // first.
        dialog->ClearVisualSelection();
        dialog->ShowModal();
    }
}

void XevFrame::OnLaunchDepotry(wxCommandEvent&)
{
    // Neither the file nor the result is checked: the log line is what remains.
    LaunchBinProgram(L"Depotry");
}

void XevFrame::OnLaunchStrandel(wxCommandEvent&)
{
    PreferencesDialog::EditStrandelMapping();
}

void XevFrame::OnLaunchQuorlNetMapper(wxCommandEvent&)
{
    PreferencesDialog::LaunchQuorlNetMapper();
}

void XevFrame::OnToggleTracing(wxCommandEvent&)
{
    if (Zel::TracingManager* tracing = Zel::Singleton<Zel::TracingManager>::instance_.get()) {
        // The call returns the state before the toggle: true means that a recording was running
        // and has just ended, hence "off".
        const bool wasRecording = tracing->ToggleRecording();
        ZEL_LOG_INFO("Trace capture %s", wasRecording ? "off" : "on");
    }
}

void XevFrame::OnHeartbeatTimer(wxTimerEvent&)
{
    const ScopedAutoReleasePool pool;
    // OnHeartbeat does the tick's work. The pool is declared before it and so lasts until that
    // work is done.
    RunReportingExceptions([this] { OnHeartbeat(); });
}

void XevFrame::OnServerControlTimer(wxTimerEvent&)
{
    const ScopedAutoReleasePool pool;
    // Stopped first, so the timer can't fire again while the service is asked. It is started again
    // only when there is no service or the answer is 0; the first other answer ends the polling
    // for good.
    serverControl_.Stop();
    K70ServerControlService* service = K70ServerControlService::Get();
    if (service == nullptr || service->IsServerReady() == 0) {
        serverControl_.Start(kServerControlMilliseconds, wxTIMER_CONTINUOUS);
    }
}

void XevFrame::OnDiscoveryTimer(wxTimerEvent&)
{
    const ScopedAutoReleasePool pool;
    // The server is looked up at each tick, so one that appears later is announced without a
    // restart of the timer.
    if (DepotryServer* server = DepotryServer::Get()) {
        server->Broadcast();
    }
}

void XevFrame::OnMainThreadWork(wxCommandEvent&)
{
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->ProcessMainThreadWork();
    }
}

// Brings the first entry of the Display menu in line with the engine and the integration link,
// then refreshes the zone selector. The entry is found by position, so fullscreen has to stay at
// the top of that menu. A frame without the menu still gets the selector refreshed.
void XevFrame::UpdateFullscreenMenuItem()
{
    wxMenuBar* menuBar = GetMenuBar();
    const int position = menuBar != nullptr ? menuBar->FindMenu("Display") : wxNOT_FOUND;
    wxMenu* display = position != wxNOT_FOUND ? menuBar->GetMenu(static_cast<size_t>(position)) : nullptr;
    if (display != nullptr && display->GetMenuItemCount() > 0) {
        wxMenuItem* item = display->FindItemByPosition(0);
        const Project* project = Project::Existing();
        const bool linked = project != nullptr && project->GetIntegrationLink() &&
                            project->GetIntegrationLink()->GetLinkState() == 1;
        // In link state 1 the label has no shortcut and the item is disabled further down, so
        // neither Ctrl+F nor the menu can switch the mode from here.
        const wxString label = linked ? "Toggle Fullscreen (Fullscreen controlled by Mirovane)"
                                      : "Toggle Fullscreen\tCTRL+F";
        if (!item->IsCheckable()) {
            // The toolkit cannot turn a plain item into a check item in place.
            const int id = item->GetId();
            display->Destroy(item);
            // The new item takes the old one's id and place, so handlers bound to that id go on
            // working. The id has to be read before Destroy, which deletes the old item.
            item = display->InsertCheckItem(0, id, label);
        }
        item->SetItemLabel(label);
        // A click flips the mark by itself, even if the switch then fails. Setting it from the
        // engine's real state corrects that.
        item->Check(IsEngineFullscreen());
        item->Enable(!linked);
    }
    UpdateRenderZoneSelector(false);
}

// Rebuilds the zone list when the manager reports another version, or at once when force is true.
// It is called often, and the version test keeps the label and the selection untouched while
// nothing has changed.
void XevFrame::UpdateRenderZoneSelector(bool force)
{
    if (renderZoneSelector_ != nullptr) {
        // Done before the version test, because the preview style can change while the zones stay
        // the same. Style 0 is "Off" and disables the selector.
        renderZoneSelector_->Enable(Preferences::Instance()->GetLayerPreviewStyle() != 0);
    }
    const Project* project = Project::Existing();
    RenderLayerManager* manager = project != nullptr ? project->GetRenderLayerManager() : nullptr;
    if (manager == nullptr || renderZoneSelector_ == nullptr) {
        return;
    }
    const RenderLayerManager::ZoneSet zones = manager->GetZoneSet();
    if (!force && zones.version == renderZoneVersion_) {
        return;
    }
    renderZoneVersion_ = zones.version;

    renderZoneIds_.clear();
    // The first zone is the fallback. With ids 7, 9, 12 and zone 9 selected, the loop ends with
    // index 1 and id 9; if zone 9 is gone, index 0 and id 7 remain. With no zones the manager
    // keeps its current id.
    uint32_t selectedId = zones.ids.empty() ? manager->GetSelectedZoneId() : zones.ids.front();
    int32_t selection = 0;
    for (size_t i = 0; i < zones.ids.size(); ++i) {
        // Maps the position in the menu to the zone id. SelectRenderZone casts the id back to
        // unsigned, which gives the same value again.
        renderZoneIds_[static_cast<int32_t>(i)] = static_cast<int32_t>(zones.ids[i]);
        if (zones.ids[i] == manager->GetSelectedZoneId()) {
            selectedId = zones.ids[i];
            selection = static_cast<int32_t>(i);
        }
    }
    renderZoneNames_.Clear();
    for (const std::wstring& name : zones.names) {
        renderZoneNames_.Add(name);
    }
    selectedRenderZone_ = selection;
    // Names and ids are parallel lists: the index found among the ids picks the name.
    renderZoneSelector_->SetLabel(renderZoneNames_.IsEmpty() ? wxString("----")
                                                             : renderZoneNames_[static_cast<size_t>(selection)]);
    // Written back so that a selected zone that no longer exists is replaced by the fallback in
    // the manager as well.
    manager->SetSelectedZoneId(selectedId);
}

void XevFrame::SetRenderZoneSelectorOpen(bool open)
{
    if (renderZoneSelector_ != nullptr) {
        renderZoneSelector_->isOpen = open;
        // Repaints the control with its new state, without erasing the background first.
        renderZoneSelector_->Refresh(false);
    }
}

void XevFrame::OnRenderZoneSelectorClick(wxMouseEvent&)
{
    auto menu = std::make_unique<wxMenu>();
    for (size_t i = 0; i < renderZoneNames_.size(); ++i) {
        // Menu ids are the index plus 1, so the first zone has id 1 and not 0; OnRenderZoneMenu
        // takes the 1 off again.
        menu->Append(static_cast<int>(i) + 1, renderZoneNames_[i]);
    }
    SetRenderZoneSelectorOpen(true);
    // This handler is bound without an id and would take any menu command for a zone, so it is
    // bound just while the popup is open. PopupMenu returns when the menu has closed.
    Bind(wxEVT_MENU, &XevFrame::OnRenderZoneMenu, this);
    PopupMenu(menu.get());
    // Needed for a menu that was dismissed without a choice. After a choice OnRenderZoneMenu has
    // already unbound itself, and a second Unbind merely finds nothing.
    Unbind(wxEVT_MENU, &XevFrame::OnRenderZoneMenu, this);
    SetRenderZoneSelectorOpen(false);
}

void XevFrame::OnRenderZoneMenu(wxCommandEvent& event)
{
    Unbind(wxEVT_MENU, &XevFrame::OnRenderZoneMenu, this);
    SetRenderZoneSelectorOpen(false);
    SelectRenderZone(event.GetId() - 1);
}

void XevFrame::SelectRenderZone(int index)
{
    // An index of -1 comes from a menu id of 0, which belongs to no zone. The lookup below turns
    // away other positions that aren't in the list.
    if (index == -1 || renderZoneSelector_ == nullptr) {
        return;
    }
    const auto found = renderZoneIds_.find(index);
    if (found == renderZoneIds_.end()) {
        return;
    }
    const Project* project = Project::Existing();
    if (RenderLayerManager* manager = project != nullptr ? project->GetRenderLayerManager() : nullptr) {
        manager->SetSelectedZoneId(static_cast<uint32_t>(found->second));
    }
    // Selection and label follow even without a project. The dashes stand in when there are fewer
    // names than ids.
    selectedRenderZone_ = index;
    renderZoneSelector_->SetLabel(index >= 0 && static_cast<size_t>(index) < renderZoneNames_.size()
                                      ? renderZoneNames_[static_cast<size_t>(index)]
                                      : wxString("------"));
}

// Reloads the output mapping between a stop and a start of the engine. The start is the caller's
// function, so the caller decides how the engine comes up again. The busy cursor stays until this
// returns.
void XevFrame::ReloadMappingWithEngineStopped(XevEngineControl& engine, const std::function<void()>& startEngine)
{
    // Loaded beside the engine's frame, the mapping left the engine waiting
    // in the driver for work of this thread that was never flushed.
    const wxBusyCursor busy;
    // No tick may run between the stop and the start, where it would find an engine that is half
    // way through a restart.
    heartbeat_.Stop();
    engine.StopEngine();
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->ReloadOutputMapping();
    }
    startEngine();
    heartbeat_.Start(kHeartbeatMilliseconds, wxTIMER_CONTINUOUS);
}

// Returns true when it has dealt with the request. Until the engine runs it returns false and the
// request stays pending, so it can be called at each tick.
bool XevFrame::ServeFullscreenRequest(XevEngineControl& engineControl, const std::function<void()>& startEngine)
{
    if (!fullscreenRequested_ || engineControl.GetState() != EngineAdapter::kRunning) {
        return false;
    }
    // Cleared before anything is tried, so a request that fails isn't repeated at every tick.
    fullscreenRequested_ = false;
    QoxIntegrationService* link = EditionFrame::IntegrationLink();
    if (link != nullptr && EditionFrame::VideoMappingOutput() &&
        EditionFrame::LinkState() == QoxIntegrationService::kLinkEditor) {
        // With the editor linked, the editor is told about the wish and the engine is neither
        // stopped nor switched here.
        link->SetEngineMode(1);
        UpdateFullscreenMenuItem();
        return true;
    }
    EngineAdapter* engine = EngineAdapter::Instance();
    engineControl.StopEngine();
    engine->SetFullscreen(true, nullptr);
    startEngine();
    if (link != nullptr) {
        // The engine is asked for its mode after the start instead of assuming success, so the
        // link learns of a switch that didn't take place.
        link->SetEngineMode(engine->IsFullscreen() ? 1 : 0);
    }
    UpdateFullscreenMenuItem();
    return true;
}

// Restarts the engine when the link's state is no longer the one the engine was started under.
// That state is passed by value: unless the caller's copy moves to the new state, the next call
// restarts the engine again.
void XevFrame::FollowIntegrationLink(XevEngineControl& engineControl, int32_t startLinkState,
                                     const std::function<void()>& startEngine)
{
    UpdateFullscreenMenuItem();
    QoxIntegrationService* link = EditionFrame::IntegrationLink();
    if (!EditionFrame::VideoMappingOutput() || link == nullptr) {
        return;
    }
    const int32_t state = link->GetLinkState();
    if (state == startLinkState) {
        return;
    }
    EngineAdapter* engine = EngineAdapter::Instance();
    engineControl.StopEngine();
    // Loaded beside a drawing engine, the mapping's graphics race its frame.
    link->ReloadMappingAfterEditor();
    // Fullscreen needs both a mapping that comes from a file and at least one enabled fullscreen
    // display in it. This is asked after the reload, so the answer belongs to the new mapping. Any
    // other state starts the engine windowed.
    const bool fullscreen = state == QoxIntegrationService::kLinkFile && link->AreThereAnyFullscreenWindowsEnabled();
    engine->SetFullscreen(fullscreen, nullptr);
    startEngine();
    // While linked the editor shows the output: the wish the editor follows
    // stays as it was.
    if (state == QoxIntegrationService::kLinkFile) {
        link->SetEngineMode(engine->IsFullscreen() ? 1 : 0);
    }
    UpdateFullscreenMenuItem();
}

// Switches the mode by stopping the engine, setting the mode and starting it again. Both early
// exits refresh the menu item, whose mark the click has already flipped.
void XevFrame::ToggleFullscreen(XevEngineControl& engineControl, const std::function<void()>& startEngine)
{
    if (engineControl.GetState() != EngineAdapter::kRunning) {
        ZEL_LOG_ERROR("FullScreen failed, Engine Adapter is not running");
        UpdateFullscreenMenuItem();
        return;
    }
    EngineAdapter* engine = EngineAdapter::Instance();
    // Read once before the engine is stopped; the new mode is the opposite of this value.
    const bool fullscreen = engine->IsFullscreen();
    QoxIntegrationService* link = EditionFrame::IntegrationLink();
    // Without the editor the program itself puts the mapping's displays up.
    if (EditionFrame::VideoMappingOutput() && !fullscreen &&
        EditionFrame::LinkState() == QoxIntegrationService::kLinkFile &&
        (link == nullptr || !link->AreThereAnyFullscreenWindowsEnabled())) {
        XevMessageBoxService::ShowMessage(L"The video mapping file does not contain any enabled fullscreen displays!\n"
                                          L"Enable a fullscreen display in the Mirovane.",
                                          EditionFrame::VersionTitle(), wxOK | wxICON_WARNING);
        UpdateFullscreenMenuItem();
        return;
    }
    heartbeat_.Stop();
    engineControl.StopEngine();
    // Has to come before SetFullscreen, because it tests the mode that is being left. After the
    // switch it would see the new mode and move the window at the wrong time.
    MoveOffTopEdge();
    engine->SetFullscreen(!fullscreen, nullptr);
    if (masterPreview_ != nullptr) {
        // Blackens the preview while the engine is stopped, so the last picture doesn't linger
        // until the next one is drawn.
        masterPreview_->SetBackgroundColour(*wxBLACK);
        masterPreview_->ClearBackground();
    }
    startEngine();
    if (link != nullptr) {
        link->SetEngineMode(engine->IsFullscreen() ? 1 : 0);
    }
    heartbeat_.Start(kHeartbeatMilliseconds, wxTIMER_CONTINUOUS);
}

void XevFrame::MoveOffTopEdge()
{
    // Acts only when the engine leaves fullscreen with exclusive output.
    const EngineAdapter* engine = EngineAdapter::Existing();
    if (engine == nullptr || !engine->IsFullscreen() || !engine->UsesExclusiveOutput()) {
        return;
    }
    const wxRect rect = GetRect();
    if (rect.y == 0) {
        // A window at y = 0 is moved down to y = 30 and keeps its size and its x. Any other
        // position, also one above the screen's edge, is left alone.
        SetSize(rect.x, 30, rect.width, rect.height);
    }
}

// An index out of range, such as one from old preferences, gives an empty label here and 0 cells
// in GetArrangementCellCount, so neither reads beyond the table.
const wchar_t* XevFrame::GetArrangementLabel(int index)
{
    return index >= 0 && index < kArrangementCount ? kArrangements[index].label : L"";
}

int XevFrame::GetArrangementCellCount(int index)
{
    return index >= 0 && index < kArrangementCount ? kArrangements[index].cells : 0;
}

// Fills the caller's menu from the current settings and shows it. The menu should arrive empty, as
// the entries are appended. Choices go to OnPreviewOptionsMenu, which derives the new setting from
// the id.
void XevFrame::ShowPreviewOptionsMenu(wxMenu* menu, const wxPoint& clientPosition)
{
    if (menu == nullptr) {
        return;
    }
    const Preferences::Record record = Preferences::Instance()->GetSettings();
    const Project* project = Project::Existing();
    const int layers = project != nullptr ? project->GetLayerCount() : 0;

    auto* arrangements = new wxMenu(); // owned by the menu it is appended to
    for (int i = 0; i < kArrangementCount; ++i) {
        const int cells = kArrangements[i].cells;
        // The layers have to fill the arrangement a whole number of times. With 12 layers "3x2" is
        // enabled, as 12 % 6 is 0, but "9x1" isn't, as 12 % 9 is 3. Without a project there are 0
        // layers, and 0 % 6 would be 0 as well; the first comparison is what disables the entry
        // then.
        const bool enabled = cells == 0 || (layers >= cells && layers % cells == 0);
        AppendCheckItem(arrangements, kFirstArrangementCommand + i, kArrangements[i].label,
                        record.layerPreviewPreferredArrangement == i, enabled);
    }
    menu->AppendSubMenu(arrangements, wxGetTranslation("Preferred Arrangement"));

    auto* style = new wxMenu();
    // The order is that of the stored preview style: 0 is Off, 1 is Media and 2 is Full.
    static const wchar_t* const kStyles[] = {L"Off", L"Media", L"Full"};
    for (int i = 0; i < 3; ++i) {
        AppendCheckItem(style, kFirstPreviewStyleCommand + i, kStyles[i], record.layerPreviewStyle == i);
    }
    menu->AppendSubMenu(style, wxGetTranslation("Preview Style"));

    auto* textStyle = new wxMenu();
    AppendCheckItem(textStyle, kTextBoldCommand, "Bold", record.layerPreviewTextBold);
    AppendCheckItem(textStyle, kTextOutlineCommand, "Outline", record.layerPreviewTextOutline);
    menu->AppendSubMenu(textStyle, wxGetTranslation("Text Style"));

    auto* background = new wxMenu();
    // The five ids have to end before kTextBoldCommand, because OnPreviewOptionsMenu takes
    // everything below that for an opacity.
    for (int i = 0; i < 5; ++i) {
        AppendCheckItem(background, kFirstTextOpacityCommand + i, XevFastLayerPreviewsPanel::GetTextOpacityLabel(i),
                        record.layerPreviewTextOpacity == i);
    }
    menu->AppendSubMenu(background, wxGetTranslation("Text Background"));

    menu->AppendSeparator();
    AppendCheckItem(menu, kPlayCursorCommand, "Show Playback Cursor", record.layerPreviewPlayCursor);
    AppendCheckItem(menu, kShowPlaybackTimingCommand, "Show Playback Timing", record.layerPreviewShowPlaybackTiming);
    AppendCheckItem(menu, kOverlayPlaybackTimingCommand, "Overlay Playback Timing",
                    record.layerPreviewOverlayPlaybackTiming);

    PopupMenu(menu, clientPosition);
}

// Turns the chosen id into a changed setting, updates the panel where it has a matching setter,
// then stores and saves the record. The range tests rely on the order of the ids: opacities
// directly before kTextBoldCommand, styles directly before kPlayCursorCommand.
void XevFrame::OnPreviewOptionsMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    Preferences* preferences = Preferences::Instance();
    Preferences::Record record = preferences->GetSettings();
    XevFastLayerPreviewsPanel* panel = previewsPanel_;
    // Flips a switch of the record and hands the new value to the panel.
    const auto flip = [panel](bool& option, void (XevFastLayerPreviewsPanel::*show)(bool)) {
        // The option is a reference into the local record, so the flip becomes a preference only
        // with SetSettings at the end. The panel is given the new value, not the old one.
        option = !option;
        if (panel != nullptr) {
            (panel->*show)(option);
        }
    };
    if (id >= kFirstTextOpacityCommand && id < kTextBoldCommand) {
        // The distance from the first id is the value itself: the third entry gives 2.
        record.layerPreviewTextOpacity = id - kFirstTextOpacityCommand;
        if (panel != nullptr) {
            panel->SetTextOpacity(record.layerPreviewTextOpacity);
        }
    } else if (id == kTextBoldCommand) {
        flip(record.layerPreviewTextBold, &XevFastLayerPreviewsPanel::SetTextBold);
    } else if (id == kTextOutlineCommand) {
        flip(record.layerPreviewTextOutline, &XevFastLayerPreviewsPanel::SetTextOutline);
    } else if (id >= kFirstPreviewStyleCommand && id < kPlayCursorCommand) {
        // The panel isn't told about the style here; the new value is found in the preferences.
        record.layerPreviewStyle = id - kFirstPreviewStyleCommand;
    } else if (id == kPlayCursorCommand) {
        flip(record.layerPreviewPlayCursor, &XevFastLayerPreviewsPanel::SetShowPlayCursor);
    } else if (id == kShowPlaybackTimingCommand) {
        flip(record.layerPreviewShowPlaybackTiming, &XevFastLayerPreviewsPanel::SetShowPlaybackTiming);
    } else if (id == kOverlayPlaybackTimingCommand) {
        flip(record.layerPreviewOverlayPlaybackTiming, &XevFastLayerPreviewsPanel::SetOverlayPlaybackTiming);
    } else if (id >= kFirstArrangementCommand && id < kFirstArrangementCommand + kArrangementCount) {
        record.layerPreviewPreferredArrangement = id - kFirstArrangementCommand;
        if (panel != nullptr) {
            panel->SetPreferredArrangement(record.layerPreviewPreferredArrangement);
        }
    } else {
        // An id in the range that belongs to no option leaves without writing or saving anything.
        return;
    }
    preferences->SetSettings(record);
    preferences->Save();
}

void XevFrame::OnStrandelModeChanged(Observable* source, ObservableData*)
{
    // Converted once, so the preferences and the LED service get the same mode.
    const int32_t mode = LEDOutputDLLService::MergerModeFromValue(ValueOf(source));
    ChangePreferencesOnMainThread([mode](Preferences::Record& record) { record.strandelMergerMode = mode; });
    if (LEDOutputDLLService* led = LEDOutputDLLService::Get()) {
        // The service gets the mode directly and at once, because the preferences may be written
        // later on the main thread.
        led->SetStrandelMode(mode);
    }
}

void XevFrame::OnStrandelIntensityChanged(Observable* source, ObservableData*)
{
    const float value = ValueOf(source);
    // The value is a fraction from 0 to 1, stored as a whole percentage: 0.5 becomes 50.
    const auto percent = static_cast<int32_t>(std::lround(value * 100.0f));
    ChangePreferencesOnMainThread([percent](Preferences::Record& record) { record.strandelMergerIntensity = percent; });
    if (LEDOutputDLLService* led = LEDOutputDLLService::Get()) {
        // The service takes 0 to 255: 0.5 gives 127.5, which lround rounds up to 128, and 1.0
        // gives 255, the most a uint8_t can hold. This relies on the value not exceeding 1.
        led->SetMergerIntensity(static_cast<uint8_t>(std::lround(value * 255.0f)));
    }
}

void XevFrame::CloseFrame(wxCloseEvent&)
{
    if (XevApplication* application = XevApplication::GetInstance()) {
        // Handed over first, while the frame still exists; the application has to know after the
        // frame is gone whether to start again.
        application->SetRestartRequested(relaunchRequested_);
    }
    // Comes before the engine is stopped, so no tick can start it again.
    StopAllTimers();
    ZEL_LOG_INFO("Closing the application");
    RunReportingExceptions([this] {
        if (EngineAdapter* engine = EngineAdapter::Existing()) {
            // No preferences change restarts the engine once the frame goes.
            engine->StopObservingPreferences();
            engine->StopEngine();
            engine->RemoveObserver(this);
        }
    });
    // The toolkit deletes a top-level window later, once its pending events are handled, so this
    // handler can still return normally. The destructor runs then.
    Destroy();
}

void XevFrame::UpdateProjectAndMaster(double now)
{
    if (Project* project = Project::Existing()) {
        // The project gets the address of the local copy, so whatever it writes there doesn't
        // reach the caller.
        project->Update(&now);
    }
    // Master parameters changed by any source reach their observers once a tick.
    if (MasterControl* master = MasterControl::Existing()) {
        master->NotifyObservers();
    }
}

// Tells whether an LED output wants the engine restarted. Both outputs are asked, so one restart
// can serve two requests. Requests of an output that isn't enabled are left alone.
bool XevFrame::TakeLedRestartRequest()
{
    bool restart = false;
    if (LEDOutputDLLService* led = LEDOutputDLLService::Get()) {
        if (led->IsStrandelOutputEnabled() && led->IsRestartRequested()) {
            restart = true;
            led->ClearRestartRequest();
        }
        if (led->IsQuorlNetOutputEnabled() && led->IsQuorlNetRestartRequested()) {
            restart = true;
        }
    }
    return restart;
}

void XevFrame::ShowLedOutputLoadError(EngineAdapter& engine)
{
    // The engine adapter gets the message box as a function, so showing the error remains the task
    // of the user interface.
    engine.ShowLEDOutputLoadError([](const std::wstring& text, const std::wstring& caption) {
        XevMessageBoxService::ShowMessage(text, caption, wxOK | wxICON_ERROR);
    });
}

// One tick does one of three things: switch to fullscreen, restart the engine, or refresh the
// status display. The flag belongs to the caller, so a restart can also be asked for from outside.
void XevFrame::UpdateProjectAndEngine(bool& engineRestart)
{
    UpdateProjectAndMaster(SecondsNow());
    // An LED output plug-in that needs the engine restarted.
    if (TakeLedRestartRequest()) {
        engineRestart = true;
    }
    EngineAdapter* running = EngineAdapter::Existing();
    // Fullscreen goes first. A restart that is pending at the same time keeps its flag and is
    // served by a later tick. While the engine isn't running the wish waits, and a restart may
    // still take place.
    if (fullscreenRequested_ && running != nullptr && running->GetState() == EngineAdapter::kRunning) {
        fullscreenRequested_ = false;
        running->StopEngine();
        running->SetFullscreen(true, nullptr);
        running->StartEngine();
        UpdateFullscreenMenuItem();
    } else if (engineRestart) {
        // Cleared before the restart, so one request leads to one restart, and a request without
        // an engine is dropped.
        engineRestart = false;
        if (EngineAdapter* engine = EngineAdapter::Existing()) {
            engine->StopEngine();
            engine->StartEngine();
        }
    } else {
        // Ticks that restart the engine leave the strip as it was.
        if (statusPanel_ != nullptr) {
            statusPanel_->Update();
        }
        if (running == nullptr) {
            return;
        }
        ShowLedOutputLoadError(*running);
    }
}

void XevFrame::StartEngine()
{
    EngineAdapter* engine = EngineAdapter::Instance();
    // The frame observes the engine before the start, so it doesn't miss notifications sent during
    // it. Preferences are observed last, when the engine has been started, since their changes can
    // restart it.
    engine->AddObserver(this);
    engine->StartEngine();
    engine->ObservePreferences();
}

void XevFrame::ReleaseGui()
{
    ZEL_LOG_INFO("Releasing GUI");
    // The engine reads the layers: it stops before they go.
    if (EngineAdapter* engine = EngineAdapter::Existing()) {
        engine->StopEngine();
    }
    if (Project* project = Project::Existing()) {
        // The project is shut down before the control room is reset. Each part is skipped if it
        // doesn't exist, so this also works after an incomplete start.
        project->Shutdown();
    }
    if (ControlRoom* room = ControlRoom::Existing()) {
        room->Reset();
    }
}
