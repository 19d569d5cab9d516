#pragma once

#include <bit>

#include "StringService/StringService.h"

// The string service over the C library's iconv. Opens one conversion
// descriptor per call and keeps no state, so calls may run concurrently.
class LinuxStringService final : public StringService {
public:
    using StringService::Native_to_MultiByte;

    bool UTF16LE_to_Native(const void* in, size_t inBytes, void* out, size_t& outBytes) override;
    bool Native_to_UTF16LE(const void* in, size_t inBytes, void* out, size_t& outBytes) override;
    bool MultiByte_to_Native(const void* in, size_t inBytes, void* out, size_t& outBytes) override;
    bool Native_to_MultiByte(const void* in, size_t inBytes, void* out, size_t& outBytes) override;

    // iconv names of the encodings. Native is wchar_t: UTF-32 in the
    // processor's byte order (the UTF-32 converters reject surrogates and
    // values above U+10FFFF, which "WCHAR_T" would pass on).
    static constexpr const char* kNative = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
    static constexpr const char* kMultiByte = "UTF-8";
    static constexpr const char* kUTF16LE = "UTF-16LE";
};
