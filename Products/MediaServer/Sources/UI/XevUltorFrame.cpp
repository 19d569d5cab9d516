#include "UI/XevUltorFrame.h"

#include "Application/MSEX/CITPServer.h"
#include "Model/Project.h"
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
    // Before the engine runs, so no DMX value reaches a half-wired layer.
    if (Project* project = Project::Existing()) {
        for (int32_t i = 0; i < project->GetLayerCount(); ++i) {
            WireLayerFixture(i, project->GetLayer(i));
        }
    }
    WireMasterFixture();
    ResetFixtureDefaults();
    StartEngine();
    return StartTimers();
}

void XevUltorFrame::OnHeartbeat()
{
    UpdateProjectAndEngine(engineRestart_);
    // The layer panels that follow the selected layer join this frame later.
    selectedLayerChanged_.exchange(false);
    CITPServer::Instance()->Tick();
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
    CloseFrame(event);
}
