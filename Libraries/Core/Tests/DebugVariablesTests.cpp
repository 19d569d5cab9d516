/*
 * Drives a fixed-size table of named, typed values through its writes, reads and text dumps. A
 * name is hashed to a key, the key modulo the slot count gives the slot where probing starts, and
 * the dumps list entries in slot order. The tests lean on that to predict dump text exactly,
 * either by sorting names by start slot or by picking names that collide. Writes go through
 * SetValue or SetDefaultValue and are read back by name, by key or from a dump. The last test runs
 * writers, readers and dumps at once on one shared table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <latch>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DebugVariables/ZelDebugVariables.h"
#include "Hash/ZelMurmurHash3.h"
#include "ZelTest/CapturedLog.h"

namespace {

using Zel::DebugVariables;
using Duration = DebugVariables::Duration;

// Names built at run time, as arrays of exactly four characters and a NUL, so
// the literal-taking templates hash and store all four.
struct ShortName {
    char text[5];
};

ShortName shortName(char prefix, int number)
{
    ShortName name{};
    // The modulo keeps the number to three digits, so prefix and digits fill the four characters
    // exactly: 'v' and 5 give "v005". Numbers from 1000 on repeat earlier names (1000 gives "v000"
    // again), so a caller that needs distinct names must stay below 1000.
    std::snprintf(name.text, sizeof name.text, "%c%03u", prefix, static_cast<unsigned>(number) % 1000u);
    return name;
}

// Must follow the table's own choice of first slot, because the collision test uses it to find
// names that share one.
size_t startSlot(const ShortName& name) { return DebugVariables::KeyOf(name.text) % DebugVariables::kSlotCount; }

std::string dumpValues(const DebugVariables& table, size_t capacity = 131072)
{
    std::string buffer(capacity, '\0');
    // The dump returns how many characters it wrote, and the string is cut to that; a dump that
    // returns 0 becomes an empty string. The capacity is passed on unchanged so that tests can
    // offer a buffer that is too small.
    return buffer.substr(0, table.DumpValues(capacity, buffer.data()));
}

std::string dumpTypes(const DebugVariables& table, size_t capacity = 131072)
{
    std::string buffer(capacity, '\0');
    return buffer.substr(0, table.DumpTypes(capacity, buffer.data()));
}

class DebugVariablesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a test starts with an empty table
    // and sees no names from another.
    std::unique_ptr<DebugVariables> table_ = std::make_unique<DebugVariables>();
};

TEST_F(DebugVariablesTest, KeyIsMurmur3OfTheNameWithTheTableSeed)
{
    constexpr uint32_t key = DebugVariables::KeyOf("allowMultipleArtNetApplications");
    const char name[] = "allowMultipleArtNetApplications";
    // The size less one leaves out the closing NUL, so 31 characters are hashed. Counting the NUL
    // would give another key than the compile-time one.
    EXPECT_EQ(key, Zel::runtimeMurmur3_32(gsl::as_bytes(gsl::span(name, sizeof name - 1)), 955066328u));
    // The same bytes under seed 0 must differ, which shows that the seed really takes part in the
    // key.
    EXPECT_NE(key, Zel::runtimeMurmur3_32(gsl::as_bytes(gsl::span(name, sizeof name - 1)), 0u));
}

TEST_F(DebugVariablesTest, AbsentReadsAsDefaultUntilSet)
{
    EXPECT_TRUE(table_->GetBool("citpdebug", true));
    EXPECT_FALSE(table_->GetBool("citpdebug", false));
    EXPECT_EQ(table_->GetFloat("citpdebug", 40.0f), 40.0f);
    EXPECT_EQ(table_->GetValueFromKey(DebugVariables::KeyOf("citpdebug")), 0u);

    table_->SetValue("citpdebug", false);
    // A stored false has to win over a default of true; otherwise it could not be told from a name
    // that was never set.
    EXPECT_FALSE(table_->GetBool("citpdebug", true));
    EXPECT_EQ(table_->GetValueFromKey(DebugVariables::KeyOf("citpdebug")), DebugVariables::MakeWord(false));
}

TEST_F(DebugVariablesTest, ReadsConvertEveryType)
{
    struct Case {
        uint64_t word;
        bool asBool; // with default true for null
        float asFloat; // with default -1
    };
    // The defaults, true and -1, are picked so that falling back on them shows. Null and the type
    // number 9 both give the defaults although their payload is 7. The Int case passes -3 as its
    // unsigned bit pattern and must come back as -3.0, not as about 4.29 billion.
    const Case cases[] = {
        {DebugVariables::MakeWord(true), true, 1.0f},
        {DebugVariables::MakeWord(false), false, 0.0f},
        {DebugVariables::MakeWord(DebugVariables::Type::Bool, 0x100), false, 0.0f}, // only the low byte counts
        {DebugVariables::MakeWord(2.5f), true, 2.5f},
        {DebugVariables::MakeWord(0.0f), false, 0.0f},
        {DebugVariables::MakeWord(Duration(16667)), true, 16667.0f},
        {DebugVariables::MakeWord(Duration(0)), false, 0.0f},
        {DebugVariables::MakeWord(DebugVariables::Type::Int, static_cast<uint32_t>(-3)), true, -3.0f},
        {DebugVariables::MakeWord(DebugVariables::Type::Null, 7), true, -1.0f},
        {DebugVariables::MakeWord(static_cast<DebugVariables::Type>(9), 7), true, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(DebugVariables::ToBool(c.word, true), c.asBool);
        EXPECT_EQ(DebugVariables::ToFloat(c.word, -1.0f), c.asFloat);
    }
}

TEST_F(DebugVariablesTest, DefaultKeepsAnExistingValueAndSetReplacesIt)
{
    table_->SetDefaultValue("maxArtNetFrameRate", 44.0f);
    EXPECT_EQ(table_->GetFloat("maxArtNetFrameRate", 40.0f), 44.0f);
    // The variable now exists with 44, so this second default of 10 is dropped. The 40 given by
    // the reader does not count either, since a value is present.
    table_->SetDefaultValue("maxArtNetFrameRate", 10.0f);
    EXPECT_EQ(table_->GetFloat("maxArtNetFrameRate", 40.0f), 44.0f);
    table_->SetValue("maxArtNetFrameRate", 30.0f);
    EXPECT_EQ(table_->GetFloat("maxArtNetFrameRate", 40.0f), 30.0f);
    table_->SetValue("maxArtNetFrameRate", true); // the type follows the last write
    EXPECT_EQ(dumpTypes(*table_), "{\"maxArtNetFrameRate\":bool}");
}

TEST_F(DebugVariablesTest, DumpsValuesAndTypesInSlotOrder)
{
    table_->SetValue("citpdebug", true);
    table_->SetValue("artnetdebug", false);
    table_->SetDefaultValue("maxArtNetFrameRate", 44.0f);
    table_->SetValue("frameTime.avg", Duration(16667));
    // 0xFFFFFFF0 is 4294967280, above the largest signed 32-bit number; printed as signed it would
    // come out as -16.
    table_->SetValue("frameTime.max", Duration(0xFFFFFFF0u));

    struct Entry {
        uint32_t key;
        std::string value;
        std::string type;
    };
    std::vector<Entry> entries = {
        {DebugVariables::KeyOf("citpdebug"), "\"citpdebug\":true", "\"citpdebug\":bool"},
        {DebugVariables::KeyOf("artnetdebug"), "\"artnetdebug\":false", "\"artnetdebug\":bool"},
        {DebugVariables::KeyOf("maxArtNetFrameRate"), "\"maxArtNetFrameRate\":44.000000", "\"maxArtNetFrameRate\":float"},
        {DebugVariables::KeyOf("frameTime.avg"), "\"frameTime.avg\":16667", "\"frameTime.avg\":duration"},
        {DebugVariables::KeyOf("frameTime.max"), "\"frameTime.max\":4294967280", "\"frameTime.max\":duration"},
    };
    // Sorting by start slot gives the dump's order as long as no entry is pushed off its start
    // slot. The 127 here has to equal the table's slot count.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key % 127 < b.key % 127; });
    for (size_t i = 1; i < entries.size(); ++i) {
        // After the sort, equal start slots would be neighbours, so comparing adjacent entries is
        // enough. Two names on one slot would be laid out by order of insertion, and the expected
        // text would no longer hold.
        ASSERT_NE(entries[i - 1].key % 127, entries[i].key % 127) << "names chosen to start on distinct slots";
    }
    std::string values = "{";
    std::string types = "{";
    for (const Entry& e : entries) {
        values += e.value + ",";
        types += e.type + ",";
    }
    // Each entry was added with a comma after it, so the last comma is overwritten by the closing
    // brace.
    values.back() = '}';
    types.back() = '}';

    EXPECT_EQ(dumpValues(*table_), values);
    EXPECT_EQ(dumpTypes(*table_), types);
}

TEST_F(DebugVariablesTest, LongNamesAreStoredAsTheirFirst32Bytes)
{
    table_->SetValue("renderingTime.avg.of.the.last.frames", Duration(5)); // 36 characters
    // The dump shows the first 32 of the 36 characters. Two long names that agree in those 32
    // would therefore appear under the same text while remaining separate variables.
    EXPECT_EQ(dumpValues(*table_), "{\"renderingTime.avg.of.the.last.fr\":5}");
    // The key is the whole name's: the cut name is another variable.
    EXPECT_EQ(table_->GetFloat("renderingTime.avg.of.the.last.frames", -1.0f), 5.0f);
    EXPECT_EQ(table_->GetFloat("renderingTime.avg.of.the.last.fr", -1.0f), -1.0f);
}

TEST_F(DebugVariablesTest, DumpEndsAtTheLastWholeEntry)
{
    // An empty table dumps as nothing at all, not as "{}".
    EXPECT_EQ(dumpValues(*table_), "");
    EXPECT_EQ(dumpTypes(*table_), "");

    table_->SetValue("citpdebug", true);
    const std::string one = "\"citpdebug\":true";
    // The entry is 16 characters, 18 with its braces. A capacity of 18 still gives 0 and 19 is the
    // first that works, so a dump needs one byte more than its text.
    for (size_t capacity : {size_t{0}, size_t{1}, size_t{2}, one.size() + 2}) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(table_->DumpValues(capacity, buffer), 0u) << capacity;
        if (capacity < 2) {
            EXPECT_EQ(buffer[0], 'x') << "nothing written into a buffer below 2 bytes";
        }
    }
    EXPECT_EQ(dumpValues(*table_, one.size() + 3), "{" + one + "}");

    table_->SetValue("artnetdebug", true);
    const bool citpFirst = DebugVariables::KeyOf("citpdebug") % 127 < DebugVariables::KeyOf("artnetdebug") % 127;
    const std::string first = citpFirst ? one : "\"artnetdebug\":true";
    const std::string both = dumpValues(*table_);
    // The two entries have 16 and 18 characters; two braces and one comma make 37. With a capacity
    // of 37 the second entry is left out whole, and 38 holds both.
    ASSERT_EQ(both.size(), one.size() + std::strlen("\"artnetdebug\":true") + 3);
    // Room for the first entry and part of the second: the first one, closed.
    EXPECT_EQ(dumpValues(*table_, both.size()), "{" + first + "}");
    EXPECT_EQ(dumpValues(*table_, both.size() + 1), both);
}

TEST_F(DebugVariablesTest, CollidingNamesTakeConsecutiveSlots)
{
    // Find a, b starting on one slot s, and c starting on s + 1.
    std::vector<ShortName> bySlot[DebugVariables::kSlotCount];
    // A thousand names over 127 slots average almost eight per slot, so a slot with two names
    // followed by a slot with one is easy to find.
    for (int i = 0; i < 1000; ++i) {
        const ShortName name = shortName('c', i);
        bySlot[startSlot(name)].push_back(name);
    }
    size_t s = 0;
    // The bound is tested first, which keeps the look at slot s + 1 inside the array. If nothing
    // fits, the loop stops with s on the last slot and the assertion below fails.
    while (s + 1 < DebugVariables::kSlotCount && !(bySlot[s].size() >= 2 && !bySlot[s + 1].empty())) {
        ++s;
    }
    ASSERT_LT(s + 1, DebugVariables::kSlotCount);
    const ShortName a = bySlot[s][0];
    const ShortName b = bySlot[s][1];
    const ShortName c = bySlot[s + 1][0];

    table_->SetValue(a.text, 1.0f);
    table_->SetValue(b.text, 2.0f);
    table_->SetValue(c.text, 3.0f); // s + 1 is taken by b: lands on s + 2
    EXPECT_EQ(table_->GetFloat(a.text, 0.0f), 1.0f);
    EXPECT_EQ(table_->GetFloat(b.text, 0.0f), 2.0f);
    // This lookup starts on s + 1, meets b there and has to go on to s + 2. A search that gave up
    // at the first foreign key would return 0.
    EXPECT_EQ(table_->GetFloat(c.text, 0.0f), 3.0f);
    const std::string expected = std::string("{\"") + a.text + "\":1.000000,\"" + b.text + "\":2.000000,\"" +
                                 c.text + "\":3.000000}";
    EXPECT_EQ(dumpValues(*table_), expected);
}

TEST_F(DebugVariablesTest, FullTableRefusesNewNamesWithOneLogLine)
{
    // The capture has to exist before the table fills up, so that the refusals land in it.
    ZelTest::CapturedLog log;

    // The 127 distinct names take up all the slots, so the next new name has nowhere to go,
    // whatever its hash.
    for (int i = 0; i < 127; ++i) {
        table_->SetValue(shortName('v', i).text, Duration(static_cast<uint32_t>(i)));
    }
    table_->SetValue(shortName('v', 127).text, Duration(127)); // refused
    table_->SetDefaultValue(shortName('v', 128).text, true);   // refused
    table_->SetValue(shortName('v', 5).text, Duration(500));   // existing: still written

    for (int i = 0; i < 127; ++i) {
        EXPECT_EQ(table_->GetFloat(shortName('v', i).text, -1.0f), i == 5 ? 500.0f : static_cast<float>(i));
    }
    EXPECT_EQ(table_->GetFloat(shortName('v', 127).text, -1.0f), -1.0f);
    EXPECT_EQ(table_->GetFloat(shortName('v', 128).text, -1.0f), -1.0f);
    const std::string dump = dumpValues(*table_);
    // Neither the names nor the numbers contain a colon, so counting colons counts entries.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), ':'), 127);

    std::istringstream in(log.Text());
    std::string line;
    std::vector<std::string> refusals;
    while (std::getline(in, line)) {
        if (line.find("Debug variable table is full") != std::string::npos) {
            refusals.push_back(line);
        }
    }
    // Exactly two lines also shows that neither the 127 names that fit nor the overwrite of v005
    // was logged as refused.
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_NE(refusals[0].find("v127 is not stored"), std::string::npos);
    EXPECT_NE(refusals[1].find("v128 is not stored"), std::string::npos);
}

TEST_F(DebugVariablesTest, ConcurrentWritersReadersAndDumps)
{
    constexpr int kWriters = 6;
    constexpr int kReaders = 3;
    constexpr int kNames = 40;
    constexpr int kRounds = 300;
    std::vector<ShortName> names;
    for (int i = 0; i < kNames; ++i) {
        names.push_back(shortName('t', i));
    }
    // Readers compare whole words. A word that mixed one writer's type with another's payload
    // would match neither of these two.
    const uint64_t boolWord = DebugVariables::MakeWord(true);
    const uint64_t floatWord = DebugVariables::MakeWord(2.5f);

    // The latch holds the nine threads back until the last has started, so that their work
    // overlaps instead of running one after another.
    std::latch start(kWriters + kReaders);
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> badWords{0};
    std::atomic<int> badDumps{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        // The index is captured by value because the loop changes it while the thread runs. The
        // rest is captured by reference, which holds because the threads are joined before those
        // locals go away.
        threads.emplace_back([&, w] {
            start.arrive_and_wait();
            // Every writer creates every name; half write a bool, half a float.
            for (int round = 0; round < kRounds; ++round) {
                for (const ShortName& name : names) {
                    if (w % 2 == 0) {
                        table_->SetValue(name.text, true);
                    } else {
                        table_->SetValue(name.text, 2.5f);
                    }
                }
            }
            writersLeft.fetch_sub(1);
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            start.arrive_and_wait();
            std::vector<char> buffer(8192);
            // The body runs before the condition is tested, so a reader makes at least one full
            // pass even if the writers are already done.
            do {
                if (r == 0) {
                    const size_t n = table_->DumpValues(buffer.size(), buffer.data());
                    // An empty dump is accepted, since the table may have no entries yet. Forty
                    // entries of at most 16 characters fit easily into 8192 bytes.
                    if (n != 0 && (buffer[0] != '{' || buffer[n - 1] != '}')) {
                        badDumps.fetch_add(1);
                    }
                }
                for (const ShortName& name : names) {
                    const uint64_t word = table_->GetValueFromKey(DebugVariables::KeyOf(name.text));
                    // Zero is accepted here because the name may not have been written yet; after
                    // the join it no longer is.
                    if (word != 0 && word != boolWord && word != floatWord) {
                        badWords.fetch_add(1);
                    }
                }
            } while (writersLeft.load() > 0);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(badWords.load(), 0);
    EXPECT_EQ(badDumps.load(), 0);

    // Each name was claimed exactly once, whatever thread won.
    const std::string types = dumpTypes(*table_);
    for (const ShortName& name : names) {
        const std::string quoted = std::string("\"") + name.text + "\":";
        const size_t first = types.find(quoted);
        ASSERT_NE(first, std::string::npos) << name.text;
        // A second match would mean that two threads racing to create one name each took a slot
        // for it.
        EXPECT_EQ(types.find(quoted, first + 1), std::string::npos) << name.text;
        const uint64_t word = table_->GetValueFromKey(DebugVariables::KeyOf(name.text));
        EXPECT_TRUE(word == boolWord || word == floatWord) << name.text;
    }
    EXPECT_EQ(std::count(types.begin(), types.end(), ':'), kNames);
}

} // namespace
