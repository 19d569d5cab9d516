#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PravionDialogFixture.h"
#include "ZelTest/PrivateMounts.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace PravionProgram;

using LibraryRootTest = DialogProgramTest;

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

TEST_F(LibraryRootTest, AReadOnlyRootIsToldInTheLogAndInAReadableBoxThatAQuitSignalEnds)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Root ignores file modes: the root lies on a read-only mount instead.
    ZelTest::PrivateMounts mounts;
    if (!mounts.Entered()) {
        GTEST_SKIP() << mounts.Problem();
    }
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    WritePreferences("");
    ASSERT_TRUE(mounts.MakeReadOnly(LibraryRoot())) << mounts.Problem();
    Start();
    const std::string error = "Error: Directory '" + (LibraryRoot() / "255_Masks").string() +
        "' couldn't be created (error 30: Read-only file system)";
    ASSERT_TRUE(WaitForLog(error)) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitForWindow("Error")) << ZelTest::ReadFileBytes(output_);

    // Readable: a light face with dark writing, not a black square. A window
    // just mapped is black until its first paint.
    ZelTest::CapturedWindow box;
    const auto readable = [&] {
        box = ZelTest::CaptureWindowTitled("Error");
        size_t light = 0;
        size_t dark = 0;
        for (const ZelTest::Bgra& pixel : box.pixels) {
            const int level = (pixel.r + pixel.g + pixel.b) / 3;
            light += level > 200 ? 1 : 0;
            dark += level < 100 ? 1 : 0;
        }
        return light > box.pixels.size() / 2 && dark > 100 && dark < box.pixels.size() / 4;
    };
    EXPECT_TRUE(ZelTest::WaitUntil(readable, 10s, 100ms)) << box.width << "x" << box.height;

    // The box holds the program until a quit signal ends it; what the
    // toolkit says after the windows are released goes to the log alone.
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    const std::string output = ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(LogFile()),
                        {"] Toolkit: " + error, "] BootApp::OnExit\n", "] Releasing Log\n"}));
    ExpectNoCrashReport();
}

TEST_F(LibraryRootTest, TheOutputsOfTheRootTheLibraryTakesAreRead)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    freshUserFolders_ = true;
    // It cannot be parsed, so whoever reads it keeps it aside.
    fs::create_directories(DefaultLibraryRoot());
    ASSERT_TRUE(ZelTest::WriteFileBytes(DefaultLibraryRoot() / "Outputs.xml", "<Outputs><Surface"));
    Start();
    // The default folder stays the root when the chooser is cancelled.
    ASSERT_TRUE(Answer("Media Library", "Return")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(Answer("Select MediaLibrary folder", "Escape")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_NE(ZelTest::ReadFileBytes(LogFile()).find("] Media Library path: " + DefaultLibraryRoot().string()),
              std::string::npos);
    EXPECT_TRUE(fs::exists(DefaultLibraryRoot() / "Outputs.xml.bad"));
    EXPECT_TRUE(fs::is_directory(DefaultLibraryRoot() / "Mirovane"));
}

struct PromptCase {
    const char* name;
    int signal;
    // Whether the signal comes while the folder chooser is open, after the
    // message before it was answered.
    bool inTheChooser;
};

class FirstStartPromptTest : public LibraryRootTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(FirstStartPromptTest, AQuitSignalWhileTheRootIsAskedForEndsInOrderWithStatus0)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    freshUserFolders_ = true;
    Start();
    ASSERT_TRUE(WaitForLog("] You will now choose the Media Library root folder.")) << ZelTest::ReadFileBytes(output_);
    if (GetParam().inTheChooser) {
        ASSERT_TRUE(Answer("Media Library", "Return")) << ZelTest::ReadFileBytes(output_);
        ASSERT_TRUE(WaitForWindow("Select MediaLibrary folder")) << ZelTest::ReadFileBytes(output_);
    } else {
        ASSERT_TRUE(WaitForWindow("Media Library")) << ZelTest::ReadFileBytes(output_);
    }
    ASSERT_TRUE(program_->Signal(GetParam().signal));
    EXPECT_EQ(program_->WaitForExitCode(25s), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(LogFile()), {"] You will now choose the Media Library root folder.",
                                                            "] Quit signal during start-up\n", "] BootApp::OnExit\n",
                                                            "] Releasing Log\n"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, FirstStartPromptTest,
                         testing::Values(PromptCase{"SIGTERM", SIGTERM, false}, PromptCase{"SIGINT", SIGINT, false},
                                         PromptCase{"SIGTERMInTheChooser", SIGTERM, true},
                                         PromptCase{"SIGINTInTheChooser", SIGINT, true}),
                         [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

} // namespace
