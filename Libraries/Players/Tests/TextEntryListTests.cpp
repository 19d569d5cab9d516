/*
 * Parses subtitle and plain text, from memory and from files, and checks the entries, their times
 * and their decoded texts. A timing line makes the whole list timed; without one, each non-empty
 * line is an entry that no time finds. The list keeps the detected encoding, and the helpers Texts
 * and TextAt ask it to decode an entry only when the text is needed. The file tests call Load
 * repeatedly on one list, since it must notice changed and deleted files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "File/ZelFileName.h"
#include "Services/VisualSources/MoviePlayers/TextEntryList.h"
#include "Services/VisualSources/TextEncodingDetector.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace {

namespace fs = std::filesystem;

// No empty line parts the two subtitles, so the "2" has to be recognised as the next index and not
// as a second line of "Hello". Nothing is shown from 2500 to 3000 ms.
const std::string kSubRip = "1\n00:00:01,000 --> 00:00:02,500\nHello\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n";

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The text as UTF-16 of either order, with or without its mark.
std::vector<uint8_t> Utf16(const std::u16string& text, bool big, bool mark)
{
    std::vector<uint8_t> bytes;
    // Writes one unit in the chosen order. The mark passes through here as well, so 0xFEFF becomes
    // FF FE in little-endian and FE FF in big-endian.
    auto put = [&](char16_t unit) {
        const auto high = static_cast<uint8_t>(unit >> 8);
        const auto low = static_cast<uint8_t>(unit & 0xFF);
        bytes.push_back(big ? high : low);
        bytes.push_back(big ? low : high);
    };
    if (mark) {
        put(0xFEFF);
    }
    for (const char16_t unit : text) {
        put(unit);
    }
    return bytes;
}

std::vector<std::wstring> Texts(const TextEntryList& list)
{
    std::vector<std::wstring> texts;
    for (int32_t i = 0; i < list.Count(); ++i) {
        texts.push_back(list.DecodeEntry(*list.EntryAt(i)));
    }
    return texts;
}

// The "(none)" keeps a time without an entry apart from an entry whose text is empty.
std::wstring TextAt(const TextEntryList& list, int32_t milliseconds)
{
    const TextEntry* entry = list.FindByTime(milliseconds);
    return entry != nullptr ? list.DecodeEntry(*entry) : L"(none)";
}

TEST(TextEntryListTest, ASubRipFileGivesItsTimedEntriesAndNothingBetweenThem)
{
    for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineBreak));
        std::string text = kSubRip;
        // The step is the length of the new break. After "\r\n" is put in, a shorter step would
        // find the same "\n" again and the loop would never end.
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += std::strlen(lineBreak)) {
            text.replace(at, 1, lineBreak);
        }
        TextEntryList list;
        list.Parse(Bytes(text));
        ASSERT_TRUE(list.IsTimed());
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.EntryAt(0)->start, 1000);
        EXPECT_EQ(list.EntryAt(0)->end, 2500);
        EXPECT_EQ(list.EntryAt(0)->index, 1);
        EXPECT_EQ(list.EntryAt(1)->start, 3000);
        EXPECT_EQ(list.EntryAt(1)->end, 4000);
        EXPECT_EQ(list.EntryAt(1)->index, 2);
        // The start belongs to the subtitle and the end does not: 2499 still shows "Hello", 2500
        // nothing.
        const std::vector<std::pair<int32_t, std::wstring>> shown = {
            {0, L"(none)"},     {999, L"(none)"}, {1000, L"Hello"},     {2499, L"Hello"},
            {2500, L"(none)"},  {3000, L"World"}, {3999, L"World"},     {4000, L"(none)"},
        };
        for (const auto& [time, expected] : shown) {
            EXPECT_EQ(TextAt(list, time), expected) << time;
        }
    }
}

TEST(TextEntryListTest, ASubtitleOfTwoLinesShowsBothJoinedByTheFilesBreak)
{
    for (const std::string lineBreak : {"\n", "\r\n"}) {
        TextEntryList list;
        // The empty line ends the first subtitle and is not part of its text. The last one has no
        // break after it and is ended by the end of the data.
        list.Parse(Bytes("7" + lineBreak + "01:02:03,004 --> 01:02:05,000" + lineBreak + "Line one" + lineBreak +
                         "Line two" + lineBreak + lineBreak + "8" + lineBreak + "01:02:06,000 --> 01:02:07,000" +
                         lineBreak + "Next"));
        ASSERT_EQ(list.Count(), 2);
        // 1 h, 2 min, 3 s and 4 ms are 3600000 + 120000 + 3000 + 4 ms. The index is the number
        // written in the file, not the position in the list.
        EXPECT_EQ(list.EntryAt(0)->start, 3723004);
        EXPECT_EQ(list.EntryAt(0)->index, 7);
        EXPECT_EQ(list.DecodeEntry(*list.EntryAt(0)), L"Line one" + std::wstring(lineBreak.begin(), lineBreak.end()) +
                                                          L"Line two");
        EXPECT_EQ(list.DecodeEntry(*list.EntryAt(1)), L"Next");
    }
}

TEST(TextEntryListTest, AnUntimedFileGivesOneEntryPerNonEmptyLine)
{
    TextEntryList list;
    // Digit-only lines and lines like timings stay plain lines without a timing line.
    list.Parse(Bytes("first\n\n\r\nsecond\r\n42\n\nthird"));
    EXPECT_FALSE(list.IsTimed());
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"first", L"second", L"42", L"third"}));
    EXPECT_EQ(list.FindByTime(0), nullptr);
    // Four entries have the positions 0 to 3; a position outside them gives null.
    EXPECT_EQ(list.EntryAt(4), nullptr);
    EXPECT_EQ(list.EntryAt(-1), nullptr);
}

TEST(TextEntryListTest, EveryEncodingOfTheDetectorIsReadAsItsUnits)
{
    // U+1F3B5 lies above the 16-bit range: it is a surrogate pair in UTF-16 and four bytes in
    // UTF-8, so a decoder that takes one unit for one character fails on it.
    const std::u16string text = u"Gr\u00fc\u00dfe \u5b57\U0001F3B5\r\nzweite";
    const std::vector<std::wstring> lines = {L"Gr\u00fc\u00dfe \u5b57\U0001F3B5", L"zweite"};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t encoding;
        std::vector<std::wstring> texts;
    };
    // The literal is split because "e" is a hex digit, and "\x9Fe" would be read as one escape.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE5\xAD\x97\xF0\x9F\x8E\xB5\r\nzweite";
    const std::vector<Case> cases = {
        {"utf-16 le with mark", Utf16(text, false, true), TextEncodingDetector::kUtf16LeBom, lines},
        {"utf-16 le", Utf16(text, false, false), TextEncodingDetector::kUtf16Le, lines},
        {"utf-16 be with mark", Utf16(text, true, true), TextEncodingDetector::kUtf16BeBom, lines},
        {"utf-16 be", Utf16(text, true, false), TextEncodingDetector::kUtf16Be, lines},
        {"utf-8 with mark", Bytes("\xEF\xBB\xBF" + utf8), TextEncodingDetector::kUtf8Bom, lines},
        {"utf-8", Bytes(utf8), TextEncodingDetector::kUtf8, lines},
        {"latin-1", Bytes("caf\xE9 cr\xE8me\nna\xEFve"), TextEncodingDetector::kAnsi,
         {L"caf\u00e9 cr\u00e8me", L"na\u00efve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEntryList list;
        list.Parse(c.bytes);
        EXPECT_EQ(list.GetEncoding(), c.encoding);
        // The first line has to start with its letter, so a mark must not be left in the text.
        EXPECT_EQ(Texts(list), c.texts);
    }
    // A timed file in UTF-16 is timed alike.
    TextEntryList list;
    list.Parse(Utf16(std::u16string(kSubRip.begin(), kSubRip.end()), true, true));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(TextAt(list, 3500), L"World");
}

TEST(TextEntryListTest, StepsBetweenSubtitlesAreMeasuredFromTheTime)
{
    TextEntryList list;
    list.Parse(Bytes(kSubRip + "3\n00:00:06,000 --> 00:00:07,000\n!\n"));
    struct Case {
        int32_t time;
        int32_t toNext;
        int32_t sincePrevious;
    };
    // At 1200 the next start is 3000, so 1800 remain. At 3000 and 5500 the second subtitle is the
    // latest to have started, and the time is counted from the start of the one before it: 5500 -
    // 1000 = 4500. Before the first subtitle and from the start of the last one on, both answers
    // are 0.
    const std::vector<Case> cases = {
        {0, 0, 0}, {1200, 1800, 0}, {2999, 1, 0}, {3000, 3000, 2000}, {5500, 500, 4500}, {6000, 0, 0}, {9000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(list.TimeToNext(c.time), c.toNext);
        EXPECT_EQ(list.TimeSincePrevious(c.time), c.sincePrevious);
    }
}

TEST(TextEntryListTest, AFileSavedAgainReloadsAndADeletedOneUnloads)
{
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "lines.txt";
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, "one\ntwo\n"));
    TextEntryList list;
    ASSERT_TRUE(list.Load(file.wstring()));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"one", L"two"}));
    // The same size: only the new time tells.
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, "six\nten\n"));
    // Two quick writes may get the same time stamp, so the time is moved on by hand.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    ASSERT_TRUE(list.Load(file.wstring()));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"six", L"ten"}));
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, "1\n00:00:00,000 --> 00:00:01,000\nnow timed\n"));
    ASSERT_TRUE(list.Load(file.wstring()));
    EXPECT_TRUE(list.IsTimed());
    fs::remove(file);
    EXPECT_FALSE(list.Load(file.wstring()));
    // A failed load must also empty the list, or the lines of the deleted file would go on being
    // shown.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.IsTimed());
    EXPECT_FALSE(list.Load((dir.path() / "never.txt").wstring()));
}

// A lyrics file named with an accent or with a byte outside UTF-8, as a
// text-library entry names it, is read in the C locale and a UTF-8 one.
TEST(TextEntryListTest, AFileOfAnyNameIsReadInEveryLocale)
{
    ZelTest::TempDir dir;
    for (const char* locale : {"C", "C.UTF-8"}) {
        // The locale belongs to the whole process, which is why it is set back after the loop. A
        // null answer means that the system does not have this locale.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        for (const std::string name : {"003_chanson-\xC3\xA9.txt", "003_chanson-\xE9.txt"}) {
            SCOPED_TRACE(std::string(locale) + " " + testing::PrintToString(name));
            const fs::path file = dir.path() / name / name;
            fs::create_directories(file.parent_path());
            ASSERT_TRUE(ZelTest::WriteFileBytes(file, "la la\nlo lo\n"));
            TextEntryList list;
            // The second name holds a lone 0xE9, which is not valid UTF-8, so the plain wstring()
            // used by the other tests cannot be relied on here.
            EXPECT_TRUE(list.Load(Zel::WidePath(file)));
            EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"la la", L"lo lo"}));
        }
    }
    std::setlocale(LC_ALL, "C");
}

TEST(TextEntryListTest, AFileOverTheLimitIsNotRead)
{
    // Has to exist before the load whose message it is to catch.
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "huge.txt";
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, std::string(static_cast<size_t>(TextEntryList::kMaxBytes) + 1, 'a')));
    TextEntryList list;
    EXPECT_FALSE(list.Load(file.wstring()));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_NE(log.Text().find("huge.txt"), std::string::npos) << log.Text();
    // A file of exactly kMaxBytes is still read, and without a line break it is a single entry.
    fs::resize_file(file, static_cast<uintmax_t>(TextEntryList::kMaxBytes));
    EXPECT_TRUE(list.Load(file.wstring()));
    EXPECT_EQ(list.Count(), 1);
}

} // namespace
