#pragma once

#include "System/I_AutoFree.h"
#include "System/SingletonRegistry.h"

// Base of a process-wide object of class X, created on first use and owned by
// the SingletonRegistry. Registration happens in this base's constructor,
// before X's own, so a singleton that creates others while it is built is
// deleted after them.
//
// Instance does no locking: the first call for an X must not race another.
template <typename X>
class T_Singleton : public I_AutoFree {
public:
    static X* Instance()
    {
        if (instance_ == nullptr) {
            instance_ = new X();
        }
        return instance_;
    }

    // The instance when one exists, without making it: for the steps of the
    // shutdown that act only on what the start-up got to build.
    static X* Existing() noexcept { return instance_; }

protected:
    T_Singleton() { SingletonRegistry::GetInstance()->AddLast(this); }

    // Also reached when X's constructor throws: the registry must then let go
    // of the half-built object. A later Instance builds a new X.
    ~T_Singleton() override
    {
        SingletonRegistry::GetInstance()->Unregister(this);
        instance_ = nullptr;
    }

    T_Singleton(const T_Singleton&) = delete;
    T_Singleton& operator=(const T_Singleton&) = delete;

private:
    static inline X* instance_ = nullptr;
};
