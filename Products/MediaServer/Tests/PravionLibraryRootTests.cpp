#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "PravionDialogFixture.h"
#include "FolderChooserKeys.h"
#include "Utf16File.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/PrivateMounts.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace PravionProgram;

using LibraryRootTest = DialogProgramTest;

TEST_F(LibraryRootTest, ARootWithANameBeyondAsciiLoadsInTheCLocale)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    libraryRoot_ = dir_.path() / "lib-\xC3\xA9";
    WritePreferences("");
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_NE(ZelTest::ReadFileBytes(LogFile()).find("] Media Library path: " + LibraryRoot().string() + "\n"),
              std::string::npos)
        << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(fs::exists(LibraryRoot() / "255_Masks" / "001_Circle.png"));
    ExpectNoCrashReport();
}

TEST_F(LibraryRootTest, AMissingRootIsToldAndNeverMadeAgain)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    libraryRoot_ = dir_.path() / "unmounted" / "show";
    WritePreferencesNamingTheRoot();
    Start();
    const std::string message = "Error: Media Library root folder cannot be located: \"" + LibraryRoot().string() + "\"";
    ASSERT_TRUE(WaitForLog(message)) << ZelTest::ReadFileBytes(output_);
    EXPECT_FALSE(fs::exists(dir_.path() / "unmounted"));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_FALSE(fs::exists(dir_.path() / "unmounted"));
    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(LogFile()),
                        {message, "] Quit signal during start-up\n", "] BootApp::OnExit\n", "] Releasing Log\n"}));
}

TEST_F(LibraryRootTest, AReadOnlyRootIsToldInTheLogAndInAReadableBoxThatAQuitSignalEnds)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Root ignores file modes: the root lies on a read-only mount instead.
    ZEL_TEST_WITH_PRIVATE_MOUNTS(mounts);
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    WritePreferences("");
    ASSERT_TRUE(mounts.MakeReadOnly(LibraryRoot())) << mounts.Problem();
    Start();
    const std::string error = "Error: Directory '" + (LibraryRoot() / "255_Masks").string() +
        "' couldn't be created (error 30: Read-only file system)";
    ASSERT_TRUE(WaitForLog(error)) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitForWindow("Error")) << ZelTest::ReadFileBytes(output_);

    // Readable: a light face with dark writing, not a black square. A window
    // just mapped is black until its first paint.
    ZelTest::CapturedWindow box;
    const auto readable = [&] {
        box = ZelTest::CaptureWindowTitled("Error");
        size_t light = 0;
        size_t dark = 0;
        for (const ZelTest::Bgra& pixel : box.pixels) {
            const int level = (pixel.r + pixel.g + pixel.b) / 3;
            light += level > 200 ? 1 : 0;
            dark += level < 100 ? 1 : 0;
        }
        return light > box.pixels.size() / 2 && dark > 100 && dark < box.pixels.size() / 4;
    };
    EXPECT_TRUE(ZelTest::WaitUntil(readable, 10s, 100ms)) << box.width << "x" << box.height;

    // The box holds the program until a quit signal ends it; what the
    // toolkit says after the windows are released goes to the log alone.
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    const std::string output = ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(LogFile()),
                        {"] Toolkit: " + error, "] BootApp::OnExit\n", "] Releasing Log\n"}));
    ExpectNoCrashReport();
}

