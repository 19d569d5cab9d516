/*
 * Checks that file names survive the trip between raw bytes, wide text and Qt strings, including
 * bytes that are not valid UTF-8. Such a byte becomes the wide unit 0xDC00 plus its value and
 * turns back into the same byte. The conversions run on fixed cases, on real files in a temporary
 * folder and on text decoded in pieces; a last table checks which typed names are accepted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTextDecoder>

#include "File/ZelFileName.h"
#include "File/ZelQtFileName.h"
#include "ZelTest/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct NameCase {
    // Becomes part of the test's name, where GoogleTest allows letters, digits and underscores, so
    // it can't hold spaces or dashes.
    const char* name;
    std::string bytes;
    std::wstring wide;
};

class FileNameCase : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameCase, TurnsIntoWideTextAndBackUnchanged)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(Zel::WideFileName(c.bytes), c.wide);
    EXPECT_EQ(Zel::FileNameBytes(c.wide), c.bytes);
    EXPECT_EQ(Zel::FileSystemPath(c.wide).native(), c.bytes);
    EXPECT_EQ(Zel::WidePath(fs::path(c.bytes)), c.wide);
    // The toolkit's strings carry the same units.
    EXPECT_EQ(Zel::WideFromQt(Zel::QtFromWide(c.wide)), c.wide);
    EXPECT_EQ(Zel::FileSystemPath(Zel::QtFileName(fs::path(c.bytes))).native(), c.bytes);
}

// A lone 0xE9 becomes 0xDCE9. In the cut sequence, 0xE2 and 0x82 are escaped one by one and the
// "a" after them is kept. The bytes ED B2 80 would decode to 0xDC80, which is also the escape for
// a lone 0x80; escaping the three separately keeps the way back unambiguous.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameCase,
    testing::Values(NameCase{"Ascii", "/media/lib/001_Folder", L"/media/lib/001_Folder"},
                    NameCase{"Accent", "/media/lib-\xC3\xA9", L"/media/lib-\u00E9"},
                    NameCase{"BeyondTheBasicPlane", "/\xF0\x9F\x8E\xAC/x", L"/\U0001F3AC/x"},
                    // Latin-1 bytes of a name made under another locale.
                    NameCase{"Latin1", "/media/lib-\xE9", L"/media/lib-\xDCE9"},
                    NameCase{"CutSequenceThenValid", "/\xE2\x82" "a\xC3\xA9", L"/\xDCE2\xDC82" L"a\u00E9"},
                    NameCase{"EncodedSurrogate", "/\xED\xB2\x80", L"/\xDCED\xDCB2\xDC80"},
                    NameCase{"Empty", "", L""}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(FileName, NamesTheFileThatTheFileSystemListed)
{
    // The program runs in the C locale, where the standard library's own wide
    // paths end in an exception.
    ZelTest::TempDir dir;
    for (const std::string name : {"lib-\xC3\xA9", "lib-\xE9"}) {
        // Each file holds its own name, so reading it back proves that the right file was opened.
        // The temporary stream closes at the end of the statement, before the folder is listed.
        std::ofstream(dir.path() / name) << name;
    }
    int seen = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        const std::wstring wide = Zel::WidePath(entry.path());
        std::ifstream in(Zel::FileSystemPath(wide));
        std::string content;
        in >> content;
        EXPECT_EQ(content, entry.path().filename().string());
        ++seen;
    }
    // Without this count, a listing that returned nothing would pass.
    EXPECT_EQ(seen, 2);

    // The toolkit's own listing, as its file dialogs read folders: a name
    // that ends in the first byte of a sequence is listed too.
    Zel::UseFileNameEncoding();
    std::set<std::string> listed;
    for (const QString& name : QDir(Zel::QtFileName(dir.path())).entryList(QDir::Files)) {
        QFile file(Zel::QtFileName(dir.path()) + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << Zel::FileSystemPath(name).native();
        EXPECT_EQ(file.readAll().toStdString(), Zel::FileSystemPath(name).native());
        listed.insert(Zel::FileSystemPath(name).native());
    }
    EXPECT_EQ(listed, (std::set<std::string>{"lib-\xC3\xA9", "lib-\xE9"}));
}

// Text streams in the locale's encoding read a file piece by piece.
TEST(FileName, TheFileNameEncodingJoinsACharacterCutBetweenTwoPieces)
{
    Zel::UseFileNameEncoding();
    // The decoder comes from the locale's codec, so the file name encoding has to be set up first.
    const std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForLocale()->makeDecoder());
    QString text = decoder->toUnicode("caf\xC3", 4);
    // The 0xC3 held over from the first piece joins 0xA9 into one character. 0xE9 followed by "x"
    // starts no valid sequence and is escaped, while F0 9F 8E waits for the 0xAC of the last
    // piece.
    text += decoder->toUnicode("\xA9 \xE9x \xF0\x9F\x8E", 8);
    text += decoder->toUnicode("\xAC", 1);
    EXPECT_EQ(Zel::WideFromQt(text), L"caf\u00E9 \xDCE9x \U0001F3AC");
}

TEST(FileName, TextThatNoFileNameHoldsBecomesTheReplacementCharacter)
{
    // 0xD800 is a surrogate that escapes no byte, and 0x110000 lies one past the last Unicode code
    // point. Each becomes EF BF BD, the UTF-8 form of U+FFFD, so this direction loses information.
    EXPECT_EQ(Zel::FileNameBytes(std::wstring(L"a") + wchar_t(0xD800) + wchar_t(0x110000)), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace

namespace {

struct TypedName {
    std::wstring name;
    bool valid;
};

TEST(FileName, ATypedNameIsRefusedForEachRuleOfThePortableNames)
{
    // Length must be 1 to 255. "NUL.jyrt" is refused because "NUL" stands before its last dot,
    // whereas "CON.jyrt.bak" leaves "CON.jyrt", which is no device name. A space is refused at the
    // end but accepted inside.
    const TypedName cases[] = {
        {L"Launchpad Mini", true},
        {L"con", true},          // the device names are compared with their case
        {L"CONSOLE", true},
        {L"CON.jyrt.bak", true}, // only the part before the last "." is compared
        {L"v1.2 rig", true},
        {L"\u00e9t\u00e9", true},
        {std::wstring(255, L'a'), true},
        {std::wstring(256, L'a'), false},
        {L"", false},
        {L"CON", false},
        {L"NUL.jyrt", false},
        {L"COM1", false},
        {L"LPT9.txt", false},
        {L"a\\b", false},
        {L"a/b", false},
        {L"a<b", false},
        {L"a>b", false},
        {L"a:b", false},
        {L"a\"b", false},
        {L"a|b", false},
        {L"a?b", false},
        {L"a*b", false},
        {L"trailing ", false},
        {L"trailing\t", false},
        {L"trailing.", false},
        {L".", false},
    };
    for (const TypedName& c : cases) {
        EXPECT_EQ(Zel::IsValidFileName(c.name.c_str(), c.name.size()), c.valid) << Zel::FileNameBytes(c.name);
    }
}

} // namespace
