#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PravionProgramFixture.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

using namespace PravionProgram;

class LibraryRootTest : public ProgramTest {
protected:
    // The crash folder beside the log holds no report, whole or begun.
    void ExpectNoCrashReport()
    {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(state_ / "Zelkor" / "Pravion" / "crashlogs", error)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with("crash-") || name.starts_with(".crash-")) << entry.path();
        }
    }
};

TEST_F(LibraryRootTest, ARootWithANameBeyondAsciiLoadsInTheCLocale)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    libraryRoot_ = dir_.path() / "lib-\xC3\xA9";
    WritePreferences("");
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_NE(ZelTest::ReadFileBytes(LogFile()).find("] Media Library path: " + LibraryRoot().string() + "\n"),
              std::string::npos)
        << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(fs::exists(LibraryRoot() / "255_Masks" / "001_Circle.png"));
    ExpectNoCrashReport();
}

TEST_F(LibraryRootTest, AMissingRootIsToldAndNeverMadeAgain)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    libraryRoot_ = dir_.path() / "unmounted" / "show";
    WritePreferencesNamingTheRoot();
    Start();
    const std::string message = "Error: Media Library root folder cannot be located: \"" + LibraryRoot().string() + "\"";
    ASSERT_TRUE(WaitForLog(message)) << ZelTest::ReadFileBytes(output_);
    EXPECT_FALSE(fs::exists(dir_.path() / "unmounted"));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_FALSE(fs::exists(dir_.path() / "unmounted"));
    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(LogFile()),
                        {message, "] Quit signal during start-up\n", "] BootApp::OnExit\n", "] Releasing Log\n"}));
}

struct PromptCase {
    const char* name;
    int signal;
};

class FirstStartPromptTest : public LibraryRootTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(FirstStartPromptTest, AQuitSignalWhileTheRootIsAskedForEndsInOrderWithStatus0)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    freshUserFolders_ = true;
    Start();
    ASSERT_TRUE(WaitForLog("] You will now choose the Media Library root folder.")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(program_->Signal(GetParam().signal));
    EXPECT_EQ(program_->WaitForExitCode(25s), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(LogFile()), {"] You will now choose the Media Library root folder.",
                                                            "] Quit signal during start-up\n", "] BootApp::OnExit\n",
                                                            "] Releasing Log\n"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, FirstStartPromptTest,
                         testing::Values(PromptCase{"SIGTERM", SIGTERM}, PromptCase{"SIGINT", SIGINT}),
                         [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

} // namespace
