#include "UI/XevBrisaFrame.h"

#include <wx/gbsizer.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "Application/EngineAdapter.h"
#include "Log/ZelLog.h"
#include "Model/SimpleModePatch.h"
#include "Model/SimpleModeShow.h"
#include "UI/XevDeckPreview.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/XevPatchWindow.h"
#include "UI/XevSimpleModeCell.h"
#include "UI/XevSimpleModeShowSettingsDialogNew.h"
#include "UIBase/Widgets/CuePlayerWidgetManager.h"
#include "Services/Keyboard/KeyboardService.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"

XevBrisaFrame::XevBrisaFrame()
    // Room for the preview column and five cells of the patch window.
    : XevFrame(wxSize(1600, 960))
{
    // Keys drive the simple mode's controls in this edition only.
    KeyboardService::Instance()->Enable();
    Bind(wxEVT_CLOSE_WINDOW, &XevBrisaFrame::OnClose, this);
    Bind(wxEVT_MENU, &XevBrisaFrame::OnClearShow, this, XRCID("ID_MENU_CLEAR_SHOW"));
    Bind(wxEVT_MENU, &XevBrisaFrame::OnShowSettings, this, XRCID("ID_MENU_SHOW_SETTINGS"));
}

XevBrisaFrame::~XevBrisaFrame()
{
    if (patchWindow_ != nullptr) {
        if (cuePlayer_) {
            patchWindow_->RemoveCellObserver(cuePlayer_->GetViewer());
            patchWindow_->RemoveCellObserver(cuePlayer_.get());
        }
        patchWindow_->Shutdown();
    }
    XevSimpleModeCell::ReleaseSharedImages();
    // Saves the cue lists while its widgets still exist.
    cuePlayer_.reset();
    ReleaseGui();
}

bool XevBrisaFrame::Init(int argc, wchar_t** argv)
{
    XevApplication* application = XevApplication::GetInstance();
    if (!CreateFrameWindow(application != nullptr ? wxString(application->GetVersionTitle(true)) : wxString())) {
        return false;
    }
    if (wxMenuBar* menuBar = GetMenuBar()) {
        const int position = menuBar->FindMenu("Edit");
        if (position != wxNOT_FOUND) {
            menuBar->GetMenu(static_cast<size_t>(position))
                ->Append(XRCID("ID_MENU_CLEAR_SHOW"), wxGetTranslation("Clear Show..."));
            menuBar->GetMenu(static_cast<size_t>(position))
                ->Append(XRCID("ID_MENU_SHOW_SETTINGS"), wxGetTranslation("Show Settings..."));
        }
    }
    BuildCuePlayer();
    BuildPatchWindow();
    CreateDisplayers(argc, argv);
    StartEngine();
    return StartTimers();
}

