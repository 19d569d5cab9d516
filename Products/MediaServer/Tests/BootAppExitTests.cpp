/*
 * Checks what the boot application's OnExit releases, in which order, and whether it starts the
 * program again when asked. The fixture installs real services whose shared pointers note their
 * destruction in a journal, and the singletons and the fake application write to the same one, so
 * a single vector comparison covers the whole sequence. The journal pointer has to be set before
 * the first of these objects exists and stay set until the last is gone. A restart is seen through
 * a helper program that is looked up among this process's children and writes its arguments to a
 * file.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeApplication.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/BlitterService.h"
#include "System/Memory.h"
#include "System/MonitorService.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/SysThreadExecuter.h"
#include "System/SysTime.h"
#include "System/System.h"
#include "System/T_Singleton.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "SystemAdapters/Linux/LinuxMonitorService.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "SystemAdapters/WXW/WXWMemory.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "SystemAdapters/WXW/WXWSysTime.h"
#include "Tracing/ZelTracingManager.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"

namespace {

// A global because singleton destructors take no arguments. It is written through without a null
// check, so it must be set whenever a journaled object dies.
std::vector<std::string>* gJournal = nullptr;

// Notes the destruction of an installed service under its name.
template <typename T>
std::shared_ptr<T> Journaled(T* service, const char* name)
{
    // The name is noted when the last owner lets go, which may be later than the release call. T
    // can be a base class, as in Journaled<MonitorService>, and then the delete relies on a
    // virtual destructor. The name is kept as a bare pointer, so pass string literals.
    return std::shared_ptr<T>(service, [name](T* doomed) {
        delete doomed;
        gJournal->push_back(name);
    });
}

// Created before SecondSingleton and expected to be destroyed after it; the pair makes the reverse
// order visible.
class FirstSingleton final : public T_Singleton<FirstSingleton> {
public:
    ~FirstSingleton() override { gJournal->push_back("~FirstSingleton"); }

private:
    friend class T_Singleton<FirstSingleton>;
    FirstSingleton() = default;
};

class SecondSingleton final : public T_Singleton<SecondSingleton> {
public:
    ~SecondSingleton() override { gJournal->push_back("~SecondSingleton"); }

private:
    friend class T_Singleton<SecondSingleton>;
    SecondSingleton() = default;
};

// The children of this process (running or ended) whose command name is name.
std::set<pid_t> ChildrenNamed(const std::string& name)
{
    std::set<pid_t> found;
    // The children file of a thread lists only what that thread started, so all threads of the
    // process have to be visited.
    for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        while (children >> child) {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string command;
            // The kernel keeps at most 15 characters of a command name. "RecordArguments" has
            // exactly 15; a longer name would never compare equal. If the child has gone
            // meanwhile, the string stays empty and doesn't match.
            std::getline(comm, command);
            if (command == name) {
                found.insert(child);
            }
        }
    }
    return found;
}

bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Everything the boot application's exit releases, installed as it is after
// start-up, each noting its own destruction.
class BootAppExitTest : public testing::Test {
protected:
    void SetUp() override
    {
        gJournal = &journal_;
        // Not journaled, so it is absent from the expected lists. TearDown resets it.
        Zel::Singleton<Zel::StringService>::Create();
        ZelResourcesService::Install(Journaled(new ZelResourcesService(), "ZelResourcesService"));
        MonitorService::Install(Journaled<MonitorService>(new LinuxMonitorService(), "MonitorService"));
        BlitterService::Install(Journaled<BlitterService>(new LinuxBlitterService(), "BlitterService"));
        SysThreadExecuter::Install(Journaled<SysThreadExecuter>(new WXWSysThreadExecuter(), "SysThreadExecuter"));
        // Stored directly in instance_ so that the pointer can carry the journaling deleter; the
        // same goes for the log below.
        Zel::Singleton<Zel::TracingManager>::instance_ = Journaled(new Zel::TracingManager(), "TracingManager");
        Zel::Singleton<Zel::Log>::instance_ = Journaled(new Zel::Log(logFile_.string()), "Log");
        SysTime::Install(Journaled<SysTime>(new WXWSysTime(), "SysTime"));
        SysFileSystem::Install(Journaled<SysFileSystem>(new WXWSysFileSystem(), "SysFileSystem"));
        Memory::Install(Journaled<Memory>(new WXWMemory(), "Memory"));
        System::Install(Journaled<System>(new LinuxSystem(), "System"));

        // The fixture keeps its own reference, which lets a test set the restart flag and compare
        // the pointer after the exit.
        application_ = std::make_shared<FakeApplication>(journal_);
        ApplicationBase::Install(application_);
        // The order of these two calls decides the order of the first two destructor entries in
        // the expected lists.
        FirstSingleton::Instance();
        SecondSingleton::Instance();
    }

    void TearDown() override
    {
        application_.reset();
        ApplicationBase::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        Zel::Singleton<Zel::Log>::instance_.reset();
        Zel::Singleton<Zel::StringService>::instance_.reset();
        // Cleared last because singletons or a log that are still alive die in the lines above and
        // write to the journal.
        gJournal = nullptr;
    }

    int Exit()
    {
        // OnExit is called directly, with no event loop run before it. The BootApp object itself
        // is gone before the test reads the journal.
        BootApp app(nullptr);
        return app.OnExit();
    }

    ZelTest::TempDir dir_;
    // Its initialiser uses dir_, so it must stay declared after it.
    std::filesystem::path logFile_ = dir_.path() / "log.txt";
    std::vector<std::string> journal_;
    std::shared_ptr<FakeApplication> application_;
};

TEST_F(BootAppExitTest, ReleasesTheApplicationThenSingletonsThenServicesInOrder)
{
    EXPECT_EQ(Exit(), 0);

    // The application is asked about a restart before it is shut down. Singletons then go newest
    // first, while the services go in the order in which SetUp installed them, from
    // ZelResourcesService to System.
    const std::vector<std::string> expected = {
        "GetRestartArguments", "ShouldRestart",  "ReleasePlatformServices", "Shutdown",
        "~SecondSingleton",    "~FirstSingleton", "ZelResourcesService",    "MonitorService",
        "BlitterService",      "SysThreadExecuter", "TracingManager",       "Log",
        "SysTime",             "SysFileSystem",  "Memory",                  "System",
    };
    EXPECT_EQ(journal_, expected);
    // The application object stays installed until the process ends.
    EXPECT_EQ(ApplicationBase::Get(), application_.get());

    const std::string log = ZelTest::ReadFileBytes(logFile_);
    const size_t exitLine = log.find("] BootApp::OnExit\n");
    const size_t lastLine = log.rfind("] Releasing Log\n");
    ASSERT_NE(exitLine, std::string::npos) << log;
    ASSERT_NE(lastLine, std::string::npos) << log;
    EXPECT_LT(exitLine, log.find("] Released ZelResourcesService\n"));
    // Position plus length equals the file size only if nothing was written after this line.
    EXPECT_EQ(lastLine + std::string("] Releasing Log\n").size(), log.size()) << log;
}

TEST_F(BootAppExitTest, RestartStartsTheProgramWithItsExactArguments)
{
    const std::filesystem::path record = dir_.path() / "arguments";
    ZelTest::ScopedEnvironment recordTo("ZEL_RECORD_ARGUMENTS_FILE", record.c_str());

    // Taken before the exit so that a helper left over from elsewhere isn't mistaken for the one
    // started here.
    const std::set<pid_t> before = ChildrenNamed("RecordArguments");
    application_->shouldRestart = true;
    // Spaces, quotes, dollar signs, backticks and an empty argument would not survive a shell
    // unchanged. The L"" in front turns the narrow path macro into a wide literal by
    // concatenation.
    application_->restartArguments = {
        L"" ZEL_RECORD_ARGUMENTS_PATH, L"two words", L"say \"hi\"", L"$HOME and ${PATH}", L"-n", L"", L"'single' `tick` \\ é",
    };
    EXPECT_EQ(Exit(), 0);

    std::set<pid_t> started = ChildrenNamed("RecordArguments");
    std::erase_if(started, [&](pid_t pid) { return before.count(pid) != 0; });
    ASSERT_EQ(started.size(), 1u);
    ASSERT_TRUE(WaitForFile(record, std::chrono::seconds(20)));
    // Each argument ends with a NUL, so the empty one after "-n" shows as two NULs in a row, and é
    // arrives as the UTF-8 bytes C3 A9. The leading std::string is needed: adding '\0' to a plain
    // literal would be pointer arithmetic.
    const std::string expected = std::string(ZEL_RECORD_ARGUMENTS_PATH) + '\0' + "two words" + '\0' +
                                 "say \"hi\"" + '\0' + "$HOME and ${PATH}" + '\0' + "-n" + '\0' + '\0' +
                                 "'single' `tick` \\ \xC3\xA9" + '\0';
    EXPECT_EQ(ZelTest::ReadFileBytes(record), expected);
    int status = 0;
    // Waits for the helper to end and reaps it, so it no longer turns up in ChildrenNamed.
    EXPECT_EQ(::waitpid(*started.begin(), &status, 0), *started.begin());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(BootAppExitTest, NoRestartStartsNothing)
{
    const std::filesystem::path record = dir_.path() / "arguments";
    ZelTest::ScopedEnvironment recordTo("ZEL_RECORD_ARGUMENTS_FILE", record.c_str());

    const std::set<pid_t> before = ChildrenNamed("RecordArguments");
    application_->shouldRestart = false;
    // Arguments are supplied although the flag is off, which shows that the flag alone decides.
    application_->restartArguments = {L"" ZEL_RECORD_ARGUMENTS_PATH, L"ignored"};
    EXPECT_EQ(Exit(), 0);

    // A started child stays this process's child until reaped, and has
    // its program's name once posix_spawnp has returned.
    const std::set<pid_t> after = ChildrenNamed("RecordArguments");
    // A subset test, not equality: a helper from before may disappear meanwhile, but no new one
    // may appear. std::includes needs sorted ranges, which std::set provides.
    EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(BootAppExitTest, WithoutApplicationStillFreesEverything)
{
    // Both owners let go, so the exit finds no application. The expected list is the full one
    // without its first four entries.
    ApplicationBase::Release();
    application_.reset();
    EXPECT_EQ(Exit(), 0);
    const std::vector<std::string> expected = {
        "~SecondSingleton", "~FirstSingleton", "ZelResourcesService", "MonitorService", "BlitterService",
        "SysThreadExecuter", "TracingManager", "Log", "SysTime", "SysFileSystem", "Memory", "System",
    };
    EXPECT_EQ(journal_, expected);
}

} // namespace
