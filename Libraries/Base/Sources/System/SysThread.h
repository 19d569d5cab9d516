#pragma once

#include <atomic>

// A named thread of the media server (the engine, long library commands).
// The owner starts it through the installed SysThreadExecuter, asks it to stop
// and waits for its finished mark; there is no join. The object belongs to its
// creator, never to the thread, and may be started again once finished.
class SysThread {
public:
    // The name is not copied: it must outlive every run (a literal, as a rule).
    explicit SysThread(const char* name) noexcept;
    virtual ~SysThread() = default;

    SysThread(const SysThread&) = delete;
    SysThread& operator=(const SysThread&) = delete;

    // The thread body: polls IsStopRequested and returns when it is true.
    virtual int Run() = 0;

    // Runs the body on the calling thread and catches whatever escapes it: the
    // thread logs, asks for one crash report of the process and still finishes.
    virtual int ThreadMain();

    virtual bool IsStopRequested() const;

    // Clears both flags, then hands the thread to the installed executer.
    // Clearing here, not when the body begins, keeps a stop request made right
    // after Start. False when the thread did not start; it then counts as
    // finished, so an owner waiting for the finished mark is not left hanging.
    bool Start();

    // Returns the previous value of the stop request.
    bool RequestStop() noexcept;

    bool IsFinished() const noexcept;

    const char* GetName() const noexcept { return name_; }

private:
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
    const char* name_;
};
