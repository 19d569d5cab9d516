/*
 * Moves tasks from posting threads to the draining one through a deque guarded by a mutex.
 */
#include "Application/MainThreadWorkQueue.h"

#include <utility>

#include "Application/ReportingGuard.h"
#include "System/ApplicationBase.h"

void MainThreadWorkQueue::Post(Task task)
{
    if (!task) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // Without an application the task simply stays queued for a later drain.
    if (ApplicationBase* application = ApplicationBase::Get()) {
        application->PostFrameCommand();
    }
}

size_t MainThreadWorkQueue::Drain()
{
    std::deque<Task> batch;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Tasks run after the lock is released, so a task may itself call Post without
        // deadlocking.
        batch.swap(tasks_);
    }
    for (Task& task : batch) {
        // One failing task must not take the others with it.
        RunReportingExceptions(task);
    }
    return batch.size();
}

size_t MainThreadWorkQueue::GetPendingCount() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}
