#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "System/T_Singleton.h"

// Work that other threads need done on the user-interface thread. Any thread
// posts a task; posting wakes the user-interface thread through the
// application's frame command, whose handler drains the queue
// (XevApplication::ProcessMainThreadWork). Tasks run in the order they were
// posted, one drain at a time.
//
// The first Instance call comes from the user-interface thread at start-up
// (the singleton accessor does not lock).
class MainThreadWorkQueue : public T_Singleton<MainThreadWorkQueue> {
public:
    using Task = std::function<void()>;

    ~MainThreadWorkQueue() override = default;

    // Any thread. The task is dropped when it is empty.
    void Post(Task task);
    // User-interface thread: runs the tasks queued before the call; tasks that
    // they or other threads post meanwhile wait for the next drain. The count
    // of tasks run.
    size_t Drain();
    size_t GetPendingCount() const;

private:
    friend class T_Singleton<MainThreadWorkQueue>;
    MainThreadWorkQueue() = default;

    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
};
