#pragma once

#include <chrono>
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>

#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WxGuiApp.h"

// Runs the toolkit's events until the condition holds or the time is up;
// whether it held.
template <typename Condition>
bool PumpToolkitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return ZelTest::WaitUntil(
        [&] {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            return condition();
        },
        timeout);
}

// Runs the toolkit's user interface with an application object of class App
// for the lifetime of the object (one at a time). Without an X display it
// does not start, and tests skip.
template <typename App>
class ToolkitSession {
public:
    ToolkitSession()
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            return;
        }
        // The toolkit keeps its first display to the end of the process.
        ZelTest::StartProcessDisplay();
        // No accessibility bus in tests.
        ::setenv("NO_AT_BRIDGE", "1", 0);
        wxApp::SetInstance(new App()); // the toolkit owns its application object
        static char name[] = "MediaServerTests";
        char* argv[] = {name, nullptr};
        int argc = 1;
        started_ = wxEntryStart(argc, argv);
        if (started_) {
            ZelTest::WxGuiApp::WriteToolkitMessagesToStandardError();
        }
    }
    ~ToolkitSession()
    {
        if (started_) {
            wxEntryCleanup();
        }
    }
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;

    bool IsRunning() const { return started_; }
    App& app() const { return static_cast<App&>(*wxTheApp); }

private:
    bool started_ = false;
};
