#pragma once

#include <cstddef>

#include "System/Observer.h"
#include "System/ObserverStorage.h"

// An observable for one thread. The owner marks a change, then notifies.
// Observers must not be added to or removed from this observable while its
// notification runs.
template <typename V>
class ObservableBase : public Observable {
public:
    // Throws std::length_error when a fixed-capacity list is full.
    void AddObserver(Observer* observer) override { ObserverStorage::Append(observers_, observer); }

    void RemoveObserver(Observer* observer) override { ObserverStorage::RemoveFirst(observers_, observer); }

    void SetChanged() noexcept { changed_ = true; }

    // Calls every observer in registration order when a change was marked.
    void NotifyObservers(ObservableData* data = nullptr)
    {
        if (!changed_) {
            return;
        }
        changed_ = false;
        for (std::size_t i = 0; i < observers_.size(); ++i) {
            Observer::Notify(observers_[i], this, data);
        }
    }

private:
    V observers_;
    bool changed_ = false;
};
