/*
 * Runs a chain of checks over a byte buffer and takes the first answer other than kNone. The order
 * matters: the UTF-8 check gives up at a zero byte or a malformed sequence, so the two UTF-16
 * checks see just the buffers it refused. What nobody recognises becomes kNone if it holds a zero
 * byte, else kAnsi. The checks share no state and only read the buffer.
 */
#include "Services/VisualSources/TextEncodingDetector.h"

#include <cstring>
#include <initializer_list>

namespace {

bool IsLineBreak(uint8_t byte)
{
    return byte == 13 || byte == 10;
}

} // namespace

// A null or empty buffer comes out as kAscii, because CheckUtf8 finds nothing against it.
TextEncodingDetector::Encoding TextEncodingDetector::DetectEncoding(const uint8_t* buffer, size_t length)
{
    if (buffer == nullptr) {
        length = 0;
    }
    for (Encoding (*check)(const uint8_t*, size_t) : {CheckMark, CheckUtf8, CheckUtf16LineBreaks, CheckUtf16Zeros}) {
        if (const Encoding found = check(buffer, length); found != kNone) {
            return found;
        }
    }
    // Example: E9 20 is no valid UTF-8 and has no zero byte, so it ends here as kAnsi.
    const bool hasZero = length > 0 && std::memchr(buffer, 0, length) != nullptr;
    return kNullSuggestsBinary && hasZero ? kNone : kAnsi;
}

TextEncodingDetector::Encoding TextEncodingDetector::CheckMark(const uint8_t* buffer, size_t length)
{
    if (length >= 2 && buffer[0] == 0xFF && buffer[1] == 0xFE) {
        return kUtf16LeBom;
    }
    if (length >= 2 && buffer[0] == 0xFE && buffer[1] == 0xFF) {
        return kUtf16BeBom;
    }
    if (length >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) {
        return kUtf8Bom;
    }
    return kNone;
}

TextEncodingDetector::Encoding TextEncodingDetector::CheckUtf8(const uint8_t* buffer, size_t length)
{
    bool asciiOnly = true;
    size_t at = 0;
    while (at < length) {
        const uint8_t lead = buffer[at++];
        if (lead == 0 && kNullSuggestsBinary) {
            return kNone;
        }
        if (lead < 0x80) {
            continue;
        }
        size_t following = 0;
        // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so they
        // are refused as lead bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
        } else {
            return kNone;
        }
        // A sequence cut by the end of the buffer is accepted.
        for (size_t i = 0; i < following && at < length; ++i, ++at) {
            if (buffer[at] < 0x80 || buffer[at] > 0xBF) {
                return kNone;
            }
            asciiOnly = false;
        }
    }
    return asciiOnly ? kAscii : kUtf8;
}

TextEncodingDetector::Encoding TextEncodingDetector::CheckUtf16LineBreaks(const uint8_t* buffer, size_t length)
{
    if (length < 2) {
        return kNone;
    }
    bool little = false;
    bool big = false;
    // Steps in whole 16-bit units from the start; an odd last byte is ignored. 0A 00 speaks for
    // little endian, 00 0A for big endian.
    for (size_t at = 0; at + 1 < length; at += 2) {
        if (IsLineBreak(buffer[at]) && buffer[at + 1] == 0) {
            little = true;
        } else if (buffer[at] == 0 && IsLineBreak(buffer[at + 1])) {
            big = true;
        }
        // Both kinds: no telling the order.
        if (little && big) {
            return kNone;
        }
    }
    return little ? kUtf16Le : (big ? kUtf16Be : kNone);
}

TextEncodingDetector::Encoding TextEncodingDetector::CheckUtf16Zeros(const uint8_t* buffer, size_t length)
{
    if (length == 0) {
        return kNone;
    }
    size_t even = 0;
    size_t odd = 0;
    for (size_t at = 0; at < length; ++at) {
        if (buffer[at] == 0) {
            ++(at % 2 == 0 ? even : odd);
        }
    }
    // Each half has length / 2 bytes, hence the factor 2. The bytes 68 00 69 00 give odd = 2 and a
    // share of 2 * 2 / 4 = 1.0, with an even share of 0, so kUtf16Le.
    const double evenShare = static_cast<double>(even) * 2.0 / static_cast<double>(length);
    const double oddShare = static_cast<double>(odd) * 2.0 / static_cast<double>(length);
    if (oddShare > kExpectedNullShare && evenShare < kUnexpectedNullShare) {
        return kUtf16Le;
    }
    if (evenShare > kExpectedNullShare && oddShare < kUnexpectedNullShare) {
        return kUtf16Be;
    }
    return kNone;
}
