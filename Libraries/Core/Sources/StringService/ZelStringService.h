#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <boost/thread/tss.hpp>

#include "StringService/ZelUtfTranscode.h"

namespace Zel {

// A growable buffer of Unit that conversions can append to (std::basic_string,
// std::vector, fmt::basic_memory_buffer, ...).
template <typename Buffer, typename Unit>
concept AppendableBuffer = std::same_as<typename Buffer::value_type, Unit> &&
    requires(Buffer& b, const Unit& u, std::size_t n) {
        b.reserve(n);
        b.push_back(u);
        { b.data() } -> std::convertible_to<const Unit*>;
        { b.size() } -> std::convertible_to<std::size_t>;
    };

// Converts between the wide strings used inside the program (UTF-32), UTF-8 and
// UTF-16. Bad input never stops the caller: invalid elements are left out.
// Shared by all threads; its only mutable state is per thread.
class StringService {
public:
    StringService() = default;
    StringService(const StringService&) = delete;
    StringService& operator=(const StringService&) = delete;

    // UTF-8 to wide and back. Input with invalid elements is logged once, at
    // error level, and converted without them.
    std::wstring Convert(std::string_view utf8) const;
    std::string Convert(std::wstring_view wide) const;

    // Empty input: out cleared, true. Otherwise true exactly when out is not empty.
    bool Native_to_MultiByte(std::wstring_view in, std::string& out) const;

    // Appends the conversion to buffer, skipping invalid elements silently, and
    // returns a view of the whole buffer.
    template <AppendableBuffer<char> Buffer>
    std::string_view ConvertInto(const wchar_t* text, std::size_t count, Buffer& buffer) const
    {
        buffer.reserve(buffer.size() + count);
        Utf::Transcode<char>(text, text + count, std::back_inserter(buffer));
        return {buffer.data(), buffer.size()};
    }
    template <AppendableBuffer<wchar_t> Buffer>
    std::wstring_view ConvertInto(const char* utf8, std::size_t count, Buffer& buffer) const
    {
        buffer.reserve(buffer.size() + count);
        Utf::Transcode<wchar_t>(utf8, utf8 + count, std::back_inserter(buffer));
        return {buffer.data(), buffer.size()};
    }

    // UTF-16 code units to wide text, unpaired surrogates skipped. Count 0
    // clears out and gives true; otherwise true exactly when out is not empty.
    bool UTF16BE_to_Native(const uint16_t* units, std::size_t count, std::wstring& out) const;
    bool UTF16LE_to_Native(const uint16_t* units, std::size_t count, std::wstring& out) const;

    // Wide text to UTF-16LE units (surrogate pairs above U+FFFF), invalid
    // characters skipped. True exactly when out is not empty.
    bool Native_to_UTF16LE(const wchar_t* text, std::size_t count, std::u16string& out) const;

    static constexpr std::size_t kScratchUnits = 2048;

private:
    bool utf16ToNative(const uint16_t* units, std::size_t count, bool swapBytes, std::wstring& out) const;
    std::vector<uint16_t>& scratch() const;

    // Byte-swapped copies of UTF-16 input, reused by every call on one thread.
    mutable boost::thread_specific_ptr<std::vector<uint16_t>> scratch_;
};

} // namespace Zel
