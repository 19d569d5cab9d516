#include "Application/LibraryShowControl.h"

#include "Application/DepotryServer.h"
#include "Application/EngineAdapter.h"
#include "Application/MSEX/CITPServer.h"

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

LibraryShowControl& LibraryShowControl::Current()
{
    static LibraryShowControl program;
    LibraryShowControl* installed = Get();
    return installed != nullptr ? *installed : program;
}
