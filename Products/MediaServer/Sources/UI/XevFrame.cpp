#include "UI/XevFrame.h"

#include <chrono>
#include <exception>

#include <wx/menu.h>

#include "Application/DepotryServer.h"
#include "Application/EngineAdapter.h"
#include "Controllers/ControlRoom.h"
#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "System/ScopedAutoReleasePool.h"
#include "UI/K70ServerControlService.h"
#include "UI/XevApplication.h"

namespace {

wxDEFINE_EVENT(EVT_XEV_MAIN_THREAD_WORK, wxCommandEvent);

double SecondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

XevFrame::XevFrame(const wxSize& initialClientSize)
    : heartbeat_(this, kHeartbeatTimerId)
    , serverControl_(this, kServerControlTimerId)
    , discovery_(this, kDiscoveryTimerId)
    , initialClientSize_(initialClientSize)
{
    Bind(wxEVT_TIMER, &XevFrame::OnHeartbeatTimer, this, kHeartbeatTimerId);
    Bind(wxEVT_TIMER, &XevFrame::OnServerControlTimer, this, kServerControlTimerId);
    Bind(wxEVT_TIMER, &XevFrame::OnDiscoveryTimer, this, kDiscoveryTimerId);
    Bind(EVT_XEV_MAIN_THREAD_WORK, &XevFrame::OnMainThreadWork, this);
}

XevFrame::~XevFrame()
{
    heartbeat_.Stop();
    serverControl_.Stop();
    discovery_.Stop();
    if (!relaunchRequested_) {
        if (Preferences* preferences = Preferences::Existing()) {
            preferences->Save();
        }
    }
}

bool XevFrame::CreateFrameWindow(const wxString& title)
{
    if (!Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE)) {
        return false;
    }
    auto* menuBar = new wxMenuBar(); // the frame owns its menu bar
    menuBar->Append(new wxMenu(), "File");
    SetMenuBar(menuBar);
    SetClientSize(initialClientSize_);
    return true;
}

bool XevFrame::StartTimers()
{
    heartbeat_.Start(kHeartbeatMilliseconds, wxTIMER_CONTINUOUS);
    serverControl_.Start(kServerControlMilliseconds, wxTIMER_CONTINUOUS);
    discovery_.Start(kDiscoveryMilliseconds, wxTIMER_CONTINUOUS);
    return true;
}

void XevFrame::StopTimers()
{
    const EngineAdapter* engine = EngineAdapter::Existing();
    if (engine != nullptr && engine->IsFullscreen() && !closingRequested_) {
        return;
    }
    heartbeat_.Stop();
    serverControl_.Stop();
    discovery_.Stop();
}

void XevFrame::PostMainThreadWork()
{
    wxCommandEvent event(EVT_XEV_MAIN_THREAD_WORK, GetId());
    event.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(event);
}

void XevFrame::OnToggleCuePlayer(wxCommandEvent&)
{
    cuePlayerShown_ = !cuePlayerShown_;
    ShowCuePlayer(cuePlayerShown_);
    Refresh();
    Preferences* preferences = Preferences::Instance();
    Preferences::Record record = preferences->GetSettings();
    record.cuePlayerOn = cuePlayerShown_;
    preferences->SetSettings(record);
}

void XevFrame::CloseFrame(wxCloseEvent&)
{
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->SetRestartRequested(relaunchRequested_);
    }
    StopTimers();
    ZEL_LOG_INFO("Closing the application");
    try {
        if (EngineAdapter* engine = EngineAdapter::Existing()) {
            engine->StopEngine();
            engine->RemoveObserver(this);
        }
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Exception [%s]", error.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
    Destroy();
}

void XevFrame::OnHeartbeatTimer(wxTimerEvent&)
{
    try {
        OnHeartbeat();
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Exception [%s]", error.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
}

void XevFrame::OnServerControlTimer(wxTimerEvent&)
{
    const ScopedAutoReleasePool pool;
    serverControl_.Stop();
    K70ServerControlService* service = K70ServerControlService::Get();
    if (service == nullptr || service->IsServerReady() == 0) {
        serverControl_.Start(kServerControlMilliseconds, wxTIMER_CONTINUOUS);
    }
}

void XevFrame::OnDiscoveryTimer(wxTimerEvent&)
{
    const ScopedAutoReleasePool pool;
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

void XevFrame::UpdateProjectAndEngine(bool& engineRestart)
{
    const double now = SecondsNow();
    if (Project* project = Project::Existing()) {
        project->Update(&now);
    }
    if (engineRestart) {
        engineRestart = false;
        if (EngineAdapter* engine = EngineAdapter::Existing()) {
            engine->StopEngine();
            engine->StartEngine();
        }
    }
}

void XevFrame::StartEngine()
{
    EngineAdapter* engine = EngineAdapter::Instance();
    engine->AddObserver(this);
    engine->StartEngine();
}

void XevFrame::ReleaseGui()
{
    ZEL_LOG_INFO("Releasing GUI");
    if (Project* project = Project::Existing()) {
        project->Shutdown();
    }
    if (ControlRoom* room = ControlRoom::Existing()) {
        room->Reset();
    }
}
