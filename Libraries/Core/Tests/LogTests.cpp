/*
 * Exercises the log as its callers use it: a test creates the one shared Zel::Log on a file in a
 * temporary folder, logs through the macros or by direct calls, ends the log, and then searches
 * the file's text. Ending, flushing or shutting down comes before reading, because a logged line
 * waits in a queue until it is written. The threaded tests number their lines per producer, so a
 * counter for each producer shows a line that is lost, doubled or out of order. The formatting
 * tests at the end need no log: they run FormatLogText beside snprintf and compare text, returned
 * length and the place of the cut.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Log/ZelLogFormat.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Creating the log is left to each test, since several must first prepare the folder, capture
// standard error or create the log more than once. Only one log can exist at a time, as all tests
// share Singleton's instance_.
class LogTest : public ::testing::Test {
protected:
    // Also covers a test that an ASSERT ends before its closeLog, so the next one does not start
    // with this one's log. It runs before the members are destroyed, so the log is gone before its
    // folder's TempDir is.
    void TearDown() override { Zel::Singleton<Zel::Log>::instance_.reset(); }

    // Destroying the log drains its queue, so the files are complete after it.
    void closeLog() { Zel::Singleton<Zel::Log>::instance_.reset(); }

    ZelTest::TempDir dir_;
    // Must stay declared after dir_: members are initialised in the order of declaration, and this
    // one reads dir_.path().
    fs::path logFile_ = dir_.path() / "log.txt";
};

// With no earlier log there is nothing to move into the history, yet the folder is made; the log
// file exists even though the test logs no line of its own.
TEST_F(LogTest, FirstRunCreatesEmptyHistory)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    closeLog();
    EXPECT_TRUE(fs::is_directory(dir_.path() / "loghistory"));
    EXPECT_TRUE(fs::is_empty(dir_.path() / "loghistory"));
    EXPECT_TRUE(fs::exists(logFile_));
}

// Eleven runs give one current file and ten older ones, one more than is kept. Run 11 stays in
// log.txt, run 10 is in log.txt.1, and so on down to run 2 in log.txt.9; run 1 is dropped, and no
// log.txt.10 appears.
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
    // The bracket before and the line break after make the match exact: a bare "run 1" would also
    // be found in the lines of run 10 and run 11.
    EXPECT_NE(ZelTest::ReadFileText(logFile_).find("] run 11\n"), std::string::npos);
    EXPECT_NE(ZelTest::ReadFileText(history / "log.txt.1").find("] run 10\n"), std::string::npos);
    EXPECT_NE(ZelTest::ReadFileText(history / "log.txt.9").find("] run 2\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(history / "log.txt.10"));
}

TEST_F(LogTest, FileLineHasDateThreadThenMessageAndStderrHasMessageOnly)
{
    testing::internal::CaptureStderr();
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    // The expected text further down takes its line number from __LINE__ - 4, which must land on
    // this call. Adding or removing a line between the two, even a comment, makes the test fail.
    ZEL_LOG_INFO("hello %s %d", "world", 42);
    closeLog();
    const std::string err = "\n" + testing::internal::GetCapturedStderr();

    const std::string expectedText = "[LogTests.cpp:" + std::to_string(__LINE__ - 4) + "] hello world 42";
    EXPECT_NE(err.find("\n" + expectedText + "\n"), std::string::npos) << err;

    // The expected text is used as a pattern here, so its brackets and dots are escaped first:
    // "[LogTests.cpp" becomes "\[LogTests\.cpp". The bracket with date and thread is followed by
    // the prefix without a blank between them.
    const std::regex fileLine(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} T:\d+\])" + std::regex_replace(
        expectedText, std::regex(R"([\[\]\.])"), R"(\$&)") + "\n");
    EXPECT_TRUE(std::regex_search(ZelTest::ReadFileText(logFile_), fileLine)) << ZelTest::ReadFileText(logFile_);
}

// A call site's prefix made while compiling is the one a call naming its
// file and line writes: a short one, one past the short copy, a file name
// cut at its longest and the largest line number.
TEST_F(LogTest, ThePrefixOfACallSiteIsTheOneACallNamingItsFileAndLineWrites)
{
    static constexpr auto kShort = Zel::LogSiteDetail::Make("a.cpp", 7);
    static constexpr auto kLong = Zel::LogSiteDetail::Make("AFileNameLongEnoughToPassTheShortCopyOfAPrefix.cpp", 123456);
    static constexpr auto kCut = Zel::LogSiteDetail::Make(
        "AFileNameLongerThanTheLongestKeptOneWhichIsCutThereAndOnlyThereSoThatNoLineEverHoldsAPrefixTooLongForItsSlot.cpp",
        SIZE_MAX);
    // Keeps the samples on both sides of kShortPrefix: should that constant change so that both
    // fall on one side, the build stops instead of the test quietly covering one path only.
    static_assert(kShort.length <= Zel::LogSite::kShortPrefix && kLong.length > Zel::LogSite::kShortPrefix);
    struct Case {
        const char* file;
        size_t line;
        Zel::LogSite site;
    };
    const Case cases[] = {
        {"a.cpp", 7, {kShort.text, kShort.length}},
        {"AFileNameLongEnoughToPassTheShortCopyOfAPrefix.cpp", 123456, {kLong.text, kLong.length}},
        {"AFileNameLongerThanTheLongestKeptOneWhichIsCutThereAndOnlyThereSoThatNoLineEverHoldsAPrefixTooLongForItsSlot.cpp",
         SIZE_MAX, {kCut.text, kCut.length}},
    };
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    // Each case logs through both ways in, told apart by the 1 or 2 in the text, so that the same
    // prefix can be looked for before each.
    for (const Case& c : cases) {
        Zel::LogFormatted(false, c.file, c.line, "named %d", 1);
        Zel::LogFormattedAt(false, c.site, "named %d", 2);
    }
    closeLog();
    const std::string content = ZelTest::ReadFileText(logFile_);
    for (const Case& c : cases) {
        const std::string prefix(c.site.prefix, c.site.length);
        SCOPED_TRACE(prefix);
        // The length leaves out the terminating zero, and the text holds no zero before it; a
        // wrong length would show here before any comparison with the file.
        EXPECT_EQ(prefix.size(), std::strlen(c.site.prefix));
        // A name past kMaxFileName keeps its beginning, so the expected name is cut the same way;
        // a shorter one is taken whole.
        const std::string file(c.file, std::min(std::strlen(c.file), Zel::LogSite::kMaxFileName));
        EXPECT_EQ(prefix, "[" + file + ":" + std::to_string(c.line) + "] ");
        EXPECT_NE(content.find("]" + prefix + "named 1\n"), std::string::npos) << content;
        EXPECT_NE(content.find("]" + prefix + "named 2\n"), std::string::npos) << content;
    }
}

TEST_F(LogTest, TextsAroundTheStackBufferSizeAreWrittenWhole)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    // With the leading x the first text has 1 + 126 = 127 characters, which fill 128 bytes
    // together with the terminating zero. The next has 1 + 127 = 128 characters and needs 129
    // bytes, so the pair sits on both sides of a 128 byte buffer.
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

// A text that cannot be formatted must still leave a line, with a fixed message in place of the
// text, so the reader sees that something was logged there.
TEST_F(LogTest, FormattingFailureIsLoggedAsSuch)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    // A surrogate cannot be converted to multibyte text: snprintf fails on
    // a wide text with a width, which only it formats.
    const wchar_t bad[] = {0xD800, 0};
    ZEL_LOG_INFO("%5ls", bad);
    closeLog();
    EXPECT_NE(ZelTest::ReadFileText(logFile_).find("] Error formatting the log line\n"), std::string::npos);
}

// A line naming a file is written whole in any locale: the name's bytes
// as the file system holds them, whatever its length.
TEST_F(LogTest, LinesNamingFilesOutsideTheLocaleAreKeptWithTheNamesBytes)
{
    // 300 letters and two slashes make 302 characters, so the file name that follows has to
    // survive in a text far longer than those of the other cases.
    const std::string longFolder = "/" + std::string(300, 'd') + "/";
    // A byte that is not valid UTF-8 travels in the wide name as 0xDC00 plus the byte: 0xDCE9
    // comes out as E9 and 0xDCFF as FF. The surrogate 0xD800 stands for no byte and comes out as
    // EF BF BD, the UTF-8 form of the replacement character U+FFFD.
    const struct {
        const char* what;
        std::wstring name;
        std::string bytes;
    } cases[] = {
        {"an accent", L"chanson-\u00e9.txt", "chanson-\xC3\xA9.txt"},
        {"a byte outside UTF-8", L"chanson-\xDCE9.txt", "chanson-\xE9.txt"},
        {"a long path with both", Zel::WideFileName(longFolder) + L"\u00e9-\xDCFF.srt",
         longFolder + "\xC3\xA9-\xFF.srt"},
        {"a lone surrogate that is no byte", std::wstring(L"a") + wchar_t(0xD800), "a\xEF\xBF\xBD"},
    };
    // The expected bytes are the same in both rounds, which shows that the conversion of names
    // does not follow the locale's character set.
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            Zel::Singleton<Zel::Log>::Create(logFile_.string());
            ZEL_LOG_ERROR("Failed to copy file %ls, %s", c.name.c_str(), "No space left on device");
            // The precision 5 cuts "layer 12" to "layer". It takes an argument of its own ahead of
            // the text, so the wide name is found only if both were consumed in the right order.
            ZEL_LOG_INFO("%.*s: %ls cannot be opened", 5, "layer 12", c.name.c_str());
            closeLog();
            const std::string text = ZelTest::ReadFileBytes(logFile_);
            EXPECT_NE(text.find("] Failed to copy file " + c.bytes + ", No space left on device\n"), std::string::npos)
                << text;
            EXPECT_NE(text.find("] layer: " + c.bytes + " cannot be opened\n"), std::string::npos) << text;
        }
    }
    // The locale belongs to the whole process; left at C.UTF-8, it would carry over into the tests
    // that run after this one.
    std::setlocale(LC_ALL, "C");
}

TEST_F(LogTest, TheThresholdDropsTheLinesBelowIt)
{
    // What a log with the given threshold should let through. Errors have no field because they
    // are expected in every case.
    struct Case {
        int threshold; // -1: as constructed
        bool debug;
        bool info;
    };
    // The default drops debug lines while a threshold of 1 or 0 lets them pass, so the default
    // lies above 1. At 4 the info line goes as well and only the error is left.
    for (const Case& c : {Case{-1, false, true}, Case{1, true, true}, Case{0, true, true}, Case{4, false, false}}) {
        SCOPED_TRACE(c.threshold);
        Zel::Singleton<Zel::Log>::Create(logFile_.string());
        if (c.threshold >= 0) {
            Zel::Singleton<Zel::Log>::instance_->SetLevel(c.threshold);
        }
        ZEL_LOG_DEBUG("debug line %d", 1);
        ZEL_LOG_INFO("quiet line");
        ZEL_LOG_ERROR("loud line");
        closeLog();
        const std::string content = ZelTest::ReadFileText(logFile_);
        EXPECT_EQ(content.find("] debug line 1\n") != std::string::npos, c.debug) << content;
        EXPECT_EQ(content.find("quiet line") != std::string::npos, c.info);
        EXPECT_NE(content.find("loud line"), std::string::npos);
    }
}

TEST_F(LogTest, UnopenableFileFallsBackToStandardError)
{
    // A folder where the file should be cannot be opened for appending.
    fs::create_directories(logFile_);
    // Started before the log is created, so that a notice given while it opens the file is
    // captured too.
    testing::internal::CaptureStderr();
    // Appending an empty name adds a trailing separator, so the path handed over names the folder
    // itself and cannot be taken for a plain file.
    Zel::Singleton<Zel::Log>::Create((logFile_ / "").string());
    ZEL_LOG_INFO("still logging");
    closeLog();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Logging to standard error only"), std::string::npos) << err;
    EXPECT_NE(err.find("] still logging\n"), std::string::npos) << err;
}

} // namespace

namespace {

// Splits at line breaks and leaves them out. A break at the very end adds no empty line: "a\nb\n"
// gives "a" and "b", and an empty text gives no lines at all.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(LogTest, ProducersFillingTheQueueLoseNoLineAndKeepTheirOrderAndThread)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 6000; // each more than its thread may have waiting
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // The thread puts its own id into the message, so that the id in the line's header can
            // be checked against it later, when the thread is gone.
            const long tid = static_cast<long>(gettid());
            for (int i = 0; i < kLines; ++i) {
                ZEL_LOG_INFO("producer %d tid %ld line %d", t, tid, i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    closeLog();

    // Group 1 is the thread in the header, group 2 the producer, group 3 the thread the message
    // names and group 4 the line's index.
    const std::regex pattern(R"(^\[[^\]]* T:(\d+)\]\[LogTests\.cpp:\d+\] producer (\d+) tid (\d+) line (\d+)$)");
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : linesOf(ZelTest::ReadFileText(logFile_))) {
        std::smatch m;
        // Lines of another form are passed over. A producer's line damaged in writing is not
        // missed by this: its index is then absent, and the check of the next line or the final
        // count fails.
        if (!std::regex_match(line, m, pattern)) {
            continue;
        }
        const int producer = std::stoi(m[2]);
        ASSERT_EQ(m[1].str(), m[3].str()) << "the writer's thread instead of the caller's: " << line;
        ASSERT_EQ(std::stoi(m[4]), next[static_cast<size_t>(producer)]) << line;
        ++next[static_cast<size_t>(producer)];
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(next[static_cast<size_t>(t)], kLines) << "producer " << t;
    }
}

// Threads hand a token around along a random path, each logging before it
// passes the token on: the lines come out along the token's path exactly.
TEST_F(LogTest, LinesOfThreadsComeOutInTheOrderTheyEntered)
{
    constexpr int kThreads = 4;
    constexpr int kSteps = 3000;
    // The fixed seed gives the same path in every run, so a failure can be repeated with the same
    // order of threads.
    std::mt19937 random(7);
    std::vector<int> path(kSteps);
    for (int& holder : path) {
        holder = static_cast<int>(random() % kThreads);
    }
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    std::atomic<int> step{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (true) {
                int now = step.load(std::memory_order_acquire);
                // The bound is tested before the path is read, as the step after the last one
                // would index past its end. The step is loaded again after each wait because the
                // new one may belong to yet another thread.
                while (now < kSteps && path[static_cast<size_t>(now)] != t) {
                    step.wait(now, std::memory_order_acquire);
                    now = step.load(std::memory_order_acquire);
                }
                if (now == kSteps) {
                    return;
                }
                ZEL_LOG_INFO("step %d by %d", now, t);
                // Stored only after the log call has returned. The release pairs with the acquire
                // in the next holder's load, so its call truly comes after this one; passing the
                // token first would leave the order of the two lines open.
                step.store(now + 1, std::memory_order_release);
                // All are woken because any of them may be the next holder: waking a single wrong
                // one would send it back to waiting and stall the path. After the last step this
                // also lets every thread see the end and return.
                step.notify_all();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    closeLog();

    const std::regex pattern(R"(\] step (\d+) by (\d+)$)");
    int next = 0;
    for (const std::string& line : linesOf(ZelTest::ReadFileText(logFile_))) {
        std::smatch m;
        if (!std::regex_search(line, m, pattern)) {
            continue;
        }
        ASSERT_EQ(std::stoi(m[1]), next) << line;
        ASSERT_EQ(std::stoi(m[2]), path[static_cast<size_t>(next)]) << line;
        ++next;
    }
    EXPECT_EQ(next, kSteps);
}

// A thread that logs alone keeps its lines in order with the lines of
// threads that came before it and went, and of threads that come later.
TEST_F(LogTest, ALoneThreadsLinesKeepTheirPlaceAmongThreadsThatComeAndGo)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    Zel::Log& log = *Zel::Singleton<Zel::Log>::instance_;
    ZEL_LOG_INFO("order L0");
    std::thread([] {
        for (int i = 0; i < 3; ++i) {
            ZEL_LOG_INFO("order R%d", i);
        }
    }).join();
    // Written, so the ended thread's ring is let go of: this thread is alone again.
    log.Flush();
    log.Flush();
    ZEL_LOG_INFO("order L1");
    // Joined at once, so S0 is logged after L1 and before L2; without the join the expected order
    // would not be fixed.
    std::thread([] { ZEL_LOG_INFO("order S0"); }).join();
    ZEL_LOG_INFO("order L2");
    closeLog();

    std::vector<std::string> order;
    for (const std::string& line : linesOf(ZelTest::ReadFileText(logFile_))) {
        const size_t at = line.find("] order ");
        if (at != std::string::npos) {
            // Skips the 8 characters of "] order " and keeps the label alone, such as "R0".
            order.push_back(line.substr(at + 8));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"L0", "R0", "R1", "R2", "L1", "S0", "L2"}));
}

// Threads that end right after a burst leave their lines queued; threads
// that come later take over their rings. No line is lost on the way.
TEST_F(LogTest, ThreadsEndingWithLinesQueuedLoseNone)
{
    constexpr int kWaves = 30;
    constexpr int kThreadsPerWave = 4;
    constexpr int kLines = 300;
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    for (int wave = 0; wave < kWaves; ++wave) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreadsPerWave; ++t) {
            // The number runs on across the waves, from 0 to 30 * 4 - 1 = 119, so a later thread
            // that takes over a ring is never mistaken for the one before it. It is captured by
            // value, as the loop's variables change while the thread runs.
            threads.emplace_back([producer = wave * kThreadsPerWave + t] {
                for (int i = 0; i < kLines; ++i) {
                    ZEL_LOG_INFO("producer %d line %d", producer, i);
                }
            });
        }
        for (std::thread& thread : threads) {
            // Waits for the thread only, not for its lines to be written, so the next wave can
            // start while lines of ended threads are still queued.
            thread.join();
        }
    }
    closeLog();

    const std::regex pattern(R"(\] producer (\d+) line (\d+)$)");
    std::vector<int> next(kWaves * kThreadsPerWave, 0);
    for (const std::string& line : linesOf(ZelTest::ReadFileText(logFile_))) {
        std::smatch m;
        if (!std::regex_search(line, m, pattern)) {
            continue;
        }
        int& expected = next[static_cast<size_t>(std::stoi(m[1]))];
        ASSERT_EQ(std::stoi(m[2]), expected) << line;
        ++expected;
    }
    for (size_t producer = 0; producer < next.size(); ++producer) {
        EXPECT_EQ(next[producer], kLines) << "producer " << producer;
    }
}

// Lines logged while the thread ends: as its thread-local objects end, which
// is before the log lets go of the thread's ring, and as its keys' values end,
// in their first round and in a second one, after the log let go of it.
TEST_F(LogTest, ALineLoggedAsItsThreadEndsIsWritten)
{
    struct LogsAtThreadEnd {
        ~LogsAtThreadEnd() { ZEL_LOG_INFO("last words of tid %ld", static_cast<long>(gettid())); }
    };
    // Static so that the function below can use the key without capturing it: a lambda with
    // captures does not convert to the plain function pointer that pthread_key_create takes.
    static pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key,
                                 [](void* value) {
                                     const auto round = reinterpret_cast<std::uintptr_t>(value);
                                     ZEL_LOG_INFO("key round %d of tid %ld", static_cast<int>(round),
                                                  static_cast<long>(gettid()));
                                     // The value is already cleared when this function is called,
                                     // and setting it again makes the thread run another round of
                                     // key destructors. Round 2 sets nothing, so the rounds end
                                     // there.
                                     if (round == 1) {
                                         pthread_setspecific(key, reinterpret_cast<void*>(std::uintptr_t{2}));
                                     }
                                 }),
              0);
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    long tid = 0;
    std::thread thread([&tid] {
        // The object is made only when the thread passes this declaration, and only then does its
        // destructor run at the thread's end.
        thread_local LogsAtThreadEnd logsAtEnd;
        (void)logsAtEnd;
        // A key's destructor is called only for a value that is not null; this 1 also serves as
        // the number of the first round.
        pthread_setspecific(key, reinterpret_cast<void*>(std::uintptr_t{1}));
        tid = static_cast<long>(gettid());
        ZEL_LOG_INFO("first words");
    });
    thread.join();
    // Must follow the join: once a key is deleted, its destructor is no longer called for threads
    // that end.
    pthread_key_delete(key);
    closeLog();
    const std::string content = ZelTest::ReadFileText(logFile_);
    const std::vector<std::string> lines = linesOf(content);
    for (const std::string& words : {std::string("first words"), "last words of tid " + std::to_string(tid),
                                     "key round 1 of tid " + std::to_string(tid),
                                     "key round 2 of tid " + std::to_string(tid)}) {
        SCOPED_TRACE(words);
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.size() >= words.size() + 2 && line.ends_with("] " + words)) {
                found.push_back(line);
            }
        }
        // Exactly one line each: none lost because the thread was ending, and none written twice
        // as its ring is let go of.
        ASSERT_EQ(found.size(), 1u) << content;
        EXPECT_NE(found[0].find(" T:" + std::to_string(tid) + "]"), std::string::npos) << found[0];
    }
}

// Threads go on logging while the log shuts down: every line whose call
// returned before the shutdown began is written, and each thread's lines
// written are its first ones, without a gap.
TEST_F(LogTest, ShutdownWritesEveryLineLoggedBeforeItWhileThreadsGoOn)
{
    constexpr int kThreads = 4;
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    // Each producer's count of calls that have returned, starting at zero. It is raised after the
    // call, so a line still being logged is not counted.
    std::vector<std::atomic<int>> returned(kThreads);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !stop.load(); ++i) {
                ZEL_LOG_INFO("producer %d line %d", t, i);
                returned[static_cast<size_t>(t)].store(i + 1);
            }
        });
    }
    // Until every thread has a good part of its ring waiting.
    for (std::atomic<int>& count : returned) {
        while (count.load() < 1000) {
            std::this_thread::yield();
        }
    }
    // Taken before Shutdown begins, so these counts are a lower bound. Lines logged between this
    // reading and the shutdown may be written as well, which is why the final check is "at least"
    // and not "equal".
    std::vector<int> before(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        before[static_cast<size_t>(t)] = returned[static_cast<size_t>(t)].load();
    }
    Zel::Singleton<Zel::Log>::instance_->Shutdown();
    // The threads may still call the log after Shutdown has returned, so the object has to stay
    // until all are joined; closeLog comes only after that.
    stop.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    closeLog();

    const std::regex pattern(R"(\] producer (\d+) line (\d+)$)");
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : linesOf(ZelTest::ReadFileText(logFile_))) {
        std::smatch m;
        if (!std::regex_search(line, m, pattern)) {
            continue;
        }
        int& expected = next[static_cast<size_t>(std::stoi(m[1]))];
        ASSERT_EQ(std::stoi(m[2]), expected) << line;
        ++expected;
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_GE(next[static_cast<size_t>(t)], before[static_cast<size_t>(t)]) << "producer " << t;
    }
}

TEST_F(LogTest, LinesAroundTheSlotSizeAreWrittenWholeByBothCalls)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    std::vector<std::string> texts;
    // Each text begins with its number and a colon, so the lengths run from 154 to 274 characters
    // in steps of one and no size in between is skipped. The number also keeps one text from being
    // found inside another.
    for (size_t length = 150; length <= 270; ++length) {
        texts.push_back(std::to_string(length) + ":" + std::string(length, static_cast<char>('a' + length % 26)));
    }
    for (const std::string& text : texts) {
        ZEL_LOG_INFO("%s", text.c_str());
        // The text is handed over as it is, with file and line given by hand, so the long lines
        // are tried without the formatting step too.
        Zel::Singleton<Zel::Log>::instance_->LogError("Direct.cpp", 7, text.c_str());
    }
    closeLog();
    const std::string content = ZelTest::ReadFileText(logFile_);
    for (const std::string& text : texts) {
        EXPECT_NE(content.find("] " + text + "\n"), std::string::npos) << text.size();
        EXPECT_NE(content.find("][Direct.cpp:7] " + text + "\n"), std::string::npos) << text.size();
    }
}

TEST_F(LogTest, FlushWritesWhatWasLoggedWhileTheLogGoesOn)
{
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    ZEL_LOG_INFO("before the flush");
    Zel::Singleton<Zel::Log>::instance_->Flush();
    // Read while the log is still open: the line must be in the file by the time Flush returns,
    // not only once the log is destroyed.
    EXPECT_NE(ZelTest::ReadFileText(logFile_).find("] before the flush\n"), std::string::npos);
    ZEL_LOG_INFO("after the flush");
    closeLog();
    EXPECT_NE(ZelTest::ReadFileText(logFile_).find("] after the flush\n"), std::string::npos);
}

TEST_F(LogTest, CallsAfterShutdownDoNothing)
{
    testing::internal::CaptureStderr();
    Zel::Singleton<Zel::Log>::Create(logFile_.string());
    // Shutdown ends the writing but not the object, so this reference stays valid until closeLog.
    Zel::Log& log = *Zel::Singleton<Zel::Log>::instance_;
    ZEL_LOG_INFO("last line");
    log.Shutdown();
    // Kept as the file stands after the shutdown; comparing the whole text at the end shows that
    // neither the late calls nor the closing added anything.
    const std::string written = ZelTest::ReadFileText(logFile_);
    // A loaded library may still hold the log and call it.
    ZEL_LOG_ERROR("too late %d", 1);
    log.LogInfo("Plugin.cpp", 1, "too late");
    // With the log already shut down, both calls must come back at once rather than wait for lines
    // that will no longer be written; if either waited, the test would hang.
    log.Flush();
    log.Shutdown();
    closeLog();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("] last line\n"), std::string::npos);
    EXPECT_EQ(ZelTest::ReadFileText(logFile_), written);
    EXPECT_EQ(err.find("too late"), std::string::npos) << err;
}

// The log's own formatting of the common conversions against the C library's.
// The C library is asked on purpose to cut short and to print a null string.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
TEST(LogFormatTest, FormatsAsTheCLibraryDoes)
{
    // Formats the same arguments with both functions, first into 64 bytes and then into 8. The
    // returned length is that of the full text even when it is cut: "plain text" gives 10 in both,
    // but leaves "plain t" in the short buffer.
    const auto both = [](const char* format, auto... args) {
        char expected[64];
        char actual[64];
        // Filled with a visible letter, so a missing terminating zero shows up and is not hidden
        // by a zero that was there by chance.
        std::memset(actual, 'X', sizeof actual);
        const int expectedLength = std::snprintf(expected, sizeof expected, format, args...);
        // FormatLogText takes a va_list, which only a variadic function can make. Each call starts
        // a fresh one, since a list that has been read cannot be used again.
        const auto call = [&](char* out, size_t capacity, ...) {
            va_list list;
            va_start(list, capacity);
            const int result = Zel::FormatLogText(out, capacity, format, list);
            va_end(list);
            return result;
        };
        const int actualLength = call(actual, sizeof actual, args...);
        EXPECT_EQ(actualLength, expectedLength) << format;
        EXPECT_STREQ(actual, expected) << format;
        // Cut short exactly as snprintf cuts.
        char shortExpected[8];
        char shortActual[8];
        EXPECT_EQ(call(shortActual, sizeof shortActual, args...),
            std::snprintf(shortExpected, sizeof shortExpected, format, args...)) << format;
        EXPECT_STREQ(shortActual, shortExpected) << format;
    };
    both("plain text");
    both("");
    // INT_MIN has no positive counterpart in an int, so a conversion that simply negates the
    // number would go wrong here.
    both("%d %i %d", 0, -42, INT_MIN);
    both("%u %x %X", 4000000000u, 0xabcdefu, 0xabcdefu);
    both("%ld %lu %lld %llu", LONG_MIN, ULONG_MAX, LLONG_MIN, ULLONG_MAX);
    both("%zu %zd %zx", static_cast<size_t>(123456789), static_cast<ssize_t>(-5), static_cast<size_t>(255));
    // The values are too large for the narrow types and must be reduced first: 300 becomes 44 as a
    // char, and 70000 becomes 4464 as a short.
    both("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
    both("%jd %td", static_cast<intmax_t>(-9), static_cast<ptrdiff_t>(-10));
    both("[%s] %c%c 100%%", "name", 'o', 'k');
    both("%s", static_cast<const char*>(nullptr));
    // Beyond the fast conversions: flags, widths, precisions, floating point, pointers, wide text.
    both("%5d|%-5d|%05d|%+d|%.3s|%*d", 42, 42, 42, 42, "abcdef", 4, 7);
    both("%f %.2f %g %e", 1.5, 2.25, 0.0001, 12345.678);
    both("%p %p", static_cast<void*>(nullptr), reinterpret_cast<void*>(0x1234));
    both("%ls", L"wide");
    // A precision of 2 gives "xy", a negative one counts as none given and prints "all" whole, and
    // a precision of 0 prints nothing.
    both("%.3s|%.*s|%.*s|%.0s", "abcdef", 2, "xyz", -1, "all", "none");
    both("%ls and %ls", L"a wide text longer than the short buffer", L"");
    both("%#x %#o %o", 255u, 8u, 8u);
}
#pragma GCC diagnostic pop

} // namespace

// Literal pieces and texts of every length up to past the longest copied in
// place, cut at every capacity as snprintf cuts, nothing written past it.
TEST(LogFormatTest, PiecesOfEveryLengthAreCutAsTheCLibraryCutsThem)
{
    const auto call = [](char* out, size_t capacity, const char* format, ...) {
        va_list list;
        va_start(list, format);
        const int result = Zel::FormatLogText(out, capacity, format, list);
        va_end(list);
        return result;
    };
    for (size_t n = 0; n <= 40; ++n) {
        std::string piece;
        for (size_t i = 0; i < n; ++i) {
            piece.push_back(static_cast<char>('a' + i % 26));
        }
        // Puts a piece of each length before a number, between two conversions and into a text
        // argument. The result has 3n + 2 characters: for n = 2 it is "ab7abab|", and for n = 40
        // its 122 characters still fit the 128 byte buffers.
        const std::string format = piece + "%d" + piece + "%s|";
        char expected[128];
        const int expectedLength = std::snprintf(expected, sizeof expected, format.c_str(), 7, piece.c_str());
        // Runs from no room at all to just enough for the text and its terminating zero, so the
        // cut falls once at every position.
        for (size_t capacity = 0; capacity <= static_cast<size_t>(expectedLength) + 1; ++capacity) {
            SCOPED_TRACE(testing::Message() << "piece of " << n << ", capacity " << capacity);
            char actual[128];
            std::memset(actual, 'X', sizeof actual);
            ASSERT_EQ(call(actual, capacity, format.c_str(), 7, piece.c_str()), expectedLength);
            // With a capacity of 0 not even the terminating zero may be written, so there is no
            // text to read. Otherwise one byte goes to the zero: a capacity of 5 leaves "ab7a" of
            // "ab7abab|".
            if (capacity > 0) {
                EXPECT_EQ(std::string(actual), std::string(expected, capacity - 1));
            }
            for (size_t i = capacity; i < sizeof actual; ++i) {
                ASSERT_EQ(actual[i], 'X') << "written at " << i;
            }
        }
    }
}
