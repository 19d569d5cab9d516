#include <gtest/gtest.h>

#include <string>

#include <FreeImage.h>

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

// A one-colour picture of the size, saved as PNG; one bit a pixel keeps a
// very large one small to make and to store.
bool WriteFlatPng(const fs::path& file, int width, int height)
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 1);
    if (bitmap == nullptr) {
        return false;
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, file.c_str(), PNG_Z_BEST_SPEED) == TRUE;
    FreeImage_Unload(bitmap);
    return saved;
}

// A very large picture without its thumbnail holds up neither the load nor
// the ordinary file beside it: the load ends with the ordinary file's
// thumbnail made and the large one's not yet, which then comes with its slot.
TEST_F(LibraryFolderProgramTest, ALargePictureGetsItsThumbnailAfterTheLoad)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    WritePreferences("APPLICATIONMODE=\"0\"");
    const fs::path folder = LibraryRoot() / "001_Clips";
    fs::create_directories(folder);
    ASSERT_TRUE(WriteFlatPng(folder / "001_small.png", 64, 48));
    ASSERT_TRUE(WriteFlatPng(folder / "002_large.png", 20000, 20000));
    const fs::path smallThumbnail = folder / ".001_thumbnail.png";
    const fs::path largeThumbnail = folder / ".002_thumbnail.png";
    Start({"-fixture"});
    ASSERT_TRUE(WaitForLog("] Library Loaded!\n")) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(fs::exists(smallThumbnail));
    EXPECT_FALSE(fs::exists(largeThumbnail)) << "the load waited for the large picture";
    const std::string later = "] Loaded after the library: " + (folder / "002_large.png").string() + "\n";
    ASSERT_TRUE(WaitForLog(later, std::chrono::minutes(2))) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(fs::exists(largeThumbnail));
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_LT(log.find("] Library Loaded!\n"), log.find(later)) << log;
}

} // namespace
