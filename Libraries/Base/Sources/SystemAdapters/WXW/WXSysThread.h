#pragma once

#include <wx/thread.h>

#include <atomic>

class SysThread;

// A joinable toolkit thread that runs one SysThread; the SysThread is not
// owned. Its executer waits for it and deletes it.
class WXSysThread final : public wxThread {
public:
    explicit WXSysThread(SysThread* thread);

    // Returns once the toolkit has set the thread up and Entry has begun.
    void WaitBegun() const noexcept { began_.wait(false); }

    // True once the body has returned: waiting for the thread then takes no
    // longer than the toolkit's own end of it.
    bool HasEnded() const noexcept { return ended_.load(); }

protected:
    // Names the thread for the operating system, logs its start, runs
    // SysThread::ThreadMain and returns 0.
    ExitCode Entry() override;

private:
    SysThread* thread_;
    std::atomic<bool> began_{false};
    std::atomic<bool> ended_{false};
};
