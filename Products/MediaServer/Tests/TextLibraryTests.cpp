/*
 * Checks how the text library names, loads and saves its numbered entries. The file tests put XML
 * into the library root, the preferences folder or both, drop the singleton, load a new one and
 * compare the entries that are not empty with a map. Saves are checked in the written files and by
 * a further load. The root file is read in preference to the preferences copy, and a save writes
 * both while the root folder exists.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <map>
#include <string>

#include "File/ZelFileName.h"
#include "LibraryFileTestSupport.h"
#include "Model/TextLibrary.h"
#include "System/WideText.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TextSearch.h"

namespace {

// Each test works on the process-wide library instance, so anything a test keeps from it lasts
// until the next Reloaded() or TearDown.
class TextLibraryTest : public LibraryRootTest {
protected:
    void TearDown() override
    {
        // The instance goes before the base class takes its folders down, so the next test starts
        // with a new library.
        delete TextLibrary::Existing();
        LibraryRootTest::TearDown();
    }

    // Deleting the instance first makes what is read afterwards come from the files and not from
    // memory. A reference from an earlier call dangles once this runs again, so finish with the
    // old one first.
    static TextLibrary& Reloaded()
    {
        delete TextLibrary::Existing();
        TextLibrary* library = TextLibrary::Instance();
        library->Load();
        return *library;
    }

    static std::string Library(const std::string& children) { return "<Xev_Text>" + children + "</Xev_Text>"; }

    std::filesystem::path RootFile() const { return root_ / "TextLibrary.xml"; }
    std::filesystem::path PreferencesCopy() const { return prefs_ / "Zelkor Pravion_text_library.xml"; }
    std::string Lyrics() const { return root_.string() + "/Lyrics/"; }

    // The entries that are not empty.
    static std::map<int, std::wstring> Entries(const TextLibrary& library)
    {
        // Comparing the whole map also proves that no other entry was filled, which single
        // GetText() checks would not show.
        std::map<int, std::wstring> entries;
        for (int entry = 0; entry < TextLibrary::kEntryCount; ++entry) {
            if (!library.GetText(entry).empty()) {
                entries[entry] = library.GetText(entry);
            }
        }
        return entries;
    }
};

TEST(TextLibraryNames, OnlyBareNamesWithATextOrSubtitleEndingAreFiles)
{
    // The ending counts in any case but needs something before it: ".srt" is refused, while
    // "..txt" has a dot as its name and passes. A trailing space spoils the ending, and a slash or
    // a backslash anywhere makes the text no bare name.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"notes.TXT", true},  {L"a.srt", true},      {L"song.Srt", true},  {L".srt", false},
        {L"x.txt ", false},    {L"txt", false},       {L"notes.doc", false}, {L"Hello world", false},
        {L"../x.txt", false},  {L"a/b.txt", false},   {L"a\\b.txt", false}, {L"/etc/x.txt", false},
        {L"..txt", true},      {L"", false},          {nullptr, false},
    };
    for (const auto& [text, file] : cases) {
        // The null case is told apart because a std::wstring must not be built from a null
        // pointer.
        EXPECT_EQ(TextLibrary::IsTextFilePath(text), file) << (text != nullptr ? testing::PrintToString(std::wstring(text)) : "null");
    }
}

TEST_F(TextLibraryTest, AFileEntryIsLabelledWithItsPathInTheLyricsFolderAndOthersWithTheirText)
{
    TextLibrary* library = TextLibrary::Instance();
    // The number in a label is padded to three digits, so entry 12 with "notes.TXT" gives
    // "012_notes.TXT". Text that is no bare file name comes back unchanged.
    const struct {
        int entry;
        const wchar_t* text;
        std::string label;
    } cases[] = {
        {12, L"notes.TXT", Lyrics() + "012_notes.TXT"},
        {255, L"x.txt", Lyrics() + "255_x.txt"},
        {0, L"a.srt", Lyrics() + "000_a.srt"},
        {3, L".srt", ".srt"},
        {4, L"../x.txt", "../x.txt"},
        {5, L"a/b.txt", "a/b.txt"},
        {6, L"Chorus \u00e9t\u00e9", "Chorus \xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) {
        library->SetText(c.entry, c.text);
        EXPECT_EQ(library->GetEntryLabel(c.entry), Utf8ToWide(c.label)) << c.entry;
        // A label differs from its text exactly when the entry is a file, so the one expectation
        // serves both checks: ".srt" is labelled ".srt" and is no file entry.
        EXPECT_EQ(library->IsTextFileEntry(c.entry), Utf8ToWide(c.label) != c.text) << c.entry;
    }
    // Whatever name it is handed, a label stays directly in the lyrics folder.
    EXPECT_EQ(TextLibrary::FormatFileEntryLabel(7, L"../../etc/x.txt"), Utf8ToWide(Lyrics() + "007_x.txt"));
    // Entry 255 was accepted above, so 256 is the first number past the table. Setting such an
    // entry is ignored, and reading it gives empty text.
    for (const int entry : {-1, 256, 382}) {
        library->SetText(entry, L"y.txt");
        EXPECT_EQ(library->GetText(entry), L"") << entry;
        EXPECT_EQ(library->GetEntryLabel(entry), L"") << entry;
        EXPECT_EQ(TextLibrary::FormatFileEntryLabel(entry, L"y.txt"), L"") << entry;
    }
}

TEST_F(TextLibraryTest, EntriesAreTakenAsTheirAttributesCome)
{
    // IDs follow the C prefixes: "0xFF" is 255 and "010" is octal 8. 4294967296 is 2 to the 32nd
    // and would turn into entry 0 if cut to 32 bits, so it has to be dropped. VALUE_BYTES counts
    // while VALUE is still the shown form of those bytes: "a%E9.txt" is shown as "a", U+FFFD,
    // ".txt", so a VALUE of "b.txt" wins over it. An incomplete escape such as "%E" also leaves
    // VALUE in force.
    const struct {
        const char* what;
        std::string children;
        std::map<int, std::wstring> entries;
    } cases[] = {
        {"ID before VALUE", R"(<TEXT ID="3" VALUE="three"/>)", {{3, L"three"}}},
        {"VALUE before ID", R"(<TEXT VALUE="four" ID="4"/>)", {{4, L"four"}}},
        {"the later of one ID wins", R"(<TEXT ID="9" VALUE="a"/><TEXT ID="9" VALUE="b"/>)", {{9, L"b"}}},
        {"IDs outside the table", R"(<TEXT ID="256" VALUE="a"/><TEXT ID="-1" VALUE="b"/><TEXT ID="4294967296" VALUE="c"/>)", {}},
        {"IDs read like C literals", R"(<TEXT ID="0xFF" VALUE="last"/><TEXT ID="010" VALUE="eight"/>)", {{255, L"last"}, {8, L"eight"}}},
        {"no ID or no VALUE", R"(<TEXT VALUE="a"/><TEXT ID="2"/>)", {}},
        {"other elements", R"(<TEXTS><TEXT ID="1" VALUE="a"/></TEXTS><NOTE ID="2" VALUE="b"/>)", {}},
        {"text beyond ASCII", "<TEXT ID=\"1\" VALUE=\"\xC3\xA9t\xC3\xA9 &amp; \xE2\x82\xAC\"/>", {{1, L"\u00e9t\u00e9 & \u20ac"}}},
        {"a name's bytes outside UTF-8", "<TEXT ID=\"1\" VALUE=\"a\xEF\xBF\xBD.txt\" VALUE_BYTES=\"a%E9.txt\"/>",
         {{1, Zel::WideFileName("a\xE9.txt")}}},
        {"the bytes before the VALUE", "<TEXT VALUE_BYTES=\"a%e9%25.txt\" ID=\"1\" VALUE=\"a\xEF\xBF\xBD%.txt\"/>",
         {{1, Zel::WideFileName("a\xE9%.txt")}}},
        {"a VALUE changed by hand since", "<TEXT ID=\"1\" VALUE=\"b.txt\" VALUE_BYTES=\"a%E9.txt\"/>", {{1, L"b.txt"}}},
        {"bytes cut short", "<TEXT ID=\"1\" VALUE=\"a\xEF\xBF\xBD\" VALUE_BYTES=\"a%E\"/>", {{1, L"a\uFFFD"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The root file is replaced for each case and nothing is saved in between, so no entry of
        // one case can reach the next.
        ASSERT_TRUE(ZelTest::WriteFileBytes(RootFile(), Library(c.children)));
        EXPECT_EQ(Entries(Reloaded()), c.entries);
    }
}

// An entry naming a lyrics file keeps the name's bytes through a save and
// a load in any locale. The file shows each byte outside UTF-8 as U+FFFD
// and holds the exact name beside it.
TEST_F(TextLibraryTest, AFileEntryOfAnyNameComesBackByteForByteAfterASave)
{
    // The stored text of the first case runs up to the closing "/>", which proves that a name in
    // valid UTF-8 gets no VALUE_BYTES. In the last case the bytes FF and FE become two U+FFFD in
    // VALUE, and the per cent sign is written as "%25" in VALUE_BYTES but stays plain in VALUE.
    const struct {
        const char* what;
        std::string name;
        std::string stored;
    } cases[] = {
        {"an accent", "chanson-\xC3\xA9.txt", "VALUE=\"chanson-\xC3\xA9.txt\" />"},
        {"a byte outside UTF-8", "chanson-\xE9.txt",
         "VALUE=\"chanson-\xEF\xBF\xBD.txt\" VALUE_BYTES=\"chanson-%E9.txt\" />"},
        {"both and a per cent sign", "100% \xC3\xA9t\xC3\xA9 \xFF\xFE.srt",
         "VALUE=\"100% \xC3\xA9t\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD.srt\" VALUE_BYTES=\"100%25 \xC3\xA9t\xC3\xA9 %FF%FE.srt\" />"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        // The locale belongs to the whole process, so it is put back to "C" after the loops.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::wstring entry = Zel::WideFileName(c.name);
            TextLibrary::Instance()->SetText(7, entry);
            ASSERT_TRUE(TextLibrary::Instance()->Save());
            for (const std::filesystem::path& file : {RootFile(), PreferencesCopy()}) {
                const std::string text = Utf16FileAsUtf8(file);
                EXPECT_NE(text.find("<TEXT ID=\"7\" " + c.stored), std::string::npos) << file << text;
            }
            TextLibrary& library = Reloaded();
            EXPECT_EQ(library.GetText(7), entry);
            EXPECT_EQ(Zel::FileNameBytes(library.GetEntryLabel(7)), Lyrics() + "007_" + c.name);
            // The preferences copy alone gives the same.
            std::filesystem::remove(RootFile());
            // This call deletes the object that the reference above names, so that reference must
            // not be used from here on. The save of the next case writes the root file again.
            EXPECT_EQ(Reloaded().GetText(7), entry);
        }
    }
    std::setlocale(LC_ALL, "C");
}

TEST_F(TextLibraryTest, WithNeitherFileTheThreeDefaultTextsAreWrittenToBoth)
{
    TextLibrary& library = Reloaded();
    // With no file to load, entries 0 to 2 get their defaults and the rest of the table stays
    // empty.
    EXPECT_EQ(Entries(library), (std::map<int, std::wstring>{
                                    {0, L"0 - "}, {1, L"1 - Text library"}, {2, L"2 - Enter your text"}}));
    ASSERT_TRUE(library.Save());
    for (const std::filesystem::path& file : {RootFile(), PreferencesCopy()}) {
        const std::string text = Utf16FileAsUtf8(file);
        EXPECT_EQ(ZelTest::CountOccurrences(text, "<TEXT "), 3) << file << text;
        EXPECT_NE(text.find("<TEXT ID=\"2\" VALUE=\"2 - Enter your text\""), std::string::npos) << text;
    }
    // Saved texts read back the same.
    library.SetText(200, L"\u00e9t\u00e9 \"quoted\" <b>");
    ASSERT_TRUE(library.Save());
    // With the root file gone, the text can come back only from the preferences copy. Its quotes
    // and angle brackets also show that the save escapes what XML reserves.
    std::filesystem::remove(RootFile());
    EXPECT_EQ(Reloaded().GetText(200), L"\u00e9t\u00e9 \"quoted\" <b>");
}

TEST_F(TextLibraryTest, TheRootFileComesFirstAndThePreferencesCopyStandsInForIt)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(PreferencesCopy(), Library(R"(<TEXT ID="1" VALUE="old place"/>)")));
    EXPECT_EQ(Entries(Reloaded()), (std::map<int, std::wstring>{{1, L"old place"}}));
    // Found only in the preferences folder, it reaches the root at the next save.
    ASSERT_TRUE(TextLibrary::Instance()->Save());
    EXPECT_NE(Utf16FileAsUtf8(RootFile()).find("VALUE=\"old place\""), std::string::npos);

    // The preferences copy still says "old place", so reading "root" shows which of the two files
    // wins.
    ASSERT_TRUE(ZelTest::WriteFileBytes(RootFile(), Library(R"(<TEXT ID="1" VALUE="root"/>)")));
    EXPECT_EQ(Entries(Reloaded()), (std::map<int, std::wstring>{{1, L"root"}}));
}

TEST_F(TextLibraryTest, AnUnusableRootFileIsKeptAsBadAndThePreferencesCopyIsRead)
{
    // The first text never closes its root element and fails in the parser. The second is
    // well-formed but has another root element, so it is turned down only after parsing.
    const struct {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"not well-formed", R"(<Xev_Text><TEXT ID="1" VALUE="mine"/>)", "Error parsing "},
        {"without its root", R"(<Xev_Time><TEXT ID="1" VALUE="mine"/></Xev_Time>)", "could not find text library master node"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the root removes the ".bad" file of the case before, which could otherwise pass
        // for this one's.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        ASSERT_TRUE(ZelTest::WriteFileBytes(RootFile(), c.bytes));
        ASSERT_TRUE(ZelTest::WriteFileBytes(PreferencesCopy(), Library(R"(<TEXT ID="5" VALUE="copy"/>)")));
        TextLibrary& library = Reloaded();
        EXPECT_EQ(Entries(library), (std::map<int, std::wstring>{{5, L"copy"}}));
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
        const std::filesystem::path kept = root_ / "TextLibrary.xml.bad";
        EXPECT_EQ(ZelTest::ReadFileBytes(kept), c.bytes);
        // The save writes a new root file, and the bytes set aside must outlast it.
        ASSERT_TRUE(library.Save());
        EXPECT_EQ(ZelTest::ReadFileBytes(kept), c.bytes);
    }
}

TEST_F(TextLibraryTest, AnUnusablePreferencesCopyIsKeptTooBeforeTheDefaultsReplaceIt)
{
    // There is no root file here, so the broken copy is the only source and the defaults take
    // over. Without the ".bad" file the save would destroy the user's text for good.
    const std::string bytes = "<Xev_Text><TEXT";
    ASSERT_TRUE(ZelTest::WriteFileBytes(PreferencesCopy(), bytes));
    TextLibrary& library = Reloaded();
    EXPECT_EQ(library.GetText(1), L"1 - Text library");
    ASSERT_TRUE(library.Save());
    EXPECT_EQ(ZelTest::ReadFileBytes(prefs_ / "Zelkor Pravion_text_library.xml.bad"), bytes);
}

TEST_F(TextLibraryTest, WithoutTheLibraryRootOnlyThePreferencesCopyIsUsed)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(PreferencesCopy(), Library(R"(<TEXT ID="1" VALUE="prefs"/>)")));
    // The new root names a folder that does not exist. The save still counts as a success with the
    // preferences copy alone, and it must not create the folder.
    SetRoot(dir_.path() / "elsewhere");
    TextLibrary& library = Reloaded();
    EXPECT_EQ(Entries(library), (std::map<int, std::wstring>{{1, L"prefs"}}));
    library.SetText(2, L"more");
    EXPECT_TRUE(library.Save());
    EXPECT_NE(Utf16FileAsUtf8(PreferencesCopy()).find("VALUE=\"more\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "elsewhere"));
}

TEST_F(TextLibraryTest, AFailedSaveIsLoggedAsAnErrorAndTheOtherFileIsStillWritten)
{
    TextLibrary& library = Reloaded();
    // A directory under the copy's name cannot be written as a file, so this half of the save
    // fails. It is made after the load, which therefore still gives the three defaults counted in
    // the root file below.
    std::filesystem::create_directories(PreferencesCopy());
    EXPECT_FALSE(library.Save());
    EXPECT_NE(LogText().find("Could not save \"" + PreferencesCopy().string() + "\""), std::string::npos)
        << LogText();
    EXPECT_EQ(ZelTest::CountOccurrences(Utf16FileAsUtf8(RootFile()), "<TEXT "), 3);
}

} // namespace
