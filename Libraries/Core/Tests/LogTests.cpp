#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "Log/ZelLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace fs = std::filesystem;

namespace {

class LogTest : public ::testing::Test {
protected:
    void TearDown() override { Zel::Singleton<Zel::Log>::instance_.reset(); }

    // Destroying the log drains its queue, so the files are complete after it.
    void closeLog() { Zel::Singleton<Zel::Log>::instance_.reset(); }

    ZelTest::TempDir dir_;
    fs::path logFile_ = dir_.path() / "log.txt";
};

TEST_F(LogTest, FirstRunCreatesEmptyHistory)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    closeLog();
    EXPECT_TRUE(fs::is_directory(dir_.path() / "loghistory"));
    EXPECT_TRUE(fs::is_empty(dir_.path() / "loghistory"));
    EXPECT_TRUE(fs::exists(logFile_));
}

TEST_F(LogTest, KeepsNineHistoryFilesNewestFirst)
{
    for (int run = 1; run <= 11; ++run) {
        Zel::Singleton<Zel::Log>::Create(logFile_.string());
        ZEL_LOG_INFO("run %d", run);
        closeLog();
    }
    const fs::path history = dir_.path() / "loghistory";
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(history)) {
        ++files;
    }
    EXPECT_EQ(files, 9);
    EXPECT_NE(ZelTest::ReadFileText(logFile_).find("] run 11\n"), std::string::npos);
    EXPECT_NE(ZelTest::ReadFileText(history / "log.txt.1").find("] run 10\n"), std::string::npos);
    EXPECT_NE(ZelTest::ReadFileText(history / "log.txt.9").find("] run 2\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(history / "log.txt.10"));
}

TEST_F(LogTest, FileLineHasDateThreadThenMessageAndStderrHasMessageOnly)
{
    testing::internal::CaptureStderr();
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    ZEL_LOG_INFO("hello %s %d", "world", 42);
    closeLog();
    const std::string err = "\n" + testing::internal::GetCapturedStderr();

    const std::string expectedText = "[LogTests.cpp:" + std::to_string(__LINE__ - 4) + "] hello world 42";
    EXPECT_NE(err.find("\n" + expectedText + "\n"), std::string::npos) << err;

    const std::regex fileLine(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} T:\d+\])" + std::regex_replace(
        expectedText, std::regex(R"([\[\]\.])"), R"(\$&)") + "\n");
    EXPECT_TRUE(std::regex_search(ZelTest::ReadFileText(logFile_), fileLine)) << ZelTest::ReadFileText(logFile_);
}

TEST_F(LogTest, TextsAroundTheStackBufferSizeAreWrittenWhole)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    const std::string fits(127 - std::string("x").size(), 'a');
    const std::string spills(128 - std::string("x").size(), 'b');
    const std::string huge(10000, 'c');
    ZEL_LOG_INFO("x%s", fits.c_str());
    ZEL_LOG_INFO("x%s", spills.c_str());
    ZEL_LOG_ERROR("%s", huge.c_str());
    closeLog();
    const std::string content = ZelTest::ReadFileText(logFile_);
    EXPECT_NE(content.find("] x" + fits + "\n"), std::string::npos);
    EXPECT_NE(content.find("] x" + spills + "\n"), std::string::npos);
    EXPECT_NE(content.find("] " + huge + "\n"), std::string::npos);
}

TEST_F(LogTest, FormattingFailureIsLoggedAsSuch)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    // A surrogate cannot be converted to multibyte text: snprintf fails.
    const wchar_t bad[] = {0xD800, 0};
    ZEL_LOG_INFO("%ls", bad);
    closeLog();
    EXPECT_NE(ZelTest::ReadFileText(logFile_).find("] Error formatting the log line\n"), std::string::npos);
}

TEST_F(LogTest, LevelFourDropsInformation)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    Zel::Singleton<Zel::Log>::instance_->SetLevel(4);
    ZEL_LOG_INFO("quiet line");
    ZEL_LOG_ERROR("loud line");
    closeLog();
    const std::string content = ZelTest::ReadFileText(logFile_);
    EXPECT_EQ(content.find("quiet line"), std::string::npos);
    EXPECT_NE(content.find("loud line"), std::string::npos);
}

TEST_F(LogTest, UnopenableFileFallsBackToStandardError)
{
    // A folder where the file should be cannot be opened for appending.
    fs::create_directories(logFile_);
    testing::internal::CaptureStderr();
    Zel::Singleton<Zel::Log>::Create((logFile_ / "").string());
    ZEL_LOG_INFO("still logging");
    closeLog();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Logging to standard error only"), std::string::npos) << err;
    EXPECT_NE(err.find("] still logging\n"), std::string::npos) << err;
}

} // namespace
