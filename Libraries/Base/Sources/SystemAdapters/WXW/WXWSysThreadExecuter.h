#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "System/SysThreadExecuter.h"

class WXSysThread;

// Runs each SysThread on a toolkit thread with the default stack size. The
// toolkit must be initialised (the boot application, or wxInitializer) for as
// long as the executer lives.
//
// A SysThread's finished mark comes before the toolkit's own end of the
// thread (its object's deletion, its thread-local data), so the executer
// waits for every thread it started: those whose body ended at each start,
// and the rest when it is destroyed, which must come after every owner has
// stopped its threads and before the toolkit shuts down. Nothing of a thread
// then runs on while the process goes, and what it did is seen by whoever
// destroys the executer.
class WXWSysThreadExecuter final : public SysThreadExecuter {
public:
    WXWSysThreadExecuter();
    ~WXWSysThreadExecuter() override;

    // Returns once the new thread has begun.
    bool Execute(SysThread* thread) override;

private:
    // Waits for the threads in the list and deletes them.
    static void Join(std::vector<std::unique_ptr<WXSysThread>>& threads);

    std::mutex mutex_;
    std::vector<std::unique_ptr<WXSysThread>> threads_;
};
