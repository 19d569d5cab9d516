/*
 * Runs table-driven conversions between wide text, UTF-8 and UTF-16 through two families of
 * services and compares results down to the byte. Zel::StringService leaves out invalid input and
 * goes on; its Convert also logs one failure line. The LinuxStringService conversions stop at the
 * first bad or unfitting character and report false. The tables build ill-formed wide text from
 * numeric codes and expected buffers from raw bytes, so the checks rely on the in-memory layout of
 * a little-endian host with 32-bit wchar_t.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "StringService/LinuxStringService.h"
#include "StringService/ZelStringService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TextSearch.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Gives the memory of a string as bytes, so that strings of different character types compare
// alike. size() counts characters, hence the factor: on this layout wide 0x41 becomes the four
// bytes 41 00 00 00.
template <typename Char>
Bytes bytesOf(const std::basic_string<Char>& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    return Bytes(p, p + text.size() * sizeof(Char));
}

// Puts one wchar_t per code without any check, which is how lone surrogates and values past
// 0x10FFFF get into the tables. A 16-bit wchar_t would cut 0x1F600 down to 0xF600.
std::wstring wide(std::initializer_list<uint32_t> codes)
{
    std::wstring text;
    for (uint32_t c : codes) {
        text.push_back(static_cast<wchar_t>(c));
    }
    return text;
}

// UTF-16 units laid out in memory exactly as the given bytes.
std::vector<uint16_t> unitsOf(const Bytes& bytes)
{
    // An odd last byte is dropped: five bytes give two units, and the copy below takes four bytes.
    std::vector<uint16_t> units(bytes.size() / 2);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!units.empty()) {
        std::memcpy(units.data(), bytes.data(), units.size() * 2);
    }
    return units;
}

// A string service and a fresh log per test; log_.Text() ends the log so the
// file is complete.
class WithLog {
protected:
    Zel::StringService service_;
    ZelTest::CapturedLog log_; // made after the service and ended before it
};

// Counting this prefix gives the number of reported failures, so zero occurrences means the
// conversion was silent.
const std::string kFailure = "Failed to convert string: ";

// ---- Zel::StringService::Convert, UTF-8 to wide -------------------------------

struct Utf8Case {
    // Becomes part of the test's name, so it must be unique within the table and hold only letters
    // and digits.
    const char* name;
    std::string input;
    std::wstring expected;
    bool logged;
};

// WithLog brings the service and log, TestWithParam brings GetParam(). Googletest builds a new
// fixture object per case, so one case's failure line cannot be counted in another.
class Utf8ToWide : public WithLog, public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToWide, SkipsInvalidAndLogsOnce)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(service_.Convert(std::string_view(c.input)), c.expected);
    // Taken once and kept, since Text() ends the log; the conversion must already have run.
    const std::string log = log_.Text();
    if (c.logged) {
        EXPECT_EQ(ZelTest::CountOccurrences(log, kFailure), 1) << log;
        // The line quotes the raw input, invalid bytes included. Starting the search at "] " ties
        // the message to the end of the log prefix, and the newline shows that nothing follows the
        // reason.
        EXPECT_NE(log.find("] " + kFailure + c.input + " reason: Conversion failed\n"), std::string::npos) << log;
    } else {
        EXPECT_EQ(ZelTest::CountOccurrences(log, kFailure), 0) << log;
    }
}

// Literals are split after an escape because \x takes as many hex digits as follow: "\xFFB" would
// be one escape. In BrokenLeadThenTwoByte, E2 82 waits for a third byte, C3 breaks it off, and C3
// then starts a sequence of its own with A9, so 0xE9 survives.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToWide, testing::Values(
    Utf8Case{"Empty", "", L"", false},
    Utf8Case{"Ascii", "Hello", L"Hello", false},
    Utf8Case{"TwoThreeFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", wide({0xE9, 0x20AC, 0x1F600}), false},
    Utf8Case{"StrayFF", "A\xFF" "B", L"AB", true},
    // The character that breaks a sequence is kept.
    Utf8Case{"BrokenLeadThenAscii", "A\xC3" "A", L"AA", true},
    Utf8Case{"BrokenLeadThenTwoByte", "\xE2\x82\xC3\xA9", wide({0xE9}), true},
    Utf8Case{"TruncatedAtEnd", "A\xE2\x82", L"A", true},
    Utf8Case{"Overlong", "\xC0\xAF" "A", L"A", true},
    Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", L"", true},
    Utf8Case{"AboveMax", "\xF4\x90\x80\x80", L"", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Zel::StringService::Convert, wide to UTF-8 -------------------------------

struct WideCase {
    const char* name;
    std::wstring input;
    std::string expected;
    bool logged;
};

class WideToUtf8 : public WithLog, public testing::TestWithParam<WideCase> {};

TEST_P(WideToUtf8, SkipsInvalidAndLogsOnce)
{
    const WideCase& c = GetParam();
    // Both sides become byte vectors, so a mismatch prints as numbers instead of raw UTF-8.
    EXPECT_EQ(bytesOf(service_.Convert(std::wstring_view(c.input))), bytesOf(c.expected));
    const std::string log = log_.Text();
    if (c.logged) {
        EXPECT_EQ(ZelTest::CountOccurrences(log, kFailure), 1) << log;
        // In this direction the line quotes the converted text, not the input: for HighSurrogate
        // it holds "A\xC3\xA9", what is left once 0xD800 is dropped.
        EXPECT_NE(log.find("] " + kFailure + c.expected + " reason: Conversion failed\n"), std::string::npos) << log;
    } else {
        EXPECT_EQ(ZelTest::CountOccurrences(log, kFailure), 0) << log;
    }
}

// The invalid code stands at the start, middle or end, so the valid neighbours on either side must
// survive. 0xFFFFFFFF is -1 in a signed 32-bit wchar_t, which a test against the upper limit alone
// would let through.
INSTANTIATE_TEST_SUITE_P(Cases, WideToUtf8, testing::Values(
    WideCase{"Empty", L"", "", false},
    WideCase{"AllWidths", wide({0x41, 0xE9, 0x20AC, 0x1F600}), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", false},
    WideCase{"HighSurrogate", wide({0x41, 0xD800, 0xE9}), "A\xC3\xA9", true},
    WideCase{"LowSurrogate", wide({0xDFFF, 0x42}), "B", true},
    WideCase{"AboveMax", wide({0x41, 0x110000}), "A", true},
    WideCase{"Negative", wide({0xFFFFFFFF, 0x43}), "C", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Zel::StringService::Native_to_MultiByte ----------------------------------

TEST(ZelNativeToMultiByte, EmptyIsTrueAndOnlyInvalidIsFalse)
{
    struct Case {
        std::wstring input;
        std::string expected;
        bool result;
    };
    // False means that non-empty input left nothing to write. {0xD800, 0x41} loses its surrogate
    // but still yields "A" and so is true; three invalid codes yield nothing and are false; empty
    // input is true.
    const Case cases[] = {
        {L"", "", true},
        {wide({0x41, 0xE9}), "A\xC3\xA9", true},
        {wide({0xD800, 0x41}), "A", true},
        {wide({0xD800, 0x110000, 0xDC00}), "", false},
    };
    Zel::StringService service;
    for (const Case& c : cases) {
        // Starts non-empty to show that the output is replaced, not appended to, and is cleared
        // even when the call returns false.
        std::string out = "previous";
        EXPECT_EQ(service.Native_to_MultiByte(c.input, out), c.result) << c.expected;
        EXPECT_EQ(out, c.expected);
    }
}

// ---- Zel::StringService UTF-16 ------------------------------------------------

struct Utf16Case {
    const char* name;
    bool bigEndian;
    Bytes bytes;
    std::wstring expected;
    bool result;
};

// The cases give bytes in memory order, and unitsOf keeps that order, so the converter itself has
// to deal with the byte order named by bigEndian.
class Utf16ToNative : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToNative, DecodesAndSkipsUnpairedSurrogates)
{
    const Utf16Case& c = GetParam();
    const std::vector<uint16_t> units = unitsOf(c.bytes);
    Zel::StringService service;
    std::wstring out = L"previous";
    const bool result = c.bigEndian ? service.UTF16BE_to_Native(units.data(), units.size(), out)
                                    : service.UTF16LE_to_Native(units.data(), units.size(), out);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out, c.expected);
}

// The units D83D DE00 combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. LeReversedPair has the
// same units the other way round: neither half finds its partner, both are dropped, and only B
// remains. As with Native_to_MultiByte, false needs non-empty input with no usable character.
INSTANTIATE_TEST_SUITE_P(Cases, Utf16ToNative, testing::Values(
    Utf16Case{"BeTwoUnits", true, {0x00, 0x41, 0x00, 0xE9}, wide({0x41, 0xE9}), true},
    Utf16Case{"BeEmpty", true, {}, L"", true},
    Utf16Case{"BePair", true, {0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41}, wide({0x1F600, 0x41}), true},
    Utf16Case{"BeLoneHighThenAscii", true, {0xD8, 0x00, 0x00, 0x41}, L"A", true},
    Utf16Case{"BeOnlyLoneLow", true, {0xDC, 0x00}, L"", false},
    Utf16Case{"LeTwoUnits", false, {0x41, 0x00, 0xE9, 0x00}, wide({0x41, 0xE9}), true},
    Utf16Case{"LeEmpty", false, {}, L"", true},
    Utf16Case{"LePair", false, {0x3D, 0xD8, 0x00, 0xDE}, wide({0x1F600}), true},
    Utf16Case{"LeReversedPair", false, {0x00, 0xDE, 0x3D, 0xD8, 0x42, 0x00}, L"B", true},
    Utf16Case{"LeHighAtEnd", false, {0x41, 0x00, 0x3D, 0xD8}, L"A", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Inputs longer than the initial scratch buffer, converted on several threads
// at once: each thread must see only its own units.
TEST(Utf16ToNativeScratch, LongInputsOnConcurrentThreads)
{
    Zel::StringService service;
    // More than three times the initial scratch size, so the buffer has to grow while the other
    // threads convert too.
    const size_t count = Zel::StringService::kScratchUnits * 3 + 1;
    std::vector<std::thread> threads;
    // One counter per thread; separate elements can be written concurrently without a lock, and
    // they are read only after the joins.
    std::vector<int> failures(4, 0);
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&service, &failures, t, count] {
            const wchar_t letter = static_cast<wchar_t>(L'a' + t);
            // For 'a', 0x61 << 8 is 0x6100, which a little-endian host stores as 00 61, the
            // big-endian form of the letter.
            std::vector<uint16_t> units(count, static_cast<uint16_t>(letter << 8)); // big-endian bytes
            const std::wstring expected(count, letter);
            // Even rounds convert 7 units and odd rounds the full count, so a short result follows
            // a long one and leftovers from the longer text would show.
            for (int round = 0; round < 50; ++round) {
                std::wstring out;
                if (!service.UTF16BE_to_Native(units.data(), round % 2 ? count : 7, out) ||
                    out != expected.substr(0, round % 2 ? count : 7)) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
}

TEST(ZelNativeToUTF16LE, EncodesPairsAndSkipsInvalid)
{
    struct Case {
        std::wstring input;
        Bytes expected;
        bool result;
    };
    // Empty input is false here, unlike in Native_to_MultiByte. 0x10FFFF minus 0x10000 is 0xFFFFF,
    // whose two ten-bit halves are both 0x3FF, giving DBFF DFFF, stored low byte first as FF DB FF
    // DF.
    const Case cases[] = {
        {L"", {}, false},
        {wide({0x41, 0xE9}), {0x41, 0x00, 0xE9, 0x00}, true},
        {wide({0x1F600, 0x10FFFF}), {0x3D, 0xD8, 0x00, 0xDE, 0xFF, 0xDB, 0xFF, 0xDF}, true},
        {wide({0xD800, 0x42, 0x110000}), {0x42, 0x00}, true},
        {wide({0xDC00, 0x110000}), {}, false},
    };
    Zel::StringService service;
    for (const Case& c : cases) {
        std::u16string out = u"previous";
        EXPECT_EQ(service.Native_to_UTF16LE(c.input.data(), c.input.size(), out), c.result);
        EXPECT_EQ(bytesOf(out), c.expected);
    }
}

// ---- Zel::StringService::ConvertInto ------------------------------------------

class ConvertInto : public WithLog, public testing::Test {};

TEST_F(ConvertInto, AppendsToTheBufferSilently)
{
    const std::wstring text = wide({0xE9, 0xD800, 0x41});
    std::string narrowBuffer = "x";
    // The returned text covers the whole buffer, with the "x" that was there before the call; the
    // lone surrogate is left out.
    EXPECT_EQ(service_.ConvertInto(text.data(), text.size(), narrowBuffer), "x\xC3\xA9" "A");
    EXPECT_EQ(narrowBuffer, "x\xC3\xA9" "A");

    // The media server's callers hand in buffers with inline storage.
    fmt::basic_memory_buffer<wchar_t, 128> wideBuffer;
    wideBuffer.push_back(L'y');
    const std::string utf8 = "\xE2\x82\xAC\xFF" "B";
    const std::wstring_view view = service_.ConvertInto(utf8.data(), utf8.size(), wideBuffer);
    EXPECT_EQ(std::wstring(view), wide({0x79, 0x20AC, 0x42}));
    // The view points into the buffer and is no copy, so it holds only while the buffer lives and
    // is not reallocated.
    EXPECT_EQ(view.data(), wideBuffer.data());

    // Both inputs above had an invalid part, so a zero count shows that ConvertInto skips without
    // the line Convert would log.
    EXPECT_EQ(ZelTest::CountOccurrences(log_.Text(), kFailure), 0);
}

// ---- StringService (installable) ----------------------------------------------

TEST(StringServiceConvert, OneCharacterPerByteThroughTheClassicLocale)
{
    const std::string ascii = "Hello, world! 0123 ~";
    const std::wstring asciiWide = L"Hello, world! 0123 ~";
    EXPECT_EQ(StringService::Convert(ascii), asciiWide);
    EXPECT_EQ(StringService::Convert(asciiWide), ascii);

    // A character outside ASCII becomes one '?', however many bytes its UTF-8 form would take.
    EXPECT_EQ(StringService::Convert(wide({0x41, 0xE9, 0x20AC})), "A??");
    // No UTF-8 decoding: two bytes give two characters.
    EXPECT_EQ(StringService::Convert(std::string("A\xC3\xA9")), L"A??");
}

// This decoder marks a broken sequence with a zero character where Zel::StringService leaves it
// out: "A\xC3" "A" gives 0x41, 0, 0x41. The payload bits are joined without a range check, so C1
// 81 is (1 << 6) | 1 = 0x41.
TEST(Utf8toWStr, TolerantDecoding)
{
    struct Case {
        std::string input;
        std::wstring expected;
    };
    const Case cases[] = {
        {"", L""},
        {"A\xC3" "A", wide({0x41, 0, 0x41})},
        {"\xE2\x82\xAC", wide({0x20AC})},
        {"\x80", wide({0})},
        {"\xF0\x9F\x98\x80", wide({0x1F600})},
        {"\xF8" "A\xFF", wide({0, 0x41, 0})},
        {"A\xE2\x82", wide({0x41, 0})},
        // A new lead drops the pending sequence without a mark.
        {"\xC3\xE2\x82\xAC", wide({0x20AC})},
        {"\xC3\xA9\x80", wide({0xE9, 0})},
        // Overlong forms and surrogates pass unchecked.
        {"\xC1\x81", wide({0x41})},
        {"\xED\xA0\x80", wide({0xD800})},
    };
    for (const Case& c : cases) {
        std::wstring out = L"previous";
        StringService::utf8toWStr(out, c.input);
        EXPECT_EQ(bytesOf(out), bytesOf(c.expected)) << testing::PrintToString(c.input);
    }
}

using Conversion = bool (StringService::*)(const void*, size_t, void*, size_t&);

// One call of a buffer-based conversion. outSize is the room offered in bytes, and written holds
// the exact bytes expected at its front, also when the result is false.
struct IconvCase {
    const char* name;
    Conversion conversion;
    Bytes input;
    size_t outSize;
    bool result;
    Bytes written;
};

Bytes native(std::initializer_list<uint32_t> codes) { return bytesOf(wide(codes)); }

class LinuxConversion : public testing::TestWithParam<IconvCase> {};

TEST_P(LinuxConversion, WritesZeroedBufferAndCountsBytes)
{
    const IconvCase& c = GetParam();
    LinuxStringService service;
    // Guard bytes after the buffer must stay untouched.
    const size_t guard = 8;
    // The 0xAA fill differs from zero, so it shows both that the call clears the unused room and
    // that it does not write past outSize.
    Bytes out(c.outSize + guard, 0xAA);
    // Goes in as the capacity and comes back as the number of bytes written.
    size_t outBytes = c.outSize;
    EXPECT_EQ((service.*c.conversion)(c.input.data(), c.input.size(), out.data(), outBytes), c.result);
    // Stops the test on a mismatch, because the ranges below are computed from outBytes.
    ASSERT_EQ(outBytes, c.written.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + outBytes), c.written);
    // The rest of the buffer must be zero after failures too. In ToUtf16TooSmall, A takes 2 of 4
    // bytes, the pair needs 4 more, and the 2 bytes left over are zeros.
    EXPECT_EQ(Bytes(out.begin() + outBytes, out.begin() + c.outSize), Bytes(c.outSize - outBytes, 0));
    EXPECT_EQ(Bytes(out.end() - guard, out.end()), Bytes(guard, 0xAA));
}

// The declared type picks the overload with untyped buffers; Native_to_MultiByte also has one
// taking strings, so its bare address would be ambiguous.
const Conversion kUTF16LEToNative = &StringService::UTF16LE_to_Native;
const Conversion kNativeToUTF16LE = &StringService::Native_to_UTF16LE;
const Conversion kMultiByteToNative = &StringService::MultiByte_to_Native;
const Conversion kNativeToMultiByte = &StringService::Native_to_MultiByte;

// A character is written whole or not at all. With 3 bytes of room, A leaves 2 and the three-byte
// euro sign does not fit, so one byte is reported. Ten bytes hold two four-byte wide characters,
// and the third makes the call fail.
INSTANTIATE_TEST_SUITE_P(Cases, LinuxConversion, testing::Values(
    IconvCase{"Utf16Pair", kUTF16LEToNative, {0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, 16, true, native({0x41, 0x1F600})},
    IconvCase{"Utf16LoneHigh", kUTF16LEToNative, {0x41, 0x00, 0x00, 0xD8, 0x42, 0x00}, 16, false, native({0x41})},
    IconvCase{"Utf16OddBytes", kUTF16LEToNative, {0x41, 0x00, 0x42}, 16, false, native({0x41})},
    IconvCase{"Utf16Empty", kUTF16LEToNative, {}, 16, true, {}},
    IconvCase{"ToUtf16Pair", kNativeToUTF16LE, native({0x1F600, 0x41}), 16, true, {0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00}},
    IconvCase{"ToUtf16Surrogate", kNativeToUTF16LE, native({0x41, 0xDC00}), 16, false, {0x41, 0x00}},
    IconvCase{"ToUtf16TooSmall", kNativeToUTF16LE, native({0x41, 0x1F600}), 4, false, {0x41, 0x00}},
    IconvCase{"FromUtf8", kMultiByteToNative, {0x41, 0xC3, 0xA9}, 16, true, native({0x41, 0xE9})},
    IconvCase{"FromUtf8Invalid", kMultiByteToNative, {0x41, 0xFF, 0x42}, 16, false, native({0x41})},
    IconvCase{"FromUtf8Truncated", kMultiByteToNative, {0x41, 0xC3}, 16, false, native({0x41})},
    IconvCase{"FromUtf8TooSmall", kMultiByteToNative, {0x41, 0x42, 0x43}, 10, false, native({0x41, 0x42})},
    IconvCase{"ToUtf8", kNativeToMultiByte, native({0x41, 0x20AC}), 16, true, {0x41, 0xE2, 0x82, 0xAC}},
    IconvCase{"ToUtf8Surrogate", kNativeToMultiByte, native({0x41, 0xD800, 0x42}), 16, false, {0x41}},
    IconvCase{"ToUtf8AboveMax", kNativeToMultiByte, native({0x41, 0x110000}), 16, false, {0x41}},
    IconvCase{"ToUtf8TooSmall", kNativeToMultiByte, native({0x41, 0x42, 0x43}), 2, false, {0x41, 0x42}},
    IconvCase{"ToUtf8NoRoomForWholeChar", kNativeToMultiByte, native({0x41, 0x20AC}), 3, false, {0x41}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinuxNativeToMultiByte, StopsAtNulAndLeavesOutOnFailure)
{
    struct Case {
        std::wstring input;
        bool result;
        std::string expected;
    };
    // The text ends at the first NUL, so the surrogate behind one is not reached and the call
    // succeeds. Without the NUL the same surrogate fails the call, and the output keeps its old
    // text although A was convertible.
    const Case cases[] = {
        {L"", true, ""},
        {wide({0x41, 0xE9, 0x1F600}), true, "A\xC3\xA9\xF0\x9F\x98\x80"},
        {wide({0x41, 0x42, 0, 0x43}), true, "AB"},
        {wide({0x41, 0, 0xD800}), true, "A"},
        {wide({0x41, 0xD800}), false, "previous"},
    };
    LinuxStringService service;
    for (const Case& c : cases) {
        std::string out = "previous";
        EXPECT_EQ(service.Native_to_MultiByte(c.input, out), c.result) << c.expected;
        EXPECT_EQ(out, c.expected);
    }
}

} // namespace
