#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "System/Observer.h"
#include "System/ObserverStorage.h"

// An observable whose list and changed mark any thread may touch. Observers
// are called from a copy of the list without the lock held, so they may
// register, unregister or mark a new change from inside Update. An observer
// removed while a notification runs may still be called once by it, so it must
// stay valid until that notification has ended.
//
// Control values pass through chains of these on every engine frame, while
// lists change only when something is bound. So the changed mark is an atomic
// flag, and a list of up to kMirrored observers is mirrored in atomic slots
// under a sequence count that each change of the list makes odd, then even
// again: a notification copies the mirror without taking the lock, and takes
// the lock only for a longer list or while a change is being written.
template <typename V>
class ThreadSafeObservableBase : public Observable {
public:
    // Throws std::length_error when a fixed-capacity list is full.
    void AddObserver(Observer* observer) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ObserverStorage::Append(observers_, observer);
        Mirror();
    }

    void RemoveObserver(Observer* observer) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ObserverStorage::RemoveFirst(observers_, observer);
        Mirror();
    }

    // Release: what was written before the mark is seen by the notifying thread.
    void SetChanged() noexcept { changed_.store(true, std::memory_order_release); }

    bool HasChanged() const noexcept { return changed_.load(std::memory_order_acquire); }

    // Calls every observer in registration order, on the calling thread, when
    // a change was marked.
    void NotifyIfChanged(ObservableData* data = nullptr)
    {
        if (!changed_.exchange(false, std::memory_order_acq_rel)) {
            return;
        }
        std::array<Observer*, kMirrored> few;
        std::size_t count = 0;
        if (ReadMirror(few, count)) {
            for (std::size_t i = 0; i < count; ++i) {
                Observer::Notify(few[i], this, data);
            }
            return;
        }
        V snapshot;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            snapshot = observers_;
        }
        for (Observer* observer : snapshot) {
            Observer::Notify(observer, this, data);
        }
    }

private:
    static constexpr std::size_t kMirrored = 4;
    // The mirror's count when the list is longer than the mirror.
    static constexpr std::size_t kNotMirrored = kMirrored + 1;

    // With the lock held, after each change of the list. The mirror's stores
    // release the odd count before them, and its reader's loads acquire it, so
    // a reader that sees any new slot sees the change begun (no fences: the
    // race detector does not follow them).
    void Mirror() noexcept
    {
        const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        const std::size_t count = observers_.size();
        if (count <= kMirrored) {
            for (std::size_t i = 0; i < count; ++i) {
                mirror_[i].store(observers_[i], std::memory_order_release);
            }
            mirrorCount_.store(count, std::memory_order_release);
        } else {
            mirrorCount_.store(kNotMirrored, std::memory_order_release);
        }
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    // False when the list is not mirrored or is being changed: then the
    // caller copies it under the lock.
    bool ReadMirror(std::array<Observer*, kMirrored>& few, std::size_t& count) const noexcept
    {
        const uint32_t before = sequence_.load(std::memory_order_acquire);
        if ((before & 1u) != 0) {
            return false;
        }
        count = mirrorCount_.load(std::memory_order_acquire);
        if (count > kMirrored) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            few[i] = mirror_[i].load(std::memory_order_acquire);
        }
        return sequence_.load(std::memory_order_relaxed) == before;
    }

    V observers_;
    mutable std::mutex mutex_;
    std::atomic<bool> changed_{false};
    std::atomic<uint32_t> sequence_{0};
    std::atomic<std::size_t> mirrorCount_{0};
    std::array<std::atomic<Observer*>, kMirrored> mirror_{};
};
