#include "Log/ZelLogFormat.h"

#include <sys/types.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Zel {
namespace {

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kSize, kMax, kPointerDifference };

const char* readLength(const char* f, Length& length)
{
    switch (*f) {
    case 'h':
        if (f[1] == 'h') {
            length = Length::kChar;
            return f + 2;
        }
        length = Length::kShort;
        return f + 1;
    case 'l':
        if (f[1] == 'l') {
            length = Length::kLongLong;
            return f + 2;
        }
        length = Length::kLong;
        return f + 1;
    case 'z':
        length = Length::kSize;
        return f + 1;
    case 'j':
        length = Length::kMax;
        return f + 1;
    case 't':
        length = Length::kPointerDifference;
        return f + 1;
    default:
        length = Length::kNone;
        return f;
    }
}

long long signedArgument(Length length, va_list& args)
{
    switch (length) {
    case Length::kChar:
        return static_cast<signed char>(va_arg(args, int));
    case Length::kShort:
        return static_cast<short>(va_arg(args, int));
    case Length::kLong:
        return va_arg(args, long);
    case Length::kLongLong:
        return va_arg(args, long long);
    case Length::kSize:
        return va_arg(args, ssize_t);
    case Length::kMax:
        return va_arg(args, intmax_t);
    case Length::kPointerDifference:
        return va_arg(args, ptrdiff_t);
    case Length::kNone:
        break;
    }
    return va_arg(args, int);
}

unsigned long long unsignedArgument(Length length, va_list& args)
{
    switch (length) {
    case Length::kChar:
        return static_cast<unsigned char>(va_arg(args, unsigned));
    case Length::kShort:
        return static_cast<unsigned short>(va_arg(args, unsigned));
    case Length::kLong:
        return va_arg(args, unsigned long);
    case Length::kLongLong:
        return va_arg(args, unsigned long long);
    case Length::kSize:
        return va_arg(args, size_t);
    case Length::kMax:
        return va_arg(args, uintmax_t);
    case Length::kPointerDifference:
        return static_cast<std::make_unsigned_t<ptrdiff_t>>(va_arg(args, ptrdiff_t));
    case Length::kNone:
        break;
    }
    return va_arg(args, unsigned);
}

// The fast path; false when the format needs vsnprintf or the text does not
// fit (then nothing that was written counts).
bool formatCommon(char* out, size_t capacity, const char* f, va_list& args, int& length)
{
    if (capacity == 0) {
        return false;
    }
    char* p = out;
    char* const end = out + capacity - 1; // room for the terminating zero
    while (*f != '\0') {
        if (*f != '%') {
            const char* next = strchrnul(f, '%');
            const auto run = static_cast<size_t>(next - f);
            if (run > static_cast<size_t>(end - p)) {
                return false;
            }
            std::memcpy(p, f, run);
            p += run;
            f = next;
            continue;
        }
        Length size;
        f = readLength(f + 1, size);
        const char conversion = *f++;
        switch (conversion) {
        case 'd':
        case 'i': {
            const auto [at, error] = std::to_chars(p, end, signedArgument(size, args));
            if (error != std::errc()) {
                return false;
            }
            p = at;
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const auto [at, error] = std::to_chars(p, end, unsignedArgument(size, args), conversion == 'u' ? 10 : 16);
            if (error != std::errc()) {
                return false;
            }
            if (conversion == 'X') {
                for (char* c = p; c < at; ++c) {
                    if (*c >= 'a') {
                        *c = static_cast<char>(*c - 'a' + 'A');
                    }
                }
            }
            p = at;
            break;
        }
        case 'c':
            if (size != Length::kNone || p == end) {
                return false;
            }
            *p++ = static_cast<char>(static_cast<unsigned char>(va_arg(args, int)));
            break;
        case 's': {
            if (size != Length::kNone) {
                return false;
            }
            const char* text = va_arg(args, const char*);
            if (text == nullptr) {
                return false; // vsnprintf's own wording
            }
            const size_t room = static_cast<size_t>(end - p);
            const size_t textLength = strnlen(text, room + 1);
            if (textLength > room) {
                return false;
            }
            std::memcpy(p, text, textLength);
            p += textLength;
            break;
        }
        case '%':
            if (size != Length::kNone || p == end) {
                return false;
            }
            *p++ = '%';
            break;
        default:
            return false;
        }
    }
    *p = '\0';
    length = static_cast<int>(p - out);
    return true;
}

} // namespace

int FormatLogText(char* out, size_t capacity, const char* format, va_list args) noexcept
{
    va_list copy;
    va_copy(copy, args);
    int length = 0;
    const bool done = formatCommon(out, capacity, format, copy, length);
    va_end(copy);
    if (done) {
        return length;
    }
    va_copy(copy, args);
    length = std::vsnprintf(out, capacity, format, copy);
    va_end(copy);
    return length;
}

} // namespace Zel
