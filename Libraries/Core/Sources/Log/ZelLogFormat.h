#pragma once

#include <cstdarg>
#include <cstddef>

namespace Zel {

// printf formatting of log texts, with vsnprintf's contract: writes at most
// capacity bytes including the terminating zero and returns the length of
// the whole text, negative when the text cannot be formatted.
//
// The conversions of almost every log line (%d %i %u %x %X %c %s and %%, with
// the length modifiers hh h l ll z j t, without flags, width or precision)
// are formatted here, several times faster than by vsnprintf; any other
// format, and any text that does not fit, goes to vsnprintf.
int FormatLogText(char* out, size_t capacity, const char* format, va_list args) noexcept
    __attribute__((format(printf, 3, 0)));

} // namespace Zel
