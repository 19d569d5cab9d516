#pragma once

#include <cstdint>

#include "Breakpad/NamedException.h"

// Thrown, never caught, by the forced crash 4: the stand-in for a named
// framework exception, so the crash reporter sees an uncaught exception.
class XevForcedException : public Zel::Crash::NamedException {
public:
    static constexpr const char* kName = "BAADF00D";

    XevForcedException() : NamedException(kName, "Crash") {}
};

// Ends the process the way "-forcecrash" asks, so that a running crash
// reporter records it: 1 an invalid instruction, 2 an abort, 3 an uncaught
// std::bad_alloc, 4 an uncaught XevForcedException. Any other value returns.
// The exceptions leave through noexcept, so no handler of the caller's (nor
// the toolkit's) can catch them.
void CarryOutForcedCrash(int32_t value) noexcept;
