/*
 * Checks the Linux system service against the real machine: live, ended and reaped processes, the
 * user's home and the folder of the test program itself. The fixture installs a fresh service for
 * each test, and most calls go through the installed System, so the forwarding is covered too.
 * HOME is changed by the tests and put back afterwards, because the environment is shared by the
 * whole process.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "System/LinuxSystem.h"

namespace {

class LinuxSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* home = std::getenv("HOME")) {
            savedHome_ = home;
        }
        System::Install(std::make_shared<LinuxSystem>());
    }
    void TearDown() override
    {
        System::Release();
        if (savedHome_) {
            ::setenv("HOME", savedHome_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

    // Dereferences without a test, so it is for use after SetUp has installed the service.
    static System& Installed() { return *System::instance_; }

private:
    // Without a value when HOME was unset, which TearDown must tell apart from an empty HOME.
    std::optional<std::string> savedHome_;
};

TEST_F(LinuxSystemTest, OwnProcessRunsAndAnEndedChildDoesNotBeforeOrAfterItIsReaped)
{
    EXPECT_TRUE(Installed().IsApplicationRunning(static_cast<int>(::getpid())));
    // Process 1 exists in every pid namespace and is usually not ours.
    EXPECT_TRUE(IsPIDRunning(1));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (child == 0) {
        ::_exit(0);
    }
    // Ended, not reaped: a zombie whose /proc entry stays.
    siginfo_t info{};
    // Blocks until the child has ended, and WNOWAIT leaves it unreaped for the checks below.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(child)));
    EXPECT_FALSE(Installed().IsApplicationRunning(static_cast<int>(child)));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(Installed().IsApplicationRunning(static_cast<int>(child)));

    for (int invalid : {0, -1, -static_cast<int>(::getpid())}) {
        EXPECT_FALSE(IsPIDRunning(invalid)) << invalid;
    }
}

TEST_F(LinuxSystemTest, HomeComesFromTheEnvironmentThenThePasswordDatabase)
{
    ::setenv("HOME", "/tmp/zel-home-test", 1);
    EXPECT_EQ(Installed().GetHomeDirectory(), "/tmp/zel-home-test");

    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied, because a later getpwuid call may overwrite the static entry.
    const std::string fromDatabase = entry->pw_dir;
    ::setenv("HOME", "", 1);
    EXPECT_EQ(Installed().GetHomeDirectory(), fromDatabase);
    ::unsetenv("HOME");
    EXPECT_EQ(Installed().GetHomeDirectory(), fromDatabase);
}

TEST_F(LinuxSystemTest, AuxiliaryExecutablesLieBesideTheRunningProgram)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");

    // A value left from before shows whether the call really replaces the path.
    std::string path = "stale";
    Installed().GetPathForApplicationExecutable(self.filename().string(), path);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::equivalent(path, self));

    // Only the path is composed; the file need not exist.
    Installed().GetPathForApplicationExecutable("crashpad_handler", path);
    EXPECT_EQ(std::filesystem::path(path), self.parent_path() / "crashpad_handler");
}

TEST_F(LinuxSystemTest, NamesThatCouldLeaveTheProgramFolderAreRefused)
{
    // The explicit length 6 keeps the NUL and the "x" behind it in the last name.
    const std::string refused[] = {"", ".", "..", "../bin", "sub/tool", "/usr/bin/env", "tool/",
                                   std::string("tool\0x", 6)};
    for (const std::string& name : refused) {
        std::string path = "stale";
        Installed().GetPathForApplicationExecutable(name, path);
        EXPECT_EQ(path, "") << "name " << testing::PrintToString(name);
    }

    // Two leading dots alone are no reason to refuse: only the exact name ".." is.
    std::string path;
    Installed().GetPathForApplicationExecutable("..tool", path);
    EXPECT_EQ(std::filesystem::path(path).filename(), "..tool");
}

} // namespace
