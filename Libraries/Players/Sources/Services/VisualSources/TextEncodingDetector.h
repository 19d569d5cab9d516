#pragma once

#include <cstddef>
#include <cstdint>

// Guesses how a buffer of text of unknown origin is encoded, so that it can
// be split into lines: as 16-bit units for the UTF-16 kinds, as bytes else.
class TextEncodingDetector {
public:
    enum Encoding : int32_t {
        kNone = 0, // binary
        kAnsi = 1, // 8-bit text of an unknown code page
        kAscii = 2,
        kUtf8Bom = 3,
        kUtf8 = 4,
        kUtf16LeBom = 5,
        kUtf16Le = 6,
        kUtf16BeBom = 7,
        kUtf16Be = 8,
    };

    // The first check that recognises something decides: byte-order mark,
    // UTF-8, UTF-16 line breaks, the shares of zero bytes, and ANSI for text
    // without zero bytes.
    static Encoding DetectEncoding(const uint8_t* buffer, size_t length);

private:
    static Encoding CheckMark(const uint8_t* buffer, size_t length);
    static Encoding CheckUtf8(const uint8_t* buffer, size_t length);
    static Encoding CheckUtf16LineBreaks(const uint8_t* buffer, size_t length);
    static Encoding CheckUtf16Zeros(const uint8_t* buffer, size_t length);

    // A zero byte outside UTF-16 text marks the buffer as binary.
    static constexpr bool kNullSuggestsBinary = true;
    // Shares of zero bytes in the halves of UTF-16 text that hold the zero
    // high bytes of ASCII characters, and in the other half.
    static constexpr double kExpectedNullShare = 0.70;
    static constexpr double kUnexpectedNullShare = 0.10;
};
