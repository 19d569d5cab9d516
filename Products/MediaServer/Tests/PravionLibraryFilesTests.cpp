#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <FreeImage.h>

#include "CITPTestConsole.h"
#include "PravionDialogFixture.h"
#include "ZelTest/PravionProgram.h"
#include "Utf16File.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/HttpClient.h"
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

// Whether a show-control console gets the server's information on the
// CITP port.
bool CitpServerAnswers()
{
    return ZelTest::WaitUntil(
        [] {
            CITPTest::Console console(4811);
            if (!console.IsConnected()) {
                return false;
            }
            return ZelTest::WaitUntil(
                [&] {
                    console.Receive();
                    for (const CITPTest::Message& message : console.Messages()) {
                        if (message.Type() == "SInf") {
                            return true;
                        }
                    }
                    return false;
                },
                5s, 50ms);
        },
        30s, 100ms);
}

// Files of every kind that take no slot: each is logged with what is true
// of it, the start ends, the hub and the CITP port answer with nobody at the
// keyboard, and the notice comes after the start, not again while the
// folder stays as it is, and again once it changes.
TEST_F(LibraryFolderProgramTest, FilesThatTakeNoSlotHoldUpNothingAndAreToldOncePerChange)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    WritePreferences("APPLICATIONMODE=\"0\"");
    const fs::path folder = LibraryRoot() / "001_Clips";
    fs::create_directories(folder);
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / "001_a.txt", "a"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / "007_a.txt", "a"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / ".hidden.txt", "h"));
    const std::vector<std::pair<std::string, std::string>> stray = {
        {"readme.txt", "it is not a slot file"},
        {"Thumbs.db", "it is not a slot file"},
        {"000_x.png", "it is not a slot file"},
        {"256_x.png", "it is not a slot file"},
    };
    for (const auto& [name, reason] : stray) {
        ASSERT_TRUE(ZelTest::WriteFileBytes(folder / name, "x"));
    }
    // The one of the two listed second takes no slot.
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / "007_b.txt", "b"));
    const auto run = [&] {
        Start({"-fixture"});
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(LogFile());
        ZelTest::HttpClient client;
        const ZelTest::HttpReply listing =
            client.Get("http://127.0.0.1:4567/depotry/library.json?ver=281474976710656");
        EXPECT_EQ(listing.status, 200);
        EXPECT_NE(listing.body.find("\"slot\":7"), std::string::npos) << listing.body;
        EXPECT_TRUE(CitpServerAnswers());
    };

    run();
    const std::string told = "] 5 files of the library take no slot; the other files play as usual.\n";
    EXPECT_TRUE(WaitForWindow("Media Library")) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    std::string log = ZelTest::ReadFileBytes(LogFile());
    for (const auto& [name, reason] : stray) {
        EXPECT_EQ(ZelTest::CountOccurrences(log, "] " + folder.string() + ": \"" + name + "\" takes no slot: " +
                                                     reason),
                  1)
            << name << "\n" << log;
    }
    // The per-file lines, not the notice's copy of them.
    const auto told7 = [&](const char* name, const char* holder) {
        return ZelTest::CountOccurrences(log, "] " + folder.string() + ": \"" + name + "\" takes no slot: slot 7 holds \"" +
                                                  holder + "\"\n") == 1;
    };
    const bool aFirst = told7("007_b.txt", "007_a.txt");
    const bool bFirst = told7("007_a.txt", "007_b.txt");
    EXPECT_NE(aFirst, bFirst) << log;
    EXPECT_TRUE(InOrder(log, {"] Library Loaded!\n", told}));
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Message box"), 0) << log;
    EXPECT_EQ(log.find("hidden"), std::string::npos) << log;

    fs::remove(LogFile());
    run();
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(log.find(told), std::string::npos) << log;
    EXPECT_NE(log.find("] 5 files of the library take no slot, as at the last start\n"), std::string::npos) << log;

    fs::remove(folder / "Thumbs.db");
    fs::remove(folder / "256_x.png");
    fs::remove(folder / "000_x.png");
    fs::remove(folder / "007_b.txt");
    fs::remove(LogFile());
    run();
    EXPECT_TRUE(WaitForWindow("Media Library")) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_NE(log.find("] 1 file of the library takes no slot; the other files play as usual.\n"), std::string::npos) << log;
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
