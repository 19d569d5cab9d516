/*
 * Supplies the project with callbacks that show a message box and open a web page; they capture
 * nothing, so the returned host depends on no local state.
 */
#include "UI/XevProjectHost.h"

#include <wx/defs.h>

#include "System/System.h"
#include "UI/XevMessageBoxService.h"

Project::Host MakeXevProjectHost()
{
    Project::Host host;
    host.showMessage = [](const std::wstring& text) {
        XevMessageBoxService::ShowMessage(text, Project::kMessageCaption, wxOK | wxICON_INFORMATION);
    };
    host.openWebPage = [](const std::wstring& url) {
        if (System* system = System::Get()) {
            system->OpenURL(url);
        }
    };
    return host;
}
