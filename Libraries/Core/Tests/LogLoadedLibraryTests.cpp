#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Log/ZelLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

// The log's code linked into a library that the host loads and unloads, as
// the output plug-ins are: the library logs into the host's log from the
// host's threads, and must still go when the host closes it.

namespace fs = std::filesystem;

namespace {

using LogLine = void (*)(Zel::Log*, const char*);
using WatchUnload = void (*)(std::atomic<bool>*);

class LogInALoadedLibraryTest : public ::testing::Test {
protected:
    void TearDown() override { Zel::Singleton<Zel::Log>::instance_.reset(); }

    ZelTest::TempDir dir_;
    fs::path logFile_ = dir_.path() / "log.txt";
};

// A thread that logged through the library lives on past dlclose, as the
// host's engine thread does: the library is still unloaded (its static
// objects end, as a plug-in's server must to give up its port), its end
// leaves nothing that runs at the thread's end, and no line is lost.
TEST_F(LogInALoadedLibraryTest, ALibraryThatLoggedFromAThreadStillAliveIsUnloadedByDlclose)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    Zel::Log* const log = Zel::Singleton<Zel::Log>::instance_.get();

    void* library = dlopen(ZEL_CORE_LOGGING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto logLine = reinterpret_cast<LogLine>(dlsym(library, "ZelTestLogLine"));
    const auto watchUnload = reinterpret_cast<WatchUnload>(dlsym(library, "ZelTestWatchUnload"));
    ASSERT_NE(logLine, nullptr);
    ASSERT_NE(watchUnload, nullptr);
    std::atomic<bool> unloaded{false};
    watchUnload(&unloaded);

    // Its end comes while the library is loaded.
    std::thread([&] { logLine(log, "from a thread that ended"); }).join();
    std::atomic<bool> logged{false};
    std::atomic<bool> libraryGone{false};
    std::thread outlives([&] {
        logLine(log, "from a thread that outlives the library");
        logged.store(true);
        logged.notify_all();
        libraryGone.wait(false);
        ZEL_LOG_INFO("from the host on that thread after the library went");
    });
    logged.wait(false);
    logLine(log, "from the thread that unloads it");

    EXPECT_EQ(dlclose(library), 0) << dlerror();
    EXPECT_TRUE(unloaded.load()) << "the library's static objects outlived dlclose";
    void* still = dlopen(ZEL_CORE_LOGGING_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << "the library stayed loaded";
    if (still != nullptr) {
        dlclose(still);
    }
    libraryGone.store(true);
    libraryGone.notify_all();
    outlives.join();
    ZEL_LOG_INFO("from the host on the thread that unloaded it");
    Zel::Singleton<Zel::Log>::instance_.reset();

    const std::string content = ZelTest::ReadFileText(logFile_);
    for (const char* line : {"from a thread that ended", "from a thread that outlives the library",
                             "from the thread that unloads it", "from the host on that thread after the library went",
                             "from the host on the thread that unloaded it"}) {
        const std::string text = std::string("] ") + line + "\n";
        const size_t at = content.find(text);
        EXPECT_NE(at, std::string::npos) << line << "\n" << content;
        EXPECT_EQ(content.find(text, at + 1), std::string::npos) << line << "\n" << content;
    }
}

} // namespace
