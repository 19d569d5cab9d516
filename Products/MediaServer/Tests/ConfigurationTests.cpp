#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DebugVariables/ZelDebugVariables.h"
#include "Model/Configuration.h"
#include "ModelServicesFixture.h"

namespace {

class ConfigurationTest : public ModelServicesTest {
protected:
    void WriteConfiguration(const std::string& text)
    {
        ASSERT_TRUE(ZelTest::WriteFileBytes(prefs_ / "Configuration.xml", text));
    }

    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    std::unique_ptr<Zel::DebugVariables> table_ = std::make_unique<Zel::DebugVariables>();
};

TEST_F(ConfigurationTest, MissingFileLeavesTheDefaults)
{
    EXPECT_FALSE(Configuration::Load(*table_));
    EXPECT_EQ(Count(LogText(), "Configuration.xml file not found"), 1);
    EXPECT_TRUE(Configuration::GetBool(*table_, "threading", false));
    EXPECT_FALSE(Configuration::GetBool(*table_, "allowMultipleArtNetApplications", true));
    EXPECT_FLOAT_EQ(table_->GetFloat("maxArtNetFrameRate", 0.0f), 44.0f);
    // The other switches stay undefined: readers get their own default.
    EXPECT_TRUE(Configuration::GetBool(*table_, "citpdebug", true));
    EXPECT_FALSE(Configuration::GetBool(*table_, "citpdebug", false));
}

TEST_F(ConfigurationTest, DefaultsDoNotReplaceValuesAlreadyInTheTable)
{
    table_->SetValue("threading", false);
    EXPECT_FALSE(Configuration::Load(*table_));
    EXPECT_FALSE(Configuration::GetBool(*table_, "threading", true));
}

TEST_F(ConfigurationTest, ValidValuesAreStoredAndInvalidOnesLoggedWithTheirLine)
{
    std::filesystem::copy_file(DataFile("Configuration/mixed.xml"), prefs_ / "Configuration.xml");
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
    EXPECT_TRUE(Configuration::GetBool(*table_, "threading", false));
    EXPECT_FALSE(Configuration::GetBool(*table_, "citpdebug", false));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationStructureTest,
    testing::Values(StructureCase{"outside advanced", "<configuration><threading>0</threading><citpdebug>1</citpdebug></configuration>",
                                  "Could not find advanced tag"},
                    StructureCase{"no root", "<settings><advanced><threading>0</threading></advanced></settings>",
                                  "Could not find configuration tag"},
                    StructureCase{"not XML", "<configuration><advanced>", "Configuration.xml could not be parsed: "},
                    StructureCase{"empty", "", "Configuration.xml could not be parsed: "}));

TEST_F(ConfigurationTest, ABrokenFileIsReportedWithItsPath)
{
    WriteConfiguration("<configuration><advanced>");
    EXPECT_FALSE(Configuration::Load(*table_));
    const std::string path = (prefs_ / "Configuration.xml").string();
    EXPECT_EQ(Count(LogText(), "Configuration.xml could not be parsed: " + path + " ("), 1) << LogText();
    EXPECT_EQ(Count(LogText(), "file not found"), 0) << LogText();
}

} // namespace
