#include "System/ZelQuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <QSocketNotifier>
#include <QTimer>

#include "Log/ZelLog.h"

namespace {

// The pipe's two ends; the handler can reach nothing else.
int gQuitPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gQuitPipe[1], &byte, 1);
    errno = saved;
}

void ClosePipe()
{
    for (int& end : gQuitPipe) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

} // namespace

namespace Zel {

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit))
{
    if (gQuitPipe[0] >= 0 || ::pipe2(gQuitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(gQuitPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { onSignal(); });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = ::sigaction(SIGTERM, &action, &previousTerm_) == 0;
    installed_ = ::sigaction(SIGINT, &action, &previousInt_) == 0 && installed_;
}

QuitSignals::~QuitSignals()
{
    if (notifier_) {
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        ::sigaction(SIGINT, &previousInt_, nullptr);
        notifier_.reset();
        ClosePipe();
    }
}

void QuitSignals::Arm()
{
    armed_ = true;
    if (pending_) {
        // Quitting needs the event loop that is about to run.
        QTimer::singleShot(0, [this] { quit(); });
    }
}

void QuitSignals::onSignal()
{
    char bytes[16];
    while (::read(gQuitPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (!armed_) {
        pending_ = true;
        return;
    }
    quit();
}

void QuitSignals::quit()
{
    // A second signal while the first one's quit still runs (a box about a
    // failed save waits) changes nothing.
    if (std::exchange(quitting_, true)) {
        return;
    }
    ZEL_LOG_INFO("Quit signal: quitting as on Quit");
    quit_();
}

} // namespace Zel
