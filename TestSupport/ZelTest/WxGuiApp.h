#pragma once

// For test executables that link the user-interface toolkit (wxWidgets on
// GTK) and need windows or displays.

#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace ZelTest {

// Starts the toolkit's user interface for the lifetime of the object (one at
// a time). Without an X display it does not start: tests skip then.
class WxGuiApp {
public:
    WxGuiApp()
    {
        if (!HasDisplay()) {
            return;
        }
        // No accessibility bus in tests.
        ::setenv("NO_AT_BRIDGE", "1", 0);
        wxApp::SetInstance(new wxApp()); // the toolkit owns its application object
        static char name[] = "tests";
        char* argv[] = {name, nullptr};
        int argc = 1;
        if (!wxEntryStart(argc, argv)) {
            return;
        }
        started_ = true;
        WriteToolkitMessagesToStandardError();
        running_ = wxTheApp->CallOnInit();
    }
    ~WxGuiApp()
    {
        if (started_) {
            if (running_) {
                wxTheApp->OnExit();
            }
            wxEntryCleanup();
        }
    }
    WxGuiApp(const WxGuiApp&) = delete;
    WxGuiApp& operator=(const WxGuiApp&) = delete;

    bool IsRunning() const { return running_; }

    // The toolkit's messages go to the test's output: its default target keeps
    // them for a modal box, which no test process may wait on (at the latest
    // in wxEntryCleanup). Set after each start: the toolkit makes its default anew.
    static void WriteToolkitMessagesToStandardError()
    {
        // The toolkit owns the active target; the one it replaces is ours to delete.
        delete wxLog::SetActiveTarget(new wxLogStderr());
    }

    static bool HasDisplay()
    {
        const char* display = std::getenv("DISPLAY");
        return display != nullptr && *display != '\0';
    }

private:
    bool started_ = false;
    bool running_ = false;
};

} // namespace ZelTest
