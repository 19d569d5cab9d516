/*
 * Checks how TimeCodeLibrary loads and saves its table of 128 times and one offset as XML. Most
 * tests write a file into a temporary library root or save one, then call Reloaded, which replaces
 * the single library object and loads again, so that values can only come from the file. The rest
 * cover files that cannot be used, saves that must fail and entries outside the table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "LibraryFileTestSupport.h"
#include "Model/TimeCodeLibrary.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TextSearch.h"

namespace {

class TimeCodeLibraryTest : public LibraryRootTest {
protected:
    void TearDown() override
    {
        // The library is one shared object, so it is removed after each test to keep its entries
        // from reaching the next. Existing may give null, which delete accepts.
        delete TimeCodeLibrary::Existing();
        LibraryRootTest::TearDown();
    }

    // A fresh library, as at the next start.
    static TimeCodeLibrary& Reloaded()
    {
        // Without this, Instance would hand back the object that still holds the old entries, and
        // the file would not be tested. References from an earlier call are invalid afterwards.
        delete TimeCodeLibrary::Existing();
        TimeCodeLibrary* library = TimeCodeLibrary::Instance();
        library->Load();
        return *library;
    }

    void WriteFile(const std::string& children)
    {
        ASSERT_TRUE(ZelTest::WriteFileBytes(File(), "<Xev_Time>" + children + "</Xev_Time>"));
    }

    std::filesystem::path File() const { return root_ / "TimeCodeLibrary.xml"; }

    // The entries that are not 0.
    static std::map<int, float> Entries(const TimeCodeLibrary& library)
    {
        std::map<int, float> entries;
        for (int entry = 0; entry < TimeCodeLibrary::kEntryCount; ++entry) {
            // Leaving out zeros lets a test compare the whole table with a short list, so a stray
            // value in any other entry fails too.
            if (library.GetTime(entry) != 0.0f) {
                entries[entry] = library.GetTime(entry);
            }
        }
        return entries;
    }
};

TEST_F(TimeCodeLibraryTest, ASavedTableReadsBackWholeWithEveryTimeWrittenAsTwelveDecimals)
{
    TimeCodeLibrary* library = TimeCodeLibrary::Instance();
    library->Load();
    library->SetTime(0, 3723.45f);
    library->SetTime(5, 12.34f);
    library->SetTime(127, 86399.99f);
    library->SetOffset(-7);
    ASSERT_TRUE(library->Save());

    const std::string text = Utf16FileAsUtf8(File());
    // All 128 entries are written, including those that are 0.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "<Time "), 128) << text;
    EXPECT_LT(text.find("<Offset VALUE=\"-7\""), text.find("<Time ")) << text;
    // The nearest float to 3723.45 is 3723.449951171875, and twelve decimals are enough to read
    // the same float back.
    EXPECT_NE(text.find("<Time ID=\"0\" VALUE=\"3723.449951171875\""), std::string::npos) << text;
    EXPECT_NE(text.find("<Time ID=\"5\" VALUE=\"12.340000152588\""), std::string::npos) << text;
    EXPECT_NE(text.find("<Time ID=\"127\" VALUE=\"86399.992187500000\""), std::string::npos) << text;
    EXPECT_NE(text.find("<Time ID=\"1\" VALUE=\"0.000000000000\""), std::string::npos) << text;

    const TimeCodeLibrary& again = Reloaded();
    EXPECT_EQ(Entries(again), (std::map<int, float>{{0, 3723.45f}, {5, 12.34f}, {127, 86399.99f}}));
    EXPECT_EQ(again.GetOffset(), -7);
}

struct FileCase {
    const char* what;
    const char* children;
    std::map<int, float> entries;
    int offset;
};

TEST_F(TimeCodeLibraryTest, EntriesAreTakenAsTheirAttributesComeAndOthersAreLeftAlone)
{
    // The expected entries list only values other than 0, so an empty list means that nothing was
    // stored or that 0 was. 4294967297 is 2 to the power of 32 plus 1 and would become ID 1 if it
    // were cut to 32 bits. "010" is octal and gives 8. An element without VALUE sets its entry
    // back to 0, while an offset that is too large stops at 2147483647.
    const FileCase cases[] = {
        {"ID before VALUE", R"(<Time ID="3" VALUE="1.5"/>)", {{3, 1.5f}}, 0},
        {"VALUE before ID", R"(<Time VALUE="2.5" ID="4"/>)", {{4, 2.5f}}, 0},
        {"the later of one ID wins", R"(<Time ID="9" VALUE="1"/><Time ID="9" VALUE="2"/>)", {{9, 2.0f}}, 0},
        {"IDs outside the table", R"(<Time ID="128" VALUE="1"/><Time ID="-1" VALUE="1"/>)", {}, 0},
        {"an ID past 32 bits", R"(<Time ID="4294967297" VALUE="1"/>)", {}, 0},
        {"IDs read like C literals", R"(<Time ID="0x10" VALUE="1"/><Time ID="010" VALUE="2"/>)", {{16, 1.0f}, {8, 2.0f}}, 0},
        {"no VALUE gives 0", R"(<Time ID="2" VALUE="5"/><Time ID="2"/>)", {}, 0},
        {"text is no number", R"(<Time ID="2" VALUE="soon"/><Time ID="3" VALUE="inf"/>)", {}, 0},
        {"the offset", R"(<Offset VALUE="0x0A"/><Offset VALUE="-3"/>)", {}, -3},
        {"an offset past 32 bits", R"(<Offset VALUE="99999999999"/>)", {}, 2147483647},
        {"other elements", R"(<Times><Time ID="1" VALUE="1"/></Times><Note ID="2" VALUE="3"/>)", {}, 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.children);
        const TimeCodeLibrary& library = Reloaded();
        EXPECT_EQ(Entries(library), c.entries);
        EXPECT_EQ(library.GetOffset(), c.offset);
    }
}

TEST_F(TimeCodeLibraryTest, AFileOfThreeTimesIsSavedWithAllOfThem)
{
    WriteFile(R"(<Offset VALUE="2"/><Time ID="0" VALUE="1"/><Time ID="64" VALUE="2"/><Time ID="127" VALUE="3"/>)");
    TimeCodeLibrary& library = Reloaded();
    ASSERT_TRUE(library.Save());
    const std::string text = Utf16FileAsUtf8(File());
    EXPECT_EQ(ZelTest::CountOccurrences(text, "<Time "), 128) << text;
    // Three of the 128 entries have a value, which leaves 125 zeros.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "VALUE=\"0.000000000000\""), 125) << text;
    EXPECT_EQ(Entries(Reloaded()), (std::map<int, float>{{0, 1.0f}, {64, 2.0f}, {127, 3.0f}}));
}

TEST_F(TimeCodeLibraryTest, EntriesOutsideTheTableReadAsZeroAndTakeNothing)
{
    TimeCodeLibrary* library = TimeCodeLibrary::Instance();
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int before the sign is applied.
    for (const int entry : {-1, 128, 255, -2147483647 - 1}) {
        library->SetTime(entry, 4.0f);
        EXPECT_EQ(library->GetTime(entry), 0.0f) << entry;
    }
    EXPECT_TRUE(Entries(*library).empty());
}

struct BadCase {
    const char* what;
    const char* bytes;
    const char* logged;
};

TEST_F(TimeCodeLibraryTest, AFileThatCannotBeUsedIsKeptAsBadAndNotOverwritten)
{
    // The first text lacks its closing root tag and fails in the parser. The second parses but has
    // another root name, so it fails one step later with its own message.
    const BadCase cases[] = {
        {"not well-formed", R"(<Xev_Time><Time ID="1" VALUE="1.0"/>)", "Error parsing "},
        {"without its root", R"(<Xev_Text><Time ID="1" VALUE="1.0"/></Xev_Text>)", "could not find time library master node"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the root removes the ".bad" file of the case before, which could otherwise pass
        // for this one's.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        ASSERT_TRUE(ZelTest::WriteFileBytes(File(), c.bytes));
        TimeCodeLibrary& library = Reloaded();
        EXPECT_TRUE(Entries(library).empty());
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
        const std::filesystem::path kept = root_ / "TimeCodeLibrary.xml.bad";
        EXPECT_EQ(ZelTest::ReadFileBytes(kept), c.bytes);

        // The shutdown's save writes a new file beside the kept one.
        ASSERT_TRUE(library.Save());
        EXPECT_EQ(ZelTest::ReadFileBytes(kept), c.bytes);
        EXPECT_EQ(ZelTest::CountOccurrences(Utf16FileAsUtf8(File()), "<Time "), 128);
    }
}

TEST_F(TimeCodeLibraryTest, AFailedSaveIsLoggedAsAnError)
{
    TimeCodeLibrary* library = TimeCodeLibrary::Instance();
    library->Load();
    // A folder where the file should be cannot be replaced.
    std::filesystem::create_directories(File());
    EXPECT_FALSE(library->Save());
    EXPECT_NE(LogText().find("Could not save \"" + File().string() + "\""), std::string::npos) << LogText();
}

TEST_F(TimeCodeLibraryTest, ATableThatWasNeverLoadedIsNotSavedOverTheFile)
{
    const std::string file = R"(<Xev_Time><Time ID="1" VALUE="1.0"/></Xev_Time>)";
    ASSERT_TRUE(ZelTest::WriteFileBytes(File(), file));
    // Load was never called, so saving would replace the user's entries with an empty table. Save
    // must refuse and leave the bytes as they are.
    EXPECT_FALSE(TimeCodeLibrary::Instance()->Save());
    EXPECT_EQ(ZelTest::ReadFileBytes(File()), file);
}

TEST_F(TimeCodeLibraryTest, WithoutTheLibraryRootNothingIsReadOrWritten)
{
    // The file is written before the root moves, so an entry that shows up would mean the old
    // folder was read.
    WriteFile(R"(<Time ID="1" VALUE="1.0"/>)");
    SetRoot(dir_.path() / "elsewhere");
    TimeCodeLibrary& library = Reloaded();
    EXPECT_TRUE(Entries(library).empty());
    EXPECT_FALSE(library.Save());
    // Save must not create the folder either.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "elsewhere"));
}

} // namespace
