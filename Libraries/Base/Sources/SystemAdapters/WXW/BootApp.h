#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/app.h>

class ApplicationBase;
class wxCloseEvent;
class wxKeyEvent;
class wxTimer;
class wxWindow;

// The toolkit application of the media server without its start and exit:
// routes every key of the program to the keyboard service unless a text field
// has the focus, closes the main frame when the session ends, and turns
// SIGTERM and SIGINT into the end of the event loop.
class AbstractBootApp : public wxApp {
public:
    // What the window with the keyboard focus does with keys.
    enum class FocusKind {
        Free,      // the keyboard service may take the key; others see it too
        TextEntry, // the keyboard service never sees the key
        Consumed,  // others see the key only when the keyboard service declines it
    };

    AbstractBootApp();
    ~AbstractBootApp() override;

    static FocusKind GetFocusKind(const wxWindow* focus);

    bool OnInit() override = 0;
    int OnExit() override = 0;

    // A key whose release went elsewhere (to an open menu, which holds the
    // keyboard, or to another program) counts as released once the menu
    // closes or the program loses the keyboard; else each later press of it
    // passed for a repeat, which a focused panel swallows.
    int FilterEvent(wxEvent& event) override;

    // The desktop's key that opens the menu bar (F10) belongs to the menu
    // bar, as the menus' command keys do, and an open menu's keys to the
    // menu: neither the focused control nor the keyboard controller keeps
    // them, or the menus could not be used from the keys.
    bool KeyBelongsToMenus(const wxKeyEvent& event) const;

    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnCloseRequest(wxCloseEvent& event);

    // Key codes held down, in the order they went down.
    const std::vector<int64_t>& GetPressedKeys() const { return pressedKeys_; }

    // Asks the installed application to close its main frame, then ends the
    // event loop.
    void RequestQuit();

    // Before the toolkit starts: a SIGTERM or SIGINT from now on is noted,
    // so a start-up that has not reached its event loop still ends cleanly.
    static bool InstallEarlyQuitSignalHandlers();
    // A quit signal has come. Start-up checks this to stop early; message
    // boxes are not opened any more.
    static bool QuitRequested() noexcept;

protected:
    // From here on SIGTERM and SIGINT end the event loop on this thread.
    bool InstallQuitSignalHandlers();

    // Calls CloseMainFrame of the installed application, when there is one.
    static void CloseInstalledMainFrame();

private:
    // Runs from the toolkit's event loop, not in signal context.
    static void OnQuitSignal(int signal);

    std::vector<int64_t> pressedKeys_;
    // Menus shown now: their keys are theirs.
    int openMenus_ = 0;
};

using ApplicationFactory = ApplicationBase* (*)();

// The media server's toolkit application: builds the platform system and the
// application object at start and frees everything in a fixed order at exit,
// then starts the program again when the application asks for it.
class BootApp : public AbstractBootApp {
public:
    // The factory makes and installs the application object (CreateApplication).
    explicit BootApp(ApplicationFactory createApplication);
    ~BootApp() override;

    bool OnInit() override;
    // Leaves at once, with status 0, when a quit signal came during start-up:
    // OnExit then runs the ordered shutdown as after a normal quit.
    int OnRun() override;
    int OnExit() override;
    // The windows' idle handling at most once per kIdleWalk; the
    // application's own (events, pending deletions) every time the toolkit idles.
    bool ProcessIdle() override;

    // The document and termination notices of the operating system. GTK
    // sends none of them, so nothing calls these there; the session's end
    // reaches OnCloseRequest instead.
    void OnOpenFileRequest(const wxString& fileName);
    void OnNewFileRequest();
    bool OnShouldTerminate();
    void OnWillTerminate();

    // Starts the program of arguments[0] with the others as its arguments,
    // each passed as it stands, in the background. False when it did not start.
    static bool Restart(const std::vector<std::string>& arguments);

private:
    ApplicationFactory createApplication_;
    // Not owned: the installed slot owns it.
    ApplicationBase* application_ = nullptr;
    // The start-up ran to its end.
    bool startedUp_ = false;
    std::chrono::steady_clock::time_point lastIdleWalk_{};
    // Wakes the idle handling for a walk that was left out.
    std::unique_ptr<wxTimer> idleWalkTimer_;
};
