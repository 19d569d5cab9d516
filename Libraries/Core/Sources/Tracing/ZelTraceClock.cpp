#include "Tracing/ZelTraceClock.h"

#include <chrono>
#include <fstream>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace Zel::TraceClock {
namespace {

int64_t steadyNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#if defined(__x86_64__)

// One reading of both clocks: the counter halfway between its readings just
// before and after the steady clock's, from the tightest of a few tries.
struct Pair {
    uint64_t ticks = 0;
    int64_t nanoseconds = 0;
};

Pair readPair() noexcept
{
    Pair best;
    uint64_t narrowest = UINT64_MAX;
    for (int i = 0; i < 8; ++i) {
        const uint64_t before = __rdtsc();
        const int64_t nanoseconds = steadyNanoseconds();
        const uint64_t after = __rdtsc();
        if (after >= before && after - before < narrowest) {
            narrowest = after - before;
            best = {before + (after - before) / 2, nanoseconds};
        }
    }
    return best;
}

bool counterIsInvariant() noexcept
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(0x80000000U, &eax, &ebx, &ecx, &edx) == 0 || eax < 0x80000007U) {
        return false;
    }
    __get_cpuid(0x80000007U, &eax, &ebx, &ecx, &edx);
    return (edx & (1U << 8)) != 0;
}

// The kernel trusts the counter to agree across cores only when it keeps
// time with it.
bool kernelKeepsTimeWithCounter()
{
    std::ifstream file("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    std::string source;
    return static_cast<bool>(file >> source) && source == "tsc";
}

// How long the counter is watched against the steady clock: a reading's
// uncertainty of some 20 ns makes the rate exact to a few parts in a million.
constexpr int64_t kCalibrationNanoseconds = 10'000'000;

// The counter's mapping: nanoseconds = base + (ticks - baseTicks) * scale / 2^32.
struct Mapping {
    bool usable = false;
    uint64_t baseTicks = 0;
    int64_t base = 0;
    uint64_t scale = 0;
};

Mapping calibrate() noexcept
{
    Mapping mapping;
    try {
        if (!counterIsInvariant() || !kernelKeepsTimeWithCounter()) {
            return mapping;
        }
    } catch (...) {
        return mapping;
    }
    const Pair first = readPair();
    Pair last = first;
    while (last.nanoseconds - first.nanoseconds < kCalibrationNanoseconds) {
        last = readPair();
    }
    if (last.ticks <= first.ticks) {
        return mapping;
    }
    const auto elapsed = static_cast<unsigned __int128>(last.nanoseconds - first.nanoseconds);
    mapping.scale = static_cast<uint64_t>((elapsed << 32) / (last.ticks - first.ticks));
    mapping.baseTicks = last.ticks;
    mapping.base = last.nanoseconds;
    mapping.usable = mapping.scale != 0;
    return mapping;
}

const Mapping& mapping() noexcept
{
    static const Mapping calibrated = calibrate();
    return calibrated;
}

#endif

} // namespace

int64_t Now() noexcept
{
#if defined(__x86_64__)
    const Mapping& m = mapping();
    if (m.usable) {
        // Signed: a core's counter may stand a few ticks behind the base.
        const auto ticks = static_cast<int64_t>(__rdtsc() - m.baseTicks);
        return m.base + static_cast<int64_t>((static_cast<__int128>(ticks) * static_cast<__int128>(m.scale)) >> 32);
    }
#endif
    return steadyNanoseconds();
}

bool ReadsCounter() noexcept
{
#if defined(__x86_64__)
    return mapping().usable;
#else
    return false;
#endif
}

} // namespace Zel::TraceClock
