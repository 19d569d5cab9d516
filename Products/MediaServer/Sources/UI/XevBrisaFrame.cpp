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
#include "UIBase/Widgets/CuePlayerWidgetManager.h"
#include "Services/Keyboard/KeyboardService.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"

XevBrisaFrame::XevBrisaFrame()
    : XevFrame(wxSize(1080, 800))
{
    // Keys drive the simple mode's controls in this edition only.
    KeyboardService::Instance()->Enable();
    Bind(wxEVT_CLOSE_WINDOW, &XevBrisaFrame::OnClose, this);
    Bind(wxEVT_MENU, &XevBrisaFrame::OnClearShow, this, XRCID("ID_MENU_CLEAR_SHOW"));
}

XevBrisaFrame::~XevBrisaFrame()
{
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
        }
    }
    BuildCuePlayer();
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
