#include <gtest/gtest.h>

#include <string>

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

} // namespace
