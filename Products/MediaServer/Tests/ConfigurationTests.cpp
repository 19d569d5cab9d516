/*
 * Exercises Configuration::Load, which reads six switches below configuration and advanced in
 * Configuration.xml into a table of debug variables. The tests put a file in the preferences
 * folder, or leave it out, then load it and check the return value, the table and the log
 * together. Load returns true only if all six switches are present and valid; otherwise the valid
 * ones are still stored. Three switches have defaults that apply even when the file is unusable,
 * and the other three stay undefined, so a reader gets the default it passes in.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "DebugVariables/ZelDebugVariables.h"
#include "Model/Configuration.h"
#include "ModelServicesFixture.h"

namespace {

class ConfigurationTest : public ModelServicesTest {
protected:
    // The ASSERT leaves only this helper, not the calling test. A failed write is reported, and
    // the test still runs on to its own checks.
    void WriteConfiguration(const std::string& text)
    {
        ASSERT_TRUE(ZelTest::WriteFileBytes(prefs_ / "Configuration.xml", text));
    }

    // The search resumes one character after the start of each match, so overlapping matches would
    // count too. An empty part must not be passed.
    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    // Each test gets its own fixture object and so starts with a fresh table. Tests that load
    // repeatedly must replace it themselves.
    std::unique_ptr<Zel::DebugVariables> table_ = std::make_unique<Zel::DebugVariables>();
};

// Each switch valid, invalid and missing among five valid others: what the
// table holds afterwards and what the log says of it.
TEST_F(ConfigurationTest, EachSwitchValidInvalidOrMissing)
{
    using DV = Zel::DebugVariables;
    // The valid text is chosen to differ from the initial value; otherwise a switch that was never
    // read would look the same as one loaded correctly.
    struct Tag {
        const char* name;
        uint32_t key;
        const char* valid; // differs from the initial value
        uint64_t validWord;
        const char* loaded; // the log's text of the valid value
        const char* invalid;
        const char* kind;
        uint64_t initialWord; // 0: undefined
    };
    // Boolean words are case sensitive, so "TRUE" and "False" are refused, as are "yes", "on" and
    // an empty text. Numbers count as well: " 2 " is true despite the blanks and not being 1. An
    // initial word of 0 marks the three switches without a default.
    const Tag tags[] = {
        {"threading", DV::KeyOf("threading"), "0", DV::MakeWord(false), "false", "TRUE", "bool", DV::MakeWord(true)},
        {"citpdebug", DV::KeyOf("citpdebug"), "true", DV::MakeWord(true), "true", "yes", "bool", 0},
        {"timecodedebug", DV::KeyOf("timecodedebug"), " 2 ", DV::MakeWord(true), "true", "on", "bool", 0},
        {"artnetdebug", DV::KeyOf("artnetdebug"), "1", DV::MakeWord(true), "true", "", "bool", 0},
        {"allowMultipleArtNetApplications", DV::KeyOf("allowMultipleArtNetApplications"), "true", DV::MakeWord(true),
         "true", "False", "bool", DV::MakeWord(false)},
        {"maxArtNetFrameRate", DV::KeyOf("maxArtNetFrameRate"), "30", DV::MakeWord(30.0f), "30.000000", "fast", "float",
         DV::MakeWord(44.0f)},
    };
    enum class State { kValid, kInvalid, kMissing };
    // Six switches in three states make 18 rounds, each with its own file, table and part of the
    // log.
    for (size_t under = 0; under < std::size(tags); ++under) {
        for (const State state : {State::kValid, State::kInvalid, State::kMissing}) {
            const Tag& tag = tags[under];
            SCOPED_TRACE(std::string(tag.name) + " " + std::to_string(static_cast<int>(state)));
            // One switch per line: the one under test stands on line 3 + its place.
            std::string file = "<configuration>\n<advanced>\n";
            for (size_t i = 0; i < std::size(tags); ++i) {
                if (i == under && state == State::kMissing) {
                    file += "\n";
                    continue;
                }
                const char* value = i == under && state == State::kInvalid ? tags[i].invalid : tags[i].valid;
                file += std::string("<") + tags[i].name + ">" + value + "</" + tags[i].name + ">\n";
            }
            file += "</advanced>\n</configuration>\n";
            WriteConfiguration(file);
            // A new table for each round is essential: Load does not replace existing values with
            // defaults, so a value from the round before could hide a missing one.
            table_ = std::make_unique<Zel::DebugVariables>();
            // The log keeps growing over the rounds. Remembering its length lets the counts below
            // cover this one load only.
            const size_t before = LogText().size();
            // One missing or invalid switch out of six is enough for false, although the other
            // five are stored.
            EXPECT_EQ(Configuration::Load(*table_), state == State::kValid);
            const std::string log = LogText().substr(before);

            for (size_t i = 0; i < std::size(tags); ++i) {
                const std::string loaded = std::string("Loaded ") + tags[i].name + ": ";
                if (i != under || state == State::kValid) {
                    EXPECT_EQ(table_->GetValueFromKey(tags[i].key), tags[i].validWord) << tags[i].name;
                    // The line break at the end fixes the whole logged value, and the count of one
                    // rules out a switch being loaded twice.
                    EXPECT_EQ(Count(log, loaded + tags[i].loaded + "\n"), 1) << log;
                } else {
                    // An invalid text counts as no value: the switch gets its default, or stays
                    // undefined, exactly as if it were missing.
                    EXPECT_EQ(table_->GetValueFromKey(tags[i].key), tags[i].initialWord) << tags[i].name;
                    EXPECT_EQ(Count(log, loaded), 0) << log;
                }
            }
            const std::string complaint = std::string("Tag ") + tag.name + " at line " + std::to_string(3 + under) +
                                          " has no " + tag.kind + " value\n";
            EXPECT_EQ(Count(log, complaint), state == State::kInvalid ? 1 : 0) << log;
            // Searches without a switch name, so a complaint about any other switch would be
            // caught. A missing switch causes none.
            EXPECT_EQ(Count(log, " has no "), state == State::kInvalid ? 1 : 0) << log;
        }
    }
}

TEST_F(ConfigurationTest, MissingFileLeavesTheDefaults)
{
    EXPECT_FALSE(Configuration::Load(*table_));
    EXPECT_EQ(Count(LogText(), "Configuration.xml file not found"), 1);
    // Passes the opposite of the expected value as fallback, so the result can only come from the
    // table. The next two lines do the same.
    EXPECT_TRUE(Configuration::GetBool(*table_, "threading", false));
    EXPECT_FALSE(Configuration::GetBool(*table_, "allowMultipleArtNetApplications", true));
    EXPECT_FLOAT_EQ(table_->GetFloat("maxArtNetFrameRate", 0.0f), 44.0f);
    // The other switches stay undefined: readers get their own default.
    EXPECT_TRUE(Configuration::GetBool(*table_, "citpdebug", true));
    EXPECT_FALSE(Configuration::GetBool(*table_, "citpdebug", false));
}

// Load runs without a file here, so the defaults are all it could store. threading would become
// true, but the false set beforehand must survive.
TEST_F(ConfigurationTest, DefaultsDoNotReplaceValuesAlreadyInTheTable)
{
    table_->SetValue("threading", false);
    EXPECT_FALSE(Configuration::Load(*table_));
    EXPECT_FALSE(Configuration::GetBool(*table_, "threading", true));
}

TEST_F(ConfigurationTest, ValidValuesAreStoredAndInvalidOnesLoggedWithTheirLine)
{
    std::filesystem::copy_file(DataFile("Configuration/mixed.xml"), prefs_ / "Configuration.xml");
    // False because of the invalid entries, yet the valid ones around them are in the table
    // afterwards.
    EXPECT_FALSE(Configuration::Load(*table_));

    EXPECT_FALSE(Configuration::GetBool(*table_, "threading", true));
    EXPECT_TRUE(Configuration::GetBool(*table_, "timecodedebug", false));
    EXPECT_TRUE(Configuration::GetBool(*table_, "allowMultipleArtNetApplications", false));
    EXPECT_FLOAT_EQ(table_->GetFloat("maxArtNetFrameRate", 0.0f), 30.0f);
    // "yes" and "TRUE" are no boolean values: those switches stay undefined.
    EXPECT_TRUE(Configuration::GetBool(*table_, "citpdebug", true));
    EXPECT_FALSE(Configuration::GetBool(*table_, "citpdebug", false));
    EXPECT_FALSE(Configuration::GetBool(*table_, "artnetdebug", false));

    const std::string log = LogText();
    EXPECT_NE(log.find("Tag citpdebug at line 5 has no bool value"), std::string::npos) << log;
    EXPECT_NE(log.find("Tag artnetdebug at line 7 has no bool value"), std::string::npos) << log;
    EXPECT_NE(log.find("Loaded threading: false"), std::string::npos);
    EXPECT_NE(log.find("Loaded maxArtNetFrameRate: 30.000000"), std::string::npos);
}

// Everything stands on one line and blanks surround the first value, so neither layout nor padding
// may matter. With all six valid, this is the case that must return true.
TEST_F(ConfigurationTest, FileWithAllSixValidSwitchesLoadsWhole)
{
    WriteConfiguration("<configuration><advanced>"
                       "<threading> 1 </threading><citpdebug>true</citpdebug><timecodedebug>false</timecodedebug>"
                       "<artnetdebug>0</artnetdebug><allowMultipleArtNetApplications>false</allowMultipleArtNetApplications>"
                       "<maxArtNetFrameRate>25.5</maxArtNetFrameRate></advanced></configuration>");
    EXPECT_TRUE(Configuration::Load(*table_));
    EXPECT_TRUE(Configuration::GetBool(*table_, "citpdebug", false));
    EXPECT_FALSE(Configuration::GetBool(*table_, "artnetdebug", true));
    EXPECT_FLOAT_EQ(table_->GetFloat("maxArtNetFrameRate", 0.0f), 25.5f);
}

// The file field is the complete text to write, and message is a piece the log must contain after
// loading it.
struct StructureCase {
    const char* what;
    const char* file;
    const char* message;
};

class ConfigurationStructureTest : public ConfigurationTest, public testing::WithParamInterface<StructureCase> {};

TEST_P(ConfigurationStructureTest, MisplacedSwitchesLoadNothing)
{
    WriteConfiguration(GetParam().file);
    EXPECT_FALSE(Configuration::Load(*table_));
    EXPECT_NE(LogText().find(GetParam().message), std::string::npos);
    // The default true shows that threading was not taken from the file, where the first two cases
    // set it to 0, and that defaults are applied even after a structural error.
    EXPECT_TRUE(Configuration::GetBool(*table_, "threading", false));
    EXPECT_FALSE(Configuration::GetBool(*table_, "citpdebug", false));
}

// Covers switches directly under the root, a wrong root name, and two texts that do not parse. An
// empty file counts as a parse error, not as a missing file.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationStructureTest,
    testing::Values(StructureCase{"outside advanced", "<configuration><threading>0</threading><citpdebug>1</citpdebug></configuration>",
                                  "Could not find advanced tag"},
                    StructureCase{"no root", "<settings><advanced><threading>0</threading></advanced></settings>",
                                  "Could not find configuration tag"},
                    StructureCase{"not XML", "<configuration><advanced>", "Configuration.xml could not be parsed: "},
                    StructureCase{"empty", "", "Configuration.xml could not be parsed: "}));

// A file that exists but cannot be parsed must not be reported as absent. The message gives the
// full path followed by a bracket, and appears once.
TEST_F(ConfigurationTest, ABrokenFileIsReportedWithItsPath)
{
    WriteConfiguration("<configuration><advanced>");
    EXPECT_FALSE(Configuration::Load(*table_));
    const std::string path = (prefs_ / "Configuration.xml").string();
    EXPECT_EQ(Count(LogText(), "Configuration.xml could not be parsed: " + path + " ("), 1) << LogText();
    EXPECT_EQ(Count(LogText(), "file not found"), 0) << LogText();
}

} // namespace
