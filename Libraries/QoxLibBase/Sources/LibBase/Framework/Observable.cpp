/*
 * Delivers notifications over a list that callbacks may change, or whose owner they may destroy,
 * during the walk. Each walk holds a scope that raises a depth count; above zero, removal only
 * nulls entries, and the end of the outermost walk erases them. The scope also watches self_
 * through a weak pointer, which expires with the observable.
 */
#include "Framework/Observable.h"

#include <algorithm>

// Counts a walk in progress; on leaving (also by an exception) compacts the
// list, unless a callback destroyed the observable meanwhile.
class Observable::NotificationScope {
public:
    explicit NotificationScope(Observable& observable)
        : observable_(observable), alive_(observable.self_)
    {
        ++observable_.notifyDepth_;
    }
    ~NotificationScope()
    {
        // Once expired, observable_ refers to a dead object, so none of its fields may be touched.
        if (!IsAlive()) {
            return;
        }
        // A nested walk ending takes the depth from 2 to 1 and erases nothing, as the outer
        // iterator may stand on a cleared entry.
        if (--observable_.notifyDepth_ == 0 && observable_.hasClearedEntries_) {
            observable_.EraseRemoved();
        }
    }
    NotificationScope(const NotificationScope&) = delete;
    NotificationScope& operator=(const NotificationScope&) = delete;

    bool IsAlive() const { return !alive_.expired(); }

private:
    Observable& observable_;
    std::weak_ptr<Observable* const> alive_;
};

Observable::Observable() : self_(std::make_shared<Observable* const>(this)) {}

// Delegating gives the copy a self_ of its own; a shared one would lead links to the wrong object.
Observable::Observable(const Observable&) : Observable() {}

Observable& Observable::operator=(const Observable&)
{
    return *this;
}

Observable::~Observable()
{
    // First, so that links and a walk running in a callback see the end.
    self_.reset();
    callbacks_.clear();
}

void Observable::AddCallback(__ObservableCallBackExecutable* executable)
{
    if (executable != nullptr) {
        callbacks_.push_back(executable);
    }
}

void Observable::RemoveCallback(__ObservableCallBackExecutable* executable)
{
    if (executable == nullptr) {
        return;
    }
    if (notifyDepth_ == 0) {
        callbacks_.remove(executable);
        return;
    }
    for (auto& entry : callbacks_) {
        if (entry == executable) {
            entry = nullptr;
            hasClearedEntries_ = true;
        }
    }
}

void Observable::RemoveAllCallbacks()
{
    if (notifyDepth_ == 0) {
        callbacks_.clear();
        return;
    }
    std::fill(callbacks_.begin(), callbacks_.end(), nullptr);
    hasClearedEntries_ = true;
}

void Observable::NotifyObservers(ObservableData* data)
{
    NotificationScope scope(*this);
    // end() is read on every step, so entries appended meanwhile are reached.
    for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
        __ObservableCallBackExecutable* executable = *it;
        if (executable == nullptr) {
            continue;
        }
        executable->Execute(*this, data);
        // The iterator died with the list, so the walk must stop before advancing it.
        if (!scope.IsAlive()) {
            return;
        }
    }
}

std::vector<const __ObservableCallBackExecutable*> Observable::GetCallbacks() const
{
    std::vector<const __ObservableCallBackExecutable*> live;
    for (const __ObservableCallBackExecutable* callback : callbacks_)
        if (callback != nullptr)
            live.push_back(callback);
    return live;
}

void Observable::EraseRemoved()
{
    callbacks_.remove(nullptr);
    hasClearedEntries_ = false;
}
