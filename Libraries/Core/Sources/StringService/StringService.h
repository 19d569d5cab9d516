#pragma once

#include <cstddef>
#include <string>

#include "Pointers/T_Installable.h"

// Buffer-to-buffer text conversions of the platform; one implementation is
// installed per process before anything converts.
class StringService : public T_Installable<StringService> {
public:
    ~StringService() override = default;

    // in holds inBytes bytes; out has room for outBytes bytes. On return
    // outBytes holds the number of bytes written. False on invalid or
    // incomplete input or a full out; what was converted before stays in out.
    virtual bool UTF16LE_to_Native(const void* in, size_t inBytes, void* out, size_t& outBytes) = 0;
    virtual bool Native_to_UTF16LE(const void* in, size_t inBytes, void* out, size_t& outBytes) = 0;
    virtual bool MultiByte_to_Native(const void* in, size_t inBytes, void* out, size_t& outBytes) = 0;
    virtual bool Native_to_MultiByte(const void* in, size_t inBytes, void* out, size_t& outBytes) = 0;

    // One byte per character through the classic locale, not UTF-8: a
    // character it cannot narrow (or a byte it cannot widen) becomes '?'.
    static std::string Convert(const std::wstring& text);
    static std::wstring Convert(const std::string& text);

    // UTF-8 of in up to its first NUL character. False (out unchanged) when
    // the conversion fails.
    bool Native_to_MultiByte(const std::wstring& in, std::string& out);

    // Tolerant UTF-8 decoding that never fails: each broken sequence or stray
    // byte becomes a NUL character. No check for overlong forms or surrogates.
    static void utf8toWStr(std::wstring& out, const std::string& in);
};
