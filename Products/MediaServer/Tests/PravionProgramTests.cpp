#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <system_error>
#include <regex>
#include <string>
#include <vector>

#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

using namespace PravionProgram;

// The platform start-up's lines, in their order, after the build lines.
const std::vector<std::string> kPlatformLines = {
    "Create Midi Service",   "Create Network Service", "Create Enttec Service",  "Create USB Service",
    "Create Display Service", "Create Audio Service",  "Create Server Service", "Create Registry Service",
};

class PravionQuitSignalTest : public ProgramTest, public testing::WithParamInterface<int> {};

TEST_P(PravionQuitSignalTest, EndsCleanlyAndReleasesEverythingInOrder)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(program_->Signal(GetParam()));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << ZelTest::ReadFileBytes(output_);

    const std::string log = ZelTest::ReadFileBytes(LogFile());
    // The frame closes and stops the engine, then the application shuts down.
    EXPECT_TRUE(InOrder(log, {"] Closing the application\n", "] Releasing GUI\n", "] Released ZelResourcesService\n"}));
    EXPECT_TRUE(InOrder(log, {"] Closing the application\n", "] BootApp::OnExit\n", "] Released ZelResourcesService\n"}));

    const std::vector<std::string> messages = LogMessages(log);
    const std::vector<std::string> exitLines = {
        "Released ZelResourcesService", "Released MonitorService",  "Released BlitterService",
        "Released SysThreadExecuter",   "Released TracingManager", "Released DebugVariables", "Releasing Log",
    };
    ASSERT_GE(messages.size(), exitLines.size());
    EXPECT_EQ(std::vector<std::string>(messages.end() - static_cast<long>(exitLines.size()), messages.end()),
              exitLines);

    // After the log, the releases are told on the standard error stream.
    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(output_), {"] Releasing Log\n", "Released SysTime\n", "Released SysFileSystem\n",
                                            "Released Memory\n", "Released System\n"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, PravionQuitSignalTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("SIGTERM") : std::string("SIGINT");
                         });

TEST_F(ProgramTest, FirstStartMakesTheFoldersAndLogsTheBootLines)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Start({"-some", "arguments"});
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    // The boot lines follow the separator; the log's own line about its
    // writer thread may come before or after it.
    std::vector<std::string> messages = LogMessages(ZelTest::ReadFileBytes(LogFile()));
    std::erase_if(messages, [](const std::string& m) { return m.rfind("Async log thread started", 0) == 0; });
    const size_t platformLines = kPlatformLines.size();
    ASSERT_GE(messages.size(), 6 + platformLines) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(messages[0], "---------------------------------------------------");
    EXPECT_TRUE(std::regex_match(messages[1], std::regex("revision: [0-9a-f]{40}"))) << messages[1];
    EXPECT_TRUE(std::regex_match(messages[2], std::regex(R"(build date: \d{4}/\d\d/\d\d-\d\d:\d\d:\d\d)")))
        << messages[2];
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 3, messages.begin() + 3 + static_cast<long>(platformLines)),
              kPlatformLines);
    EXPECT_EQ(messages[3 + platformLines].rfind("Machine Name: ", 0), 0u) << messages[3 + platformLines];
    EXPECT_EQ(messages[4 + platformLines].rfind("Machine Model: ", 0), 0u) << messages[4 + platformLines];
    // No update service is set: the check asks nothing and start-up goes on.
    EXPECT_EQ(messages[5 + platformLines], "No update service address set");
    // The configuration file is read next; the version line comes before
    // the resources.
    const auto version = std::find_if(messages.begin(), messages.end(),
                                      [](const std::string& m) { return m.rfind("version: ", 0) == 0; });
    ASSERT_NE(version, messages.end());
    EXPECT_EQ(*version, "version: Zelkor Pravion 5.3.1");
    EXPECT_LT(version, std::find(messages.begin(), messages.end(), "Init Resources"));

    EXPECT_TRUE(fs::is_directory(PreferencesFolder()));
    EXPECT_TRUE(fs::is_directory(state_ / "Zelkor" / "Pravion" / "loghistory"));
    // The splash pictures and bitmaps are beside the program.
    EXPECT_EQ(ZelTest::ReadFileBytes(LogFile()).find("Failed to load image"), std::string::npos);
}

// The forced crash 4 leaves an exception uncaught: the crash handler
// records the abort with the exception's name and reason.
TEST_F(ProgramTest, ForcedCrashFourEndsThroughTheCrashHandlerNamingTheException)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Start({"-forcecrash=4"});
    const std::optional<int> status = program_->Wait(60s);
    ASSERT_TRUE(status.has_value()) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WIFSIGNALED(*status)) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(WTERMSIG(*status), SIGABRT);
    const std::string line = "exception: 'BAADF00D', reason: 'Crash'";
    EXPECT_NE(ZelTest::ReadFileBytes(output_).find(line), std::string::npos) << ZelTest::ReadFileBytes(output_);
    std::vector<fs::path> reports;
    for (const fs::directory_entry& entry : fs::directory_iterator(state_ / "Zelkor" / "Pravion" / "crashlogs")) {
        if (entry.path().filename().string().starts_with("crash-")) {
            reports.push_back(entry.path());
        }
    }
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = ZelTest::ReadFileBytes(reports[0]);
    EXPECT_EQ(report.rfind("reason: signal 6 (SIGABRT)\n", 0), 0u) << report;
    EXPECT_NE(report.find("\n" + line + "\n"), std::string::npos) << report;
}

