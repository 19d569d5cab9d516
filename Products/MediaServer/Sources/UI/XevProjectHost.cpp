#include "UI/XevProjectHost.h"

#include <wx/msgdlg.h>
#include <wx/string.h>

#include "System/System.h"

Project::Host MakeXevProjectHost()
{
    Project::Host host;
    host.showMessage = [](const std::wstring& text) {
        wxMessageBox(wxString(text), wxString(Project::kMessageCaption), wxOK | wxICON_INFORMATION);
    };
    host.openWebPage = [](const std::wstring& url) {
        if (System* system = System::Get()) {
            system->OpenURL(url);
        }
    };
    return host;
}
