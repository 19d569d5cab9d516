#pragma once

#include <map>
#include <memory>
#include <utility>

#include "Framework/Observable.h"
#include "Framework/ObservableCallback.h"

// Base of an observer T: binds member functions of T to observables, one per
// observable, and owns the executables it added. Unregistering and destruction
// remove them from the observables that still exist; one that was destroyed
// first is only forgotten, never touched.
template <typename T>
class T_CallbackObserver {
public:
    using Method = typename ObservableCallback<T>::Method;

    T_CallbackObserver() = default;
    // Registrations belong to one object: a copy starts without any, and
    // assignment keeps the target's own.
    T_CallbackObserver(const T_CallbackObserver&) {}
    T_CallbackObserver& operator=(const T_CallbackObserver&) { return *this; }
    virtual ~T_CallbackObserver()
    {
        for (auto& [observable, registration] : registrations_) {
            registration.Detach();
        }
        registrations_.clear();
    }

    // The first registration on an observable stays; a later one is ignored.
    void RegisterCallback(Observable& observable, Method method)
    {
        auto found = registrations_.find(&observable);
        if (found != registrations_.end()) {
            if (found->second.link.Get() == &observable) {
                return;
            }
            // The observable it was made for is gone and another one lives at
            // the same address now.
            registrations_.erase(found);
        }
        auto executable = std::make_unique<ObservableCallback<T>>(static_cast<T*>(this), method);
        observable.AddCallback(executable.get());
        registrations_.emplace(&observable, Registration{std::move(executable), observable.GetLink()});
    }

    void UnregisterCallback(Observable& observable)
    {
        auto found = registrations_.find(&observable);
        if (found == registrations_.end()) {
            return;
        }
        found->second.Detach();
        registrations_.erase(found);
    }

private:
    struct Registration {
        std::unique_ptr<__ObservableCallBackExecutable> executable;
        ObservableLink link;

        void Detach()
        {
            if (Observable* observable = link.Get()) {
                observable->RemoveCallback(executable.get());
            }
        }
    };

    std::map<Observable*, Registration> registrations_;
};
