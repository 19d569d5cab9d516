// Program entry of the media server.

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

#include "System/ApplicationBase.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "UI/Linux/ProcessLocale.h"

namespace {

wxAppConsole* CreateBootApp()
{
    if (!wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Pravion")) {
        return nullptr;
    }
    return new BootApp(&CreateApplication); // the toolkit owns its application object
}

const wxAppInitializer bootAppInitializer(&CreateBootApp);

} // namespace

int main(int argc, char** argv)
{
    // Before the toolkit converts the arguments to wide texts.
    SetProcessLocaleFromEnvironment();
    // From the first moment: the toolkit's own handling starts only later.
    AbstractBootApp::InstallEarlyQuitSignalHandlers();
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
