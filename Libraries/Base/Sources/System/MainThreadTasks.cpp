/*
 * Queues jobs from other threads and runs them on the owner thread. A waiting caller and the drain
 * share each job and settle its fate through the state under the job's own mutex, while the queue,
 * owner and wake-up function have a separate mutex.
 */
#include "System/MainThreadTasks.h"

#include "System/ApplicationBase.h"

void MainThreadTasks::BindToCurrentThread()
{
    const std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
}

bool MainThreadTasks::IsOwnerThread() const
{
    const std::lock_guard lock(mutex_);
    return !owner_ || *owner_ == std::this_thread::get_id();
}

void MainThreadTasks::SetWakeUp(std::function<void()> wakeUp)
{
    const std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

bool MainThreadTasks::RunAndWait(std::function<void()> task, std::chrono::milliseconds timeout,
                                 std::function<void()> abandoned)
{
    if (IsOwnerThread()) {
        task();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    job->abandoned = std::move(abandoned);
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(job);
    }
    // Called after the queue lock is released, because WakeOwner takes the same non-recursive
    // mutex.
    WakeOwner();
    std::unique_lock lock(job->mutex);
    if (job->finished.wait_for(lock, timeout, [&job] { return job->state == Job::State::Done; })) {
        return true;
    }
    // Still waiting means the drain will skip the job. Otherwise it is running and cannot be
    // stopped, so the drain is told to call abandoned afterwards.
    if (job->state == Job::State::Waiting) {
        job->state = Job::State::Cancelled;
    } else {
        job->waiterGone = true;
    }
    return false;
}

size_t MainThreadTasks::RunPending()
{
    std::deque<std::shared_ptr<Job>> jobs;
    {
        const std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    size_t ran = 0;
    for (const std::shared_ptr<Job>& job : jobs) {
        {
            const std::lock_guard lock(job->mutex);
            if (job->state == Job::State::Cancelled) {
                continue;
            }
            job->state = Job::State::Running;
        }
        // No lock is held here, so the task may itself use the queue and a waiter can still time
        // out.
        job->task();
        ++ran;
        bool waiterGone = false;
        {
            const std::lock_guard lock(job->mutex);
            job->state = Job::State::Done;
            waiterGone = job->waiterGone;
        }
        job->finished.notify_all();
        if (waiterGone && job->abandoned) {
            job->abandoned();
        }
    }
    return ran;
}

void MainThreadTasks::WakeOwner()
{
    // The function is copied and called outside the lock, so it may call back into this object.
    std::function<void()> wakeUp;
    {
        const std::lock_guard lock(mutex_);
        wakeUp = wakeUp_;
    }
    if (wakeUp) {
        wakeUp();
    } else if (ApplicationBase* application = ApplicationBase::Get()) {
        application->PostFrameCommand();
    }
}
