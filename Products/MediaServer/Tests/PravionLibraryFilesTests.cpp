#include <gtest/gtest.h>

#include <string>

#include "PravionDialogFixture.h"
#include "ZelTest/PravionProgram.h"
#include "Utf16File.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/TextSearch.h"

namespace {

using namespace PravionProgram;

// One run of the program over the library root's time-code file: what the
// shutdown left in it and beside it.
class TimeCodeFileProgramTest : public ProgramTest {
protected:
    fs::path File() const { return LibraryRoot() / "TimeCodeLibrary.xml"; }

    void RunOnce()
    {
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    }
};

TEST_F(TimeCodeFileProgramTest, StoredPositionsAndTheOffsetSurviveARun)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("");
    ASSERT_TRUE(ZelTest::WriteFileBytes(
        File(), R"(<Xev_Time><Offset VALUE="5"/><Time VALUE="1.5" ID="3"/><Time ID="127" VALUE="99.25"/></Xev_Time>)"));
    RunOnce();

    const std::string text = Utf16FileAsUtf8(File());
    EXPECT_EQ(ZelTest::CountOccurrences(text, "<Time "), 128) << text;
    EXPECT_NE(text.find("<Offset VALUE=\"5\""), std::string::npos) << text;
    EXPECT_NE(text.find("<Time ID=\"3\" VALUE=\"1.500000000000\""), std::string::npos) << text;
    EXPECT_NE(text.find("<Time ID=\"127\" VALUE=\"99.250000000000\""), std::string::npos) << text;
}

TEST_F(TimeCodeFileProgramTest, AnUnreadableFileIsKeptAsBadAndTheShutdownWritesANewOne)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    WritePreferences("");
    const std::string broken = R"(<Xev_Time><Offset VALUE="5"/><Time ID="3" VALUE="1.5")";
    ASSERT_TRUE(ZelTest::WriteFileBytes(File(), broken));
    RunOnce();

    EXPECT_EQ(ZelTest::ReadFileBytes(LibraryRoot() / "TimeCodeLibrary.xml.bad"), broken);
    const std::string text = Utf16FileAsUtf8(File());
    EXPECT_EQ(ZelTest::CountOccurrences(text, "VALUE=\"0.000000000000\""), 128) << text;
    EXPECT_NE(text.find("<Offset VALUE=\"0\""), std::string::npos) << text;
}

using LibraryFolderProgramTest = DialogProgramTest;

// A folder with more files than slots: the files that take no slot are
// counted once in the log and once in the library's notice, with the folder.
TEST_F(LibraryFolderProgramTest, FilesBeyondTheSlotsAreToldOnceInTheLogAndTheNotice)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    WritePreferences("APPLICATIONMODE=\"0\"");
    const fs::path folder = LibraryRoot() / "001_Clips";
    fs::create_directories(folder);
    // Two slot files (that they cannot be opened is told apart); then what
    // takes no slot: numbers past 255 and a name without a number. Hidden
    // files do not count.
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / "001_a.txt", "a"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / "255_z.txt", "z"));
    for (int n = 256; n < 296; ++n) {
        ASSERT_TRUE(ZelTest::WriteFileBytes(folder / (std::to_string(n) + "_more.txt"), "x"));
    }
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / "notes.txt", "n"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / ".hidden.txt", "h"));
    Start({"-fixture"});
    const std::string line =
        "] " + folder.string() + ": 41 files left out (only files named 001_ to 255_ take a slot, one each)\n";
    const std::string notice = "] Some files of the library were left out: a folder holds 255 files at most, one per "
                               "slot, named 001_ to 255_.\n" +
                               folder.string() + ": 41 files\n";
    ASSERT_TRUE(WaitForLog(notice)) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(Answer("Media Library", "Return"));
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(ZelTest::CountOccurrences(log, line), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "files left out"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Some files of the library were left out"), 1) << log;
}

} // namespace
