#include "SystemAdapters/WXW/ToolkitLog.h"

#include <atomic>
#include <memory>

#include <wx/defs.h>
#include <wx/msgdlg.h>
// After the base class it derives from.
#include <wx/generic/msgdlgg.h>
#include <wx/thread.h>

#include "Log/ZelLog.h"
#include "SystemAdapters/WXW/BootApp.h"

namespace {

std::atomic<bool> gShowing{true};

} // namespace

void ToolkitLog::Install()
{
    gShowing = true;
    // The toolkit owns the active target; the one it replaces is ours to delete.
    std::unique_ptr<wxLog> previous(wxLog::SetActiveTarget(new ToolkitLog()));
    // Our log has the time; a box says what happened, and nothing more.
    wxLog::DisableTimestamp();
    wxLog::EnableLogging(true);
}

void ToolkitLog::StopShowing()
{
    gShowing = false;
}

void ToolkitLog::DoLogTextAtLevel(wxLogLevel level, const wxString& text)
{
    const std::wstring wide = text.ToStdWstring();
    if (level <= wxLOG_Warning) {
        ZEL_LOG_ERROR("Toolkit: %ls", wide.c_str());
        // Shown from the user-interface thread only, at its next flush.
        if (gShowing && wxThread::IsMain()) {
            pending_ += (pending_.empty() ? L"" : L"\n") + wide;
            pendingError_ = pendingError_ || level <= wxLOG_Error;
        }
    } else if (level <= wxLOG_Info) {
        ZEL_LOG_INFO("Toolkit: %ls", wide.c_str());
    }
}

void ToolkitLog::Flush()
{
    wxLog::Flush();
    if (pending_.empty() || !wxThread::IsMain()) {
        return;
    }
    const wxString text(pending_);
    const bool error = pendingError_;
    pending_.clear();
    pendingError_ = false;
    if (!gShowing || AbstractBootApp::QuitRequested()) {
        return;
    }
    wxGenericMessageDialog dialog(nullptr, text, error ? wxString("Error") : wxString("Warning"),
                                  wxOK | (error ? wxICON_ERROR : wxICON_WARNING));
    dialog.ShowModal();
}
