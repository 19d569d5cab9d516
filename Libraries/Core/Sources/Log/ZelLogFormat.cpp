#include "Log/ZelLogFormat.h"

#include <sys/types.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "File/ZelFileName.h"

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

// Where the fast path writes: what fits, cut short as vsnprintf cuts, and
// the length of the whole text.
class Output {
public:
    Output(char* out, size_t capacity) noexcept : p_(out), end_(capacity == 0 ? out : out + capacity - 1) {}

    void Put(const char* text, size_t length) noexcept
    {
        const size_t fits = std::min(length, static_cast<size_t>(end_ - p_));
        if (fits != 0) {
            std::memcpy(p_, text, fits);
            p_ += fits;
        }
        total_ += length;
    }
    // The same for a piece of the format or a narrow text.
    void PutPiece(const char* text, size_t length) noexcept
    {
        const size_t fits = std::min(length, static_cast<size_t>(end_ - p_));
        copy(p_, text, fits);
        p_ += fits;
        total_ += length;
    }
    void Put(char c) noexcept
    {
        if (p_ != end_) {
            *p_++ = c;
        }
        ++total_;
    }
    // Digits go straight to the output while they fit: read back from a
    // buffer of their own just written byte by byte, they would stall the copy.
    template <typename Number>
    void PutNumber(Number number, int base, bool upper) noexcept
    {
        constexpr size_t kMaxDigits = 24;
        char digits[kMaxDigits];
        const bool direct = static_cast<size_t>(end_ - p_) >= kMaxDigits;
        char* const first = direct ? p_ : digits;
        // Base 10 on its own: the conversion then divides by constants.
        const auto [at, error] = base == 10 ? std::to_chars(first, first + kMaxDigits, number)
                                            : std::to_chars(first, first + kMaxDigits, number, base);
        const size_t length = error == std::errc() ? static_cast<size_t>(at - first) : 0;
        if (upper) {
            for (char* c = first; c < first + length; ++c) {
                if (*c >= 'a') {
                    *c = static_cast<char>(*c - 'a' + 'A');
                }
            }
        }
        if (direct) {
            p_ += length;
            total_ += length;
        } else {
            Put(digits, length);
        }
    }
    // The terminating zero, when there was room for one.
    void End(size_t capacity) noexcept
    {
        if (capacity != 0) {
            *p_ = '\0';
        }
    }
    size_t Total() const noexcept { return total_; }

private:
    // The literal pieces of a format are short: copied in place by moves
    // that overlap, each read within the piece, where a call would cost more
    // than the copy.
    static void copy(char* to, const char* from, size_t length) noexcept
    {
        if (length >= 16 && length <= 32) {
            std::memcpy(to, from, 16);
            std::memcpy(to + length - 16, from + length - 16, 16);
        } else if (length >= 8 && length < 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + length - 8, from + length - 8, 8);
        } else if (length >= 4 && length < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + length - 4, from + length - 4, 4);
        } else if (length != 0) {
            std::memcpy(to, from, length);
        }
    }

    char* p_;
    char* const end_;
    size_t total_ = 0;
};

// A precision of ".*" or ".digits"; -1 when there is none.
const char* readPrecision(const char* f, va_list& args, int& precision)
{
    precision = -1;
    if (*f != '.') {
        return f;
    }
    ++f;
    if (*f == '*') {
        precision = std::max(va_arg(args, int), -1);
        return f + 1;
    }
    precision = 0;
    while (*f >= '0' && *f <= '9' && precision < INT_MAX / 10) {
        precision = precision * 10 + (*f++ - '0');
    }
    return f;
}

// The fast path; false when the format needs vsnprintf (then nothing that
// was written counts). Wide text is written as a file name's bytes: valid
// characters in UTF-8, a byte of a name outside UTF-8 as itself, whatever
// the locale, where vsnprintf would fail on the first character the locale
// cannot hold and lose the whole line.
bool formatCommon(char* out, size_t capacity, const char* f, va_list& args, int& length)
{
    Output text(out, capacity);
    while (*f != '\0') {
        if (*f != '%') {
            const char* next = strchrnul(f, '%');
            text.PutPiece(f, static_cast<size_t>(next - f));
            f = next;
            continue;
        }
        int precision = -1;
        f = readPrecision(f + 1, args, precision);
        Length size;
        f = readLength(f, size);
        const char conversion = *f++;
        if (precision >= 0 && (conversion != 's' || size != Length::kNone)) {
            return false;
        }
        switch (conversion) {
        case 'd':
        case 'i':
            if (size == Length::kNone) {
                text.PutNumber(va_arg(args, int), 10, false);
            } else {
                text.PutNumber(signedArgument(size, args), 10, false);
            }
            break;
        case 'u':
        case 'x':
        case 'X':
            text.PutNumber(unsignedArgument(size, args), conversion == 'u' ? 10 : 16, conversion == 'X');
            break;
        case 'c':
            if (size != Length::kNone) {
                return false;
            }
            text.Put(static_cast<char>(static_cast<unsigned char>(va_arg(args, int))));
            break;
        case 's':
            if (size == Length::kLong) {
                const wchar_t* wide = va_arg(args, const wchar_t*);
                if (wide == nullptr) {
                    return false; // vsnprintf's own wording
                }
                for (; *wide != L'\0'; ++wide) {
                    char bytes[kMaxFileNameCharacterBytes];
                    text.Put(bytes, FileNameCharacterBytes(*wide, bytes));
                }
            } else if (size == Length::kNone) {
                const char* narrow = va_arg(args, const char*);
                if (narrow == nullptr) {
                    return false;
                }
                text.PutPiece(narrow, precision < 0 ? std::strlen(narrow) : strnlen(narrow, static_cast<size_t>(precision)));
            } else {
                return false;
            }
            break;
        case '%':
            if (size != Length::kNone) {
                return false;
            }
            text.Put('%');
            break;
        default:
            return false;
        }
    }
    if (text.Total() > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    text.End(capacity);
    length = static_cast<int>(text.Total());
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
