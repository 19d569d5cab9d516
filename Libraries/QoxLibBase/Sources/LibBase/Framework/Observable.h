#pragma once

#include <list>
#include <memory>
#include <vector>

#include "Framework/ObservableData.h"

class Observable;

// One callback kept by an observable. The observable only points at it; whoever
// added it (normally a T_CallbackObserver) owns and deletes it.
class __ObservableCallBackExecutable {
public:
    __ObservableCallBackExecutable() = default;
    __ObservableCallBackExecutable(const __ObservableCallBackExecutable&) = delete;
    __ObservableCallBackExecutable& operator=(const __ObservableCallBackExecutable&) = delete;
    virtual ~__ObservableCallBackExecutable() = default;

    virtual void Execute(Observable& observable, ObservableData* data) = 0;
};

// A weak handle on an observable: it says whether the observable still exists,
// so an observer that outlives it never touches the dead object.
class ObservableLink {
public:
    ObservableLink() = default;

    // The observable, or null once it has been destroyed.
    Observable* Get() const
    {
        const std::shared_ptr<Observable* const> self = self_.lock();
        return self ? *self : nullptr;
    }

private:
    friend class Observable;
    explicit ObservableLink(const std::shared_ptr<Observable* const>& self) : self_(self) {}

    std::weak_ptr<Observable* const> self_;
};

// Keeps callbacks in registration order and calls them, synchronously on the
// calling thread, on every NotifyObservers. Not locked: one thread at a time.
class Observable {
public:
    Observable();
    // Observers register with one object, not with its value: a copy starts
    // without callbacks and assignment keeps the target's own.
    Observable(const Observable& other);
    Observable& operator=(const Observable& other);
    virtual ~Observable();

    // Appends; the same executable may be added more than once. Not owned.
    void AddCallback(__ObservableCallBackExecutable* executable);
    // Removes every occurrence; does not delete it.
    void RemoveCallback(__ObservableCallBackExecutable* executable);
    void RemoveAllCallbacks();
    // Calls every callback in order with this observable and data (still owned
    // by the caller). Callbacks may add or remove callbacks, or destroy this
    // observable, while it runs: removed ones are skipped, added ones are
    // reached in the same walk.
    void NotifyObservers(ObservableData* data);

    ObservableLink GetLink() const { return ObservableLink(self_); }
    // The callbacks that a notification would reach now, in their order.
    std::vector<const __ObservableCallBackExecutable*> GetCallbacks() const;

private:
    class NotificationScope;
    void EraseRemoved();

    std::list<__ObservableCallBackExecutable*> callbacks_;
    // Removal during a walk only clears the entry; the list is compacted when
    // the outermost walk ends, so no walk's position is invalidated.
    int notifyDepth_ = 0;
    bool hasClearedEntries_ = false;
    // Expires with this object; links and running walks watch it.
    std::shared_ptr<Observable* const> self_;
};
