#include "UI/XevMessageBoxService.h"

#include <wx/defs.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

#include "Log/ZelLog.h"

int XevMessageBoxService::ShowMessage(const std::wstring& text, const std::wstring& caption, long style)
{
    ZEL_LOG_INFO("Message box \"%ls\": %ls", caption.c_str(), text.c_str());
    XevMessageBoxService* service = Get();
    return service != nullptr ? service->Show(text, caption, style) : wxOK;
}

int WXMessageBoxService::Show(const std::wstring& text, const std::wstring& caption, long style)
{
    return wxMessageBox(wxString(text), wxString(caption), style);
}

std::wstring WXMessageBoxService::ChooseDirectory(const std::wstring& title, const std::wstring& start)
{
    return wxDirSelector(wxString(title), wxString(start)).ToStdWstring();
}
