/*
 * Passes each stop, start, save and reload step on to the program's own services, looked up anew
 * at every call instead of being kept. Apart from StartShowControl, a step tests its lookup for
 * null and leaves out the work of a service that is not there. The methods hold no state, so the
 * order of the steps is entirely the caller's.
 */
#include "Application/LibraryShowControl.h"

#include "Application/DepotryServer.h"
#include "Application/EngineAdapter.h"
#include "Application/MSEX/CITPServer.h"
#include "Application/SimpleModePresets.h"
#include "Model/LayerDispatcher.h"
#include "Model/SimpleModeShow.h"
#include "UI/XevApplication.h"
#include "UI/XevBrisaFrame.h"

namespace {

// The dynamic_cast gives null for a null main frame as well as for one of another type, so one
// null test in the caller covers both cases and a missing application.
XevBrisaFrame* BrisaFrame()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr ? dynamic_cast<XevBrisaFrame*>(application->GetMainFrame()) : nullptr;
}

} // namespace

void LibraryShowControl::StopEngine()
{
    if (EngineAdapter* engine = EngineAdapter::Existing()) {
        engine->StopEngine();
    }
}

void LibraryShowControl::StartEngine()
{
    if (EngineAdapter* engine = EngineAdapter::Existing()) {
        engine->StartEngine();
    }
}

void LibraryShowControl::StopShowControl()
{
    if (CITPServer* server = CITPServer::Existing()) {
        server->Stop();
    }
}

void LibraryShowControl::StartShowControl()
{
    // CITPServer::Start stops a running server first, so a second call drops the connected
    // consoles and opens new sockets.
    CITPServer::Instance()->Start();
}

void LibraryShowControl::StopHub()
{
    if (DepotryServer* hub = DepotryServer::Get()) {
        hub->Stop();
    }
}

void LibraryShowControl::StartHub(const std::string& utf8Name)
{
    if (DepotryServer* hub = DepotryServer::Get()) {
        hub->Start();
        hub->RestartDiscovery(utf8Name);
    }
}

void LibraryShowControl::SaveCueLists()
{
    if (XevBrisaFrame* frame = BrisaFrame()) {
        frame->SaveCueLists();
    }
}

void LibraryShowControl::ClearLayers()
{
    if (LayerDispatcher* layers = LayerDispatcher::Existing()) {
        layers->Clear();
    }
}

void LibraryShowControl::ReloadSimpleModeShow()
{
    // The order matters: presets, show and patches are read first, so that the cell refresh and
    // the cue player's reset come after the new data.
    SimpleModePresetManager::ReloadAll();
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        show->Load();
        show->LoadPatches();
    }
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->RefreshBrisaCells();
    }
    if (XevBrisaFrame* frame = BrisaFrame()) {
        frame->ResetCuePlayer();
    }
}

LibraryShowControl& LibraryShowControl::Current()
{
    // Constructed once, at the first call, even when an installed one is returned.
    static LibraryShowControl program;
    LibraryShowControl* installed = Get();
    return installed != nullptr ? *installed : program;
}
