/*
 * Turns attribute and element texts into typed values for the effect parsers. Nothing is logged
 * here: a failure comes back as an empty optional, a short count or -1, and the caller words its
 * own message. Both number readers run through one template that differs only in the value type
 * and the conversion.
 */
#include "Effects/ShaderFXLoader/FXParsing.h"

#include <algorithm>
#include <cwchar>

#include <tinyxml.h>

#include "System/WideText.h"

namespace FXParsing {

std::optional<std::wstring> Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return Utf8ToWide(value);
}

bool ReadFloat(const std::wstring& text, float& value) { return ReadFloats(text, &value, 1) == 1; }

namespace {

// One conversion at a time so that the count of numbers read is known
// however the text ends; every number after the first needs its comma,
// with optional blanks before the number (as "%f,%f" reads).
template <typename T>
int ReadList(const std::wstring& text, T* values, int count, const wchar_t* conversion)
{
    const wchar_t* at = text.c_str();
    int read = 0;
    while (read < count) {
        // The comma must follow the previous number directly: "1,2;3" read for three values stops
        // at the semicolon and returns 2, and "1 ,2" returns 1.
        if (read > 0) {
            if (*at != L',') {
                break;
            }
            ++at;
        }
        T value{};
        int used = 0;
        std::wstring format = conversion;
        format += L"%n";
        // "%n" does not add to the result, so one number read gives exactly 1; an empty rest gives
        // EOF and ends the loop as well. Converting into a local keeps the caller's value
        // untouched on failure.
        if (std::swscanf(at, format.c_str(), &value, &used) != 1) {
            break;
        }
        values[read++] = value;
        at += used;
    }
    return read;
}

} // namespace

int ReadFloats(const std::wstring& text, float* values, int count) { return ReadList(text, values, count, L"%f"); }

int ReadInts(const std::wstring& text, int* values, int count) { return ReadList(text, values, count, L"%d"); }

std::optional<bool> ReadBool(std::wstring_view text)
{
    if (text == L"true") {
        return true;
    }
    if (text == L"false") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::wstring> Text(const TiXmlElement& element)
{
    const TiXmlNode* first = element.FirstChild();
    if (first == nullptr || first->ToText() == nullptr || first->Value() == nullptr) {
        return std::nullopt;
    }
    return Utf8ToWide(first->Value());
}

std::vector<std::wstring> Split(std::wstring_view text, std::wstring_view separators)
{
    std::vector<std::wstring> pieces;
    size_t at = 0;
    while (at < text.size()) {
        const size_t begin = text.find_first_not_of(separators, at);
        if (begin == std::wstring_view::npos) {
            break;
        }
        // The last piece has no separator after it, so npos is cut down to the text's length,
        // which also ends the loop.
        const size_t end = std::min(text.find_first_of(separators, begin), text.size());
        pieces.emplace_back(text.substr(begin, end - begin));
        at = end;
    }
    return pieces;
}

std::wstring Trim(std::wstring_view text)
{
    // Only the space character is trimmed; tabs and line breaks stay.
    const size_t begin = text.find_first_not_of(L' ');
    if (begin == std::wstring_view::npos) {
        return {};
    }
    const size_t end = text.find_last_not_of(L' ');
    return std::wstring(text.substr(begin, end - begin + 1));
}

int IndexOf(std::wstring_view name, std::initializer_list<std::wstring_view> keywords)
{
    // Callers store this position as a code, so reordering a keyword list changes the meaning of
    // the stored values.
    int i = 0;
    for (std::wstring_view each : keywords) {
        if (each == name) {
            return i;
        }
        ++i;
    }
    return -1;
}

} // namespace FXParsing
