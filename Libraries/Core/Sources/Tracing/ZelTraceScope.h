#pragma once

#include <cstddef>
#include <cstdint>

namespace Zel {

// A stack object that records one complete event, from its construction to
// its destruction, through the installed tracing manager. Texts are copied
// (cut to 64 bytes), so the caller's buffers need not outlive the scope.
class TraceScope {
public:
    static constexpr size_t kTextSize = 64;

    TraceScope(const char* name, size_t nameLength, int category) noexcept;
    TraceScope(const char* name, size_t nameLength, const char* argName, size_t argNameLength, int category,
               const char* argValue, size_t argValueLength) noexcept;
    ~TraceScope();

    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    char name_[kTextSize]{};
    char argName_[kTextSize]{}; // empty: no argument
    char argValue_[kTextSize]{};
    int64_t start_;
    int category_;
};

} // namespace Zel
