/*
 * Turns lists of wide-string arguments into forced options, debug variables, a log level, start-up
 * waits and a trace recorder, and checks the results. Most tests put a program path in front of
 * the options, run ApplyOptions or ApplyTraceOptions and compare the outcome with a table of
 * cases. The rows of a table share one fixture, so a loop resets the state its checks depend on.
 * Log text is fetched after the last message because fetching it ends the log, and the trace tests
 * release the recorder before they look for its file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DebugVariables/ZelDebugVariables.h"
#include "Log/ZelLog.h"
#include "System/Path.h"
#include "Tracing/ZelTracingManager.h"
#include "UI/XevCommandLine.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::wstring>;

// The program path first, as the boot application hands the arguments over.
XevCommandLine MakeCommandLine(const Arguments& options)
{
    Arguments arguments{L"/opt/pravion/bin/Pravion"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return XevCommandLine(std::move(arguments));
}

class XevCommandLineTest : public ::testing::Test {
protected:

    // Each call parses a new command line, but the effects add up over calls: waits are appended
    // to sleeps_, and the variables and the log level keep what an earlier call set. The callback
    // records the seconds instead of waiting, so startupdelay=3 costs the test no time.
    XevCommandLineOptions Apply(const Arguments& options)
    {
        return MakeCommandLine(options).ApplyOptions(
            *variables_, Zel::Singleton<Zel::Log>::instance_.get(),
            [this](std::chrono::seconds duration) { sleeps_.push_back(static_cast<int>(duration.count())); });
    }

    // Ending the log drains its queue into the file.
    std::string CloseLog() { return log_.Text(); }

    std::unique_ptr<Zel::DebugVariables> variables_ = std::make_unique<Zel::DebugVariables>();
    std::vector<int> sleeps_;
    ZelTest::CapturedLog log_;
};

struct ValueCase {
    Arguments options;
    int forcedLevel;
    int forcedCrash;
    std::vector<int> sleeps;
    int applicationMode; // -1: none
};

// The rows fix the parsing rules. -forcecrash is matched by its beginning, so -forcecrashes counts
// as the option without a number and gives 1. A level of 300 comes out as 44, which is 300 - 256,
// its low eight bits. A number beyond 32 bits is refused before that, so 4294967298, which is 2^32
// + 2, leaves -1 and not 2. Of -simple and -fixture the later one counts, while repeated delays
// each cause their own wait, in order.
TEST_F(XevCommandLineTest, ValuesOfTheMainPass)
{
    const ValueCase cases[] = {
        {{}, -1, 0, {}, -1},
        {{L"-forcecrash"}, -1, 1, {}, -1},
        {{L"-forcecrash="}, -1, 1, {}, -1},
        {{L"-forcecrash=3"}, -1, 3, {}, -1},
        {{L"-forcecrashes"}, -1, 1, {}, -1},
        {{L"-forcecrash=abc"}, -1, 0, {}, -1},
        {{L"-forcecrash=99999999999"}, -1, 0, {}, -1},
        {{L"-forcecrash=4", L"-forcecrash=-2147483649"}, -1, 4, {}, -1},
        {{L"-forcelevel", L"2"}, 2, 0, {}, -1},
        {{L"-forcelevel", L"-1"}, -1, 0, {}, -1},
        {{L"-forcelevel", L"300"}, 44, 0, {}, -1},
        {{L"-forcelevel", L"4294967298"}, -1, 0, {}, -1},
        {{L"-forcelevel"}, -1, 0, {}, -1},
        // The value is consumed, never tested as an option.
        {{L"-forcelevel", L"-forcecrash"}, -1, 0, {}, -1},
        {{L"-loglevel", L"-forcecrash"}, -1, 0, {}, -1},
        {{L"startupdelay=3"}, -1, 0, {3}, -1},
        {{L"startupdelay"}, -1, 0, {}, -1},
        {{L"startupdelay=x"}, -1, 0, {}, -1},
        {{L"startupdelay=99999999999"}, -1, 0, {}, -1},
        {{L"startupdelay=3", L"startupdelay=2"}, -1, 0, {3, 2}, -1},
        {{L"-simple"}, -1, 0, {}, 1},
        {{L"-fixture"}, -1, 0, {}, 0},
        {{L"-simple", L"-fixture"}, -1, 0, {}, 0},
        {{L"-FORCECRASH", L"-ForceLevel", L"2", L"StartupDelay=3"}, -1, 0, {}, -1},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        sleeps_.clear();
        const XevCommandLineOptions options = Apply(c.options);
        EXPECT_EQ(options.forcedLevel, c.forcedLevel);
        EXPECT_EQ(options.forcedCrash, c.forcedCrash);
        EXPECT_EQ(sleeps_, c.sleeps);
        // An empty optional maps to -1 because 0 is a real mode, the one -fixture gives.
        EXPECT_EQ(options.applicationMode.has_value() ? int(*options.applicationMode) : -1, c.applicationMode);
    }
}

// One command line and the raw word it must leave under key. A row can tell a stored false from a
// missing key only as long as MakeWord(false) is not 0.
struct VariableCase {
    Arguments options;
    uint32_t key;
    uint64_t word; // 0: absent
};

// -threading and -nothreading write the same key, so the later one wins. A switch must match as a
// whole and in case: -Threading, -threading=1 and threading leave the key absent. A switch
// standing where -loglevel or -forcelevel expects its value is used up as that value and sets
// nothing.
TEST_F(XevCommandLineTest, SwitchesSetDebugVariables)
{
    using DV = Zel::DebugVariables;
    const uint32_t threading = DV::KeyOf("threading");
    const VariableCase cases[] = {
        {{L"-threading"}, threading, DV::MakeWord(true)},
        {{L"-nothreading"}, threading, DV::MakeWord(false)},
        {{L"-threading", L"-nothreading"}, threading, DV::MakeWord(false)},
        {{L"-nothreading", L"-threading"}, threading, DV::MakeWord(true)},
        {{L"-citpdebug"}, DV::KeyOf("citpdebug"), DV::MakeWord(true)},
        {{L"-timecodedebug"}, DV::KeyOf("timecodedebug"), DV::MakeWord(true)},
        {{L"-artnetdebug"}, DV::KeyOf("artnetdebug"), DV::MakeWord(true)},
        {{L"-allowMultipleArtNetApplications"}, DV::KeyOf("allowMultipleArtNetApplications"), DV::MakeWord(true)},
        {{L"-loglevel", L"-threading"}, threading, 0},
        {{L"-forcelevel", L"-nothreading"}, threading, 0},
        {{L"-Threading", L"-threading=1", L"threading"}, threading, 0},
    };
    for (const VariableCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        // A word left by an earlier row would break the rows that expect 0.
        variables_ = std::make_unique<Zel::DebugVariables>();
        Apply(c.options);
        EXPECT_EQ(variables_->GetValueFromKey(c.key), c.word);
    }
}

TEST_F(XevCommandLineTest, OptionOverridesTheConfigurationFile)
{
    variables_->SetValue("threading", true);
    Apply({L"-nothreading"});
    // The default passed here is true, so false can only come from a stored value.
    EXPECT_FALSE(variables_->GetBool("threading", true));
}

TEST_F(XevCommandLineTest, LogLevelFourKeepsOnlyErrors)
{
    Apply({L"-loglevel", L"4"});
    ZEL_LOG_INFO("information after the option");
    ZEL_LOG_ERROR("error after the option");
    // Taken once, after both messages: anything logged later would be missing from this text.
    const std::string log = CloseLog();
    EXPECT_EQ(log.find("information after the option"), std::string::npos);
    EXPECT_NE(log.find("error after the option"), std::string::npos);
}

TEST_F(XevCommandLineTest, LogLevelAsLastArgumentHasNoEffect)
{
    Apply({L"-loglevel"});
    ZEL_LOG_INFO("information still logged");
    EXPECT_NE(CloseLog().find("information still logged"), std::string::npos);
}

// Covers both ways to give a number, as the next argument and behind an equals sign. 99999999999
// lies above 2147483647 and its negative below -2147483648, so both are refused, neither clamped
// nor wrapped.
TEST_F(XevCommandLineTest, OutOfRangeNumbersAreLoggedAndIgnored)
{
    Apply({L"-loglevel", L"99999999999", L"startupdelay=-99999999999"});
    // The threshold did not change: information is still logged.
    ZEL_LOG_INFO("information after the option");
    const std::string log = CloseLog();
    EXPECT_NE(log.find("Ignoring the command-line option -loglevel: the value 99999999999 does not fit 32 bits"),
              std::string::npos);
    EXPECT_NE(log.find("Ignoring the command-line option startupdelay=-99999999999: the value -99999999999 does "
                       "not fit 32 bits"),
              std::string::npos);
    EXPECT_NE(log.find("information after the option"), std::string::npos);
    EXPECT_TRUE(sleeps_.empty());
}

// Counts matches that do not overlap, since the search goes on behind the match just found: "aa"
// occurs once in "aaa". The part must not be empty, or the position would never move on.
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Seven arguments give four warnings: -TRACE and the accented word are unknown, 2x and soon are
// unreadable numbers. -trace passes without a warning although ApplyTraceOptions is what acts on
// it, and 2x is reported as the value of -forcelevel, not again as an unknown argument.
TEST_F(XevCommandLineTest, UnknownArgumentsAndUnreadableValuesGetOneWarningEach)
{
    Apply({L"-TRACE", L"-trace", L"caf\u00e9", L"-forcelevel", L"2x", L"startupdelay=soon", L"-nothreading"});
    const std::string log = CloseLog();
    // The total catches a fifth warning that the four exact checks below would let through.
    EXPECT_EQ(CountOf(log, "Warning: "), 4) << log;
    EXPECT_EQ(CountOf(log, "Warning: ignoring the unknown command-line argument \"-TRACE\"\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "Warning: ignoring the unknown command-line argument \"caf\xC3\xA9\"\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "Warning: the value \"2x\" of the command-line option -forcelevel is not a whole number; "
                           "ignored\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "Warning: the value \"soon\" of the command-line option startupdelay=soon is not a whole "
                           "number; ignored\n"), 1) << log;
    // The known ones still act.
    EXPECT_FALSE(variables_->GetBool("threading", true));
    EXPECT_TRUE(sleeps_.empty());
}

struct BadValueCase {
    Arguments options;
    int forcedLevel;
    int forcedCrash;
    std::vector<int> sleeps;
};

// Every numeric option, first at home, then after a good value of its own:
// a value that is no whole number changes nothing.
TEST_F(XevCommandLineTest, AValueThatDoesNotParseIsIgnoredAndWhatWasInForceStays)
{
    for (const wchar_t* bad : {L"abc", L"2x", L"", L" ", L"0x10", L"1e3", L"3.5", L"7 "}) {
        const std::wstring value = bad;
        // The rows come in pairs, the bad value alone and then after a good one. With 2x,
        // -forcelevel alone stays at -1, and after -forcelevel 2 it stays at 2. An empty value
        // turns -forcecrash= into the option without a number, which gives 1 even after a 3.
        const BadValueCase cases[] = {
            {{L"-forcelevel", value}, -1, 0, {}},
            {{L"-forcelevel", L"2", L"-forcelevel", value}, 2, 0, {}},
            {{L"-forcecrash=" + value}, -1, value.empty() ? 1 : 0, {}},
            {{L"-forcecrash=3", L"-forcecrash=" + value}, -1, value.empty() ? 1 : 3, {}},
            {{L"startupdelay=" + value}, -1, 0, {}},
            {{L"startupdelay=2", L"startupdelay=" + value}, -1, 0, {2}},
            {{L"-loglevel", value}, -1, 0, {}},
            {{L"-loglevel", L"4", L"-loglevel", value}, -1, 0, {}},
        };
        // The warnings of all rows and values gather in one log, which is read once after both
        // loops. They are expected there although level 4 is in force for each row, so the level
        // must not hold them back.
        for (const BadValueCase& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.options));
            sleeps_.clear();
            // Only errors pass, as the configuration or an earlier option may have set.
            Zel::Singleton<Zel::Log>::instance_->SetLevel(4);
            const XevCommandLineOptions options = Apply(c.options);
            EXPECT_EQ(options.forcedLevel, c.forcedLevel);
            EXPECT_EQ(options.forcedLevelValue, c.forcedLevel);
            EXPECT_EQ(options.forcedCrash, c.forcedCrash);
            EXPECT_EQ(sleeps_, c.sleeps);
            EXPECT_FALSE(Zel::Singleton<Zel::Log>::instance_->LogsInfo());
        }
    }
    // One warning for each value that was not taken ("-forcecrash=" alone is the option without a value).
    EXPECT_EQ(CountOf(CloseLog(), "is not a whole number; ignored\n"), 8 * 8 - 2);
}

// With a null log, -loglevel has nothing to set, but the pass must go on: -forcecrash=2 behind it
// is still read.
TEST_F(XevCommandLineTest, WithoutLogTheLevelIsSkipped)
{
    const XevCommandLineOptions options = MakeCommandLine({L"-loglevel", L"4", L"-forcecrash=2"})
                                              .ApplyOptions(*variables_, nullptr, [](std::chrono::seconds) {});
    EXPECT_EQ(options.forcedCrash, 2);
}

// The list must come back complete and in order, with program path, consumed values and unknown
// entries, both after construction and after the options were applied.
TEST(XevCommandLineArguments, EveryArgumentIsKeptForARelaunch)
{
    const wchar_t* argv[] = {L"/opt/pravion/bin/Pravion", L"-loglevel", L"4", L"-trace", L"caf\u00e9"};
    const XevCommandLine commandLine(5, argv);
    const Arguments expected{L"/opt/pravion/bin/Pravion", L"-loglevel", L"4", L"-trace", L"caf\u00e9"};
    EXPECT_EQ(commandLine.GetArguments(), expected);

    auto variables = std::make_unique<Zel::DebugVariables>();
    commandLine.ApplyOptions(*variables, nullptr, [](std::chrono::seconds) {});
    EXPECT_EQ(commandLine.GetArguments(), expected);
}

TEST(XevCommandLineArguments, NoArguments)
{
    EXPECT_TRUE(XevCommandLine(0, nullptr).GetArguments().empty());
}

// The alias is set with a slash at its end, and the folder is expected without it.
TEST(XevCommandLineArguments, LogFolderIsTheResolvedLogAlias)
{
    ZelTest::TempDir dir;
    Path::SetAlias(L"log", dir.path().wstring() + L"/");
    EXPECT_EQ(XevCommandLine::LogFolder(), dir.path().string());
}

struct TraceCase {
    Arguments options;
    bool writer;
    bool recording;
};

// Unlike the -threading pair, the first trace option decides: -trace before -trace-force leaves
// recording off, the reverse order turns it on. Names must match exactly, so -TRACE, -trace-forced
// and trace produce no file.
TEST(XevCommandLineTrace, FirstTraceOptionActs)
{
    const TraceCase cases[] = {
        {{}, false, false},
        {{L"-trace"}, true, false},
        {{L"-trace-force"}, true, true},
        {{L"-loglevel", L"4", L"-trace-force"}, true, true},
        {{L"-trace", L"-trace-force"}, true, false},
        {{L"-trace-force", L"-trace"}, true, true},
        {{L"-TRACE", L"-trace-forced", L"trace"}, false, false},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        ZelTest::TempDir dir;
        std::shared_ptr<Zel::TracingManager> recorder;
        MakeCommandLine(c.options).ApplyTraceOptions(recorder, dir.path().string());
        ASSERT_NE(recorder, nullptr);
        // Reaches the file only while recording is on, so it separates -trace from -trace-force.
        // The thread name is written in both cases.
        recorder->AddInstantEvent("probe", 5, Zel::kTraceEngine, false);
        // The writer puts everything pending into its last file when it ends.
        recorder.reset();

        const fs::path file = dir.path() / "trace.00000.json";
        ASSERT_EQ(fs::exists(file), c.writer);
        if (c.writer) {
            const std::string trace = ZelTest::ReadFileBytes(file);
            EXPECT_NE(trace.find("\"name\":\"thread_name\""), std::string::npos);
            EXPECT_NE(trace.find("\"args\":{\"name\":\"main\"}"), std::string::npos);
            EXPECT_EQ(trace.find("\"name\":\"probe\"") != std::string::npos, c.recording);
        }
    }
}

// Built without MakeCommandLine, so -trace sits at index 0, the place of the program path. A
// recorder is still made, but it leaves the folder empty.
TEST(XevCommandLineTrace, ProgramPathIsNoOption)
{
    ZelTest::TempDir dir;
    std::shared_ptr<Zel::TracingManager> recorder;
    XevCommandLine(Arguments{L"-trace"}).ApplyTraceOptions(recorder, dir.path().string());
    ASSERT_NE(recorder, nullptr);
    recorder.reset();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Together with the null recorder that FirstTraceOptionActs starts from, this shows that a
// recorder is supplied where none exists and an existing one is not replaced.
TEST(XevCommandLineTrace, InstalledRecorderIsKeptWithoutOption)
{
    auto installed = std::make_shared<Zel::TracingManager>();
    std::shared_ptr<Zel::TracingManager> recorder = installed;
    MakeCommandLine({L"-nothreading"}).ApplyTraceOptions(recorder, "/nonexistent");
    EXPECT_EQ(recorder, installed);
}

} // namespace
