// SIGTERM and SIGINT at any moment: before the toolkit is up, during the
// start-up (also while a message box waits for an answer) and in the event
// loop, they all end the program through the ordered shutdown.

#include <signal.h>

#include <csignal>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "SystemAdapters/WXW/BootApp.h"

namespace {

volatile std::sig_atomic_t gQuitSignal = 0;

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};
// The toolkit's own handlers, which note the signal for its event loop.
struct sigaction gToolkitActions[2];

int SignalSlot(int signal)
{
    return signal == SIGTERM ? 0 : 1;
}

// Signal context: notes the request, then hands the signal on to the
// toolkit's handler once there is one.
void NoteQuitSignal(int signal, siginfo_t* info, void* context)
{
    gQuitSignal = 1;
    const struct sigaction& next = gToolkitActions[SignalSlot(signal)];
    if ((next.sa_flags & SA_SIGINFO) != 0) {
        if (next.sa_sigaction != nullptr) {
            next.sa_sigaction(signal, info, context);
        }
    } else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN && next.sa_handler != nullptr) {
        next.sa_handler(signal);
    }
}

bool InstallNoteHandler(int signal)
{
    struct sigaction action {};
    action.sa_sigaction = &NoteQuitSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int other : kQuitSignals) {
        sigaddset(&action.sa_mask, other);
    }
    return ::sigaction(signal, &action, nullptr) == 0;
}

// Every modal dialog while it is open, the desktop's own too (its folder
// and file choosers are in no list of the toolkit's windows). After a quit
// signal none opens: each is answered with Cancel at once.
class ModalDialogs final : public wxModalDialogHook {
public:
    void RegisterOnce()
    {
        if (!registered_) {
            Register();
            registered_ = true;
        }
    }

    void EndAll()
    {
        const std::vector<wxDialog*> open = open_;
        for (wxDialog* dialog : open) {
            if (dialog->IsModal()) {
                dialog->EndModal(wxID_CANCEL);
            }
        }
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (gQuitSignal != 0) {
            return wxID_CANCEL;
        }
        open_.push_back(dialog);
        return wxID_NONE;
    }

    void Exit(wxDialog* dialog) override { std::erase(open_, dialog); }

private:
    std::vector<wxDialog*> open_;
    bool registered_ = false;
};

ModalDialogs& OpenModalDialogs()
{
    static ModalDialogs dialogs;
    return dialogs;
}

// A modal dialog open when the signal comes would hold the start-up or the
// event loop: it is answered with Cancel.
void EndModalDialogs()
{
    OpenModalDialogs().EndAll();
}

} // namespace

bool AbstractBootApp::InstallEarlyQuitSignalHandlers()
{
    for (struct sigaction& action : gToolkitActions) {
        action = {};
        action.sa_handler = SIG_DFL;
    }
    bool installed = true;
    for (const int signal : kQuitSignals) {
        installed = InstallNoteHandler(signal) && installed;
    }
    return installed;
}

bool AbstractBootApp::QuitRequested() noexcept
{
    return gQuitSignal != 0;
}

bool AbstractBootApp::InstallQuitSignalHandlers()
{
    // The toolkit's handler only notes the signal and wakes its loop through
    // a pipe; OnQuitSignal then runs on the loop's thread, in whatever loop
    // runs (a modal dialog's too). Ours goes in front of it so the request
    // is also seen where no loop runs.
    OpenModalDialogs().RegisterOnce();
    bool installed = true;
    for (const int signal : kQuitSignals) {
        if (!SetSignalHandler(signal, &AbstractBootApp::OnQuitSignal)) {
            installed = false;
            continue;
        }
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, signal);
        sigset_t previous;
        ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        installed = ::sigaction(signal, nullptr, &gToolkitActions[SignalSlot(signal)]) == 0 && installed;
        installed = InstallNoteHandler(signal) && installed;
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    return installed;
}

void AbstractBootApp::OnQuitSignal(int)
{
    gQuitSignal = 1;
    EndModalDialogs();
    if (!IsMainLoopRunning()) {
        // Start-up goes on to its end or its next check, then OnRun leaves.
        return;
    }
    if (auto* app = dynamic_cast<AbstractBootApp*>(wxTheApp)) {
        app->RequestQuit();
    }
}

int BootApp::OnRun()
{
    if (QuitRequested()) {
        // As a quit from the event loop: a started program closes its frame.
        if (startedUp_) {
            CloseInstalledMainFrame();
        }
        return 0;
    }
    return wxApp::OnRun();
}
