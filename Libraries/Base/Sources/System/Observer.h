#pragma once

#include <memory>
#include <mutex>

class Observable;

// Payload of a notification: owned by the notifier and alive only while the
// notification runs, so observers copy what they keep.
class ObservableData {
public:
    virtual ~ObservableData() = default;
};

// Told of an observable's changes, synchronously on the notifying thread.
class Observer {
public:
    virtual ~Observer() = default;

    // The one entry through which every notification loop reaches Update.
    static void Notify(Observer* observer, Observable* source, ObservableData* data)
    {
        observer->Update(source, data);
    }

protected:
    // data may be null.
    virtual void Update(Observable* source, ObservableData* data) = 0;
};

// Something observers register with. Destroying it tells no observer; holders
// of a registration that may outlive it check LifetimeToken before they touch
// it again.
class Observable {
public:
    Observable() = default;
    virtual ~Observable() = default;

    // A registration belongs to this object, not to a copy of it.
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    virtual void AddObserver(Observer* observer) = 0;
    virtual void RemoveObserver(Observer* observer) = 0;

    // Expires when this observable is destroyed. Made on first request, so
    // observables that nobody holds this way allocate nothing for it.
    std::weak_ptr<const void> LifetimeToken() const
    {
        std::call_once(tokenOnce_, [this] { token_ = std::make_shared<const char>('\0'); });
        return token_;
    }

private:
    mutable std::once_flag tokenOnce_;
    mutable std::shared_ptr<const char> token_;
};
