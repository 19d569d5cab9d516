#pragma once

#include <wx/log.h>

#include <string>

// The toolkit's own log messages. Each goes into the program's log; warnings
// and errors are also shown in one of the toolkit's generic message boxes
// while the user interface is up, which a quit signal ends like any other
// modal dialog. Once the user interface is released nothing is shown again.
class ToolkitLog final : public wxLog {
public:
    // Makes a new one the toolkit's active log target.
    static void Install();
    // No box from here on; what waits is only in the log.
    static void StopShowing();

    void Flush() override;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override;

private:
    std::wstring pending_;
    bool pendingError_ = false;
};
