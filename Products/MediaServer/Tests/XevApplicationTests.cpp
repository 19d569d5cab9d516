/*
 * Checks the start-up of the application object: its names and version, the arguments it keeps,
 * its log line and the trace recorder its options choose. The fixture installs the services, a
 * test makes the application and runs its initialization on a list of arguments, then looks at the
 * singletons and files left behind. Initialization is expected to return false throughout, so the
 * checks rest on those effects and not on its result. A separate test covers the build date and
 * source revision.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/WebWrapper.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "Tracing/ZelTracingManager.h"
#include "UI/BuildInfo.h"
#include "UI/XevApplication.h"
#include "ToolkitSession.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The application object with the services that the boot application
// installs before it, and the log folder in a temporary folder. The folder
// of "res:" holds no window resources, so start-up ends at that step, after
// the steps these tests look at.
class XevApplicationTest : public testing::Test {
protected:
    // The string service and file system go in before the application is made. A skip here still
    // leads to TearDown, whose releases then run with nothing installed by this method.
    void SetUp() override
    {
        if (!toolkit_.IsRunning()) {
            GTEST_SKIP() << "no X display";
        }
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        fs::create_directory(logFolder_);
        Path::SetAlias(L"log", logFolder_.wstring());
        Path::SetAlias(L"res", (dir_.path() / "res").wstring());
    }

    // Takes things down roughly against the order of their making: the application first, the file
    // system and string service it was built on last.
    void TearDown() override
    {
        ApplicationBase::Release();
        WebWrapper::Release();
        ZelResourcesService::Release();
        Zel::Singleton<Zel::TracingManager>::instance_.reset();
        Zel::Singleton<Zel::Log>::instance_.reset();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // The application is one global object, so a test that makes a second one releases the first
    // before it.
    XevApplication& Make()
    {
        CreateApplication();
        return *XevApplication::GetInstance();
    }

    // The arguments are taken by value because the application wants writable strings; the copies
    // live until the call returns. The array has no null entry after the last argument, so the
    // count alone marks its end.
    bool Initialize(XevApplication& application, std::vector<std::wstring> arguments)
    {
        std::vector<wchar_t*> argv;
        for (std::wstring& argument : arguments) {
            argv.push_back(argument.data());
        }
        return application.Initialize(static_cast<int>(argv.size()), argv.data());
    }

    size_t TraceFileCount() const
    {
        size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(logFolder_)) {
            // Searching backwards from position 0 can match only at the start: "trace.1" counts,
            // "old.trace.1" does not.
            count += entry.path().filename().string().rfind("trace.", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    ToolkitSession<wxApp> toolkit_;
    ZelTest::TempDir dir_;
    // Built from the temporary folder, so it must stay declared after it.
    fs::path logFolder_ = dir_.path() / "logs";
};

TEST_F(XevApplicationTest, FactoryInstallsTheApplication)
{
    // The factory's result and both accessors must give the same object.
    ApplicationBase* made = CreateApplication();
    EXPECT_EQ(ApplicationBase::Get(), made);
    EXPECT_EQ(XevApplication::GetInstance(), made);
    EXPECT_STREQ(made->GetProductName(), L"Pravion");
    EXPECT_STREQ(made->GetCompanyName(), L"Zelkor");
    EXPECT_EQ(made->GetVersionTitle(true), L"Zelkor Pravion 5.3.1");
    EXPECT_EQ(made->GetVersionTitle(false), L"Zelkor Pravion");
    EXPECT_EQ(XevApplication::GetInstance()->GetApplicationMode(), 1);
    EXPECT_FALSE(made->ShouldRestart());
}

TEST_F(XevApplicationTest, KeepsEveryArgumentForTheRestart)
{
    XevApplication& application = Make();
    // Spaces, quotes, a dollar sign, an empty string and accented letters would each show up
    // splitting, shell expansion, dropping or a lossy conversion.
    const std::vector<std::wstring> arguments = {L"/opt/bin/Pravion", L"two words", L"say \"hi\"", L"$HOME",
                                                 L"", L"\u00e9t\u00e9"};
    EXPECT_FALSE(Initialize(application, arguments));
    EXPECT_EQ(application.GetRestartArguments(), arguments);
}

TEST_F(XevApplicationTest, LogsTheVersionAndInstallsTheResourceArchive)
{
    // Capturing starts before the application exists, so that nothing logged during start-up is
    // missed.
    ZelTest::CapturedLog log;
    XevApplication& application = Make();
    EXPECT_FALSE(Initialize(application, {L"Pravion"}));
    EXPECT_NE(ZelResourcesService::Get(), nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("[XevApplication.cpp:"), std::string::npos);
    // The closing newline makes sure that nothing follows the version on its line.
    EXPECT_NE(text.find("] version: Zelkor Pravion 5.3.1\n"), std::string::npos);
}

TEST_F(XevApplicationTest, TraceOptionsChooseTheRecorder)
{
    // What a command line should lead to: whether trace files are left in the log folder, and what
    // the first toggle of the recorder returns.
    struct Case {
        std::vector<std::wstring> arguments;
        bool writesTraces;
        bool recording;
    };
    // With both options given the first one decides: "-trace" before "-trace-force" expects false
    // from the toggle, the other order true. "-traces" shows that an option must match whole.
    const Case cases[] = {
        {{L"Pravion"}, false, false},
        {{L"-trace", L"x"}, false, false}, // the program path is never an option
        {{L"Pravion", L"-trace"}, true, false},
        {{L"Pravion", L"-trace-force"}, true, true},
        {{L"Pravion", L"-trace", L"-trace-force"}, true, false},
        {{L"Pravion", L"-trace-force", L"-trace"}, true, true},
        {{L"Pravion", L"-traces"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // An emptied folder keeps one case's trace files out of the next one's count.
        fs::remove_all(logFolder_);
        fs::create_directory(logFolder_);
        XevApplication& application = Make();
        EXPECT_FALSE(Initialize(application, c.arguments));
        // A borrowed pointer, not to be used once the singleton is reset below.
        Zel::TracingManager* tracing = Zel::Singleton<Zel::TracingManager>::instance_.get();
        ASSERT_NE(tracing, nullptr);
        EXPECT_EQ(tracing->ToggleRecording(), c.recording);
        // The recorder writes its last file when it goes.
        Zel::Singleton<Zel::TracingManager>::instance_.reset();
        // Counted only after the reset, or the file written at the end could be missed.
        EXPECT_EQ(TraceFileCount() > 0, c.writesTraces);
        // Clears the way for the next case's application.
        ApplicationBase::Release();
    }
}

TEST(BuildDateTest, FormatsTheCompilersDate)
{
    // The month name becomes a number and a day padded with a space gets a zero: "Jan  1 2024"
    // gives 2024/01/01. An unknown month leaves the date as it came, joined to the time by a
    // hyphen.
    EXPECT_EQ(FormatBuildDate("Dec 18 2026", "20:46:30"), L"2026/12/18-20:46:30");
    EXPECT_EQ(FormatBuildDate("Jan  1 2024", "01:02:03"), L"2024/01/01-01:02:03");
    EXPECT_EQ(FormatBuildDate("??? 1 2024", "01:02:03"), L"??? 1 2024-01:02:03");
    const std::wstring revision = GetSourceRevision();
    // A full revision is expected, 40 lowercase hexadecimal digits, so a shortened one or one with
    // a suffix fails.
    EXPECT_EQ(revision.size(), 40u);
    EXPECT_EQ(revision.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
}

} // namespace