TEST_F(ProgramTest, UnwritableLogFolderIsReportedWithItsReasonAndStartUpGoesOn)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A file where the state folder should be: no log folder can be made.
    std::ofstream(state_) << "not a folder";
    Start();
    // Without a log file the lines go to the standard error stream alone.
    ASSERT_TRUE(WaitForOutput("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    const std::string output = ZelTest::ReadFileBytes(output_);
    EXPECT_TRUE(InOrder(output, {"Error: Could not create the log folder!\n",
                                 "The log folder " + (state_ / "Zelkor" / "Pravion").string() +
                                     "/ cannot be written: Not a directory\n",
                                 "] Application initialized\n", "] BootApp::OnExit\n", "Released System\n"}));
}

TEST_F(ProgramTest, APreferencesFileCutInHalfIsKeptAsBadAndReplacedOnQuit)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path preferences = PreferencesFolder() / "Zelkor Pravion_preferences.xml";
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ASSERT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    const std::string whole = ZelTest::ReadFileBytes(preferences);
    ASSERT_GT(whole.size(), 100u) << "closing the frame saves the preferences";

    const std::string half = whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(ZelTest::WriteFileBytes(preferences, half));
    // The next start's lines only. With the defaults the program has no
    // library root and asks for one; the quit signal answers that question.
    fs::remove(LogFile());
    Start();
    const std::string kept = "] \"" + preferences.string() + "\" could not be read (cannot be parsed); kept as \"" +
                             preferences.string() + ".bad\"\n";
    ASSERT_TRUE(WaitForLog(kept)) << ZelTest::ReadFileBytes(output_);
    ASSERT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_EQ(ZelTest::ReadFileBytes(preferences.string() + ".bad"), half);
    EXPECT_NE(ZelTest::ReadFileBytes(preferences), half) << "the broken file is never saved over itself";
}

TEST_F(ProgramTest, LogLevelFourKeepsOnlyErrorsFromTheMomentItIsRead)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Start({"-loglevel", "4", "-unknown-option"});
    // The crash reporter's folder shows the start-up is past the options.
    const fs::path crashlogs = state_ / "Zelkor" / "Pravion" / "crashlogs";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!fs::is_directory(crashlogs) && program_->IsRunning() && std::chrono::steady_clock::now() < deadline) {
        program_->Wait(20ms);
    }
    ASSERT_TRUE(fs::is_directory(crashlogs)) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    const std::string output = ZelTest::ReadFileBytes(output_);
    // Before the option: the platform start-up's lines.
    EXPECT_NE(output.find("] Create Registry Service\n"), std::string::npos) << output;
    // The warning is an error line; nothing of the rest of the run is told.
    EXPECT_NE(output.find("Warning: ignoring the unknown command-line argument \"-unknown-option\""), std::string::npos)
        << output;
    for (const char* line : {"] version: ", "] Init Resources\n", "] BootApp::OnExit\n", "Released System\n"}) {
        EXPECT_EQ(output.find(line), std::string::npos) << line << " in:\n" << output;
    }
}

// Hard links of the program and its handler in a tree of their own, without
// the resources beside them: the start-up's resource step shows its message box.
class ProgramWithoutResourcesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        fs::create_directories(tree_ / "bin");
        for (const fs::path& original : {fs::path(ZEL_PRAVION_PATH), fs::path(ZEL_PRAVION_PATH).parent_path() / "crashpad_handler"}) {
            std::error_code error;
            fs::create_hard_link(original, tree_ / "bin" / original.filename(), error);
            if (error) {
                fs::copy_file(original, tree_ / "bin" / original.filename(), error);
            }
            ASSERT_FALSE(error) << original << ": " << error.message();
        }
    }

    std::string Program() const { return (tree_ / "bin" / "Pravion").string(); }

    fs::path tree_ = dir_.path() / "tree";
};

TEST_F(ProgramWithoutResourcesTest, QuitSignalWhileAStartUpMessageBoxIsOpenEndsInOrderWithStatus0)
{
    Start({}, Program());
    ASSERT_TRUE(WaitForLog("Message box \"Media Server\": could not load .xrc file")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(InOrder(log, {"could not load .xrc file", "] Quit signal during start-up\n", "] BootApp::OnExit\n",
                              "] Released ZelResourcesService\n", "] Releasing Log\n"}));
    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(output_), {"] Releasing Log\n", "Released System\n"}));
}

} // namespace
