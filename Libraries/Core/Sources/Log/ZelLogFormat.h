#pragma once

#include <cstdarg>
#include <cstddef>

namespace Zel {

// printf formatting of log texts, with vsnprintf's contract: writes at most
// capacity bytes including the terminating zero and returns the length of
// the whole text, negative when the text cannot be formatted.
//
// The conversions of almost every log line (%d %i %u %x %X %c %s %ls and %%,
// with the length modifiers hh h l ll z j t, without flags or width, %s also
// with a precision) are formatted here, several times faster than by
// vsnprintf; any other format goes to vsnprintf. Wide text comes out as
// Zel::FileNameBytes makes it, in any locale, so a line naming a file is
// never lost to a character the locale cannot hold.
int FormatLogText(char* out, size_t capacity, const char* format, va_list args) noexcept
    __attribute__((format(printf, 3, 0)));

} // namespace Zel
