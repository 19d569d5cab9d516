#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// A helper process with a pipe to its standard input and one from its
// standard output, to which its standard error is joined. Started through
// posix_spawn from an argument vector, never a shell. One thread uses it.
class TaskWrapper {
public:
    TaskWrapper() = default;
    // Stops the process when it still runs.
    ~TaskWrapper();

    TaskWrapper(const TaskWrapper&) = delete;
    TaskWrapper& operator=(const TaskWrapper&) = delete;

    // arguments[0] is the executable's path. False when it cannot be started.
    bool Start(const std::vector<std::string>& arguments);
    // Closes its input, gives it a moment to end by itself, then SIGTERM (and
    // SIGKILL when that is ignored) and waits for it.
    void Stop();

    // False once it has ended (it is reaped on the way).
    bool IsRunning();
    pid_t GetProcessIdentifier() const noexcept { return pid_; }

    // Writes all of the text; false when the process has ended or stopped
    // reading. Never raises SIGPIPE.
    bool Send(std::string_view text);
    // Appends what is waiting in the output pipe, without blocking; false at
    // the end of its output (the process and all it started have closed it).
    bool Read(std::string& text);
    // Waits up to the time for output; true when some is waiting (or the
    // output has ended).
    bool WaitForOutput(std::chrono::microseconds time);

private:
    void CloseInput();
    void CloseOutput();
    bool Reap(bool block);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool ended_ = false;
};
