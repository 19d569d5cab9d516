// Program entry of the media server.

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

#include "System/ApplicationBase.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "UI/Linux/ProcessLocale.h"

// Read by the leak checker of sanitizer builds only. The toolkit's libraries
// keep caches (GLib type data, the session bus, fonts) that they never free.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n";
}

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
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
