#pragma once

#include <cstddef>
#include <cstdint>

namespace Zel {

// A stack object that records one complete event, from its construction to
// its destruction, through the installed tracing manager. Texts are copied
// (cut to 64 bytes), so the caller's buffers need not outlive the scope. A
// scope that begins while nothing records neither copies nor reads the
// clock, and records nothing.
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
    // Filled only while recording: the frame loop opens scopes at every step.
    char name_[kTextSize];
    char argName_[kTextSize];
    char argValue_[kTextSize];
    size_t nameLength_ = 0;
    size_t argNameLength_ = 0; // 0: no argument
    size_t argValueLength_ = 0;
    int64_t start_ = 0;
    int category_;
    bool active_ = false;
};

// A scope like TraceScope whose texts outlive it (literals, buffers of the
// object traced): they are handed to the manager without copies of their own.
class BorrowedTraceScope {
public:
    BorrowedTraceScope(const char* name, size_t nameLength, const char* argName, size_t argNameLength, int category,
                       const char* argValue, size_t argValueLength) noexcept;
    ~BorrowedTraceScope();

    BorrowedTraceScope(const BorrowedTraceScope&) = delete;
    BorrowedTraceScope& operator=(const BorrowedTraceScope&) = delete;

private:
    const char* name_;
    const char* argName_;
    const char* argValue_;
    size_t nameLength_;
    size_t argNameLength_;
    size_t argValueLength_;
    int64_t start_ = 0;
    int category_;
    bool active_ = false;
};

} // namespace Zel
