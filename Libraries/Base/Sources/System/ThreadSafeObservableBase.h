#pragma once

#include <mutex>

#include "System/Observer.h"
#include "System/ObserverStorage.h"

// An observable whose list and changed mark any thread may touch. Observers
// are called from a copy of the list without the lock held, so they may
// register, unregister or mark a new change from inside Update. An observer
// removed while a notification runs may still be called once by it, so it must
// stay valid until that notification has ended.
template <typename V>
class ThreadSafeObservableBase : public Observable {
public:
    // Throws std::length_error when a fixed-capacity list is full.
    void AddObserver(Observer* observer) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ObserverStorage::Append(observers_, observer);
    }

    void RemoveObserver(Observer* observer) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ObserverStorage::RemoveFirst(observers_, observer);
    }

    void SetChanged()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_ = true;
    }

    bool HasChanged() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return changed_;
    }

    // Calls every observer in registration order, on the calling thread, when
    // a change was marked.
    void NotifyIfChanged(ObservableData* data = nullptr)
    {
        V snapshot;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!changed_) {
                return;
            }
            snapshot = observers_;
            changed_ = false;
        }
        for (Observer* observer : snapshot) {
            Observer::Notify(observer, this, data);
        }
    }

private:
    V observers_;
    mutable std::mutex mutex_;
    bool changed_ = false;
};
