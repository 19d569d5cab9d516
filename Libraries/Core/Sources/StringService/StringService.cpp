/*
 * Converts strings on top of the raw buffer conversions. The string form of Native_to_MultiByte
 * sizes a buffer and calls the virtual overload of the same name, so it needs an implementing
 * object; the other conversions are static and do their work here, through the classic locale or
 * by decoding UTF-8 byte by byte.
 */
#include "StringService/StringService.h"

#include <algorithm>
#include <cwchar>
#include <limits>
#include <locale>
#include <new>

std::string StringService::Convert(const std::wstring& text)
{
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale::classic());
    std::string result(text.size(), '\0');
    // Writes exactly one char per wide character, so the length never changes.
    facet.narrow(text.data(), text.data() + text.size(), '?', result.data());
    return result;
}

std::wstring StringService::Convert(const std::string& text)
{
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale::classic());
    std::wstring result(text.size(), L'\0');
    facet.widen(text.data(), text.data() + text.size(), result.data());
    // The classic facet answers WEOF for bytes above 0x7F; that is no character.
    std::replace(result.begin(), result.end(), static_cast<wchar_t>(WEOF), L'?');
    return result;
}

bool StringService::Native_to_MultiByte(const std::wstring& in, std::string& out)
{
    const size_t n = static_cast<size_t>(std::find(in.begin(), in.end(), L'\0') - in.begin());
    // Keeps 6 * n + 1 below from wrapping around to a small buffer size.
    if (n > (std::numeric_limits<size_t>::max() - 1) / 6) {
        return false;
    }
    std::string buffer;
    try {
        buffer.resize(6 * n + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The last byte is not offered to the conversion, so a full buffer still ends in a zero.
    size_t written = 6 * n;
    if (!Native_to_MultiByte(in.data(), n * sizeof(wchar_t), buffer.data(), written)) {
        return false;
    }
    buffer.resize(written);
    // The first write to out; each failure above returns before it.
    out.assign(buffer.c_str());
    return true;
}

void StringService::utf8toWStr(std::wstring& out, const std::string& in)
{
    out.clear();
    int pending = 0;
    uint32_t value = 0;
    for (const char c : in) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            // An ASCII byte cuts an unfinished sequence short but is kept itself: C3 41 gives a
            // NUL, then "A".
            if (pending != 0) {
                out.push_back(L'\0');
            }
            out.push_back(static_cast<wchar_t>(b));
            pending = 0;
        } else if (b >= 0xC0 && b <= 0xDF) {
            pending = 1;
            value = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            pending = 2;
            value = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF7) {
            pending = 3;
            value = b & 0x07u;
        } else if (b >= 0xF8) {
            out.push_back(L'\0');
            pending = 0;
        } else if (pending == 0) {
            out.push_back(L'\0');
        } else {
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            value = (value << 6) | (b & 0x3Fu);
            if (--pending == 0) {
                out.push_back(static_cast<wchar_t>(value));
            }
        }
    }
    // The input ended in the middle of a sequence.
    if (pending != 0) {
        out.push_back(L'\0');
    }
}
