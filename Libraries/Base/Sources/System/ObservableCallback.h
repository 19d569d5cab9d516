#pragma once

#include "System/Observer.h"

// Routes an observable's notifications to a member function of its owner.
template <typename X>
class ObservableCallback : public Observer {
public:
    using Method = void (X::*)(Observable* source, ObservableData* data);

    ObservableCallback(X* owner, Method method) noexcept
        : owner_(owner)
        , method_(method)
    {
    }

protected:
    void Update(Observable* source, ObservableData* data) override { (owner_->*method_)(source, data); }

private:
    X* owner_;
    Method method_;
};
