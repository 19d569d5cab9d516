/*
 * Turns codes 1 to 4 into a trap, an abort or an exception that noexcept converts into
 * std::terminate; other values return.
 */
#include "UI/XevForcedCrash.h"

#include <cstdlib>
#include <new>

namespace {

template <typename Exception>
[[noreturn]] void Throw()
{
    throw Exception();
}

} // namespace

void CarryOutForcedCrash(int32_t value) noexcept
{
    switch (value) {
    case 1:
        __builtin_trap();
    case 2:
        std::abort();
    case 3:
        Throw<std::bad_alloc>();
    case 4:
        Throw<XevForcedException>();
    default:
        break;
    }
}
