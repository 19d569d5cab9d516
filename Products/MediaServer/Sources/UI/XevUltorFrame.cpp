#include "UI/XevUltorFrame.h"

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
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevApplication.h"
#include "UI/XevDeckPreview.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevParameterPanel.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevMainSplitterWindow.h"
#include "UIBase/Widgets/XevStaticBitmap.h"

namespace {

void ShowPicture(wxWindow* window, const wchar_t* path)
{
    auto* bitmap = dynamic_cast<wxStaticBitmap*>(window);
    const std::shared_ptr<wxBitmap> picture = BitmapResourceService::Instance()->GetBitmap(Path(path));
    if (bitmap != nullptr && picture && picture->IsOk()) {
        bitmap->SetBitmap(*picture);
    }
}

bool EngineFullscreen()
{
    const EngineAdapter* engine = EngineAdapter::Existing();
    return engine != nullptr && engine->IsFullscreen();
}

} // namespace

XevUltorFrame::XevUltorFrame()
    : XevFrame(wxSize(1215, 800))
{
    Bind(wxEVT_CLOSE_WINDOW, &XevUltorFrame::OnClose, this);
}

XevUltorFrame::~XevUltorFrame()
{
    RunReportingExceptions([this] {
        if (MasterControl* master = MasterControl::Existing()) {
            for (const char* code : {"LSEL", "STMM", "STMI"}) {
                const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
                if (ControlVariable* variable = master->FindVariable(MakeFourCharCode(letters))) {
                    UnregisterCallback(variable);
                }
            }
        }
        if (parameterPanel_ != nullptr) {
            parameterPanel_->Shutdown();
        }
    });
    ReleaseGui();
}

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
    ResetFixtureDefaults();

    splitter_ = dynamic_cast<XevMainSplitterWindow*>(FindWindow(XRCID("ID_ULTOR_SPLITTERWINDOW")));
    if (splitter_ != nullptr) {
        splitter_->firstMinimumSize = 770;
        splitter_->secondMinimumSize = 260;
        splitter_->SetWindowStyleFlag(splitter_->GetWindowStyleFlag() | wxSP_LIVE_UPDATE);
    }
    parameterPanel_ = dynamic_cast<XevParameterPanel*>(FindWindow(XRCID("ID_PARAM_PANEL")));
    if (parameterPanel_ != nullptr) {
        parameterPanel_->SetBackgroundColour(XevApplication::GetBackgroundColour());
        parameterPanel_->BindControls();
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
    CreateDisplayers(argc, argv);
    EngineAdapter::Instance()->SetFullscreen(false, contextWindow_);
    StartEngine();
    if (wxWindow* icon = FindWindow(XRCID("ID_PARAM_VISUALICON"))) {
        icon->Bind(wxEVT_LEFT_DOWN, &XevUltorFrame::OnVisualIconClicked, this);
    }
    if (wxWindow* icon = FindWindow(XRCID("ID_PARAM_EFFECTICON"))) {
        icon->Bind(wxEVT_LEFT_DOWN, &XevUltorFrame::OnEffectIconClicked, this);
    }
    if (wxMenuBar* menus = GetMenuBar()) {
        if (wxMenuItem* site = menus->FindItem(XRCID("ID_MENU_SITE"))) {
            site->SetItemLabel("Zelkor Web Site...");
        }
    }
    UpdateFullscreenMenuItem();
    UpdateRenderZoneSelector(false);
    return StartTimers();
}

void XevUltorFrame::InitSkin()
{
    contextWindow_ = FindWindow(XRCID("ID_DUMMY_CONTEXT_WINDOW"));
    if (contextWindow_ != nullptr) {
        contextWindow_->Hide();
        contextWindow_->Disable();
    }
    ShowPicture(FindWindow(XRCID("ID_LOGO")), L"res:bitmaps/skin/zel_logo_ultor.png");
    ShowPicture(FindWindow(XRCID("ID_LOGOTOP")), L"res:bitmaps/skin/zel_toplogo.png");
}

void XevUltorFrame::OnHeartbeat()
{
    if (parameterPanel_ != nullptr) {
        parameterPanel_->UpdatePlaybackPosition();
        parameterPanel_->UpdateTransparency();
    }
    UpdateProjectAndEngine(engineRestart_);
    CITPServer::Instance()->Tick();
    // Several selections between two ticks: the last one, once.
    if (selectedLayerChanged_.exchange(false)) {
        const int selected = GetSelectedPreviewIndex();
        Project* project = Project::Existing();
        Layer* layer = project != nullptr ? project->GetLayer(selected) : nullptr;
        if (parameterPanel_ != nullptr && layer != nullptr) {
            parameterPanel_->SetLayer(layer);
        }
        if (XevFastLayerPreviewsPanel* previews = GetLayerPreviewsPanel()) {
            previews->SelectCell(selected);
        }
    }
}

int XevUltorFrame::GetSelectedPreviewIndex()
{
    const MasterControl* master = MasterControl::Existing();
    return master != nullptr ? master->GetSelectedLayer() : 0;
}

void XevUltorFrame::OnPreviewClicked(int layer, const wxPoint&)
{
    if (MasterControl* master = MasterControl::Existing()) {
        master->SelectLayer(layer);
    }
}

void XevUltorFrame::OnPreviewDoubleClicked(int layer, const wxPoint& screenPosition)
{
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
        zones->Move(zones->GetPosition().x, preview->GetPosition().y + event.GetSize().y + 5);
    }
    event.Skip();
}

void XevUltorFrame::Update(Observable*, ObservableData*)
{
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
    if (EngineFullscreen() && !IsClosingRequested() && !editorControlsFullscreen && !IsRelaunchRequested() &&
        event.CanVeto()) {
        Raise();
        XevMessageBoxService::ShowMessage(
            L"Cannot exit application while fullscreen is activated. Please leave fullscreen first.",
            L"Zelkor Pravion", wxOK | wxICON_INFORMATION);
        event.Veto();
        return;
    }
    CloseFrame(event);
}
