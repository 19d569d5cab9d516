/*
 * Checks how ApplicationMode turns a small XML file into a mode and a settings store, and how the
 * preferences and the version string behave around it. The mode is a process-wide instance, so
 * each reading has to replace what the one before left behind; the failing cases therefore expect
 * kNone rather than an older mode. Files are written to temporary folders, except in the test that
 * reads the build's own mode file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QSettings>

#include "ApplicationInfo.h"
#include "ApplicationMode.h"
#include "Model/QoxPreferences.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TempDir.h"

namespace {

namespace fs = std::filesystem;

// One row of the table below: the file's text, then what reading it must return, which mode it
// leaves and which message it logs.
struct ModeCase {
    const char* name;
    const char* content; // null: no file
    bool result;
    int mode;
    const char* logLine; // null: none expected
};

// GoogleTest finds this by argument lookup and prints a failing case by its name instead of as raw
// bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ApplicationModeFiles : public testing::TestWithParam<ModeCase> {};

TEST_P(ApplicationModeFiles, GiveTheModeOrTheReason)
{
    const ModeCase& c = GetParam();
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "mode.xml";
    if (c.content != nullptr)
        std::ofstream(file) << c.content;
    ZelTest::CapturedLog log;
    ApplicationMode& mode = ApplicationMode::Instance();
    EXPECT_EQ(mode.InitFromFile(file), c.result);
    EXPECT_EQ(mode.GetMode(), c.mode);
    // A store exists exactly when a mode was recognised. "LowerCase" reads successfully and still
    // leaves the settings null, so callers cannot rely on the return value alone.
    EXPECT_EQ(mode.GetSettings() != nullptr, c.mode != ApplicationMode::kNone);
    const std::string text = log.Text();
    if (c.logLine != nullptr)
        EXPECT_NE(text.find(c.logLine), std::string::npos) << text;
    else
        EXPECT_EQ(text.find("resource"), std::string::npos) << text;
}

// The result tells whether the first node could be read as an element, not whether its value is
// known: "jyr" returns true with kNone. A declaration or a comment in front of the element makes
// the reading fail. The case names become test names, so they must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationModeFiles,
    testing::Values(
        ModeCase{"Jyr", "<mode value=\"Jyr\"/>", true, ApplicationMode::kPravion, nullptr},
        ModeCase{"AnyElementName", "<whatever value=\"Jyr\"><x/></whatever>", true, ApplicationMode::kPravion, nullptr},
        ModeCase{"Ovl", "<mode value=\"Ovl\"/>", true, ApplicationMode::kOrvelle, nullptr},
        ModeCase{"LowerCase", "<mode value=\"jyr\"/>", true, ApplicationMode::kNone, nullptr},
        ModeCase{"NoValue", "<mode/>", true, ApplicationMode::kNone, nullptr},
        ModeCase{"Declaration", "<?xml version=\"1.0\"?>\n<mode value=\"Jyr\"/>", false, ApplicationMode::kNone,
                 "Could not Get element from resource node"},
        ModeCase{"Comment", "<!-- a --><mode value=\"Jyr\"/>", false, ApplicationMode::kNone,
                 "Could not Get element from resource node"},
        ModeCase{"Broken", "<mode value=\"Jyr\"", false, ApplicationMode::kNone,
                 "Could not parse XML file with Qox mode"},
        ModeCase{"Empty", "", false, ApplicationMode::kNone, "Could not parse XML file with Qox mode"},
        ModeCase{"Missing", nullptr, false, ApplicationMode::kNone,
                 "Could not specify Qox Mode to Ovl or Jyr due to missing resource file, Exiting"}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(ApplicationMode, EachModeHasItsOwnStoreUnderTheApplicationsName)
{
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "mode.xml";
    ApplicationMode& mode = ApplicationMode::Instance();

    // The temporary stream closes at the end of the statement, so the text is on disk before
    // InitFromFile opens the file.
    std::ofstream(file) << "<mode value=\"Ovl\"/>";
    ASSERT_TRUE(mode.InitFromFile(file));
    EXPECT_EQ(mode.GetSettings()->organizationName(), QStringLiteral("Zelkor"));
    EXPECT_EQ(mode.GetSettings()->applicationName(), QStringLiteral("MirovaneOvl"));
    EXPECT_EQ(mode.GetSettings()->format(), QSettings::NativeFormat);
    EXPECT_TRUE(mode.GetSettings()->fileName().endsWith(QStringLiteral("/Zelkor/MirovaneOvl.conf")))
        << mode.GetSettings()->fileName().toStdString();

    std::ofstream(file) << "<mode value=\"Jyr\"/>";
    // The third argument names the application and with it the store. Here the name is used as it
    // is, while the "Ovl" mode above gave the default name a suffix.
    ASSERT_TRUE(mode.InitFromFile(file, nullptr, "QuorlNetMapper"));
    EXPECT_EQ(mode.GetSettings()->applicationName(), QStringLiteral("QuorlNetMapper"));
    EXPECT_TRUE(mode.GetSettings()->fileName().endsWith(QStringLiteral("/Zelkor/QuorlNetMapper.conf")));
    EXPECT_EQ(ApplicationMode::ModeFile("QuorlNetMapper").filename(), "mode.xml");
    EXPECT_EQ(ApplicationMode::ModeFile("QuorlNetMapper").parent_path().filename(), "QuorlNetMapper");
    EXPECT_EQ(ApplicationMode::ModeFile().parent_path().filename(), "Mirovane");
}

TEST(ApplicationMode, TheBuildsModeFileGivesTheMediaServerMode)
{
    ApplicationMode& mode = ApplicationMode::Instance();
    ASSERT_TRUE(mode.Init()) << ApplicationMode::ModeFile();
    EXPECT_EQ(mode.GetMode(), ApplicationMode::kPravion);
    EXPECT_EQ(mode.GetSettings()->applicationName(), QStringLiteral("Mirovane"));
}

TEST(QoxPreferences, DefaultTrueAndKeptPerStore)
{
    ZelTest::TempDir dir;
    // Two stores in separate files, so that values written to one can be shown not to appear in
    // the other.
    QSettings jyr(QString::fromStdString((dir.path() / "a.conf").string()), QSettings::NativeFormat);
    QSettings ovl(QString::fromStdString((dir.path() / "b.conf").string()), QSettings::NativeFormat);
    QoxPreferences preferences;
    ASSERT_TRUE(preferences.Init());
    preferences.ReadSettings(&jyr);
    EXPECT_TRUE(preferences.relocateInterface_);
    EXPECT_TRUE(preferences.fullScreenAtStartup_);
    EXPECT_TRUE(preferences.multisampling_);

    preferences.relocateInterface_ = false;
    preferences.multisampling_ = false;
    preferences.WriteSettings(&jyr);
    EXPECT_EQ(jyr.value(QoxPreferences::kRelocateKey), QVariant(false));
    // WriteSettings stores the untouched preference as well, with its default of true.
    EXPECT_EQ(jyr.value(QoxPreferences::kLaunchAtStartupKey), QVariant(true));
    EXPECT_EQ(jyr.value(QoxPreferences::kMultisamplingKey), QVariant(false));

    QoxPreferences other;
    other.ReadSettings(&ovl);
    EXPECT_TRUE(other.relocateInterface_);
    // Reading a second store into the same object replaces the values taken from the first:
    // relocateInterface_ goes from true to false.
    other.ReadSettings(&jyr);
    EXPECT_FALSE(other.relocateInterface_);
    EXPECT_TRUE(other.fullScreenAtStartup_);
    EXPECT_FALSE(other.multisampling_);
}

TEST(ApplicationInfo, VersionStringHasTheRevisionOnlyWhenThereIsOne)
{
    ApplicationInfo::Init();
    EXPECT_EQ(ApplicationInfo::applicationName_, "Mirovane");
    EXPECT_EQ(ApplicationInfo::versionString_, "1.3.4");
    EXPECT_EQ(ApplicationInfo::BuildVersionString({1, 3, ""}), "1.3");
    EXPECT_EQ(ApplicationInfo::BuildVersionString({2, 10, "beta"}), "2.10.beta");
}

} // namespace
