/*
 * Checks how SysThread starts through the installed executer, names and logs its thread, contains
 * exceptions from its body, and handles stop requests. ProbeThread runs a body given by the test
 * and notes what it saw on the running thread; the owner reads those notes after IsFinished turns
 * true. Most tests use real toolkit threads, while two small executers delay or refuse the start
 * to reach states that timing alone would not give reliably. The checks use /proc and gettid, so
 * they need Linux. The toolkit is initialized once for the suite and the executer is installed
 * anew for each test.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <wx/init.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Breakpad/Breakpad.h"
#include "Breakpad/CrashReporter.h"
#include "Pointers/ZelSingleton.h"
#include "System/SysThread.h"
#include "System/SysThreadExecuter.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "Tracing/ZelTracingManager.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

// Formats the id as a pointer, so it can be compared with the text in the log line.
std::string PointerText(pthread_t thread)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", reinterpret_cast<void*>(thread));
    return text;
}

// A SysThread whose body the test gives; it notes where and how often it ran.
class ProbeThread : public SysThread {
public:
    using Body = std::function<int(ProbeThread&)>;

    ProbeThread(const char* name, Body body)
        : SysThread(name)
        , body_(std::move(body))
    {
    }

    // Never leaves a body running on a freed object, nor a toolkit thread
    // alive when the toolkit is shut down.
    ~ProbeThread() override
    {
        // The stop request must come before the wait, or a body that polls for it would keep
        // running. The wait is skipped when no launch succeeded, since there is then no run to
        // wait for.
        RequestStop();
        if (launched_) {
            WaitFinished();
        }
        // IsFinished can turn true while the system thread is still winding down. Its entry under
        // /proc/self/task disappears only when the thread has really ended.
        for (const pid_t tid : tids_) {
            const fs::path task = "/proc/self/task/" + std::to_string(tid);
            ZelTest::WaitUntil([&] { return !fs::exists(task); });
        }
    }

    bool Launch()
    {
        const bool started = Start();
        // Keeps an earlier success, so a later failed launch does not make the destructor skip its
        // wait.
        launched_ = launched_ || started;
        return started;
    }

    bool WaitFinished() const
    {
        return ZelTest::WaitUntil([this] { return IsFinished(); });
    }

    bool WaitForStop() const
    {
        return ZelTest::WaitUntil([this] { return IsStopRequested(); });
    }

    int Run() override
    {
        ++runs;
        pthread = pthread_self();
        // Has to be computed on the running thread. The hash is unsigned and may turn negative in
        // this cast, so the expected record must print the same signed type.
        traceTid = static_cast<long long>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        // Linux allows 15 bytes of thread name plus the ending zero.
        char name[16] = {};
        pthread_getname_np(pthread, name, sizeof name);
        osName = name;
        // On the main thread both ids are equal. Its task entry lasts as long as the process, so
        // the destructor would wait for it in vain; tests that call ThreadMain directly run there.
        if (gettid() != getpid()) {
            tids_.push_back(gettid());
        }
        return body_(*this);
    }

    // Read by the owner once IsFinished is true.
    int runs = 0;
    pthread_t pthread{};
    long long traceTid = 0; // as the trace recorder writes it
    std::string osName;

private:
    Body body_;
    bool launched_ = false;
    std::vector<pid_t> tids_;
};

// Gives 1 when the stop was seen and -1 when the wait gave up. Neither is 0, the result ThreadMain
// gives after an exception.
int WaitForStopBody(ProbeThread& self)
{
    return self.WaitForStop() ? 1 : -1;
}

// Keeps the thread and runs it only when told, so the gap between Start and
// the body's first poll is as wide as the test wants.
class DeferredExecuter final : public SysThreadExecuter {
public:
    bool Execute(SysThread* thread) override
    {
        // Answers true although nothing runs yet, so Start succeeds. The pointer is borrowed, so
        // the thread object must live until RunPending returns.
        pending_ = thread;
        return true;
    }
    int RunPending()
    {
        int result = 0;
        // Joined at once, so the result is complete before it is returned. Execute must have been
        // called first, or there is no thread to run.
        std::thread([&] { result = pending_->ThreadMain(); }).join();
        return result;
    }

private:
    SysThread* pending_ = nullptr;
};

class RefusingExecuter final : public SysThreadExecuter {
public:
    bool Execute(SysThread*) override { return false; }
};

class SysThreadTest : public ::testing::Test {
protected:
    // One toolkit for the whole suite. It must outlive the toolkit threads, which is why
    // ProbeThread waits for their real end.
    static void SetUpTestSuite() { toolkit_ = std::make_unique<wxInitializer>(); }
    static void TearDownTestSuite() { toolkit_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(toolkit_->IsOk());
        // Installed for each test because some tests put another executer, or none, in its place.
        SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
    }
    void TearDown() override
    {
        SysThreadExecuter::Release();
    }

    static inline std::unique_ptr<wxInitializer> toolkit_;
    ZelTest::TempDir dir_;
    ZelTest::CapturedLog log_;
};

} // namespace

TEST_F(SysThreadTest, NamesTheThreadAndLogsItsStart)
{
    struct Case {
        const char* name;
        const char* osName;
    };
    // "LongCommand worker 12" is cut to its first 15 bytes. "Thread-Name-" takes 12 bytes and the
    // next letter 2, which makes 14; the last letter would need bytes 15 and 16, so it is dropped
    // whole.
    const Case cases[] = {
        {"Engine", "Engine"},
        {"LongCommand worker 12", "LongCommand wor"},
        // Byte 15 falls inside the last character: cut before it.
        {"Thread-Name-\xC3\xA4\xC3\xB6", "Thread-Name-\xC3\xA4"},
    };
    for (const Case& c : cases) {
        ProbeThread thread(c.name, [](ProbeThread&) { return 0; });
        ASSERT_TRUE(thread.Launch()) << c.name;
        ASSERT_TRUE(thread.WaitFinished()) << c.name;
        EXPECT_EQ(thread.osName, c.osName);

        // Takes only the text added since the last call, so each case can expect exactly one line.
        // The log carries the full name even where the system name is cut.
        const std::string log = log_.TakeNew();
        const std::string line = std::string("] Starting thread ") + c.name + " with id " + PointerText(thread.pthread) + "\n";
        EXPECT_EQ(ZelTest::CountOccurrences(log, line), 1) << log;
        EXPECT_TRUE(std::regex_search(log, std::regex(" with id 0x[0-9a-f]+\n"))) << log;
    }
}

TEST_F(SysThreadTest, ThreadMainCatchesWhatEscapesTheBody)
{
    struct Case {
        const char* name;
        std::function<int()> body;
        int result;
        std::string errorLine; // empty: nothing is logged
    };
    const std::string longText(300, 'x');
    // The result is 0 for whatever escapes. Types derived from std::exception are logged with
    // their text, 300 characters uncut; the int and the plain string do not derive from it and get
    // the general line.
    const Case cases[] = {
        {"Returns", [] { return 42; }, 42, ""},
        {"RuntimeError", []() -> int { throw std::runtime_error("disk on fire"); }, 0, "] Exception [disk on fire]\n"},
        {"DerivedError", []() -> int { throw std::out_of_range("layer 37"); }, 0, "] Exception [layer 37]\n"},
        {"LongText", [&]() -> int { throw std::runtime_error(longText); }, 0, "] Exception [" + longText + "]\n"},
        {"Int", []() -> int { throw 17; }, 0, "] Unknown exception\n"},
        {"String", []() -> int { throw std::string("not a std::exception"); }, 0, "] Unknown exception\n"},
    };
    for (const Case& c : cases) {
        ProbeThread thread("Worker", [&](ProbeThread&) { return c.body(); });
        // Called directly on the test's own thread, so neither an executer nor a launch is
        // involved.
        EXPECT_EQ(thread.ThreadMain(), c.result) << c.name;
        EXPECT_TRUE(thread.IsFinished()) << c.name;

        const std::string log = log_.TakeNew();
        // Both kinds of line are added up, so a case that logged one of each would fail.
        const int errors =
            ZelTest::CountOccurrences(log, "] Exception [") + ZelTest::CountOccurrences(log, "] Unknown exception\n");
        EXPECT_EQ(errors, c.errorLine.empty() ? 0 : 1) << c.name << "\n" << log;
        if (!c.errorLine.empty()) {
            EXPECT_EQ(ZelTest::CountOccurrences(log, c.errorLine), 1) << c.name << "\n" << log;
        }
    }
}

TEST_F(SysThreadTest, ToolkitThreadSurvivesAnEscapingException)
{
    // An exception that leaves a thread function ends the whole process, so on a real thread
    // reaching the checks below is already part of the result.
    ProbeThread standard("Thrower", [](ProbeThread&) -> int { throw std::logic_error("bad cue"); });
    ProbeThread other("Thrower", [](ProbeThread&) -> int { throw 3.5; });
    for (ProbeThread* thread : {&standard, &other}) {
        ASSERT_TRUE(thread->Launch());
        ASSERT_TRUE(thread->WaitFinished());
    }
    const std::string log = log_.TakeNew();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Starting thread Thrower with id "), 2) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Exception [bad cue]\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Unknown exception\n"), 1) << log;
}

TEST_F(SysThreadTest, EscapingExceptionsWriteOneCrashReportPerProcess)
{
    // The handler is looked for beside the running binary, whatever the working directory; without
    // it the test is skipped, not failed.
    const fs::path handler = fs::read_symlink("/proc/self/exe").parent_path() / "crashpad_handler";
    if (!fs::exists(handler)) {
        GTEST_SKIP() << "the crash-report handler is not built beside the tests: " << handler;
    }
    // Puts the process-wide crash state back even when an ASSERT leaves the test early. It is
    // declared before the threads and so destroyed after them, which keeps the reporter up until
    // they have ended.
    struct ReporterGuard {
        ReporterGuard() { g_crash_simulated = false; }
        ~ReporterGuard()
        {
            Breakpad::Release();
            Zel::Crash::CrashReporter::Instance()->Stop();
            g_crash_simulated = false;
        }
    } guard;
    const fs::path crashLog = dir_.path() / "crash" / "log.txt";
    Breakpad::Install(std::make_shared<Breakpad>(handler.wstring(), L"Pravion", crashLog.wstring(), L"", L"",
                                                 L"seat-1", L"r1", L"2024-05-01", false, true, true,
                                                 std::map<std::string, std::string>{}));

    ProbeThread first("Thrower", [](ProbeThread&) -> int { throw std::runtime_error("first"); });
    ProbeThread second("Thrower", [](ProbeThread&) -> int { throw 2; });
    for (ProbeThread* thread : {&first, &second}) {
        ASSERT_TRUE(thread->Launch());
        ASSERT_TRUE(thread->WaitFinished());
    }

    size_t reports = 0;
    for (const auto& entry : fs::directory_iterator(crashLog.parent_path() / "crashlogs")) {
        const std::string name = entry.path().filename().string();
        // The condition covers both name checks, so an entry adds 1 only when its start and its
        // ending match.
        reports += name.starts_with("dump-") && name.ends_with(".txt") ? 1 : 0;
    }
    // Two exceptions escaped, but only the first may write a report.
    EXPECT_EQ(reports, 1u);
    EXPECT_TRUE(g_crash_simulated);
}

TEST_F(SysThreadTest, StopRequestAnswersItsPreviousValueAndStartClearsIt)
{
    ProbeThread thread("Engine", WaitForStopBody);
    // The answer is the value before the call: false the first time, true the second. Both
    // requests come before any start, so the launch below has a set flag to clear.
    EXPECT_FALSE(thread.RequestStop());
    EXPECT_TRUE(thread.RequestStop());
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(thread.Launch());
        EXPECT_FALSE(thread.IsStopRequested());
        // Reliable because the body waits for a stop that has not been requested yet.
        EXPECT_FALSE(thread.IsFinished());
        EXPECT_FALSE(thread.RequestStop());
        EXPECT_TRUE(thread.RequestStop());
        ASSERT_TRUE(thread.WaitFinished());
        // The same object is started three times, so the finished state and the stop flag must
        // both begin anew with each start.
        EXPECT_EQ(thread.runs, round);
    }
}

TEST_F(SysThreadTest, StopRequestedBeforeTheBodyBeginsIsSeen)
{
    std::atomic<bool> sawStopAtOnce{false};
    ProbeThread deferred("Engine", [&](ProbeThread& self) {
        sawStopAtOnce = self.IsStopRequested();
        return 7;
    });
    auto executer = std::make_shared<DeferredExecuter>();
    SysThreadExecuter::Install(executer);
    // Uses Start and not Launch, so the destructor does not wait for a run; RunPending joins its
    // thread itself.
    ASSERT_TRUE(deferred.Start());
    EXPECT_FALSE(deferred.RequestStop());
    EXPECT_EQ(executer->RunPending(), 7);
    // The flag must be cleared inside Start and not when the body begins. Otherwise a request made
    // between the two would be wiped out and the body would run on.
    EXPECT_TRUE(sawStopAtOnce);
    EXPECT_TRUE(deferred.IsFinished());

    // The same on a toolkit thread, whichever of the two comes first.
    SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
    // Declared before the thread that writes to it, so it is still there while the thread's
    // destructor waits for the body.
    std::atomic<int> outcome{0};
    ProbeThread real("Engine", [&](ProbeThread& self) { return outcome = WaitForStopBody(self); });
    ASSERT_TRUE(real.Launch());
    EXPECT_FALSE(real.RequestStop());
    ASSERT_TRUE(real.WaitFinished());
    EXPECT_EQ(outcome, 1);
}

TEST_F(SysThreadTest, FailedStartLeavesTheThreadFinished)
{
    struct Case {
        const char* name;
        std::shared_ptr<SysThreadExecuter> executer;
    };
    // Both ways to fail: no executer at all, and one that answers false.
    const Case cases[] = {{"NoExecuter", nullptr}, {"Refused", std::make_shared<RefusingExecuter>()}};
    for (const Case& c : cases) {
        SysThreadExecuter::Install(c.executer);
        ProbeThread thread("Engine", WaitForStopBody);
        EXPECT_FALSE(thread.Launch()) << c.name;
        // Must be true although the body did not run, or an owner waiting for the end of a thread
        // that never began would wait in vain.
        EXPECT_TRUE(thread.IsFinished()) << c.name;
        EXPECT_EQ(thread.runs, 0) << c.name;
    }
}

TEST_F(SysThreadTest, ConcurrentStopRequestsAnswerFalseOnce)
{
    constexpr int kCallers = 8;
    ProbeThread thread("Engine", WaitForStopBody);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(thread.Launch());
        // Holds the callers back until all eight are ready, so that their requests overlap. A
        // latch cannot be reset, so each round makes its own.
        std::latch go(kCallers);
        std::atomic<int> firsts{0};
        {
            // The destructor of jthread joins, so after this block the count is final.
            std::vector<std::jthread> callers;
            for (int i = 0; i < kCallers; ++i) {
                callers.emplace_back([&] {
                    go.arrive_and_wait();
                    // Reading the old value and setting the new one must be a single atomic step;
                    // with two steps, two callers could both see false.
                    if (!thread.RequestStop()) {
                        ++firsts;
                    }
                });
            }
        }
        EXPECT_EQ(firsts, 1) << "round " << round;
        ASSERT_TRUE(thread.WaitFinished()) << "round " << round;
    }
}

TEST_F(SysThreadTest, ManyThreadsRunAtOnceAndEachFinishesWhenStopped)
{
    constexpr int kThreads = 16;
    // Filled completely before any c_str is taken and declared before the threads, so the name
    // pointers stay valid throughout.
    std::vector<std::string> names;
    for (int i = 0; i < kThreads; ++i) {
        names.push_back("Worker " + std::to_string(i));
    }
    std::atomic<int> inside{0};
    std::vector<std::unique_ptr<ProbeThread>> threads;
    for (const std::string& name : names) {
        threads.push_back(std::make_unique<ProbeThread>(name.c_str(), [&](ProbeThread& self) {
            ++inside;
            return WaitForStopBody(self);
        }));
        ASSERT_TRUE(threads.back()->Launch());
    }
    // No body returns before its stop request, so the count reaches 16 only if all of them are
    // running at the same time.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return inside == kThreads; }));
    for (const auto& thread : threads) {
        EXPECT_FALSE(thread->IsFinished());
        thread->RequestStop();
    }
    std::set<pthread_t> distinct;
    for (const auto& thread : threads) {
        ASSERT_TRUE(thread->WaitFinished());
        // The system may reuse the id of an ended thread, but these were all alive together, so 16
        // different ids are expected.
        distinct.insert(thread->pthread);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
    threads.clear();
}

TEST_F(SysThreadTest, GivesItsNameToTheTraceRecorder)
{
    const fs::path traces = dir_.path() / "traces";
    fs::create_directories(traces);
    // Clears the manager when an ASSERT leaves the test early. After the normal path the pointer
    // is already empty and the second reset does nothing.
    struct TracingGuard {
        ~TracingGuard() { Zel::Singleton<Zel::TracingManager>::instance_.reset(); }
    } guard;
    // Must come before the launch, since the thread passes on its name when it runs.
    Zel::Singleton<Zel::TracingManager>::Create(traces.string());

    ProbeThread thread("Engine", [](ProbeThread&) { return 0; });
    ASSERT_TRUE(thread.Launch());
    ASSERT_TRUE(thread.WaitFinished());
    // Destroying the manager writes what it holds.
    Zel::Singleton<Zel::TracingManager>::instance_.reset();

    // Joins the text of every file in the folder, so the test does not depend on how the recorder
    // names its output.
    std::string written;
    for (const auto& entry : fs::directory_iterator(traces)) {
        written += ZelTest::ReadFileText(entry.path());
    }
    // A thread_name metadata event in the trace event format. The tid is the number noted on the
    // running thread, so the name must have been recorded for that very thread.
    const std::string record = "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":" +
                               std::to_string(thread.traceTid) + ",\"args\":{\"name\":\"Engine\"}}";
    EXPECT_EQ(ZelTest::CountOccurrences(written, record), 1) << written;
}
