#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "System/MainThreadTasks.h"

// Values that other threads hand to the user-interface thread, which takes
// them in the order they were put in. One drain task is posted per batch, so
// a burst of values costs the poster one post. The handler runs on the
// user-interface thread only; Close there stops it for good, so the owner of
// the handler may go while values are still on their way.
template <typename T>
class MainThreadInbox : public std::enable_shared_from_this<MainThreadInbox<T>> {
public:
    explicit MainThreadInbox(std::function<void(const T&)> handler)
        : handler_(std::move(handler))
    {
    }

    MainThreadInbox(const MainThreadInbox&) = delete;
    MainThreadInbox& operator=(const MainThreadInbox&) = delete;

    // Any thread.
    void Put(const T& value)
    {
        bool post = false;
        {
            const std::lock_guard lock(mutex_);
            values_.push_back(value);
            post = !drainPosted_;
            drainPosted_ = true;
        }
        if (post) {
            MainThreadTasks::Instance()->Post([weak = this->weak_from_this()] {
                if (const std::shared_ptr<MainThreadInbox> inbox = weak.lock()) {
                    inbox->Drain();
                }
            });
        }
    }

    // User-interface thread: hands every value put in so far to the handler,
    // oldest first. Values put in meanwhile come with the next drain.
    void Drain()
    {
        std::deque<T> values;
        {
            const std::lock_guard lock(mutex_);
            values.swap(values_);
            drainPosted_ = false;
        }
        for (const T& value : values) {
            if (!handler_) {
                return;
            }
            handler_(value);
        }
    }

    // User-interface thread: no value reaches the handler from now on.
    void Close() noexcept { handler_ = nullptr; }

private:
    std::function<void(const T&)> handler_;
    std::mutex mutex_;
    std::deque<T> values_;
    bool drainPosted_ = false;
};
