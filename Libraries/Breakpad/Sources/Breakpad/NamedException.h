#pragma once

#include <stdexcept>

namespace Zel::Crash {

// An exception with a name of its own besides its reason (what()); a crash
// report of one that nobody caught gives both.
class NamedException : public std::runtime_error {
public:
    NamedException(const char* name, const char* reason)
        : std::runtime_error(reason)
        , name_(name)
    {
    }

    const char* GetName() const noexcept { return name_; }

private:
    const char* name_;
};

} // namespace Zel::Crash
