#include "UI/XevUltorFrame.h"

#include "Application/MSEX/CITPServer.h"
#include "Model/MasterControl.h"
#include "Model/Project.h"
#include "UI/XevApplication.h"
#include "UI/XevFastLayerPreviewsPanel.h"

XevUltorFrame::XevUltorFrame()
    : XevFrame(wxSize(1280, 800))
{
    Bind(wxEVT_CLOSE_WINDOW, &XevUltorFrame::OnClose, this);
}

XevUltorFrame::~XevUltorFrame()
{
    ReleaseGui();
}

bool XevUltorFrame::Init(int argc, wchar_t** argv)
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
    CreateDisplayers(argc, argv);
    StartEngine();
    return StartTimers();
}

void XevUltorFrame::OnHeartbeat()
{
    UpdateProjectAndEngine(engineRestart_);
    // The layer panels that follow the selected layer join this frame later.
    if (selectedLayerChanged_.exchange(false)) {
        if (XevFastLayerPreviewsPanel* previews = GetLayerPreviewsPanel()) {
            previews->SelectCell(GetSelectedPreviewIndex());
        }
    }
    CITPServer::Instance()->Tick();
}

int XevUltorFrame::GetSelectedPreviewIndex()
{
    const MasterControl* master = MasterControl::Existing();
    return master != nullptr ? master->GetSelectedLayer() : 0;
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
