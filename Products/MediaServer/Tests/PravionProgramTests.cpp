#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZelTest/ChildProcess.h"
#include "ZelTest/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The message texts of a log file's lines, without their time and source prefix.
std::vector<std::string> LogMessages(const std::string& log)
{
    static const std::regex line(R"(^\[[^\]]*\]\[[^\]]*\] (.*)$)");
    std::vector<std::string> messages;
    std::istringstream stream(log);
    std::string text;
    while (std::getline(stream, text)) {
        std::smatch match;
        if (std::regex_match(text, match, line)) {
            messages.push_back(match[1]);
        }
    }
    return messages;
}

// Whether the needles occur in the text in this order.
testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& needles)
{
    size_t from = 0;
    for (const std::string& needle : needles) {
        const size_t found = text.find(needle, from);
        if (found == std::string::npos) {
            return testing::AssertionFailure() << "\"" << needle << "\" missing or out of order in:\n" << text;
        }
        from = found + needle.size();
    }
    return testing::AssertionSuccess();
}

// The program started in a fresh home with its own XDG folders, the state
// folder under a non-ASCII name, and the C locale in the environment.
class PravionProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "no X display";
        }
        fs::create_directories(home_);
    }

    void Start(const std::vector<std::string>& extraArguments = {})
    {
        std::vector<std::string> arguments = {ZEL_PRAVION_PATH};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        program_.emplace(arguments,
                         ZelTest::ChildProcess::Environment{
                             {"HOME", home_.string()},
                             {"XDG_STATE_HOME", state_.string()},
                             {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
                             {"XDG_DATA_HOME", (dir_.path() / "data").string()},
                             {"XDG_CACHE_HOME", (dir_.path() / "cache").string()},
                             {"LC_ALL", "C"},
                             {"LANG", std::nullopt},
                             {"NO_AT_BRIDGE", "1"},
                         },
                         output_.string());
        ASSERT_TRUE(program_->Started());
    }

    fs::path LogFile() const { return state_ / "Zelkor" / "Pravion" / "log.txt"; }

    // Waits until the log file holds the text or the program has ended.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (ReadFile(LogFile()).find(text) != std::string::npos) {
                return true;
            }
            if (program_->Wait(0ms)) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    ZelTest::TempDir dir_;
    fs::path home_ = dir_.path() / "home";
    fs::path state_ = dir_.path() / "\xC3\xA9tat";
    fs::path output_ = dir_.path() / "output.txt";
    std::optional<ZelTest::ChildProcess> program_;
};

class PravionQuitSignalTest : public PravionProgramTest, public testing::WithParamInterface<int> {};

TEST_P(PravionQuitSignalTest, EndsCleanlyAndReleasesEverythingInOrder)
{
    Start();
    ASSERT_TRUE(WaitForLog("] version: Zelkor Pravion 5.3.1\n", 60s)) << ReadFile(output_);
    ASSERT_TRUE(program_->Signal(GetParam()));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << ReadFile(output_);

    const std::vector<std::string> messages = LogMessages(ReadFile(LogFile()));
    const std::vector<std::string> exitLines = {
        "BootApp::OnExit",           "Released ZelResourcesService", "Released MonitorService",
        "Released BlitterService",   "Released SysThreadExecuter",   "Released TracingManager",
        "Releasing Log",
    };
    ASSERT_GE(messages.size(), exitLines.size());
    EXPECT_EQ(std::vector<std::string>(messages.end() - static_cast<long>(exitLines.size()), messages.end()),
              exitLines);

    // After the log, the releases are told on the standard error stream.
    EXPECT_TRUE(InOrder(ReadFile(output_), {"] Releasing Log\n", "Released SysTime\n", "Released SysFileSystem\n",
                                            "Released Memory\n", "Released System\n"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, PravionQuitSignalTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("SIGTERM") : std::string("SIGINT");
                         });

TEST_F(PravionProgramTest, FirstStartMakesTheFoldersAndLogsTheBootLines)
{
    Start({"-some", "arguments"});
    ASSERT_TRUE(WaitForLog("] version: Zelkor Pravion 5.3.1\n", 60s)) << ReadFile(output_);
    ASSERT_TRUE(program_->Signal(SIGTERM));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << ReadFile(output_);

    // The boot lines follow the separator; the log's own line about its
    // writer thread may come before or after it.
    std::vector<std::string> messages = LogMessages(ReadFile(LogFile()));
    std::erase_if(messages, [](const std::string& m) { return m.rfind("Async log thread started", 0) == 0; });
    ASSERT_GE(messages.size(), 6u) << ReadFile(LogFile());
    EXPECT_EQ(messages[0], "---------------------------------------------------");
    EXPECT_TRUE(std::regex_match(messages[1], std::regex("revision: [0-9a-f]{40}"))) << messages[1];
    EXPECT_TRUE(std::regex_match(messages[2], std::regex(R"(build date: \d{4}/\d\d/\d\d-\d\d:\d\d:\d\d)")))
        << messages[2];
    EXPECT_EQ(messages[3].rfind("Machine Name: ", 0), 0u) << messages[3];
    EXPECT_EQ(messages[4].rfind("Machine Model: ", 0), 0u) << messages[4];
    EXPECT_EQ(messages[5], "version: Zelkor Pravion 5.3.1");

    EXPECT_TRUE(fs::is_directory(dir_.path() / "config" / "Zelkor" / "Pravion5"));
    EXPECT_TRUE(fs::is_directory(state_ / "Zelkor" / "Pravion" / "loghistory"));
}

TEST_F(PravionProgramTest, UnwritableLogFolderEndsWithStatus255)
{
    // A file where the state folder should be: no log folder can be made.
    std::ofstream(state_) << "not a folder";
    Start();
    EXPECT_EQ(program_->WaitForExitCode(60s), 255);

    const std::string output = ReadFile(output_);
    EXPECT_TRUE(InOrder(output, {"Error: Could not create the log folder!\n",
                                 "The log folder " + (state_ / "Zelkor" / "Pravion").string() +
                                     "/ cannot be written: start-up ends.\n",
                                 // Everything is still freed, without a log.
                                 "Released SysTime\n", "Released System\n"}));
    EXPECT_EQ(output.find("BootApp::OnExit"), std::string::npos) << output;
}

} // namespace
