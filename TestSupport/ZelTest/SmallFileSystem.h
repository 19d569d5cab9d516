#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/RunProgram.h"

// Tests of what happens when a device fills up: they run again, alone, in a
// mount namespace of their own, where a small tmpfs is mounted over a fresh
// folder, so nothing outside the test ever sees it.
//
//   TEST(Saving, FullDevice)
//   {
//       ZEL_TEST_ON_SMALL_FILE_SYSTEM(folder, 64);   // 64 KiB
//       ... // runs only inside the namespace; folder is the tmpfs
//   }
namespace ZelTest {

// Set in the environment of the copy that runs inside the namespace: the
// folder to mount over and its size in KiB, "<KiB>:<folder>".
inline constexpr const char* kSmallFileSystemFlag = "ZEL_TEST_SMALL_FILE_SYSTEM";

struct SmallFileSystemRun {
    PrivateNetworkRun run;
    std::filesystem::path folder;
};

inline SmallFileSystemRun RunOnSmallFileSystem(int kibibytes)
{
    if (const char* inside = std::getenv(kSmallFileSystemFlag)) {
        const std::string value = inside;
        const std::string::size_type colon = value.find(':');
        const std::filesystem::path folder = value.substr(colon + 1);
        PrivateNetworkRun mounted = RunSetupStep("mounting a small tmpfs",
            {"mount", "-t", "tmpfs", "-o", "size=" + value.substr(0, colon) + "k,mode=0755", "tmpfs", folder.string()},
            "mount");
        return {mounted, folder};
    }
    if (::geteuid() != 0) {
        return {{PrivateNetworkRun::Skipped, "making a mount namespace needs root"}, {}};
    }
    PrivateNetworkRun probe = ProbeNamespace("making a mount namespace", {"unshare", "-m", "true"});
    if (probe.kind != PrivateNetworkRun::Inside) {
        return {probe, {}};
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {{PrivateNetworkRun::Failed, "cannot find this test program: " + error.message()}, {}};
    }
    std::string folder = (std::filesystem::temp_directory_path() / "zel-small-fs-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        return {{PrivateNetworkRun::Failed, "cannot make a folder to mount over"}, {}};
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Private propagation: the mount never reaches the outer namespace.
    const ProgramResult result = RunProgram({"unshare", "-m", "--propagation", "private", "env", "-u", "GTEST_OUTPUT",
        "-u", "GTEST_SHARD_INDEX", "-u", "GTEST_TOTAL_SHARDS",
        std::string(kSmallFileSystemFlag) + "=" + std::to_string(kibibytes) + ":" + folder, self.string(),
        "--gtest_filter=" + name});
    std::filesystem::remove_all(folder, error);
    const std::string transcript = "test on its own small file system:\n" + result.output;
    if (result.exitCode != 0) {
        return {{PrivateNetworkRun::Failed, transcript}, {}};
    }
    if (result.output.find("[  SKIPPED ] 1 test") != std::string::npos) {
        return {SkippedCopy("test on its own small file system", result.output), {}};
    }
    if (result.output.find("[  PASSED  ] 1 test.") == std::string::npos) {
        return {{PrivateNetworkRun::Failed, "the copy did not run exactly this test; " + transcript}, {}};
    }
    return {{PrivateNetworkRun::Passed, {}}, {}};
}

} // namespace ZelTest

// Declares folder (a std::filesystem::path) and returns from the test unless
// it runs inside its own mount namespace with a tmpfs of kibibytes there.
#define ZEL_TEST_ON_SMALL_FILE_SYSTEM(folder, kibibytes)                          \
    const ::ZelTest::SmallFileSystemRun zelSmallRun_ =                             \
        ::ZelTest::RunOnSmallFileSystem(kibibytes);                                \
    switch (zelSmallRun_.run.kind) {                                               \
    case ::ZelTest::PrivateNetworkRun::Inside:                                     \
        break;                                                                     \
    case ::ZelTest::PrivateNetworkRun::Passed:                                     \
        return;                                                                    \
    case ::ZelTest::PrivateNetworkRun::Skipped:                                    \
        GTEST_SKIP() << zelSmallRun_.run.detail;                                   \
    case ::ZelTest::PrivateNetworkRun::Failed:                                     \
        FAIL() << zelSmallRun_.run.detail;                                         \
    }                                                                              \
    const std::filesystem::path folder = zelSmallRun_.folder
