#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Services/VisualSources/TextEncodingDetector.h"

namespace {

using E = TextEncodingDetector::Encoding;

// Pairs: n of "X\0" followed by the rest as "XY", as UTF-16 little-endian
// text of ASCII letters with some non-ASCII characters among them.
std::string LittleEndianShare(int zeroPairs, int plainPairs)
{
    std::string bytes;
    for (int i = 0; i < zeroPairs; ++i) {
        bytes += std::string("A\0", 2);
    }
    for (int i = 0; i < plainPairs; ++i) {
        bytes += "XY";
    }
    return bytes;
}

TEST(TextEncodingDetectorTest, EachCheckDecidesInTurn)
{
    struct Case {
        const char* name;
        std::string bytes;
        E expected;
    };
    const std::vector<Case> cases = {
        {"empty", "", E::kAscii},
        {"ascii", "Hello\r\nWorld", E::kAscii},
        {"utf-16 le mark, whatever follows", std::string("\xFF\xFE\x00\x00\xFF", 5), E::kUtf16LeBom},
        {"utf-16 le mark alone", "\xFF\xFE", E::kUtf16LeBom},
        {"utf-16 be mark", std::string("\xFE\xFF\x00" "A", 4), E::kUtf16BeBom},
        {"utf-8 mark", "\xEF\xBB\xBFx", E::kUtf8Bom},
        // Two bytes of the mark are a cut UTF-8 sequence.
        {"cut utf-8 mark", "\xEF\xBB", E::kUtf8},
        {"utf-8 two bytes", "caf\xC3\xA9", E::kUtf8},
        {"utf-8 four bytes", "\xF0\x9F\x8E\xB5", E::kUtf8},
        {"bad continuation", "\xC3\x28", E::kAnsi},
        {"lone lead byte at the end", "abc\xE2", E::kAscii},
        {"lead byte before a letter", "caf\xE9 x", E::kAnsi},
        {"overlong lead", "\xC0\xAF", E::kAnsi},
        {"lead above the range", "\xF5\x80\x80\x80", E::kAnsi},
        {"continuation without lead", "a\x80", E::kAnsi},
        {"le line breaks", std::string("A\0B\0\r\0\n\0", 8), E::kUtf16Le},
        {"be line breaks", std::string("\0A\0\n", 4), E::kUtf16Be},
        {"le line feed only", std::string("\xE9\x00\n\x00", 4), E::kUtf16Le},
        {"be carriage return only", std::string("\x00\xE9\x00\r", 4), E::kUtf16Be},
        // Both kinds of break: no order, and the zero shares are even.
        {"mixed breaks", std::string("\r\0\0\n", 4), E::kNone},
        {"le zero share", std::string("A\0B\0C\0D\0", 8), E::kUtf16Le},
        {"be zero share", std::string("\0A\0B\0C\0D", 8), E::kUtf16Be},
        {"le share above 0.70", LittleEndianShare(8, 2), E::kUtf16Le},
        {"le share of exactly 0.70", LittleEndianShare(7, 3), E::kNone},
        // Every high byte zero, but one low byte too: 0.10 is not below 0.10.
        {"unexpected share of exactly 0.10", LittleEndianShare(9, 0) + std::string("\0\0", 2), E::kNone},
        {"binary", std::string("\x00\x01\x02", 3), E::kNone},
        // All its zeros at even offsets: the high byte of a big-endian unit.
        {"one zero", std::string("\0", 1), E::kUtf16Be},
        {"latin-1 without zeros", "\xA9 \xE9t\xE9", E::kAnsi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextEncodingDetector::DetectEncoding(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                                       c.bytes.size()),
                  c.expected);
    }
}

TEST(TextEncodingDetectorTest, ANullBufferIsEmpty)
{
    EXPECT_EQ(TextEncodingDetector::DetectEncoding(nullptr, 12), E::kAscii);
}

} // namespace
