#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include "System/Observer.h"

class wxCloseEvent;
class wxCommandEvent;

// The part the two edition frames share: the frame timers, the closing and
// relaunch marks and the main-thread work event. The panels, menus and
// dialogs join it with the main frames.
class XevFrame : public wxFrame, public Observer {
public:
    static constexpr int kHeartbeatTimerId = 1;
    static constexpr int kServerControlTimerId = 3;
    static constexpr int kDiscoveryTimerId = 4;
    static constexpr int kHeartbeatMilliseconds = 30;
    static constexpr int kServerControlMilliseconds = 5000;
    static constexpr int kDiscoveryMilliseconds = 500;

    // The window itself is made by the edition's Init.
    explicit XevFrame(const wxSize& initialClientSize);
    // Saves the preferences unless a relaunch was asked for.
    ~XevFrame() override;

    // The heartbeat (30 ms), the server-control poll (5000 ms) and the
    // discovery broadcast (500 ms), all continuous. True.
    bool StartTimers();
    void StopTimers();

    // Any thread: queues the frame's main-thread work event, which runs
    // XevApplication::ProcessMainThreadWork on the user-interface thread.
    void PostMainThreadWork();

    // The size at which the frame is first shown, also its minimum client size.
    virtual wxSize GetInitialClientSize() { return initialClientSize_; }
    virtual void ShowCuePlayer(bool show) = 0;
    void OnToggleCuePlayer(wxCommandEvent& event);

    // Set by the application when it closes the frame itself.
    void SetClosingRequested() noexcept { closingRequested_ = true; }
    bool IsClosingRequested() const noexcept { return closingRequested_; }
    bool IsRelaunchRequested() const noexcept { return relaunchRequested_; }
    bool IsCuePlayerShown() const noexcept { return cuePlayerShown_; }

    wxTimer& GetHeartbeatTimer() noexcept { return heartbeat_; }
    wxTimer& GetDiscoveryTimer() noexcept { return discovery_; }

protected:
    // Makes the window, hidden, with a menu bar holding a "File" menu.
    bool CreateFrameWindow(const wxString& title);
    // Every tick of the heartbeat; exceptions are logged and the tick ends.
    virtual void OnHeartbeat() = 0;
    // What both editions do when the frame closes: the relaunch mark goes to
    // the application, the timers and the engine stop, the frame goes.
    void CloseFrame(wxCloseEvent& event);

    void RequestRelaunch() noexcept { relaunchRequested_ = true; }

    // The shared part of the heartbeat: the project, then an engine restart
    // that was asked for (the flag is lowered).
    static void UpdateProjectAndEngine(bool& engineRestart);
    // Observes the engine and starts it.
    void StartEngine();
    // The frames' part of the shutdown, while the program's services exist.
    static void ReleaseGui();

private:
    void OnHeartbeatTimer(wxTimerEvent& event);
    void OnServerControlTimer(wxTimerEvent& event);
    void OnDiscoveryTimer(wxTimerEvent& event);
    void OnMainThreadWork(wxCommandEvent& event);

    wxTimer heartbeat_;
    wxTimer serverControl_;
    wxTimer discovery_;
    bool closingRequested_ = false;
    bool relaunchRequested_ = false;
    bool cuePlayerShown_ = false;
    wxSize initialClientSize_;
};
