#pragma once

#include <gtest/gtest.h>

#include <net/if.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ZelTest/RunProgram.h"

// Tests that broadcast or multicast must not reach a real network: they run
// again, alone, in a network namespace of their own whose only interface is
// loopback, with routes that send multicast and broadcast to it.
//
//   TEST(Discovery, ReachesLoopback)
//   {
//       ZEL_TEST_IN_PRIVATE_NETWORK();
//       ... // runs only inside the namespace
//   }
namespace ZelTest {

// Set in the environment of the copy that runs inside the namespace.
inline constexpr const char* kPrivateNetworkFlag = "ZEL_TEST_PRIVATE_NETWORK";

struct PrivateNetworkRun {
    enum Kind {
        Inside, // this process is the copy in the namespace: go on with the test
        Passed, // the copy ran the test and it passed
        Failed,
        Skipped,
    };
    Kind kind = Failed;
    std::string detail;
    bool toolMissing = false;
};

// A tool the tests need and cannot find fails them, naming its Debian
// package: a machine without it would otherwise pass with the test not run.
inline PrivateNetworkRun RunSetupStep(const char* step, const std::vector<std::string>& arguments,
                                      const char* package)
{
    const ProgramResult result = RunProgram(arguments);
    if (result.exitCode == 0) {
        return {PrivateNetworkRun::Inside, {}};
    }
    std::string command;
    for (const std::string& argument : arguments) {
        command += (command.empty() ? "" : " ") + argument;
    }
    const bool missing = result.exitCode < 0 && result.output.rfind("cannot start", 0) == 0;
    return {PrivateNetworkRun::Failed,
            std::string(step) + ": `" + command + "` " +
                (missing ? "cannot start: install the Debian package " + std::string(package) +
                               " (scripts/install-deps.sh)"
                         : "failed: " + result.output),
            missing};
}

// A namespace this machine will not make skips the test (check-skips lists
// it); a tool that is missing fails it.
inline PrivateNetworkRun ProbeNamespace(const char* step, const std::vector<std::string>& arguments)
{
    PrivateNetworkRun probe = RunSetupStep(step, arguments, "util-linux");
    if (probe.kind == PrivateNetworkRun::Failed && !probe.toolMissing) {
        probe.kind = PrivateNetworkRun::Skipped;
    }
    return probe;
}

// The reason a copy gave for skipping its test: the lines under its "Skipped".
inline std::string SkipReasonOfCopy(const std::string& output)
{
    const std::string marker = ": Skipped\n";
    const std::size_t at = output.rfind(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + marker.size();
    const std::size_t end = output.find("\n[  SKIPPED ]", start);
    std::string reason = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!reason.empty() && reason.back() == '\n') {
        reason.pop_back();
    }
    return reason;
}

// The copy's result when it skipped: its reason first, then its whole output.
inline PrivateNetworkRun SkippedCopy(const char* where, const std::string& output)
{
    return {PrivateNetworkRun::Skipped, SkipReasonOfCopy(output) + "\n" + where + ":\n" + output};
}

// Inside the namespace: brings loopback up and routes multicast and the
// limited broadcast address to it, from 127.0.0.1.
inline PrivateNetworkRun PrepareLoopback()
{
    // Never reconfigure a real network: the copy's namespace has loopback
    // alone. (sysfs would show the outer namespace; the interface index does not.)
    std::unique_ptr<struct if_nameindex, void (*)(struct if_nameindex*)> names(::if_nameindex(), ::if_freenameindex);
    if (!names) {
        return {PrivateNetworkRun::Failed, "cannot list the network interfaces"};
    }
    for (const struct if_nameindex* entry = names.get(); entry->if_index != 0; ++entry) {
        if (std::string(entry->if_name) != "lo") {
            return {PrivateNetworkRun::Failed, std::string(kPrivateNetworkFlag) +
                                                   " is set outside a private network namespace (found " +
                                                   entry->if_name + ")"};
        }
    }
    // Replaced, not added: an earlier test of the same process may have
    // prepared the namespace already.
    const std::vector<std::vector<std::string>> steps = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "route", "replace", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1"},
        {"ip", "route", "replace", "255.255.255.255/32", "dev", "lo", "src", "127.0.0.1"},
    };
    for (const auto& step : steps) {
        PrivateNetworkRun run = RunSetupStep("configuring loopback", step, "iproute2");
        if (run.kind != PrivateNetworkRun::Inside) {
            return run;
        }
    }
    return {PrivateNetworkRun::Inside, {}};
}

