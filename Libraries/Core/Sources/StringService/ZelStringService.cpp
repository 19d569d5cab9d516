/*
 * Converts between UTF-8, UTF-16 and wide text by running each string through Utf::Transcode,
 * which leaves out invalid elements and tells whether it did. The Convert overloads log such a
 * loss; the other conversions drop that answer and judge by whether anything came out. Both UTF-16
 * readers share utf16ToNative and tell it whether the units' byte order differs from the
 * processor's.
 */
#include "StringService/ZelStringService.h"

#include <algorithm>
#include <bit>
#include <climits>

#include <gsl/narrow>

#include "Log/ZelLog.h"

namespace Zel {

namespace {

constexpr const char* kConversionFailed = "Conversion failed";

// printf precision for a logged text. A text too long for an int is cut;
// logging must not stop the conversion.
int loggedLength(std::size_t size)
{
    // gsl::narrow throws when the value does not survive the cast to int.
    try {
        return gsl::narrow<int>(size);
    } catch (const gsl::narrowing_error&) {
        return INT_MAX;
    }
}

constexpr uint16_t swapped(uint16_t unit)
{
    // 0x0041 becomes 0x4100; the cast drops the bits that the left shift moved above the unit.
    return static_cast<uint16_t>((unit >> 8) | (unit << 8));
}

} // namespace

std::wstring StringService::Convert(std::string_view utf8) const
{
    std::wstring result;
    // Enough for any input, since a wide character takes at least one byte of UTF-8.
    result.reserve(utf8.size());
    const bool clean = Utf::Transcode<wchar_t>(utf8.data(), utf8.data() + utf8.size(), std::back_inserter(result));
    if (!clean) {
        ZEL_LOG_ERROR("Failed to convert string: %.*s reason: %s", loggedLength(utf8.size()), utf8.data(),
                      kConversionFailed);
    }
    return result;
}

std::string StringService::Convert(std::wstring_view wide) const
{
    std::string result;
    // Only a lower bound: characters beyond ASCII take two to four bytes and may make the string
    // grow.
    result.reserve(wide.size());
    const bool clean = Utf::Transcode<char>(wide.data(), wide.data() + wide.size(), std::back_inserter(result));
    if (!clean) {
        // The text goes in as UTF-8: "%ls" cannot print the invalid characters
        // that brought us here and would lose the whole line.
        ZEL_LOG_ERROR("Failed to convert string: %.*s reason: %s", loggedLength(result.size()), result.data(),
                      kConversionFailed);
    }
    return result;
}

bool StringService::Native_to_MultiByte(std::wstring_view in, std::string& out) const
{
    out.clear();
    if (in.empty()) {
        return true;
    }
    out.reserve(in.size());
    Utf::Transcode<char>(in.data(), in.data() + in.size(), std::back_inserter(out));
    // An invalid character beside a valid one still gives true; text of nothing but invalid
    // characters gives false.
    return !out.empty();
}

bool StringService::UTF16BE_to_Native(const uint16_t* units, std::size_t count, std::wstring& out) const
{
    return utf16ToNative(units, count, std::endian::native != std::endian::big, out);
}

bool StringService::UTF16LE_to_Native(const uint16_t* units, std::size_t count, std::wstring& out) const
{
    return utf16ToNative(units, count, std::endian::native != std::endian::little, out);
}

bool StringService::Native_to_UTF16LE(const wchar_t* text, std::size_t count, std::u16string& out) const
{
    out.clear();
    out.reserve(count);
    Utf::Transcode<char16_t>(text, text + count, std::back_inserter(out));
    // Transcode writes units in the processor's order. Each unit is swapped on its own, so a
    // surrogate pair keeps its high unit first.
    if constexpr (std::endian::native != std::endian::little) {
        for (char16_t& unit : out) {
            unit = static_cast<char16_t>(swapped(static_cast<uint16_t>(unit)));
        }
    }
    // Empty text gives false here, unlike in the conversions that return early for it.
    return !out.empty();
}

bool StringService::utf16ToNative(const uint16_t* units, std::size_t count, bool swapBytes, std::wstring& out) const
{
    out.clear();
    if (count == 0) {
        return true;
    }
    const uint16_t* begin = units;
    // The caller's units are const, so the swap goes into a copy. It stays valid until this
    // thread's next swapped conversion.
    if (swapBytes) {
        std::vector<uint16_t>& buffer = scratch();
        buffer.resize(count);
        std::transform(units, units + count, buffer.begin(), swapped);
        begin = buffer.data();
    }
    out.reserve(count);
    Utf::Transcode<wchar_t>(begin, begin + count, std::back_inserter(out));
    return !out.empty();
}

std::vector<uint16_t>& StringService::scratch() const
{
    // Each thread starts with a null pointer and makes its buffer on first need; boost deletes it
    // when the thread ends.
    if (scratch_.get() == nullptr) {
        scratch_.reset(new std::vector<uint16_t>(kScratchUnits));
    }
    return *scratch_;
}

} // namespace Zel
