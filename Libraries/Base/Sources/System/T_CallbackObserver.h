#pragma once

#include <map>
#include <memory>

#include "System/ObservableCallback.h"
#include "System/Observer.h"

// Base of a class X that sends the notifications of several observables to
// different member functions, one callback per observable. Used from one
// thread. When it is destroyed it unregisters from the observables that are
// still alive; it never touches one that has already gone.
//
// X should still unregister from thread-safe observables before its own
// members go: a notification under way on another thread may reach X until
// then.
template <typename X>
class T_CallbackObserver {
public:
    using Method = typename ObservableCallback<X>::Method;

    T_CallbackObserver() = default;
    T_CallbackObserver(const T_CallbackObserver&) = delete;
    T_CallbackObserver& operator=(const T_CallbackObserver&) = delete;

    virtual ~T_CallbackObserver()
    {
        for (auto& [observable, registration] : registrations_) {
            if (!registration.lifetime.expired()) {
                observable->RemoveObserver(registration.callback.get());
            }
        }
    }

    // The first registration for an observable stays; a later one is ignored.
    void RegisterCallback(Observable* observable, Method method)
    {
        auto found = registrations_.find(observable);
        if (found != registrations_.end()) {
            if (!found->second.lifetime.expired()) {
                return;
            }
            // A new observable at the address of one that has gone.
            registrations_.erase(found);
        }
        Registration registration{observable->LifetimeToken(),
                                  std::make_unique<ObservableCallback<X>>(static_cast<X*>(this), method)};
        Observer* callback = registration.callback.get();
        registrations_.emplace(observable, std::move(registration));
        try {
            observable->AddObserver(callback);
        } catch (...) {
            registrations_.erase(observable);
            throw;
        }
    }

    void UnregisterCallback(Observable* observable)
    {
        auto found = registrations_.find(observable);
        if (found == registrations_.end()) {
            return;
        }
        if (!found->second.lifetime.expired()) {
            observable->RemoveObserver(found->second.callback.get());
        }
        registrations_.erase(found);
    }

private:
    struct Registration {
        std::weak_ptr<const void> lifetime;
        std::unique_ptr<ObservableCallback<X>> callback;
    };

    std::map<Observable*, Registration> registrations_;
};
