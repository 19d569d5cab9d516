#pragma once

#include "System/I_AutoFree.h"
#include "System/T_SimpleList.h"

// Owns every singleton of the process. At exit the boot application empties
// it from the tail, so singletons go in reverse order of registration; what is
// still left when the process ends goes with the registry, first registered
// first.
class SingletonRegistry : public T_SimpleList<I_AutoFree> {
public:
    constexpr SingletonRegistry() noexcept
        : T_SimpleList<I_AutoFree>(true, false)
    {
    }
    // Empties the list here, while the whole registry is still alive for the
    // singletons' destructors.
    ~SingletonRegistry() override;

    // Never null.
    static SingletonRegistry* GetInstance() noexcept;

    // Takes a singleton out without deleting it: for one that is being
    // destroyed other than by the registry (its constructor threw).
    void Unregister(I_AutoFree* singleton) { Detach(singleton); }
};
