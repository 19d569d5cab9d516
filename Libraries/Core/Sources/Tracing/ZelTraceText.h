#pragma once

#include <cstddef>

namespace Zel::TraceText {

// The longest prefix of at most `max` bytes of a text longer than that which
// does not end inside a multi-byte UTF-8 character.
size_t Utf8Cut(const char* text, size_t max) noexcept;

// The longest prefix of at most `max` bytes of a UTF-8 text that does not end
// inside a multi-byte character, so cut texts stay readable by JSON parsers.
// Inline: trace scopes measure every text they are given, and most fit.
inline size_t Utf8Prefix(const char* text, size_t length, size_t max) noexcept
{
    return length <= max ? length : Utf8Cut(text, max);
}

// Writes the text as the inside of a JSON string (quotes, backslashes and
// control characters escaped) into at most `capacity` bytes of `out`,
// stopping before the first character that does not fit whole. No NUL is
// written. Returns the bytes written.
size_t EscapeJson(const char* text, size_t length, char* out, size_t capacity) noexcept;

} // namespace Zel::TraceText
