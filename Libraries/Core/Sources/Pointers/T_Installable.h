#pragma once

#include <memory>

// The one installed implementation of an abstract interface T (the system
// object, the string service, the crash reporter, ...). Code uses the
// interface and never names the implementation.
template <typename T>
class T_Installable {
public:
    virtual ~T_Installable() = default;

    static void Install(const std::shared_ptr<T>& implementation) { instance_ = implementation; }
    static T* Get() { return instance_.get(); }
    static void Release() { instance_.reset(); }

    static std::shared_ptr<T> instance_;
};

template <typename T>
std::shared_ptr<T> T_Installable<T>::instance_;
