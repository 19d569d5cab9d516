/*
 * Runs LinuxSystem and the free functions beside it against the real operating system: temporary
 * folders, child processes, environment variables and resource limits. A base fixture installs the
 * string service and the file system adapter, and a derived one puts a recording helper on PATH in
 * place of xdg-open. Tests that start programs read back the bytes the helper wrote and compare
 * them with the expected arguments. Aliases, environment, current folder and the open files limit
 * belong to the whole process, so the last three are put back when a test ends.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Polls on the steady clock, so a change of the system time cannot shorten or stretch the wait.
// The file is looked for before the deadline, so one that is already there gives true even with a
// zero timeout.
bool WaitForFile(const fs::path& path, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Arguments as the recording helper writes them: each followed by a zero byte.
std::string Recorded(const std::vector<std::string>& arguments)
{
    std::string bytes;
    for (const std::string& argument : arguments) {
        bytes += argument;
        // The zero byte keeps argument borders visible: {"a b", "c"} and {"a", "b", "c"} give
        // different bytes, which a space as separator would not. An argument passed to a program
        // cannot contain a zero byte itself.
        bytes += '\0';
    }
    return bytes;
}

// Test folders may have non-ASCII names, in UTF-8.
std::wstring Wide(const fs::path& path)
{
    // Needs the string service that SetUp creates, so call it only while the fixture is set up.
    return Zel::Singleton<Zel::StringService>::instance_->Convert(path.string());
}

// An undefined alias yields a text that equals no expected folder, so the comparison fails with a
// readable message.
std::wstring Alias(const wchar_t* name)
{
    return Path::FindAlias(name).value_or(L"<undefined>");
}

class LinuxSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
    }
    void TearDown() override
    {
        // The adapter goes before the string service, the reverse of SetUp. The log is dropped as
        // well, although SetUp creates none, so one made during a test does not reach the next.
        SysFileSystem::Release();
        Zel::Singleton<Zel::Log>::instance_.reset();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // GoogleTest builds a new fixture object for each test, so neither the folder nor the
    // LinuxSystem object is shared between tests.
    ZelTest::TempDir dir_;
    LinuxSystem system_;
};

TEST_F(LinuxSystemTest, AliasesPointIntoTheProgramTree)
{
    struct Case {
        const wchar_t* executable;
        const wchar_t* bundle;
        const wchar_t* res;
        const wchar_t* lib;
        const wchar_t* bin;
    };
    // A last folder named "bin" is cut off to get the tree, and the executable's name then picks
    // the subfolder of share and lib: /opt/zelkor/bin/Pravion gives /opt/zelkor and
    // /opt/zelkor/share/Pravion. The /bin/Pravion row covers a tree that is the root itself, where
    // joining must not double the slash.
    const Case cases[] = {
        {L"/opt/zelkor/bin/Pravion", L"/opt/zelkor", L"/opt/zelkor/share/Pravion", L"/opt/zelkor/lib/Pravion",
         L"/opt/zelkor/bin"},
        {L"/home/\u00e9l\u00e8ve/Pravion \u00fc/bin/Pravion", L"/home/\u00e9l\u00e8ve/Pravion \u00fc",
         L"/home/\u00e9l\u00e8ve/Pravion \u00fc/share/Pravion", L"/home/\u00e9l\u00e8ve/Pravion \u00fc/lib/Pravion",
         L"/home/\u00e9l\u00e8ve/Pravion \u00fc/bin"},
        {L"/bin/Pravion", L"/", L"/share/Pravion", L"/lib/Pravion", L"/bin"},
        // Not in a "bin" folder: the executable's folder is the whole tree.
        {L"/opt/loose/Tool", L"/opt/loose", L"/opt/loose/share/Tool", L"/opt/loose/lib/Tool", L"/opt/loose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.executable)));
        // Aliases from the previous pass are still defined here, so the checks also show that
        // defining them again replaces the old values.
        DefineProgramAliases(FindProgramTree(c.executable));
        EXPECT_EQ(Alias(L"bundle"), c.bundle);
        EXPECT_EQ(Alias(L"res"), c.res);
        EXPECT_EQ(Alias(L"frameworks"), c.lib);
        EXPECT_EQ(Alias(L"plugins"), c.lib);
        EXPECT_EQ(Alias(L"bin"), c.bin);
        // These two aliases are stored in terms of other aliases, and FindAlias returns them
        // unexpanded. GetCanonicalForm follows both steps: log:log.txt becomes bin:log.txt, then
        // /opt/zelkor/bin/log.txt for the first row.
        EXPECT_EQ(Alias(L"shaders"), L"res:Shaders/CG");
        EXPECT_EQ(Alias(L"log"), L"bin:");
        EXPECT_EQ(Path(L"shaders:x.cg").GetCanonicalForm(), std::wstring(c.res) + L"/Shaders/CG/x.cg");
        EXPECT_EQ(Path(L"log:log.txt").GetCanonicalForm(), std::wstring(c.bin) + L"/log.txt");
    }
}

TEST_F(LinuxSystemTest, ThreadPriorityLevelsMapToNiceValues)
{
    const bool privileged = ::geteuid() == 0;
    struct Case {
        int level;
        int nice;
    };
    // From level 0 to 4 the nice value falls, which means more processor time. The out-of-range
    // levels 5 and -1 are expected to get 19, the same as level 0, and not to fail.
    const Case cases[] = {{0, 19}, {1, 10}, {2, 0}, {3, -10}, {4, -20}, {5, 19}, {-1, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Neither start value can pass a check below: 1 is not an expected result, and 100 lies
        // outside the nice range of -20 to 19.
        int result = 1;
        int nice = 100;
        // A fresh thread for each level: a thread cannot take back a priority
        // it gave up without privilege.
        std::thread([&] {
            result = system_.SetThreadPriority(c.level);
            errno = 0;
            // On Linux a thread id given here selects that one thread, so the value read is the
            // worker's and not the main thread's.
            nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        }).join();
        // Without root, levels 3 and 4 must be refused with -1, and the nice value is then not
        // compared. Root must get them applied like the others.
        if (c.nice < 0 && !privileged) {
            EXPECT_EQ(result, -1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(nice, c.nice);
        }
    }
}

// A stand-in for xdg-open on PATH that records what it was given.
class OpenCommandTest : public LinuxSystemTest {
protected:
    void SetUp() override
    {
        LinuxSystemTest::SetUp();
        fs::create_directory(bin_);
        // The link makes the helper run under the name xdg-open, which is why the records start
        // with that name and not with the helper's path.
        fs::create_symlink(ZEL_RECORD_ARGUMENTS_PATH, bin_ / "xdg-open");
        // The folder goes in front of the existing PATH, so the search finds the helper before an
        // installed xdg-open.
        path_.emplace("PATH", (bin_.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str());
        record_.emplace("ZEL_RECORD_ARGUMENTS_FILE", recordFile_.c_str());
        fs::create_directory(workFolder_);
        previousFolder_ = fs::current_path();
        fs::current_path(workFolder_);
    }
    void TearDown() override
    {
        // The current folder belongs to the process, so without this step later tests would start
        // in a work folder whose TempDir is gone.
        fs::current_path(previousFolder_);
        record_.reset();
        path_.reset();
        LinuxSystemTest::TearDown();
    }

    // Removes the record after reading it, so the next check cannot pass on bytes left by an
    // earlier command.
    std::string TakeRecord()
    {
        std::string bytes = ZelTest::ReadFileBytes(recordFile_);
        fs::remove(recordFile_);
        return bytes;
    }

    // These initialisers may use dir_ because it is a base class member and so is constructed
    // first.
    fs::path bin_ = dir_.path() / "bin";
    fs::path workFolder_ = dir_.path() / "work";
    fs::path recordFile_ = dir_.path() / "opened";
    fs::path previousFolder_;
    // Optional, so that the variables can be set in SetUp and given up in TearDown, or earlier by
    // a test that needs them gone.
    std::optional<ZelTest::ScopedEnvironment> path_;
    std::optional<ZelTest::ScopedEnvironment> record_;
};

TEST_F(OpenCommandTest, OpensTheTextAsOneArgumentWithoutAShell)
{
    // Links are resolved here because the system reports the current folder in that form, and the
    // temporary folder may be reached through a link.
    const std::string work = fs::canonical(workFolder_).string();
    struct Case {
        std::wstring text;
        std::string opened;
    };
    // Quotes, $(...), backticks and $HOME must arrive as typed. Relative paths are made absolute
    // on the current folder, so "-option-like" arrives as a path starting with a slash and cannot
    // be read as an option. The URL must not be treated as a relative path.
    const Case cases[] = {
        {L"/tmp/a \"quoted\" name; touch x", "/tmp/a \"quoted\" name; touch x"},
        {L"/tmp/$(reboot) `id` $HOME", "/tmp/$(reboot) `id` $HOME"},
        {L"-option-like", work + "/-option-like"},
        {L"relative/\u00e9t\u00e9.mov", work + "/relative/\xC3\xA9t\xC3\xA9.mov"},
        {L"https://localhost/a?b=1&c=\"2\"", "https://localhost/a?b=1&c=\"2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        EXPECT_EQ(system_.OpenFile(c.text), 0);
        // The record is read without waiting, so this relies on OpenFile returning only after the
        // command has ended.
        EXPECT_EQ(TakeRecord(), Recorded({"xdg-open", c.opened}));
        EXPECT_EQ(system_.OpenURL(c.text), 0);
        EXPECT_EQ(TakeRecord(), Recorded({"xdg-open", c.opened}));
    }
    // The first text contains "touch x"; a shell that ran it would have left x in the current
    // folder, which is workFolder_.
    EXPECT_FALSE(fs::exists(workFolder_ / "x"));
}

TEST_F(OpenCommandTest, ReturnsTheCommandsExitStatus)
{
    // TearDown resets this optional again, which does nothing once it is empty.
    record_.reset();
    ZelTest::ScopedEnvironment noRecord("ZEL_RECORD_ARGUMENTS_FILE", nullptr);
    EXPECT_EQ(system_.OpenFile(L"/tmp/file"), 2); // the helper's status without a record file
    // With no xdg-open to be found the command cannot start, and the expected -1 differs from the
    // status 2 of a command that ran.
    ZelTest::ScopedEnvironment noPath("PATH", "/nonexistent");
    EXPECT_EQ(system_.OpenURL(L"https://localhost/"), -1);
}

TEST_F(LinuxSystemTest, LaunchesProgramsWithTheirArgumentUnchanged)
{
    const fs::path record = dir_.path() / "launched";
    ZelTest::ScopedEnvironment recordTo("ZEL_RECORD_ARGUMENTS_FILE", record.c_str());
    const std::string argument = "a \"b\" $HOME; `c` \xC3\xA9";

    EXPECT_EQ(system_.LaunchApplicationWithArgument(ZEL_RECORD_ARGUMENTS_PATH, argument), 0);
    // A launch may return while the program is still running, so the test waits for its record.
    // ASSERT stops the test here, as the comparison below needs the file.
    ASSERT_TRUE(WaitForFile(record, std::chrono::seconds(20)));
    EXPECT_EQ(ZelTest::ReadFileBytes(record), Recorded({ZEL_RECORD_ARGUMENTS_PATH, argument}));
    // Without this the wait after the second launch would end at once on the first launch's
    // record.
    fs::remove(record);

    EXPECT_EQ(system_.LaunchApplication(ZEL_RECORD_ARGUMENTS_PATH), 0);
    ASSERT_TRUE(WaitForFile(record, std::chrono::seconds(20)));
    EXPECT_EQ(ZelTest::ReadFileBytes(record), Recorded({ZEL_RECORD_ARGUMENTS_PATH}));

    // A program that cannot be started must be reported to the caller, and so must an empty
    // program name.
    EXPECT_EQ(system_.LaunchApplication((dir_.path() / "missing").string()), -1);
    EXPECT_EQ(system_.LaunchApplicationWithArgument("", "x"), -1);
}

TEST_F(LinuxSystemTest, FindsOnlyExecutablesOfTheTreesBinFolder)
{
    const fs::path bin = dir_.path() / "bin";
    fs::create_directory(bin);
    std::ofstream(bin / "crashpad_handler") << "#!/bin/sh\n";
    fs::permissions(bin / "crashpad_handler", fs::perms::owner_all);
    std::ofstream(bin / "notes.txt") << "text";
    fs::permissions(bin / "notes.txt", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(dir_.path() / "outside") << "#!/bin/sh\n";
    fs::permissions(dir_.path() / "outside", fs::perms::owner_all);
    // A folder normally has execute bits too, so checking permissions alone would accept it.
    fs::create_directory(bin / "folder");
    Path::SetAlias(L"bin", Wide(bin));

    // The old text shows that the function writes its output in both cases: the path when found,
    // an empty string when not.
    std::wstring found = L"stale";
    system_.GetPathForApplicationExecutable(L"crashpad_handler", found);
    EXPECT_EQ(found, Wide(bin / "crashpad_handler"));

    // "../outside" names a real executable, but one beyond the bin folder. Joined to that folder,
    // the empty name and ".." would lead to the folder itself and its parent.
    for (const wchar_t* name : {L"missing", L"notes.txt", L"folder", L"../outside", L"", L".."}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        found = L"stale";
        system_.GetPathForApplicationExecutable(name, found);
        EXPECT_EQ(found, L"");
    }
}

TEST_F(LinuxSystemTest, KnowsWhichProcessesRun)
{
    EXPECT_TRUE(system_.IsApplicationRunning(::getpid()));
    // The child leaves through _exit, so it neither goes on with the tests nor runs the exit
    // handlers inherited from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    // Ended, not reaped yet: its entry stays until the wait below.
    siginfo_t ended{};
    // WNOWAIT waits for the end but leaves the child unreaped. Its process id is then still taken,
    // so a check that only asks whether the id exists would wrongly say it runs.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(system_.IsApplicationRunning(child));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(system_.IsApplicationRunning(child));
    // For kill, 0 and -1 stand for groups of processes, not for one, so they must not count as a
    // running application.
    EXPECT_FALSE(system_.IsApplicationRunning(0));
    EXPECT_FALSE(system_.IsApplicationRunning(-1));
}

TEST_F(LinuxSystemTest, FactsAreConsistent)
{
    EXPECT_EQ(system_.GetEndian(), 0);
    EXPECT_EQ(system_.GetArchitecture(), L"64");
    EXPECT_STREQ(system_.GetPlatformString(), L"Linux");
    EXPECT_EQ(system_.GetMemorySize(), std::to_wstring(system_.GetPhysicalMemory()));
    EXPECT_GT(system_.GetPhysicalMemory(), 1024u);
    EXPECT_EQ(system_.GetProcessorCount(), std::to_wstring(::sysconf(_SC_NPROCESSORS_CONF)));

    std::ifstream dmi(LinuxSystem::kProductNameFile);
    std::string model;
    std::getline(dmi, model);
    // The name is compared without trailing whitespace. If the file is missing or blank, model
    // ends up empty and the fallback text is expected. The cast matters because isspace is
    // undefined for negative char values.
    while (!model.empty() && std::isspace(static_cast<unsigned char>(model.back()))) {
        model.pop_back();
    }
    const std::wstring expectedModel = model.empty() ? L"Unknown Computer Model"
                                                     : Zel::Singleton<Zel::StringService>::instance_->Convert(model);
    EXPECT_EQ(system_.GetMachineModel(), expectedModel);

#ifndef __SANITIZE_ADDRESS__
    // Application memory follows what the heap hands out (the address
    // sanitizer's own allocator bypasses the counters).
    const uint64_t before = system_.GetApplicationMemory();
    // The vector keeps the blocks allocated until the second reading. They add up to 64 MiB, and
    // the check asks for growth of 32, so the reading need not match the sum exactly.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 64; ++i) {
        blocks.emplace_back(new char[1 << 20]);
        blocks.back()[0] = 1;
    }
    EXPECT_GE(system_.GetApplicationMemory(), before + 32);
#endif
}

TEST_F(LinuxSystemTest, UserFoldersFollowTheXdgFolders)
{
    const fs::path config = dir_.path() / "config \u00e9";
    const fs::path data = dir_.path() / "data";
    ZelTest::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.c_str());
    ZelTest::ScopedEnvironment dataHome("XDG_DATA_HOME", data.c_str());

    // The config folder does not exist yet, so its missing parents must be created too. The name
    // given is appended below Zelkor, which makes prefs end in Zelkor/Pravion5.
    system_.SetupUserFolders(L"/Pravion5");

    EXPECT_EQ(Alias(L"prefs"), Wide(config / "Zelkor" / "Pravion5"));
    EXPECT_TRUE(fs::is_directory(config / "Zelkor" / "Pravion5"));
    EXPECT_EQ(Alias(L"userres"), Wide(data / "Zelkor" / "Pravion5"));
    EXPECT_FALSE(fs::exists(data / "Zelkor")); // not created here
}

TEST_F(LinuxSystemTest, UnwritablePreferencesFolderIsLoggedAndStillNamed)
{
    ZelTest::CapturedLog log;
    const fs::path blocked = dir_.path() / "blocked";
    // A plain file in the way makes folder creation fail even for root, whom permission bits would
    // not stop.
    std::ofstream(blocked) << "a file where a folder should be";
    ZelTest::ScopedEnvironment configHome("XDG_CONFIG_HOME", blocked.c_str());

    system_.SetupUserFolders(L"/Pravion5");

    EXPECT_EQ(Alias(L"prefs"), Wide(blocked / "Zelkor" / "Pravion5"));
    // The search starts at the bracket that closes the line's prefix, so what the prefix holds
    // does not matter.
    EXPECT_NE(log.Text().find("] Error: Could not create preferences folder!\n"), std::string::npos);
}

TEST_F(LinuxSystemTest, RelativeXdgFoldersAreIgnored)
{
    const fs::path home = dir_.path() / "home";
    ZelTest::ScopedEnvironment homeFolder("HOME", home.c_str());
    // A relative value counts as unset, so the result is HOME plus the given default. The absolute
    // value below is used, but without its trailing slashes.
    ZelTest::ScopedEnvironment configHome("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(GetXdgFolder("XDG_CONFIG_HOME", L"/.config"), Wide(home / ".config"));
    ZelTest::ScopedEnvironment stateHome("XDG_STATE_HOME", (dir_.path() / "state//").c_str());
    EXPECT_EQ(GetXdgFolder("XDG_STATE_HOME", L"/.local/state"), Wide(dir_.path() / "state"));
}

TEST(OpenFilesLimitTest, RaisesTheSoftLimitAndNeverLowersOne)
{
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    // Only the soft limit is lowered. A process without privilege could not raise the hard limit
    // again afterwards.
    const rlimit low{256, original.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    const bool raised = RaiseOpenFilesLimit();

    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_GE(now.rlim_max, original.rlim_max);
    // The soft limit can be required only up to the old hard limit: a hard limit of 1024 asks for
    // 1024, one of 524288 asks for 4000.
    EXPECT_GE(now.rlim_cur, std::min<rlim_t>(4000, original.rlim_max));
    // A true result promises a hard limit of at least 10000; after false only the two checks above
    // apply.
    if (raised) {
        EXPECT_GE(now.rlim_max, 10000u);
    }
    ::setrlimit(RLIMIT_NOFILE, &original);
}

} // namespace
