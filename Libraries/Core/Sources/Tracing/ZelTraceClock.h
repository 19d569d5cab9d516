#pragma once

#include <cstdint>

namespace Zel::TraceClock {

// The steady clock in nanoseconds, as trace events stamp their times. Where
// the processor's time-stamp counter runs at one rate on every core and the
// kernel keeps its own time with it, the counter is read and mapped onto the
// steady clock (a third of the cost of the clock call on the machines seen);
// elsewhere the steady clock itself is read.
int64_t Now() noexcept;

// Whether Now reads the counter.
bool ReadsCounter() noexcept;

} // namespace Zel::TraceClock
