#include "UI/XevBrisaFrame.h"

#include "Model/SimpleModeShow.h"
#include "Services/Keyboard/KeyboardService.h"
#include "UI/XevApplication.h"

XevBrisaFrame::XevBrisaFrame()
    : XevFrame(wxSize(1080, 800))
{
    // Keys drive the simple mode's controls in this edition only.
    KeyboardService::Instance()->Enable();
    Bind(wxEVT_CLOSE_WINDOW, &XevBrisaFrame::OnClose, this);
}

XevBrisaFrame::~XevBrisaFrame()
{
    ReleaseGui();
}

bool XevBrisaFrame::Init(int argc, wchar_t** argv)
{
    XevApplication* application = XevApplication::GetInstance();
    if (!CreateFrameWindow(application != nullptr ? wxString(application->GetVersionTitle(true)) : wxString())) {
        return false;
    }
    CreateDisplayers(argc, argv);
    StartEngine();
    return StartTimers();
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
