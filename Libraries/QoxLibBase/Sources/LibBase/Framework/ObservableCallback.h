#pragma once

#include "Framework/Observable.h"

// Calls a member function of its owner. The call may delete this executable
// (an observer that unregisters in its own callback), so Execute touches
// nothing of it after the call.
template <typename T>
class ObservableCallback : public __ObservableCallBackExecutable {
public:
    using Method = void (T::*)(Observable&, ObservableData*);

    ObservableCallback(T* owner, Method method) : owner_(owner), method_(method) {}

    // The object whose method it calls.
    T* GetOwner() const { return owner_; }

    void Execute(Observable& observable, ObservableData* data) override
    {
        (owner_->*method_)(observable, data);
    }

private:
    T* owner_;
    Method method_;
};
