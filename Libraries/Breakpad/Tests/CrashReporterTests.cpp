/*
 * Starts the handler program named by ZEL_CRASH_HANDLER_PATH on temporary folders and checks what
 * it leaves: its process, its settings file and its reports. The fixture's start() builds a
 * Breakpad whose paths lie in one temporary folder, and the tests then find the running handler
 * through CrashReporter::Instance(). Crashes that would end the test program happen in a forked
 * child, which the parent waits for before it reads the report folder. The crash flag, the
 * installed Breakpad and the reporter instance outlive a single test, so the fixture resets them
 * around each one.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <latch>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Breakpad/Breakpad.h"
#include "Breakpad/CrashHandlerClient.h"
#include "Breakpad/CrashReporter.h"
#include "Breakpad/FatalSignalHandler.h"
#include "Breakpad/NamedException.h"
#include "CrashTestSupport.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"

namespace fs = std::filesystem;
using Zel::Crash::CrashReporter;

namespace {

// Widens char by char without decoding, so the text passed in, temporary paths included, has to be
// ASCII to come out unchanged.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The kernel ends each argument with a NUL, so an empty argument survives as an empty string:
// "a\0\0b\0" gives "a", "" and "b". Bytes after the last NUL are dropped.
std::vector<std::string> commandLine(pid_t pid)
{
    const std::string raw = ZelTest::ReadFileBytes("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1) {
        arguments.push_back(raw.substr(start, end - start));
    }
    return arguments;
}

// The state letter follows the command name, which stands in parentheses and may itself hold
// spaces or ')'. Searching for the last ')' copes with that: in "12 (a) b) Z 1" it finds the one
// before " Z", and two characters on is 'Z'. Text too short for that gives '?'.
char processState(pid_t pid)
{
    const std::string stat = ZelTest::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

class CrashReporterTest : public ::testing::Test {
protected:
    // A successful Dump() leaves this global flag true, so a value from an earlier test must not
    // carry over.
    void SetUp() override { g_crash_simulated = false; }
    void TearDown() override
    {
        // This runs after the test body's locals are gone but before the fixture's members are
        // destroyed, so the handler is stopped while its temporary folder still exists.
        T_Installable<Breakpad>::Release();
        CrashReporter::Instance()->Stop();
        g_crash_simulated = false;
    }

    // Constructing the Breakpad is what launches the handler: the tests read HandlerPid() right
    // after this returns. An empty logFile selects logFile_. The product, id, revision, date and
    // gpu values reappear as literals in the expected command line and report trailers, so they
    // have to change together.
    std::shared_ptr<Breakpad> start(bool compressedUpload = true, bool rateLimit = true,
                                    const std::string& handler = ZEL_CRASH_HANDLER_PATH,
                                    const std::string& logFile = "")
    {
        return std::make_shared<Breakpad>(wide(handler), L"Pravion", wide(logFile.empty() ? logFile_.string() : logFile),
                                          wide(prefsFile_.string()), L"", L"seat-7", L"r1234", L"2024-05-01",
                                          false, compressedUpload, rateLimit,
                                          std::map<std::string, std::string>{{"gpu", "llvmpipe"}});
    }

    // Declared first because the paths below are built from it, and members are initialised in
    // order of declaration.
    ZelTest::TempDir dir_;
    fs::path logFile_ = dir_.path() / "logs" / "log.txt";
    fs::path prefsFile_ = dir_.path() / "prefs.xml";
    // Where the program is expected to put its database: a "crashlogs" folder beside the log file.
    // The fixture doesn't create it, so its presence in a test shows that the program did.
    fs::path database_ = dir_.path() / "logs" / "crashlogs";
};

TEST_F(CrashReporterTest, StartsHandlerWithItsArguments)
{
    struct Case {
        bool compressedUpload;
        bool rateLimit;
        std::vector<std::string> switches;
    };
    const Case cases[] = {{true, true, {}}, {false, false, {"--no-upload-gzip", "--no-rate-limit"}}};
    // Stop() is not called between the rounds, so the second one also covers starting again with
    // other options in the same process.
    for (const Case& c : cases) {
        const auto breakpad = start(c.compressedUpload, c.rateLimit);
        const pid_t pid = CrashReporter::Instance()->HandlerPid();
        ASSERT_GT(pid, 0);
        // Signal 0 delivers nothing and only asks whether the process exists.
        EXPECT_EQ(::kill(pid, 0), 0);

        // Annotations come sorted by key, which puts the caller's gpu between the built-in date
        // and id. The empty upload address is still passed, as a bare "--url=".
        std::vector<std::string> expected{
            ZEL_CRASH_HANDLER_PATH,
            "--database=" + database_.string(),
            "--url=",
            "--annotation=date=2024-05-01",
            "--annotation=gpu=llvmpipe",
            "--annotation=id=seat-7",
            "--annotation=logfile=" + logFile_.string(),
            "--annotation=preferencesfile=" + prefsFile_.string(),
            "--annotation=prod=Pravion",
            "--annotation=product=Pravion",
            "--annotation=revision=r1234",
        };
        // Switches appear just for options turned off, so the default case adds none.
        expected.insert(expected.end(), c.switches.begin(), c.switches.end());
        expected.push_back("--client-fd=3");

        // What the handler accepted, in its own words. Once it wrote them its
        // command line is readable: right after exec the kernel may show none.
        const fs::path accepted = database_ / "handler_settings";
        // Both rounds share one database folder, so a settings file from the first handler may
        // still lie there. Comparing the pid makes sure this one wrote it.
        ASSERT_TRUE(ZelTest::WaitUntil(
            [&] { return CrashTest::ReadKeyValues(accepted)["pid"] == std::to_string(pid); }, std::chrono::seconds(10),
            std::chrono::milliseconds(2)));
        EXPECT_EQ(commandLine(pid), expected);
        // Not const, because operator[] inserts: a key the file lacks reads as an empty string.
        auto settings = CrashTest::ReadKeyValues(accepted);
        EXPECT_EQ(settings["database"], database_.string());
        EXPECT_EQ(settings["url"], "");
        EXPECT_EQ(settings["upload_gzip"], c.compressedUpload ? "1" : "0");
        EXPECT_EQ(settings["rate_limit"], c.rateLimit ? "1" : "0");
        EXPECT_EQ(settings["annotation.logfile"], logFile_.string());
        EXPECT_EQ(settings["annotation.gpu"], "llvmpipe");
        EXPECT_EQ(ZelTest::ReadFileText(database_ / "settings"), "uploads_enabled=0\n");
        EXPECT_EQ(CrashTest::PermissionBits(database_), 0700u);
    }
}

TEST_F(CrashReporterTest, HandlerEndsWhenTheClientCloses)
{
    const auto breakpad = start();
    const pid_t pid = CrashReporter::Instance()->HandlerPid();
    ASSERT_GT(pid, 0);
    CrashReporter::Instance()->Stop();
    // Stopping reaps it: the id no longer names a process of ours.
    errno = 0;
    // A process that ended but was not waited for would still accept signal 0. ESRCH therefore
    // shows that Stop() collected it, not merely that it died.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(Zel::Crash::FatalSignalHandler::IsInstalled());
}

// The program makes the database before it starts the handler; a handler
// that starts late, once the program ended and its folders were removed (as a
// test removes its temporary folder), makes none of them again. A database
// removed alone is made anew, so a handler restarted after that still writes.
TEST(CrashHandlerStartTest, AHandlerMakesItsDatabaseOnlyInAFolderThatStillExists)
{
    struct Case {
        const char* name;
        const char* removed;
        bool runs;
    };
    const Case cases[] = {{"the folders above the database", "removed", false},
                          {"the database alone", "removed/logs/crashlogs", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelTest::TempDir dir;
        const fs::path database = dir.path() / "removed" / "logs" / "crashlogs";
        fs::create_directories(database);
        fs::remove_all(dir.path() / c.removed);
        // The client is used directly, without CrashReporter, so nothing on the program's side
        // makes the folder again before the handler looks for it.
        Zel::Crash::CrashHandlerClient client({ZEL_CRASH_HANDLER_PATH, "--database=" + database.string()});
        // Launching succeeds in both cases; the refusal comes later, as the handler's own exit.
        ASSERT_TRUE(client.Start());
        const pid_t pid = client.HandlerPid();
        if (c.runs) {
            EXPECT_TRUE(ZelTest::WaitUntil([&] { return fs::exists(database / "handler_settings"); },
                                           std::chrono::seconds(10), std::chrono::milliseconds(2)));
            EXPECT_EQ(CrashTest::PermissionBits(database), 0700u);
            client.Shutdown();
        } else {
            int status = 0;
            // The test collects the child itself to see its exit status. With WNOHANG, waitpid
            // returns 0 while the handler still runs, so the polling goes on.
            EXPECT_TRUE(ZelTest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                           std::chrono::seconds(10), std::chrono::milliseconds(2)));
            // Exit status 2 is how the handler reports the missing folder. If the wait timed out,
            // status would still be 0, which reads as a normal exit with 0 and fails here too.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
            EXPECT_FALSE(fs::exists(dir.path() / "removed"));
            client.Shutdown();
        }
    }
}

TEST_F(CrashReporterTest, TwoDumpsWriteOneReport)
{
    T_Installable<Breakpad>::Install(start());
    EXPECT_TRUE(T_Installable<Breakpad>::Get()->Dump());
    // The report is already written, so the second call is turned down and the count below stays
    // at one.
    EXPECT_FALSE(T_Installable<Breakpad>::Get()->Dump());
    EXPECT_TRUE(g_crash_simulated);

    const auto reports = CrashTest::Reports(database_, "dump");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(CrashTest::PermissionBits(reports[0]), 0600u);
    const std::string report = ZelTest::ReadFileText(reports[0]);
    EXPECT_TRUE(report.starts_with("reason: dump requested\npid: " + std::to_string(::getpid()) + "\nbacktrace:\n"))
        << report;
    // The annotations repeat the order of the command line; the attachments name just the two
    // files.
    const std::string trailer = "annotations:\n"
                                "date=2024-05-01\n"
                                "gpu=llvmpipe\n"
                                "id=seat-7\n"
                                "logfile=" + logFile_.string() + "\n"
                                "preferencesfile=" + prefsFile_.string() + "\n"
                                "prod=Pravion\n"
                                "product=Pravion\n"
                                "revision=r1234\n"
                                "attachments:\n"
                                "logfile=" + logFile_.string() + "\n"
                                "preferencesfile=" + prefsFile_.string() + "\n";
    EXPECT_TRUE(report.ends_with(trailer)) << report;
    // At least one frame between the head and the annotations.
    const size_t head = report.find("backtrace:\n") + 11;
    // Without frames, "annotations:" would start exactly at head, which is 11 characters past the
    // start of "backtrace:\n". The strict comparison is what demands something in between.
    EXPECT_GT(report.find("annotations:\n"), head);
}

TEST_F(CrashReporterTest, ConcurrentDumpsWriteOneReport)
{
    const auto breakpad = start();
    constexpr int kThreads = 8;
    // Holds the workers until the eighth has arrived, so that their Dump() calls overlap instead
    // of running one after another.
    std::latch go(kThreads);
    std::atomic<int> written{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            go.arrive_and_wait();
            if (breakpad->Dump()) {
                ++written;
            }
        });
    }
    // The threads use the latch, the counter and breakpad by reference, so they must end before
    // the result is read and these locals go away.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(written.load(), 1);
    EXPECT_EQ(CrashTest::Reports(database_, "dump").size(), 1u);
}

TEST_F(CrashReporterTest, RestartsAHandlerThatDied)
{
    const auto breakpad = start();
    const pid_t first = CrashReporter::Instance()->HandlerPid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // The dead handler stays a zombie until its parent collects it. Waiting for 'Z' makes sure it
    // is really dead before the dump, and since a zombie keeps its number, the new handler cannot
    // be given the same pid.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return processState(first) == 'Z'; }, std::chrono::seconds(10),
                                   std::chrono::milliseconds(2)));

    // No explicit restart is needed: Dump() itself has to replace the dead handler and still get
    // its report written.
    EXPECT_TRUE(breakpad->Dump());
    const pid_t second = CrashReporter::Instance()->HandlerPid();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(CrashTest::Reports(database_, "dump").size(), 1u);
}

TEST_F(CrashReporterTest, DumpWithoutHandlerWritesNothing)
{
    // Construction goes through even though the program to launch does not exist; the failure
    // shows in HandlerPid() and Dump().
    const auto breakpad = start(true, true, (dir_.path() / "missing" / "crashpad_handler").string());
    EXPECT_EQ(CrashReporter::Instance()->HandlerPid(), -1);
    EXPECT_FALSE(breakpad->Dump());
    EXPECT_FALSE(g_crash_simulated); // a later call may still write the one report
    EXPECT_TRUE(CrashTest::Reports(database_, "dump").empty());
    // The folder exists although no handler ever ran.
    EXPECT_EQ(CrashTest::PermissionBits(database_), 0700u);
}

TEST_F(CrashReporterTest, WithoutLogFileUsesTheCacheFolder)
{
    const char* previous = std::getenv("XDG_CACHE_HOME");
    // Copied because setenv may invalidate the pointer from getenv. An empty optional means the
    // variable was unset, which differs from set but empty when it is restored.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_CACHE_HOME", (dir_.path() / "cache").c_str(), 1);
    // The variable is put back right after this call, before any check can leave the test early.
    // The later dump still lands in the temporary cache, so the folder is settled during
    // initialisation.
    InitCrashpad(ZEL_CRASH_HANDLER_PATH, "Pravion", "", "", "", "id", "rev", "date", "", false, true, true, {});
    if (saved) {
        ::setenv("XDG_CACHE_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }

    const fs::path expected = dir_.path() / "cache" / "Pravion" / "crashlogs";
    EXPECT_EQ(CrashReporter::Instance()->DatabaseFolder(), expected);
    EXPECT_EQ(CrashTest::PermissionBits(expected), 0700u);
    EXPECT_TRUE(CrashpadSimulateCrash());
    ASSERT_EQ(CrashTest::Reports(expected, "dump").size(), 1u);
    // With an empty log path the report must name no log file, neither as an annotation nor as an
    // attachment.
    EXPECT_FALSE(contains(ZelTest::ReadFileText(CrashTest::Reports(expected, "dump")[0]), "logfile="));
}

// The values index the suffix table in crashCaseName, so both must keep the same order.
enum class How {
    Raise,
    WriteReadOnlyPage, // a real fault, on a second thread
    OverflowStack,     // the handler must run on its own stack
};

// The name serves twice: as the start of the test's name and as the signal name expected in the
// report.
struct CrashCase {
    const char* name;
    int signal;
    How how;
};

// Never reached; hides from the compiler that the recursion has no end.
volatile int g_neverDepth = -1;

// Each frame keeps a buffer alive so the recursion cannot become a loop.
int overflowStack(int depth)
{
    if (depth == g_neverDepth) {
        return 0;
    }
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    // Reading frame[0] after the call returns keeps each level's 512 bytes on the stack. With an 8
    // MiB stack, at most 16384 levels fit before it overflows.
    return overflowStack(depth + 1) + frame[0];
}

// Test names within a suite must be unique, and SIGSEGV occurs three times. The suffix separates
// them: SIGSEGVRaised, SIGSEGVFault and SIGSEGVStackOverflow.
std::string crashCaseName(const ::testing::TestParamInfo<CrashCase>& info)
{
    static const char* const how[] = {"Raised", "Fault", "StackOverflow"};
    return std::string(info.param.name) + how[static_cast<int>(info.param.how)];
}

class ForkedCrash : public CrashReporterTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(ForkedCrash, LeavesOneReportAndDiesWithTheSignal)
{
    const CrashCase& c = GetParam();
    // Started before the fork, so the child crashes with the signal handling and the handler
    // connection it inherited.
    const auto breakpad = start();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test framework, where TearDown() would run a second
    // time. If the crash fails to kill it, _exit(0) ends it and the WIFSIGNALED check in the
    // parent fails.
    if (child == 0) {
        switch (c.how) {
        case How::Raise: ::raise(c.signal); break;
        case How::WriteReadOnlyPage: {
            void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            // The page is readable only, so the store raises SIGSEGV on the new thread. The whole
            // process dies from it, and join() is not expected to return.
            std::thread([page] { *static_cast<volatile char*>(page) = 1; }).join();
            break;
        }
        case How::OverflowStack: overflowStack(0); break;
        }
        ::_exit(0);
    }
    const int status = CrashTest::WaitForChild(child);
    ASSERT_NE(status, -1) << "child did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const auto reports = CrashTest::Reports(database_, "crash");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(CrashTest::PermissionBits(reports[0]), 0600u);
    const std::string report = ZelTest::ReadFileText(reports[0]);
    // The pid in the report is the child's, although the parent started the handler.
    EXPECT_TRUE(report.starts_with("reason: signal " + std::to_string(c.signal) + " (" + c.name + ")\npid: "
                                   + std::to_string(child) + "\nbacktrace:\n"))
        << report;
    EXPECT_TRUE(contains(report, "\nannotations:\n"));
    EXPECT_TRUE(contains(report, "\nprod=Pravion\n"));
    EXPECT_TRUE(contains(report, "\ngpu=llvmpipe\n"));
    EXPECT_TRUE(report.ends_with("attachments:\nlogfile=" + logFile_.string() + "\npreferencesfile="
                                 + prefsFile_.string() + "\n"))
        << report;
    // No temp file is left behind, and the parent still runs its handler.
    for (const auto& entry : fs::directory_iterator(database_)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".crash-")) << entry.path();
    }
    // A crash in the child must not take down the handler that the parent still uses.
    EXPECT_EQ(::kill(CrashReporter::Instance()->HandlerPid(), 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, ForkedCrash,
                         ::testing::Values(CrashCase{"SIGSEGV", SIGSEGV, How::Raise},
                                           CrashCase{"SIGBUS", SIGBUS, How::Raise},
                                           CrashCase{"SIGILL", SIGILL, How::Raise},
                                           CrashCase{"SIGFPE", SIGFPE, How::Raise},
                                           CrashCase{"SIGABRT", SIGABRT, How::Raise},
                                           CrashCase{"SIGTRAP", SIGTRAP, How::Raise},
                                           CrashCase{"SIGSEGV", SIGSEGV, How::WriteReadOnlyPage},
                                           CrashCase{"SIGSEGV", SIGSEGV, How::OverflowStack}),
                         crashCaseName);

// An exception nobody catches is named on the standard error and in the
// report, which the abort that follows writes.
TEST_F(CrashReporterTest, AnUncaughtExceptionIsNamedInTheReportOfTheAbortThatEndsTheProcess)
{
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        void (*raise)();
        const char* line;
    };
    const Case cases[] = {
        {"named", [] { throw Zel::Crash::NamedException("BAADF00D", "Crash"); },
         "exception: 'BAADF00D', reason: 'Crash'"},
        {"standard", [] { throw std::length_error("too long"); }, "exception: 'std::length_error', reason: 'too long'"},
        {"other", [] { throw 7; }, "exception: unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous round's report, so the count of one below refers to this round
        // alone. start() makes the folder again.
        fs::remove_all(database_);
        const auto breakpad = start();
        const fs::path errors = dir_.path() / (std::string(c.name) + ".err");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Opened and redirected in the child, so the test program's own standard error stays
            // as it was.
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            // Leaves through noexcept: nothing catches it.
            [raise = c.raise]() noexcept { raise(); }();
            ::_exit(0);
        }
        const int status = CrashTest::WaitForChild(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        // An exception leaving a noexcept function calls std::terminate, which aborts by default.
        EXPECT_EQ(WTERMSIG(status), SIGABRT);
        const auto reports = CrashTest::Reports(database_, "crash");
        ASSERT_EQ(reports.size(), 1u);
        const std::string report = ZelTest::ReadFileText(reports[0]);
        EXPECT_TRUE(report.starts_with("reason: signal 6 (SIGABRT)\n")) << report;
        // The exception line has its fixed place: after the backtrace and directly before the
        // annotations.
        EXPECT_TRUE(contains(report, "\n" + std::string(c.line) + "\nannotations:\n")) << report;
        EXPECT_TRUE(contains(ZelTest::ReadFileText(errors), c.line)) << ZelTest::ReadFileText(errors);
        // TearDown() runs just once, after the loop, so each round stops its own handler before
        // the next one removes the database folder.
        T_Installable<Breakpad>::Release();
        CrashReporter::Instance()->Stop();
    }
}

// A crash without an exception says nothing of one.
TEST_F(CrashReporterTest, ASignalOutsideAnExceptionNamesNone)
{
    const auto breakpad = start();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::raise(SIGABRT);
        ::_exit(0);
    }
    // A timeout needs no check of its own: WIFSIGNALED is false for the -1 that WaitForChild then
    // returns.
    ASSERT_TRUE(WIFSIGNALED(CrashTest::WaitForChild(child)));
    const auto reports = CrashTest::Reports(database_, "crash");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(contains(ZelTest::ReadFileText(reports[0]), "exception:"));
}

namespace {

TEST_F(CrashReporterTest, AReportLeftUnfinishedByAnEndedProcessIsRemovedAtTheNextStart)
{
    // Must come before start(), since the leftover has to be in place when the program starts.
    fs::create_directories(database_);
    // No process has this number (above the kernel's limit).
    const fs::path unfinished = database_ / ".crash-1700000000-99999999.tmp";
    ZelTest::WriteFileBytes(unfinished, "reason: signal 11 (SIGSEGV)\npid: 99999999\nbacktrace:\n");
    const auto breakpad = start();
    // Checked without waiting, so the removal has to be complete when start() returns.
    EXPECT_FALSE(fs::exists(unfinished));
}

} // namespace
