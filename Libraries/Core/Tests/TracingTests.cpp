/*
 * Records events through TracingManager and its scopes, then reads the JSON files back and
 * compares them with what was added. A writer thread creates the numbered files, at a wake once
 * enough events are pending and at release or shutdown, so a test must end the manager or wait for
 * a finished file before reading. Scopes find their manager through the singleton, while direct
 * calls work on a local manager as well. The fixture gives the tests a temporary folder and an
 * optional log, and parseEvents turns a file into comparable fields. A last test holds the trace
 * clock against the steady clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gsl/narrow>

#include "Pointers/ZelSingleton.h"
#include "Tracing/ZelTraceClock.h"
#include "Tracing/ZelTraceScope.h"
#include "Tracing/ZelTracingManager.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"

namespace fs = std::filesystem;
using Zel::TraceScope;
using Zel::TracingManager;

namespace {

// A file without events is this text followed directly by "]}".
constexpr char kOpening[] = "{\"traceEvents\": [";

::testing::AssertionResult jsonToolAccepts(const fs::path& path)
{
    // A separate JSON parser judges the file, since parseEvents only finds the events and would
    // accept some malformed text.
    const ZelTest::ProgramResult result = ZelTest::RunProgram({"python3", "-m", "json.tool", path.string()});
    if (result.exitCode == 0) {
        return ::testing::AssertionSuccess();
    }
    // Keeps the last 2000 characters, where Python puts its error message; an output of 2500 is
    // cut from position 500.
    return ::testing::AssertionFailure() << "json.tool exit " << result.exitCode << ": "
                                         << result.output.substr(result.output.size() > 2000 ? result.output.size() - 2000 : 0);
}

std::string thisTid()
{
    // Has to match the writer's own form of the id. The hash is turned into a signed number, so it
    // can be negative, which is why the tid pattern allows a minus sign.
    return std::to_string(static_cast<long long>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
}

struct Event {
    std::string text;
    std::string name; // as written, escapes kept
    std::string ph;
    std::string cat;
    std::string tid;
    std::string args; // inside of the args object
    // Empty when the event has no such key, which keeps a missing time apart from a time of zero.
    std::optional<double> ts;
    std::optional<double> dur;
    bool processWide = false;
};

// Returns the first capture group. No match and an empty group both give an empty string, so an
// absent args object compares equal to "".
std::string match(const std::string& text, const std::regex& pattern)
{
    std::smatch m;
    return std::regex_search(text, m, pattern) ? m[1].str() : std::string();
}

std::optional<double> number(const std::string& text, const std::regex& pattern)
{
    const std::string s = match(text, pattern);
    return s.empty() ? std::nullopt : std::optional<double>(std::stod(s));
}

// The events of a trace file, split by brace depth outside strings.
std::vector<Event> parseEvents(const std::string& content)
{
    // A backslash is consumed together with the character after it, so an escaped quote does not
    // end the name. The patterns are static because building a std::regex is costly and this
    // function runs for many files.
    static const std::regex name(R"(^\{"name":"((?:[^"\\]|\\.)*)\")");
    static const std::regex ph(R"re("ph":"(.)")re");
    static const std::regex cat(R"re("cat":"([a-z]+)")re");
    static const std::regex tid(R"re("tid":(-?[0-9]+))re");
    static const std::regex ts(R"re("ts":([0-9.]+))re");
    static const std::regex dur(R"re("dur":([0-9.]+))re");
    // The blank after the colon is optional because thread-name records are written without it and
    // the other events with it. The match is anchored at the event's closing braces, so a brace
    // inside a value does not cut it short.
    static const std::regex args(R"re("args": ?\{(.*)\}\}$)re");

    std::vector<Event> events;
    const std::string opening = kOpening;
    // The size test keeps the opening and the closing "]}" from overlapping in a very short file,
    // and makes the subtraction below valid.
    if (content.compare(0, opening.size(), opening) != 0 || content.size() < opening.size() + 2 ||
        content.compare(content.size() - 2, 2, "]}") != 0) {
        ADD_FAILURE() << "not a trace file: " << content.substr(0, 200);
        return events;
    }
    const std::string inner = content.substr(opening.size(), content.size() - opening.size() - 2);
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    size_t begin = 0;
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        // Braces inside strings must not count: a text such as "a}b" would otherwise close its
        // event early.
        if (inString) {
            // The character after a backslash is passed over whatever it is. In \\" the second
            // backslash is used up that way, so the quote does end the string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            // Only the outermost brace starts an event; the brace of args takes the depth to 2 and
            // back to 1.
            if (depth++ == 0) {
                begin = i;
            }
        } else if (c == '}' && --depth == 0) {
            Event e;
            e.text = inner.substr(begin, i + 1 - begin);
            e.name = match(e.text, name);
            e.ph = match(e.text, ph);
            e.cat = match(e.text, cat);
            e.tid = match(e.text, tid);
            e.args = match(e.text, args);
            e.ts = number(e.text, ts);
            e.dur = number(e.text, dur);
            // A plain search is enough, because quotes inside recorded texts are escaped and
            // cannot form this sequence.
            e.processWide = e.text.find(",\"s\":\"p\"") != std::string::npos;
            events.push_back(e);
        }
    }
    return events;
}

// Returns an empty string for a missing or too short file, so it can be polled while the writer is
// still at work.
std::string lastBytes(const fs::path& path, std::streamoff count)
{
    // Opening at the end makes tellg() the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() < count) {
        return {};
    }
    in.seekg(-count, std::ios::end);
    std::string s(static_cast<size_t>(count), '\0');
    in.read(s.data(), count);
    return s;
}

// Shares the folder, the log and the cleanup of the process-wide manager. A manager left installed
// by a failed assertion would otherwise reach into the next test.
class TracingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Goes first: releasing the manager still writes files and log lines, so the log and the
        // folder must exist until it is done.
        Zel::Singleton<TracingManager>::instance_.reset();
        log_.reset();
    }

    fs::path traceFile(int profile) const
    {
        char name[32];
        // Pads the number to five digits: profile 1 is trace.00001.json.
        std::snprintf(name, sizeof name, "trace.%05d.json", profile);
        return dir_.path() / name;
    }

    std::vector<Event> eventsOf(int profile) const
    {
        EXPECT_TRUE(jsonToolAccepts(traceFile(profile)));
        return parseEvents(ZelTest::ReadFileText(traceFile(profile)));
    }

    // The log, for the tests that read it: openLog() starts it, closeLog()
    // ends it and returns its lines.
    void openLog() { log_.emplace(); }
    std::string closeLog() { return log_->Text(); }

    ZelTest::TempDir dir_;
    // Optional, so only tests that call openLog() capture anything; closeLog() needs openLog()
    // before it.
    std::optional<ZelTest::CapturedLog> log_;
};

TEST_F(TracingTest, FileWithoutEventsIsTheBareArray)
{
    { TracingManager manager(dir_.path().string()); }
    // The first file is written at release even when nothing was added, and no second one follows.
    EXPECT_EQ(ZelTest::ReadFileText(traceFile(0)), "{\"traceEvents\": []}");
    EXPECT_TRUE(jsonToolAccepts(traceFile(0)));
    EXPECT_FALSE(fs::exists(traceFile(1)));
}

TEST_F(TracingTest, WithRecordingOffOnlyThreadNamesAreWritten)
{
    {
        // Recording starts switched off. Names are kept all the same, so a thread named early is
        // still labelled once events are recorded.
        TracingManager manager(dir_.path().string());
        manager.SetThreadName("main", 4);
        manager.AddCompleteEvent("decode", 6, TracingManager::Now(), Zel::kTracePlayer);
        manager.AddInstantEvent("vsync", 5, Zel::kTraceEngine, true);
        manager.AddInstantEvent("level", 5, "gain", 4, Zel::kTraceEngine, 0.5, false);
    }
    const std::vector<Event> events = eventsOf(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":" + thisTid() +
                                  ",\"args\":{\"name\":\"main\"}}");
}

TEST_F(TracingTest, ReleasingTheInstalledManagerWritesEveryEventKind)
{
    openLog();
    Zel::Singleton<TracingManager>::Create(dir_.path().string());
    TracingManager& manager = *Zel::Singleton<TracingManager>::instance_;
    manager.SetThreadName("main", 4);
    manager.SetRecording(true);

    // Lies 5000 ns back, so the two events that begin here must last at least 5.0 microseconds.
    const int64_t start = TracingManager::Now() - 5000;
    const int64_t before = TracingManager::Now();
    manager.AddCompleteEvent("decode", 6, start, Zel::kTracePlayer);
    manager.AddCompleteEvent("upload", 6, "frame", 5, start, "12", 2, Zel::kTraceGraph);
    manager.AddInstantEvent("vsync", 5, Zel::kTraceEngine, false);
    manager.AddInstantEvent("cue", 3, Zel::kTraceEngine, true);
    manager.AddInstantEvent("load", 4, "file", 4, Zel::kTracePlayer, "clip.mov", 8, false);
    manager.AddInstantEvent("level", 5, "gain", 4, Zel::kTraceGraph, 0.5, true);
    { TraceScope scope("render", 6, Zel::kTraceEngine); }
    { TraceScope scope("layer", 5, "index", 5, Zel::kTraceGraph, "3", 1); }
    std::string otherTid;
    std::thread other([&] {
        otherTid = thisTid();
        manager.SetThreadName("Engine", 6);
        manager.AddInstantEvent("tick", 4, Zel::kTraceEngine, false);
    });
    // Joined before the time below is taken, so the other thread's event also lies before it, and
    // otherTid can be read.
    other.join();
    const int64_t after = TracingManager::Now();

    Zel::Singleton<TracingManager>::instance_.reset(); // joins the writer after the last file
    // The log is closed only after the release, as the line for the profile comes from the
    // writing.
    EXPECT_NE(closeLog().find("] new profile: 0\n"), std::string::npos);

    struct Expected {
        const char* name;
        const char* ph;
        const char* cat;
        bool other;
        const char* args;
        bool processWide;
    };
    // Events stand grouped by thread, in the order each thread added them. The flag other chooses
    // which thread's id is expected. The number 0.5 appears with six decimals, and an empty args
    // means that the event has no such object.
    const Expected expected[] = {
        {"thread_name", "M", "", false, "\"name\":\"main\"", false},
        {"decode", "X", "player", false, "", false},
        {"upload", "X", "graph", false, "\"frame\":\"12\"", false},
        {"vsync", "i", "engine", false, "", false},
        {"cue", "i", "engine", false, "", true},
        {"load", "i", "player", false, "\"file\":\"clip.mov\"", false},
        {"level", "i", "graph", false, "\"gain\":0.500000", true},
        {"render", "X", "engine", false, "", false},
        {"layer", "X", "graph", false, "\"index\":\"3\"", false},
        {"thread_name", "M", "", true, "\"name\":\"Engine\"", false},
        {"tick", "i", "engine", true, "", false},
    };
    const std::vector<Event> events = eventsOf(0);
    // Stops on a difference, since the loop indexes both lists with the same i.
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        const Expected& x = expected[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(e.name, x.name);
        EXPECT_EQ(e.ph, x.ph);
        EXPECT_EQ(e.cat, x.cat);
        EXPECT_EQ(e.tid, x.other ? otherTid : thisTid());
        EXPECT_EQ(e.args, x.args);
        EXPECT_EQ(e.processWide, x.processWide);
        EXPECT_NE(e.text.find("\"pid\":1"), std::string::npos);
        if (e.ph == "X") {
            ASSERT_TRUE(e.ts && e.dur);
            // Entries 1 and 2 are decode and upload, the ones given the start time above; the two
            // scopes take their own start.
            if (i <= 2) {
                // The clock counts nanoseconds and the file microseconds, with a tolerance of one
                // nanosecond for the rounding of the printed value.
                EXPECT_NEAR(*e.ts, static_cast<double>(start) / 1000.0, 1e-3);
                EXPECT_GE(*e.dur, 5.0);
            }
            EXPECT_LE(*e.ts + *e.dur, static_cast<double>(after) / 1000.0 + 1e-3);
        } else if (e.ph == "i") {
            ASSERT_TRUE(e.ts);
            EXPECT_GE(*e.ts, static_cast<double>(before) / 1000.0 - 1e-3);
            EXPECT_LE(*e.ts, static_cast<double>(after) / 1000.0 + 1e-3);
            EXPECT_FALSE(e.dur);
        }
    }
    EXPECT_NE(otherTid, thisTid());
}

TEST_F(TracingTest, ToggleSwitchesRecordingAndTellsThePreviousState)
{
    {
        TracingManager manager(dir_.path().string());
        manager.AddInstantEvent("off", 3, Zel::kTraceEngine, false);
        // Returns the state before the switch: the first call gives false and turns recording on,
        // the second gives true and turns it off, so only the event between them is kept.
        EXPECT_FALSE(manager.ToggleRecording());
        manager.AddInstantEvent("on", 2, Zel::kTraceEngine, false);
        EXPECT_TRUE(manager.ToggleRecording());
        manager.AddInstantEvent("off", 3, Zel::kTraceEngine, false);
    }
    const std::vector<Event> events = eventsOf(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "on");
}

TEST_F(TracingTest, WriterWakesAtThe229377thPendingEventAndAgainAtRelease)
{
    openLog();
    auto manager = std::make_unique<TracingManager>(dir_.path().string());
    manager->SetRecording(true);
    // Adds exactly the threshold, which must not wake the writer yet; the one event after the
    // check crosses it.
    for (int32_t i = 0; i < TracingManager::kWakeThreshold; ++i) {
        manager->AddInstantEvent("frame", 5, Zel::kTraceEngine, false);
    }
    EXPECT_FALSE(fs::exists(traceFile(0)));
    manager->AddInstantEvent("frame", 5, Zel::kTraceEngine, false);
    // Waits for the end of the last event and of the array, not just for the file, which exists
    // before its content is complete.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return lastBytes(traceFile(0), 3) == "}]}"; }, std::chrono::seconds(120),
                                   std::chrono::milliseconds(5)));

    // Two events are far below the threshold, so only the release can bring them into a file.
    manager->AddInstantEvent("late", 4, Zel::kTraceEngine, false);
    manager->AddInstantEvent("late", 4, Zel::kTraceEngine, false);
    manager.reset();

    const std::string first = ZelTest::ReadFileText(traceFile(0));
    size_t count = 0;
    // Counts the marker of instant events in the raw text, as splitting so many events with
    // regular expressions would be slow.
    for (size_t at = first.find("\"ph\":\"i\""); at != std::string::npos; at = first.find("\"ph\":\"i\"", at + 1)) {
        ++count;
    }
    // The event that woke the writer belongs to the same file: threshold plus one, none lost or
    // held back.
    EXPECT_EQ(count, static_cast<size_t>(TracingManager::kWakeThreshold) + 1);
    EXPECT_EQ(first.compare(0, std::strlen(kOpening), kOpening), 0);

    const std::vector<Event> second = eventsOf(1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].name, "late");
    EXPECT_FALSE(fs::exists(traceFile(2)));

    const std::string log = closeLog();
    EXPECT_NE(log.find("] new profile: 0\n"), std::string::npos);
    EXPECT_NE(log.find("] new profile: 1\n"), std::string::npos);
}

// Texts that repeat, change in place or change kind, over many chunks and
// through a writer that reads while the thread goes on adding: every
// record shows the texts its event had.
TEST_F(TracingTest, EveryEventKeepsItsOwnTextsWhereTextsRepeatOrChangeInPlace)
{
    // Past the wake threshold: the writer takes events while more are added.
    constexpr int kEvents = TracingManager::kWakeThreshold + 20000;
    std::vector<std::string> expected; // name, then the inside of args
    expected.reserve(kEvents);
    {
        // Installed: the scopes record through the installed manager.
        Zel::Singleton<TracingManager>::Create(dir_.path().string());
        TracingManager& manager = *Zel::Singleton<TracingManager>::instance_;
        manager.SetRecording(true);
        char value[24] = {};
        for (int i = 0; i < kEvents; ++i) {
            // The same buffer: a new text every 7 events, of the same length
            // mostly, a shorter one now and then.
            if (i % 7 == 0) {
                // i / 7 numbers the texts. As 91 is 7 * 13, every thirteenth is short: i = 0 gives
                // "c0", i = 7 "clip000001.mov" and i = 91 "c13".
                std::snprintf(value, sizeof value, i % 91 == 0 ? "c%d" : "clip%06d.mov", i / 7);
            }
            const size_t valueLength = std::strlen(value);
            // Names of one length, so only their bytes tell them apart.
            const char* name = (i / 3) % 2 == 0 ? "start" : "stops";
            switch (i % 5) {
            case 0:
            case 1: {
                // Ends with this block, so its event is recorded before the buffer is rewritten
                // and ahead of the next event, which keeps the order of expected.
                const Zel::BorrowedTraceScope scope(name, 5, "file", 4, Zel::kTraceSource, value, valueLength);
                expected.push_back(std::string(name) + "|\"file\":\"" + value + "\"");
                break;
            }
            case 2:
                manager.AddCompleteEvent(name, 5, TracingManager::Now(), Zel::kTraceEngine);
                expected.push_back(std::string(name) + "|");
                break;
            case 3:
                // Swaps the roles: the changing buffer is the name and the fixed text the
                // argument, so a repeated text must be recognized for its own field.
                manager.AddInstantEvent(value, valueLength, "file", 4, Zel::kTracePlayer, name, 5, false);
                expected.push_back(std::string(value) + "|\"file\":\"" + name + "\"");
                break;
            default:
                manager.AddInstantEvent(name, 5, "gain", 4, Zel::kTraceGraph, 0.5, false);
                expected.push_back(std::string(name) + "|\"gain\":0.500000");
                break;
            }
        }
        // The release writes what is still pending, so the files are complete before they are
        // read.
        Zel::Singleton<TracingManager>::instance_.reset();
    }

    // Read without regular expressions: the records are many.
    std::vector<std::string> written;
    written.reserve(kEvents);
    // One file, or two when the writer woke before the manager went.
    for (int profile = 0; profile < 2 && fs::exists(traceFile(profile)); ++profile) {
        const std::string content = ZelTest::ReadFileText(traceFile(profile));
        const std::string nameKey = "{\"name\":\"";
        for (size_t at = content.find(nameKey); at != std::string::npos;) {
            // The next quote ends the name because none of these texts needs escaping. No thread
            // is named here either, so every match of the key is an event.
            const size_t nameEnd = content.find('"', at + nameKey.size());
            // A record reaches up to the next key, or to the end of the file for the last one.
            // Looking for args only within it keeps an event without arguments from taking those
            // of its successor.
            const size_t next = content.find(nameKey, nameEnd);
            const std::string record = content.substr(at, next == std::string::npos ? std::string::npos : next - at);
            std::string entry = content.substr(at + nameKey.size(), nameEnd - at - nameKey.size()) + "|";
            const size_t args = record.find("\"args\": {");
            if (args != std::string::npos) {
                const size_t argsBegin = args + std::strlen("\"args\": {");
                entry += record.substr(argsBegin, record.find('}', argsBegin) - argsBegin);
            }
            written.push_back(entry);
            at = next;
        }
    }
    // One thread added everything, so the files read in order must repeat the order of adding; a
    // lost, doubled or swapped event shows up as a difference.
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(written[i], expected[i]) << "event " << i;
    }
}

// A text stored once per chunk and marked as repeated after: one that differs
// from the one before it in a single byte, at any place, of any length, is
// stored anew.
TEST_F(TracingTest, ATextDifferingFromThePreviousInOneByteAnywhereIsKept)
{
    std::vector<std::string> expected;
    {
        TracingManager manager(dir_.path().string());
        manager.SetRecording(true);
        for (size_t length = 1; length <= 40; ++length) {
            std::string text(length, 'a');
            // Runs one step past the end, which leaves the third text unchanged as well. Over all
            // lengths this makes (820 + 40) * 3 = 2580 events.
            for (size_t at = 0; at <= length; ++at) {
                // The same text twice, then one byte changed at `at` (none past the end).
                std::string changed = text;
                if (at < length) {
                    changed[at] = 'b';
                }
                // For length 3 and place 1 the names are aaa, aaa, aba, and the next round starts
                // with aaa again, so both the change and the way back differ in one byte.
                for (const std::string& name : {text, text, changed}) {
                    // The same text is name and value, so both fields go through the same repeats
                    // and changes.
                    manager.AddCompleteEvent(name.data(), name.size(), "v", 1, TracingManager::Now(), name.data(),
                                             name.size(), Zel::kTraceEngine);
                    expected.push_back(name);
                }
            }
        }
        // Ends the writing explicitly; the destructor then runs on a manager that is already shut
        // down.
        manager.Shutdown();
    }
    const std::vector<Event> events = eventsOf(0);
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(events[i].name, expected[i]) << "event " << i;
        ASSERT_EQ(events[i].args, "\"v\":\"" + expected[i] + "\"") << "event " << i;
    }
}

TEST_F(TracingTest, LongAndSpecialTextsStayValidJsonWithinOneRecord)
{
    std::string value;
    for (int i = 0; i < 60; ++i) {
        value += "\xC3\xA9\"\\\n"; // e-acute, quote, backslash, newline
    }
    std::string threadName;
    for (int i = 0; i < 200; ++i) {
        threadName += "\xC3\xBC"; // u-umlaut
    }
    const std::string longScopeName = std::string(63, 'a') + "\xC3\xA9" + "tail"; // the cut falls inside the e-acute
    const std::string quoted = "say \"hi\"";
    {
        TracingManager manager(dir_.path().string());
        // TraceScope needs an installed manager. This one lives on the stack, so the deleter does
        // nothing and the block's end destroys it.
        Zel::Singleton<TracingManager>::Init(std::shared_ptr<TracingManager>(&manager, [](TracingManager*) {}));
        manager.SetRecording(true);
        manager.SetThreadName(threadName.data(), threadName.size());
        manager.AddCompleteEvent(quoted.data(), quoted.size(), "path", 4, TracingManager::Now(), value.data(),
                                 value.size(), Zel::kTracePlayer);
        manager.AddInstantEvent(value.data(), value.size(), "path", 4, Zel::kTracePlayer, value.data(), value.size(),
                                true);
        // JSON has no form for NaN or infinity, so the value must be written as null.
        manager.AddInstantEvent("level", 5, "gain", 4, Zel::kTraceEngine, std::nan(""), false);
        manager.AddInstantEvent("level", 5, "gain", 4, Zel::kTraceEngine, -HUGE_VAL, false);
        { TraceScope scope(longScopeName.data(), longScopeName.size(), Zel::kTraceGraph); }
        // Must come before the block ends, or the singleton would keep a pointer to a destroyed
        // manager.
        Zel::Singleton<TracingManager>::instance_.reset();
    }
    const std::vector<Event> events = eventsOf(0);
    ASSERT_EQ(events.size(), 6u);
    for (const Event& e : events) {
        // A record's text is a fixed array, so long texts are shortened to keep the event within
        // it. The JSON check in eventsOf shows that the shortened ones are still well formed.
        EXPECT_LE(e.text.size() + 1, sizeof(TracingManager::Record::text) - 1) << e.text;
    }
    // Only the beginning is compared, because the rest of a long text may be cut; position 0 means
    // that it starts this way.
    EXPECT_EQ(events[0].args.find("\"name\":\"\xC3\xBC\xC3\xBC"), 0u);
    EXPECT_EQ(events[1].name, "say \\\"hi\\\"");
    EXPECT_EQ(events[1].args.find("\"path\":\"\xC3\xA9\\\"\\\\\\u000a"), 0u) << events[1].args;
    EXPECT_EQ(events[2].name.find("\xC3\xA9\\\"\\\\\\u000a"), 0u) << events[2].name;
    EXPECT_EQ(events[3].args, "\"gain\":null");
    EXPECT_EQ(events[4].args, "\"gain\":null");
    // The 64th byte would be the first half of the two-byte letter. The whole letter is dropped
    // with the tail, which leaves the 63 letters before it.
    EXPECT_EQ(events[5].name, std::string(63, 'a'));
}

TEST_F(TracingTest, LengthsBeyondIntThrowTheNarrowingError)
{
    TracingManager manager(dir_.path().string());
    manager.SetRecording(true);
    // One more than an int can hold. Only a byte or so lies behind the pointers, so the length has
    // to be rejected before any text is read.
    const size_t tooLong = static_cast<size_t>(INT_MAX) + 1;
    EXPECT_THROW(manager.SetThreadName("x", tooLong), gsl::narrowing_error);
    EXPECT_THROW(manager.AddInstantEvent("x", tooLong, Zel::kTraceEngine, false), gsl::narrowing_error);
    EXPECT_THROW(manager.AddCompleteEvent("x", 1, "y", 1, 0, "z", tooLong, Zel::kTraceEngine), gsl::narrowing_error);
}

// A scope is recorded when recording is on as it begins: one begun while it
// was off stays unrecorded even if recording is on when it ends (the frame
// loop's scopes cost nothing while nothing records).
TEST_F(TracingTest, AScopeBegunWhileRecordingIsOffIsNotRecorded)
{
    Zel::Singleton<TracingManager>::Create(dir_.path().string());
    TracingManager& manager = *Zel::Singleton<TracingManager>::instance_;
    {
        TraceScope before("before", 6, Zel::kTraceEngine);
        // Switched on during the life of the scope, which therefore ends while recording is on.
        manager.SetRecording(true);
    }
    { TraceScope during("during", 6, "arg", 3, Zel::kTraceGraph, "v", 1); }
    Zel::Singleton<TracingManager>::instance_.reset();
    std::string all;
    // Reads whatever files there are, so the outcome does not depend on how the events were spread
    // over them.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        all += ZelTest::ReadFileText(entry.path());
    }
    EXPECT_EQ(all.find("\"before\""), std::string::npos);
    EXPECT_NE(all.find("\"during\""), std::string::npos);
}

TEST_F(TracingTest, ManagerWithoutFolderAndScopeWithoutManagerRecordNothing)
{
    { TraceScope scope("nobody", 6, Zel::kTraceEngine); } // no manager installed
    // Without a folder the manager stays idle even after SetRecording(true), so the oversized
    // lengths below do not throw as they do in a manager that has one.
    Zel::Singleton<TracingManager>::Create();
    TracingManager& manager = *Zel::Singleton<TracingManager>::instance_;
    manager.SetRecording(true);
    // Idle: lengths are not even looked at.
    manager.SetThreadName("x", static_cast<size_t>(INT_MAX) + 1);
    manager.AddInstantEvent("x", static_cast<size_t>(INT_MAX) + 1, Zel::kTraceEngine, false);
    { TraceScope scope("idle", 4, Zel::kTraceEngine); }
    Zel::Singleton<TracingManager>::instance_.reset();
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(TracingTest, UnopenableFileIsLoggedAndShutdownStillEnds)
{
    openLog();
    // This folder is not created. The manager must not create it either; it logs the full path of
    // the file and still lets its destructor return.
    const fs::path missing = dir_.path() / "missing";
    {
        TracingManager manager(missing.string());
        manager.SetRecording(true);
        manager.AddInstantEvent("lost", 4, Zel::kTraceEngine, false);
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_NE(closeLog().find("Could not open trace file " + (missing / "trace.00000.json").string()),
              std::string::npos);
}

TEST_F(TracingTest, ConcurrentProducersKeepTheirEventsAndNames)
{
    constexpr int kThreads = 8;
    constexpr int kEvents = 500;
    std::vector<std::string> tids(kThreads);
    {
        TracingManager manager(dir_.path().string());
        manager.SetRecording(true);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Each thread fills its own slot, and the slots are read after the joins.
                tids[static_cast<size_t>(t)] = thisTid();
                const std::string name = "worker" + std::to_string(t);
                manager.SetThreadName(name.data(), name.size());
                for (int i = 0; i < kEvents; ++i) {
                    manager.AddCompleteEvent(name.data(), name.size(), TracingManager::Now(), Zel::kTraceEngine);
                }
            });
        }
        // Joining starts only once all threads exist. The id of a thread that can still be joined
        // is not given out again, so the eight ids differ and can serve as keys below.
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    std::map<std::string, std::pair<int, std::string>> byTid; // events, thread name
    std::map<std::string, std::string> nameOfTid;
    for (const Event& e : eventsOf(0)) {
        // Name records fill the second half of the entry, the others raise its count. A thread's
        // events all carry its own name, so nameOfTid shows whether an event landed under the
        // wrong id.
        if (e.ph == "M") {
            byTid[e.tid].second = e.args;
        } else {
            ++byTid[e.tid].first;
            nameOfTid[e.tid] = e.name;
        }
    }
    ASSERT_EQ(byTid.size(), static_cast<size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t) {
        const std::string name = "worker" + std::to_string(t);
        const auto& entry = byTid[tids[static_cast<size_t>(t)]];
        EXPECT_EQ(entry.first, kEvents) << name;
        EXPECT_EQ(entry.second, "\"name\":\"" + name + "\"");
        EXPECT_EQ(nameOfTid[tids[static_cast<size_t>(t)]], name);
    }
}

TEST_F(TracingTest, EndedThreadsAreDrainedAtTheWakeAndAllThreadsShareOnePendingCount)
{
    constexpr int kEnded = 12;
    constexpr int kEach = 100;
    auto manager = std::make_unique<TracingManager>(dir_.path().string());
    manager->SetRecording(true);
    for (int t = 0; t < kEnded; ++t) {
        // Joined at once, so these threads are gone before the writer wakes and their events must
        // outlive them. An id may be used again here, which is why the names tell them apart.
        std::thread([&manager, t] {
            const std::string name = "ended" + std::to_string(t);
            for (int i = 0; i < kEach; ++i) {
                manager->AddInstantEvent(name.data(), name.size(), Zel::kTraceEngine, false);
            }
        }).join();
    }
    // Four threads together take the count past the threshold, none alone:
    // one count over all threads wakes the writer.
    constexpr int kFillers = 4;
    // What is missing to one past the threshold after the 12 * 100 events above.
    const int32_t rest = TracingManager::kWakeThreshold + 1 - kEnded * kEach;
    std::vector<std::thread> fillers;
    for (int t = 0; t < kFillers; ++t) {
        fillers.emplace_back([&manager, t, rest] {
            // The first thread also takes the remainder of the division, so the four counts add up
            // to exactly rest.
            const int32_t count = rest / kFillers + (t == 0 ? rest % kFillers : 0);
            for (int32_t i = 0; i < count; ++i) {
                manager->AddInstantEvent("fill", 4, Zel::kTraceEngine, false);
            }
        });
    }
    for (std::thread& filler : fillers) {
        filler.join();
    }
    // The opening ends in "[", so a file ending in "]}" has been written to its end.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return lastBytes(traceFile(0), 2) == "]}"; }, std::chrono::seconds(120),
                                   std::chrono::milliseconds(5)));
    manager->Shutdown();
    manager.reset();

    // The ended threads' events went into the file of the wake; threads count
    // ahead in blocks, so a few of the last ones may come at shutdown instead.
    // Counted by their texts: the files are too large to parse event by event.
    const auto count = [](const std::string& text, const std::string& name) {
        // The closing quote and comma belong to the key, so "ended1" does not also count "ended10"
        // and "ended11".
        const std::string needle = "{\"name\":\"" + name + "\",";
        int n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
            ++n;
        }
        return n;
    };
    const std::string first = ZelTest::ReadFileText(traceFile(0));
    const std::string second = ZelTest::ReadFileText(traceFile(1));
    for (int t = 0; t < kEnded; ++t) {
        EXPECT_EQ(count(first, "ended" + std::to_string(t)), kEach) << t;
    }
    // Only the sum over both files is fixed; which fill events wait for the shutdown depends on
    // how the threads ran.
    EXPECT_EQ(count(first, "fill") + count(second, "fill"), rest);
    EXPECT_EQ(lastBytes(traceFile(1), 2), "]}");
}

TEST_F(TracingTest, AThreadTracingIntoASecondManagerWritesIntoItsFile)
{
    const fs::path first = dir_.path() / "first";
    const fs::path second = dir_.path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    TracingManager one(first.string());
    one.SetRecording(true);
    one.AddInstantEvent("one", 3, Zel::kTraceEngine, false);
    {
        TracingManager two(second.string());
        two.SetRecording(true);
        two.AddInstantEvent("two", 3, Zel::kTraceEngine, false);
        // The same thread goes from one to two and back while both managers live, so what it keeps
        // for recording must follow the manager it is called on.
        one.AddInstantEvent("one again", 9, Zel::kTraceEngine, false);
    }
    // Ends recording and completes the file; the two calls after it must add neither an event nor
    // a name, which the exact lists below check.
    one.Shutdown();
    // After shutdown nothing more is recorded.
    one.AddInstantEvent("late", 4, Zel::kTraceEngine, false);
    one.SetThreadName("late", 4);

    const auto namesIn = [](const fs::path& file) {
        std::vector<std::string> names;
        for (const Event& e : parseEvents(ZelTest::ReadFileText(file))) {
            names.push_back(e.name);
        }
        return names;
    };
    EXPECT_EQ(namesIn(first / "trace.00000.json"), (std::vector<std::string>{"one", "one again"}));
    EXPECT_EQ(namesIn(second / "trace.00000.json"), (std::vector<std::string>{"two"}));
}

} // namespace

namespace {

// Nanoseconds since the steady clock's epoch, the scale on which the trace clock's readings are
// compared.
int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Events stamped from the counter must still line up with the steady clock
// (and so with the other programs' traces): a wrong rate shows as a reading
// drifting out of the steady clock's bracket, a core behind the others as a
// reading going back.
TEST(TraceClockTest, FollowsTheSteadyClockOnEveryThread)
{
    constexpr int64_t kSlack = 200'000; // ns: a reading preempted between its neighbours
    const auto check = [&] {
        // Kept per thread and carried from round to round, so a thread that moves to another core
        // notices a reading that goes back.
        int64_t last = Zel::TraceClock::Now();
        for (int i = 0; i < 200; ++i) {
            const int64_t before = steadyNanoseconds();
            const int64_t now = Zel::TraceClock::Now();
            const int64_t after = steadyNanoseconds();
            // The reading is taken between two steady ones and must lie between them, give or take
            // the slack.
            EXPECT_GE(now, before - kSlack);
            EXPECT_LE(now, after + kSlack);
            EXPECT_GE(now, last);
            last = now;
            // 200 rounds of at least 500 microseconds span 100 ms or more. A rate wrong by 1
            // percent is then about 1 ms off, well past the slack of 0.2 ms.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(check);
    }
    // Runs here as well, alongside the four threads, so five readers use the clock at the same
    // time.
    check();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The test accepts either source, so the output tells which one this machine was checked with.
    std::printf("the trace clock reads %s\n", Zel::TraceClock::ReadsCounter() ? "the counter" : "the steady clock");
}
