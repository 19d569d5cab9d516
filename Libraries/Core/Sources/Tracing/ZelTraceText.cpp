/*
 * Cuts or escapes UTF-8 text at whole characters, stepping back over continuation bytes, whose top
 * two bits are 10, to where a character starts.
 */
#include "Tracing/ZelTraceText.h"

namespace Zel::TraceText {
namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

size_t Utf8Cut(const char* text, size_t max) noexcept
{
    size_t cut = max;
    // text[cut] is the first byte left out. With max 64 and a two-byte character at 63 and 64,
    // byte 64 is a continuation, so the cut becomes 63.
    while (cut > 0 && isContinuation(text[cut])) {
        --cut;
    }
    return cut;
}

size_t EscapeJson(const char* text, size_t length, char* out, size_t capacity) noexcept
{
    static constexpr char kHex[] = "0123456789abcdef";
    size_t written = 0;
    size_t i = 0;
    for (; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t unit = (c == '"' || c == '\\') ? 2 : (c < 0x20 ? 6 : 1);
        if (written + unit > capacity) {
            break;
        }
        if (unit == 1) {
            out[written] = static_cast<char>(c);
        } else if (unit == 2) {
            out[written] = '\\';
            out[written + 1] = static_cast<char>(c);
        } else {
            out[written] = '\\';
            out[written + 1] = 'u';
            out[written + 2] = '0';
            out[written + 3] = '0';
            out[written + 4] = kHex[c >> 4];
            out[written + 5] = kHex[c & 0xF];
        }
        written += unit;
    }
    // Bytes of a multi-byte character are copied one for one: drop a partial one.
    if (i < length) {
        // With "aé" and capacity 2 the loop stops at i = 2, a continuation byte; one step back
        // leaves written at 1, just the "a".
        while (i > 0 && isContinuation(text[i])) {
            --i;
            --written;
        }
    }
    return written;
}

} // namespace Zel::TraceText