// The assertion reports in a copy's output: each "Failure" line with the lines gtest writes under it.
inline std::string FailuresOfCopy(const std::string& output)
{
    std::string failures;
    std::size_t start = 0;
    int following = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string_view line(output.data() + start, end - start);
        if (line.ends_with(": Failure")) {
            following = 8;
        } else if (following > 0 && (line.empty() || line.starts_with("["))) {
            following = 0;
        }
        if (following > 0) {
            failures.append(line).push_back('\n');
            --following;
        }
        start = end + 1;
    }
    return failures.empty() ? failures : "failures in the copy:\n" + failures;
}

// Outside: runs the current test again under `unshare -n` and reports how it
// ended. Inside: prepares loopback.
inline PrivateNetworkRun RunInPrivateNetwork()
{
    if (std::getenv(kPrivateNetworkFlag) != nullptr) {
        return PrepareLoopback();
    }
    if (::geteuid() != 0) {
        return {PrivateNetworkRun::Skipped, "making a network namespace needs root"};
    }
    PrivateNetworkRun probe = ProbeNamespace("making a network namespace", {"unshare", "-n", "true"});
    if (probe.kind != PrivateNetworkRun::Inside) {
        return probe;
    }
    std::error_code error;
    // Resolved here: under unshare, /proc/self/exe would be unshare itself.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {PrivateNetworkRun::Failed, "cannot find this test program: " + error.message()};
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // The copy runs this one test and must not write the caller's reports or shards.
    std::vector<std::string> command = {"unshare", "-n", "env", "-u", "GTEST_OUTPUT", "-u", "GTEST_SHARD_INDEX",
                                        "-u", "GTEST_TOTAL_SHARDS", std::string(kPrivateNetworkFlag) + "=1",
                                        self.string(), "--gtest_filter=" + name};
    // A disabled test asked for by name runs in the copy too.
    if (GTEST_FLAG_GET(also_run_disabled_tests)) {
        command.push_back("--gtest_also_run_disabled_tests");
    }
    const ProgramResult result = RunProgram(command);
    // The copy's failures come first: a long log around them is cut short by the runner's report.
    const std::string transcript =
        FailuresOfCopy(result.output) + "test in its own network namespace:\n" + result.output;
    if (result.exitCode != 0) {
        return {PrivateNetworkRun::Failed, transcript};
    }
    if (result.output.find("[  SKIPPED ] 1 test") != std::string::npos) {
        return SkippedCopy("test in its own network namespace", result.output);
    }
    if (result.output.find("[  PASSED  ] 1 test.") == std::string::npos) {
        return {PrivateNetworkRun::Failed, "the copy did not run exactly this test; " + transcript};
    }
    return {PrivateNetworkRun::Passed, {}};
}

} // namespace ZelTest

// Returns from the test unless it runs inside its own network namespace.
#define ZEL_TEST_IN_PRIVATE_NETWORK()                                              \
    do {                                                                           \
        const ::ZelTest::PrivateNetworkRun zelPrivateRun_ =                        \
            ::ZelTest::RunInPrivateNetwork();                                      \
        switch (zelPrivateRun_.kind) {                                             \
        case ::ZelTest::PrivateNetworkRun::Inside:                                 \
            break;                                                                 \
        case ::ZelTest::PrivateNetworkRun::Passed:                                 \
            return;                                                                \
        case ::ZelTest::PrivateNetworkRun::Skipped:                                \
            GTEST_SKIP() << zelPrivateRun_.detail;                                 \
        case ::ZelTest::PrivateNetworkRun::Failed:                                 \
            FAIL() << zelPrivateRun_.detail;                                       \
        }                                                                          \
    } while (false)