TEST_F(LibraryRootTest, TheOutputsOfTheRootTheLibraryTakesAreRead)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    freshUserFolders_ = true;
    // It cannot be parsed, so whoever reads it keeps it aside.
    fs::create_directories(DefaultLibraryRoot());
    ASSERT_TRUE(ZelTest::WriteFileBytes(DefaultLibraryRoot() / "Outputs.xml", "<Outputs><Surface"));
    Start();
    // The default folder stays the root when the chooser is cancelled.
    ASSERT_TRUE(Answer("Media Library", "Return")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(Answer("Select MediaLibrary folder", "Escape")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_NE(ZelTest::ReadFileBytes(LogFile()).find("] Media Library path: " + DefaultLibraryRoot().string()),
              std::string::npos);
    EXPECT_TRUE(fs::exists(DefaultLibraryRoot() / "Outputs.xml.bad"));
    EXPECT_TRUE(fs::is_directory(DefaultLibraryRoot() / "Mirovane"));
}

struct PromptCase {
    const char* name;
    int signal;
    // Whether the signal comes while the folder chooser is open, after the
    // message before it was answered.
    bool inTheChooser;
};

class FirstStartPromptTest : public LibraryRootTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(FirstStartPromptTest, AQuitSignalWhileTheRootIsAskedForEndsInOrderWithStatus0)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    freshUserFolders_ = true;
    Start();
    ASSERT_TRUE(WaitForLog("] You will now choose the Media Library root folder.")) << ZelTest::ReadFileBytes(output_);
    if (GetParam().inTheChooser) {
        ASSERT_TRUE(Answer("Media Library", "Return")) << ZelTest::ReadFileBytes(output_);
        ASSERT_TRUE(WaitForWindow("Select MediaLibrary folder")) << ZelTest::ReadFileBytes(output_);
    } else {
        ASSERT_TRUE(WaitForWindow("Media Library")) << ZelTest::ReadFileBytes(output_);
    }
    ASSERT_TRUE(program_->Signal(GetParam().signal));
    EXPECT_EQ(program_->WaitForExitCode(25s), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(LogFile()), {"] You will now choose the Media Library root folder.",
                                                            "] Quit signal during start-up\n", "] BootApp::OnExit\n",
                                                            "] Releasing Log\n"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, FirstStartPromptTest,
                         testing::Values(PromptCase{"SIGTERM", SIGTERM, false}, PromptCase{"SIGINT", SIGINT, false},
                                         PromptCase{"SIGTERMInTheChooser", SIGTERM, true},
                                         PromptCase{"SIGINTInTheChooser", SIGINT, true}),
                         [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

constexpr const char* kFolderChooser = "Select MediaLibrary folder";

class ChosenRootTest : public LibraryRootTest, public testing::WithParamInterface<const char*> {};

// The first start without a root in the preferences asks for one in the
// folder chooser, which opens in the default folder. There the only folder,
// whose name holds a byte outside UTF-8 and which holds a library, is
// selected with the keys and chosen with Open, in the C locale and in a
// UTF-8 one: the library loads from that folder (the hub lists its file),
// the preferences name it by its bytes, and no folder of another name is
// made.
TEST_P(ChosenRootTest, AtTheFirstStartARootOfAnyNameIsChosenInTheFolderChooser)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Tall enough for the whole chooser: a window partly off the screen
    // cannot be read back.
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    freshUserFolders_ = true;
    extraEnvironment_["LC_ALL"] = GetParam();
    const fs::path chosen = DefaultLibraryRoot() / "lib-\xE9";
    fs::create_directories(chosen / "000_Folder");
    fs::copy_file(fs::path(ZEL_PRAVION_RESOURCES_DIR) / "bitmaps" / "AlphaBG.png",
                  chosen / "000_Folder" / "007_marker.png");
    Start();
    ASSERT_TRUE(Answer("Media Library", "Return")) << ZelTest::ReadFileBytes(output_);

    ASSERT_TRUE(WaitForWindow(kFolderChooser)) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(ChooseWithTheKeys(kFolderChooser, {"End", "Home"}));
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);

    ZelTest::HttpClient client;
    ZelTest::HttpReply listing;
    EXPECT_TRUE(ZelTest::WaitUntil(
        [&] {
            listing = client.Get("http://127.0.0.1:4567/depotry/library.json?ver=281474976710656");
            return listing.body.find("marker.png") != std::string::npos;
        },
        30s, 100ms))
        << listing.status << " " << listing.body << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    std::string bytes = chosen.string();
    bytes.replace(bytes.find('\xE9'), 1, "%E9");
    const std::string preferences = Utf16FileAsUtf8(PreferencesFile());
    EXPECT_NE(preferences.find("LIBRARYROOTFOLDER_BYTES=\"" + bytes + "\""), std::string::npos) << preferences;
    std::vector<fs::path> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(DefaultLibraryRoot())) {
        beside.push_back(entry.path());
    }
    EXPECT_EQ(beside, std::vector<fs::path>{chosen});
    EXPECT_EQ(FoldersOfAMangledName(dir_.path()), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(Locales, ChosenRootTest, testing::Values("C", "C.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? std::string("C") : std::string("CUtf8");
                         });

// The preferences file as text: the program writes UTF-16 after a byte-order
// mark, others may write UTF-8. Its settings are ASCII here.
std::string PreferencesText(const std::string& bytes)
{
    if (!bytes.starts_with("\xFF\xFE")) {
        return bytes;
    }
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0') << "not ASCII at " << i;
        text.push_back(bytes[i]);
    }
    return text;
}

// ASCII text in the program's own form.
std::string ProgramsForm(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

std::map<std::string, std::string> Settings(const std::string& text)
{
    static const std::regex attribute(R"re(([A-Za-z_0-9]+)="([^"]*)")re");
    std::map<std::string, std::string> settings;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator(); ++it) {
        settings[(*it)[1]] = (*it)[2];
    }
    return settings;
}

struct ScriptCase {
    const char* name;
    // Preferences the program wrote, with their root taken out; else none.
    bool programsOwnPreferences;
};

class DefaultLibraryRootScriptTest : public LibraryRootTest, public testing::WithParamInterface<ScriptCase> {
protected:
    // What scripts/run does without a display, in this test's folders.
    ZelTest::ProgramResult RunScript()
    {
        return ZelTest::RunProgram({"env", "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + config_.string(),
                                    "XDG_DATA_HOME=" + (dir_.path() / "data").string(), "python3",
                                    ZEL_DEFAULT_LIBRARY_ROOT_SCRIPT});
    }
};

TEST_P(DefaultLibraryRootScriptTest, SetsTheDefaultRootKeepsEverySettingAndTheProgramStartsOnItUnasked)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    std::map<std::string, std::string> expected;
    if (GetParam().programsOwnPreferences) {
        // The theater edition, so the next start shows that the setting stayed.
        WritePreferences("APPLICATIONMODE=\"1\"");
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        ASSERT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
        const std::string written = ZelTest::ReadFileBytes(PreferencesFile());
        ASSERT_TRUE(written.starts_with("\xFF\xFE")) << "not the program's own form";
        const std::string text = std::regex_replace(PreferencesText(written), std::regex(R"(LIBRARYROOTFOLDER="[^"]*")"),
                                                    "LIBRARYROOTFOLDER=\"\"");
        ASSERT_TRUE(ZelTest::WriteFileBytes(PreferencesFile(), ProgramsForm(text)));
        expected = Settings(text);
        ASSERT_GT(expected.size(), 10u) << text;
        fs::remove(LogFile());
    }
    freshUserFolders_ = true;

    const ZelTest::ProgramResult script = RunScript();
    ASSERT_EQ(script.exitCode, 0) << script.output;
    EXPECT_NE(script.output.find("the library root is now " + DefaultLibraryRoot().string()), std::string::npos)
        << script.output;
    std::map<std::string, std::string> settings = Settings(PreferencesText(ZelTest::ReadFileBytes(PreferencesFile())));
    EXPECT_EQ(settings["LIBRARYROOTFOLDER"], DefaultLibraryRoot().string());
    if (GetParam().programsOwnPreferences) {
        expected["LIBRARYROOTFOLDER"] = DefaultLibraryRoot().string();
        EXPECT_EQ(settings, expected);
    }
    // Once set, the script leaves the file alone.
    const std::string before = ZelTest::ReadFileBytes(PreferencesFile());
    EXPECT_EQ(RunScript().output, "");
    EXPECT_EQ(ZelTest::ReadFileBytes(PreferencesFile()), before);

    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(log.find("Media Library root folder"), std::string::npos) << log;
    EXPECT_NE(log.find("] Media Library path: " + DefaultLibraryRoot().string()), std::string::npos) << log;
    EXPECT_EQ(log.find("] Loading Brisa mode data\n") != std::string::npos, GetParam().programsOwnPreferences);
}

INSTANTIATE_TEST_SUITE_P(Preferences, DefaultLibraryRootScriptTest,
                         testing::Values(ScriptCase{"None", false}, ScriptCase{"TheProgramsOwn", true}),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

} // namespace