void XevBrisaFrame::BuildCuePlayer()
{
    wxWindow* content = GetMasterPreview() != nullptr ? GetMasterPreview()->GetParent() : nullptr;
    if (content == nullptr || content->GetSizer() == nullptr) {
        return;
    }
    leftPanel_ = wxXmlResource::Get()->LoadPanel(content, "ID_LEFTPANEL");
    if (leftPanel_ == nullptr) {
        ZEL_LOG_ERROR("The resources have no left panel");
        leftPanel_ = new wxPanel(content, wxID_ANY); // owned by the content panel
        leftPanel_->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    leftPanel_->SetBackgroundColour(XevApplication::GetBackgroundColour());
    cuePlayer_ = std::make_unique<CuePlayerWidgetManager>(leftPanel_, this);
    cuePlayer_->BindControls();
    leftPanel_->GetSizer()->Add(cuePlayer_->GetSizer(), 0, wxEXPAND | wxALL, 5);
    content->GetSizer()->Insert(0, leftPanel_, 0, wxEXPAND);
    content->Layout();
}

void XevBrisaFrame::BuildPatchWindow()
{
    wxWindow* content = GetMasterPreview() != nullptr ? GetMasterPreview()->GetParent() : nullptr;
    if (content == nullptr || content->GetSizer() == nullptr) {
        return;
    }
    if (!XevSimpleModeCell::LoadSharedImages()) {
        ZEL_LOG_ERROR("The simple-mode cell pictures could not be loaded");
    }
    patchWindow_ = new XevPatchWindow(); // a child window of the content panel
    patchWindow_->Create(content, XRCID("ID_PATCHWINDOW"), wxDefaultPosition, wxSize(800, 725),
                         wxHSCROLL | wxTAB_TRAVERSAL | wxNO_BORDER);
    patchWindow_->SetBackgroundColour(XevApplication::GetBackgroundColour());
    patchWindow_->Create(this, wxSize(800, 725), wxSize(153, 665), wxSize(128, 96));
    // The cells' cue buttons add cues and put cells on the selected cues.
    if (cuePlayer_) {
        patchWindow_->AddCellObserver(cuePlayer_->GetViewer());
        patchWindow_->AddCellObserver(cuePlayer_.get());
    }
    // Beside the preview column, under the cue player, until the edition's
    // own layout places it: below the previews it would push the master
    // controls and the status strip off a 1080-line screen.
    wxSizer* column = content->GetSizer();
    auto* outer = new wxBoxSizer(wxVERTICAL); // the content panel owns it
    if (leftPanel_ != nullptr && column->Detach(leftPanel_)) {
        outer->Add(leftPanel_, 0, wxEXPAND);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL); // owned by the outer sizer
    content->SetSizer(outer, false);
    row->Add(column, 0, wxEXPAND);
    row->Add(patchWindow_, 1, wxEXPAND | wxALL, 5);
    outer->Add(row, 1, wxEXPAND);
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (show != nullptr && show->GetPatchCount() > 0) {
        show->SetSavingSuspended(true);
        patchWindow_->ShowPatch(show->GetPatch(0), true);
        show->SetSavingSuspended(false);
        show->GetPatch(0)->Save();
    }
    patchWindow_->UpdateControlBindings(XevSimpleModeCell::kAllBindings);
    content->Layout();
}

void XevBrisaFrame::SelectPatchCell(int32_t cellIndex, int32_t patchIndex)
{
    if (patchWindow_ != nullptr) {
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
    cueListStarted_ = true;
    if (cuePlayer_) {
        cuePlayer_->Play();
    }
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
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (show != nullptr) {
        for (int32_t i = 0; i < show->GetPatchCount(); ++i) {
            show->GetPatch(i)->ClearCellBindings();
        }
    }
    if (cuePlayer_) {
        cuePlayer_->ClearShow();
    }
    if (show != nullptr) {
        show->SaveAllPatches();
    }
}

int XevBrisaFrame::ShowSettingsDialog(wxWindow* parent)
{
    XevSimpleModeShowSettingsDialogNew dialog;
    return RunShowSettings(parent, &dialog);
}

int XevBrisaFrame::ShowSettingsDialogForCell(wxWindow* parent, int32_t patch, int32_t cell)
{
    XevSimpleModeShowSettingsDialogNew dialog(patch - 1, cell - 1);
    return RunShowSettings(parent, &dialog);
}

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
    // No binding may call into the show while its bindings are replaced.
    if (patchWindow_ != nullptr) {
        patchWindow_->UnbindControls(XevSimpleModeCell::kAllBindings);
        for (XevSimpleModeCell* cell : patchWindow_->GetCells()) {
            cell->UnbindControls(XevSimpleModeCell::kAllBindings);
        }
    }
    if (cuePlayer_) {
        cuePlayer_->UnbindControls();
    }
    ShowSettingsDialog(this);
    if (patchWindow_ != nullptr) {
        patchWindow_->UpdateControlBindings(XevSimpleModeCell::kAllBindings);
        for (XevSimpleModeCell* cell : patchWindow_->GetCells()) {
            cell->UpdateControlBindings(XevSimpleModeCell::kAllBindings);
        }
    }
    if (cuePlayer_) {
        cuePlayer_->BindControls();
    }
}

void XevBrisaFrame::ShowCuePlayer(bool)
{
    Layout();
}

void XevBrisaFrame::OnHeartbeat()
{
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        show->UpdateFadeTimes();
    }
    UpdateProjectAndEngine(engineRestart_);
    if (cuePlayer_) {
        cuePlayer_->GetController().SyncCueList();
        if (EngineAdapter::Instance()->GetState() == EngineAdapter::kRunning) {
            cuePlayer_->RefreshViewer();
        }
    }
}

void XevBrisaFrame::Update(Observable*, ObservableData*)
{
    engineRestart_ = true;
}

void XevBrisaFrame::OnClose(wxCloseEvent& event)
{
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        show->Save();
    }
    CloseFrame(event);
}
