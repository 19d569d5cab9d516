#include "UI/XevUltorFrame.h"

#include "Application/MSEX/CITPServer.h"
#include "UI/XevApplication.h"

XevUltorFrame::XevUltorFrame()
    : XevFrame(wxSize(1280, 800))
{
    Bind(wxEVT_CLOSE_WINDOW, &XevUltorFrame::OnClose, this);
}

XevUltorFrame::~XevUltorFrame()
{
    ReleaseGui();
}

bool XevUltorFrame::Init(int, wchar_t**)
{
    XevApplication* application = XevApplication::GetInstance();
    if (!CreateFrameWindow(application != nullptr ? wxString(application->GetVersionTitle(true)) : wxString())) {
        return false;
    }
    StartEngine();
    return StartTimers();
}

void XevUltorFrame::OnHeartbeat()
{
    UpdateProjectAndEngine(engineRestart_);
    CITPServer::Instance()->Tick();
}

void XevUltorFrame::Update(Observable*, ObservableData*)
{
    engineRestart_ = true;
}

void XevUltorFrame::OnClose(wxCloseEvent& event)
{
    CloseFrame(event);
}
