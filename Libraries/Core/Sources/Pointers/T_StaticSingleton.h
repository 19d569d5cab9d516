#pragma once

// A process-wide object built on first use (thread-safe function-local static)
// and destroyed at exit.
template <typename T>
class T_StaticSingleton {
public:
    virtual ~T_StaticSingleton() = default;

    static T* Instance()
    {
        static T t;
        return &t;
    }
};
