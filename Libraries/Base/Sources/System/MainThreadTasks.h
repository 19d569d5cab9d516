#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "System/T_Singleton.h"

// Work that must run on the user-interface thread, posted from other threads.
// The user-interface thread drains the queue in its periodic work
// (ApplicationBase::ProcessMainThreadWork). Every wait has a time-out, so a
// user-interface thread that is itself waiting for the poster (an engine
// being stopped) cannot deadlock it: the task is then cancelled and never
// runs, and a task already running when its waiter gave up writes only into
// the queue's own record, never into the waiter's memory.
class MainThreadTasks : public T_Singleton<MainThreadTasks> {
public:
    ~MainThreadTasks() override = default;

    // How long another thread waits for toolkit work such as making a view.
    // At start-up the user-interface thread answers only once it has shown
    // the main window, which takes seconds on a loaded machine.
    static constexpr std::chrono::milliseconds kToolkitWorkWait{20000};

    // Makes the calling thread the one that runs the tasks.
    void BindToCurrentThread();
    // True on the bound thread, and on every thread while none is bound.
    bool IsOwnerThread() const;
    // What wakes the owner thread after a post; by default the installed
    // application's PostFrameCommand.
    void SetWakeUp(std::function<void()> wakeUp);

    // Runs the task on the owner thread and waits at most the time-out for
    // it; on the owner thread itself it runs at once. False on time-out; when
    // the task had already started, abandoned runs after it on the owner thread.
    bool RunAndWait(std::function<void()> task, std::chrono::milliseconds timeout,
                    std::function<void()> abandoned = {});

    // The same with a result; nothing on time-out, and a result made too late
    // is handed to discard on the owner thread.
    template <typename T>
    std::optional<T> RunAndWait(std::function<T()> task, std::chrono::milliseconds timeout,
                                std::function<void(T&)> discard = {})
    {
        auto slot = std::make_shared<std::optional<T>>();
        const bool done = RunAndWait([slot, task = std::move(task)] { slot->emplace(task()); }, timeout,
                                     [slot, discard = std::move(discard)] {
                                         if (*slot && discard) {
                                             discard(**slot);
                                         }
                                     });
        if (!done) {
            return std::nullopt;
        }
        return std::move(*slot);
    }

    // Any thread: runs the task on the owner thread at its next drain, without
    // waiting for it. An empty task is dropped.
    void Post(std::function<void()> task);

    // Runs every task posted before the call, in order; tasks posted meanwhile
    // wait for the next drain. The owner thread's periodic work calls it. The
    // number of tasks run.
    size_t RunPending();
    size_t GetPendingCount() const;

private:
    friend class T_Singleton<MainThreadTasks>;
    MainThreadTasks() = default;

    struct Job {
        enum class State { Waiting, Running, Done, Cancelled };
        std::function<void()> task;
        std::function<void()> abandoned;
        std::mutex mutex;
        std::condition_variable finished;
        State state = State::Waiting;
        bool waiterGone = false;
    };

    void WakeOwner();

    mutable std::mutex mutex_;
    std::optional<std::thread::id> owner_;
    std::function<void()> wakeUp_;
    std::deque<std::shared_ptr<Job>> jobs_;
};
