#pragma once

#include <signal.h>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Zel {

// SIGTERM and SIGINT end a Qt program as its own quit does. The handler
// only writes a byte into a pipe that the event loop watches; the loop then
// runs the quit. A signal that comes while the program starts is kept until
// the start is over. Made once, after the application object.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> quit);
    // Gives the signals back to the handlers they had before.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe or the handlers could not be set up.
    bool IsInstalled() const { return installed_; }
    // The start is over: a signal quits from now on, and one that came
    // before quits as soon as the event loop runs.
    void Arm();

private:
    void onSignal();
    void quit();

    std::function<void()> quit_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
    bool installed_ = false;
    bool armed_ = false;
    bool pending_ = false;
    bool quitting_ = false;
};

} // namespace Zel
